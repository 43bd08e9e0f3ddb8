#pragma once
// The browser's tests: a private installation (the current layout, read as
// version 39, 60 or 70), cameras 1 and 2, the player's connection on it, and
// root or an operator as the logged-in user. Times are those of Madrid.
#include "desktoptest/DesktopTest.h"

#include "mrvlang/mdl_ml.h"
#include "mrvlogin/UserState.h"
#include "mrvplayer/PlayerSession.h"

#include "database/CGlobal.h"
#include "recording/CActiveRecording.h"
#include "database/C_DBConnection.h"
#include "records/UserPrivileges.h"

#include <QDir>

#include <cstdlib>
#include <ctime>

#include <gtest/gtest.h>

namespace mrv::player::test {

// Local times are those of Madrid, UTC+1 in winter.
inline const bool kMadrid = [] {
    ::setenv("TZ", "Europe/Madrid", 1);
    ::tzset();
    return true;
}();

class BrowserHome : public mrv::desktoptest::TestHome {
public:
    explicit BrowserHome(int version = 70) : TestHome("1")
    {
        for (int cam = 1; cam <= 2; ++cam)
            exec(mrv::brennix::Sql("insert into ref (cod,nm,imageproc) values (?,?,'')")
                 << cam << QStringLiteral("Camera %1").arg(cam));
        EXPECT_TRUE(openConnection(session::Db()));
        mrv::brennix::CGlobal::setGlobalVersion(static_cast<std::int16_t>(version));
        mrv::brennix::modUserGranularity::setGranularityValue(0);
        asRoot();
    }
    ~BrowserHome()
    {
        session::Db().CloseDB();
        mrv::login::SetCurrentUser(QStringLiteral("root"), QString(), 0);
        mrv::login::g_UsersOn = false;
        mrv::brennix::CGlobal::setGlobalVersion(70);
    }
    void asRoot()
    {
        mrv::login::SetCurrentUser(QStringLiteral("root"), QString(), 0);
        mrv::login::g_UsersOn = true;
    }
    void asOperator(std::int32_t rights, const QString& name = QStringLiteral("eva"))
    {
        mrv::login::SetCurrentUser(name, QString(), rights);
        mrv::login::g_UsersOn = true;
    }
};

// A JPEG recording of `frames` frames written by the recorder, protected by
// `key` (0: not protected), frames `step` FILETIME units apart; its base.
inline QString writeRecording(const QString& folder, std::int32_t key, int frames, std::int64_t step = 400000)
{
    QDir().mkpath(folder);
    const QString base = folder + QStringLiteral("/1312854240302140509");
    mrv::brennix::CActiveRecording w;
    w.setFileName(base.toStdString());
    EXPECT_EQ(w.Initialize("Gate", mrv::brennix::VF_JPEG, 25, -1, key), 0);
    for (int i = 0; i < frames; ++i) {
        QByteArray f(200 + i % 7, '\0');
        for (int b = 0; b < f.size(); ++b)
            f[b] = static_cast<char>((b * 7 + i * 13) & 0xFF);
        f[0] = '\xFF';
        f[1] = '\xD8';
        EXPECT_EQ(w.AddVideo(f, 133500000000000000LL + i * step), 0);
    }
    EXPECT_EQ(w.finish(), 0);
    return base;
}

inline QString text(int id) { return mrv::lang::mdl_ml::GetTextOrEnglish(id); }

// Bits 6 and 22 (listed), 29 (open) and the type bits 7..10.
inline constexpr std::int32_t kSeesAll = (1 << 6) | (1 << 22) | (1 << 29) | (0xF << 7);

} // namespace mrv::player::test
