#pragma once
// The browser's tests: a private installation (the current layout, read as
// version 39, 60 or 70), cameras 1 and 2, the player's connection on it, and
// root or an operator as the logged-in user. Times are those of Madrid.
#include "desktoptest/DesktopTest.h"

#include "mrvlang/mdl_ml.h"
#include "mrvlogin/UserState.h"
#include "mrvplayer/PlayerSession.h"

#include "database/CGlobal.h"
#include "database/C_DBConnection.h"
#include "records/UserPrivileges.h"

#include <gtest/gtest.h>

namespace mrv::player::test {

class BrowserHome : public mrv::desktoptest::TestHome {
public:
    explicit BrowserHome(int version = 70) : TestHome("1")
    {
        for (int cam = 1; cam <= 2; ++cam)
            exec(mrv::brennix::Sql("insert into ref (cod,nm,imageproc) values (?,?,'')")
                 << cam << QStringLiteral("Camera %1").arg(cam));
        QString error;
        EXPECT_TRUE(session::Db().ADODBConnection()->open(dbPath(), &error)) << error.toStdString();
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

inline QString text(int id) { return mrv::lang::mdl_ml::GetTextOrEnglish(id); }

// Bits 6 and 22 (listed), 29 (open) and the type bits 7..10.
inline constexpr std::int32_t kSeesAll = (1 << 6) | (1 << 22) | (1 << 29) | (0xF << 7);

} // namespace mrv::player::test
