#pragma once
// The console started for the tests of its alarms' windows: speech that
// only notes what it would say, and a day's alarm log of a few empty
// records for the acknowledgements.
#include "ConsoleFixture.h"

#include "varneth/AlarmLog.h"
#include "varneth/Speech.h"
#include "varneth/frmText.h"

#include "mrv/platform/InstallationFolder.h"

#include <QFile>
#include <QTest>

namespace varnethtest {

struct NotedSpeech : mrv::varneth::Speech {
    static inline QStringList spoken;
    void Speak(const QString& text) override { spoken << text; }
};

inline constexpr double kAlarmDay = 46000.5;

class ViewerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NotedSpeech::spoken.clear();
        mrv::varneth::setSpeechFactory([] { return std::make_unique<NotedSpeech>(); });
        h.home.addUser(QStringLiteral("root"), QStringLiteral("Root-Password-1"));
        ASSERT_EQ(h.start({QStringLiteral("LOGIN#root#-")}, "Root-Password-1\n"), mdl_main::kRunning);
        h.main()->Timer1()->stop(); // the test ticks
        // Five empty records of the alarms' day.
        QFile f(alm());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(5 * 125, '\0'));
    }
    void TearDown() override { mrv::varneth::setSpeechFactory({}); }
    QString alm() const
    {
        return mrv::varneth::AlarmLogFile(
            QString::fromStdString(mrv::platform::InstallationFolder::logDir().string()), kAlarmDay);
    }
    QByteArray almBytes() const
    {
        QFile f(alm());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The acknowledgement's user of record r (0-based).
    QByteArray ackUser(int r) const { return almBytes().mid(r * 125 + 117, 8); }
    // An alarm logged in record r.
    static QByteArray logged(std::int32_t id, const QByteArray& text, int r, std::uint8_t flags = 0,
                             std::uint8_t sensor = 0, bool isLong = false)
    {
        return alarmMessage(id, text, isLong, 110 + 125 * r, flags, kAlarmDay, sensor);
    }
    // Stores the console's settings and applies them.
    void settings(const char* value) const
    {
        h.home.exec(mrv::brennix::Sql("delete from prms where nm='alrmclnt'"));
        h.home.exec(mrv::brennix::Sql("insert into prms (nm,val) values ('alrmclnt',?)") << QString::fromLatin1(value));
        h.main()->UpdateConfig();
    }
    // Camera `cod` as the camera manager stores one, on a port where no
    // camera answers.
    void addCamera(int cod, const QString& name) const
    {
        h.home.exec(mrv::brennix::Sql("insert into ref (cod,nm,brnd,mdl,ip,port,num,flags,imageproc,rtspport) "
                                      "values (?,?,'AXIS','AXIS M1065-L Network Camera','127.0.0.1',1,0,0,'',1)")
                    << cod << name);
        h.home.exec(mrv::brennix::Sql("insert into cxprofiles (camid,id,nm,stream,qu,fs,comp,flags) "
                                      "values (?,0,'##DEFAULT##',5,0,25,50,15)")
                    << cod);
    }
    mrv::windows::ShellWindow* freeWindow(int tile) const
    {
        return h.main()->m_FrmCamviewers.window(static_cast<std::int32_t>(h.main()->tiles()[tile]->CVHwnd));
    }
    ConsoleHome h{"1"};
};

} // namespace varnethtest
