// The console with the recording and event service on one installation: a
// device alarm sent to the service's alarm port becomes a tile and, in
// pop-up mode, is opened and acknowledged in the day's alarm log; and the
// console as a program of its own, closed by SIGTERM.
#include "ConsoleFixture.h"

#include "AlarmMessages.h"
#include "SpineTestSupport.h"

#include "varneth/AlarmJournal.h"
#include "varneth/frmLog.h"

#include "AlarmServer.h"
#include "mdl_Alarm.h"

#include "mrv/platform/AppRegistry.h"
#include "mrv/platform/Mailslot.h"
#include "mrv/platform/Text.h"

#include <QSqlDatabase>
#include <QTableWidget>

#include <csignal>

using namespace varnethtest;

namespace {

// The console as a program of its own on the installation.
bool startProgram(QProcess& console, const ConsoleHome& h)
{
    console.setProcessEnvironment(h.home.environment());
    console.setProcessChannelMode(QProcess::MergedChannels);
    console.start(QString(mrv::test::program("varneth")), {});
    return console.waitForStarted();
}

std::filesystem::path mailslotOf(const ConsoleHome& h)
{
    return h.home.path(QStringLiteral("run/mailslots/alm")).toStdString();
}

double oleAt(const QByteArray& b, int at)
{
    double v = 0;
    std::memcpy(&v, b.constData() + at, sizeof v);
    return v;
}

TEST(EndToEnd, ADeviceAlarmBecomesATileOpenedAndAcknowledgedInPopUpMode)
{
    ConsoleHome h("0", nullptr); // no settings row: pop-up mode
    // A camera that sends device alarms from its own address.
    const auto added = h.home.tool({"cam", "add", "--brand", "AXIS", "--model", "AXIS M1065-L Network Camera", "--ip",
                                    "127.0.0.1", "--port", "1", "--name", "Gate"});
    ASSERT_EQ(added.code, 0) << added.err.toStdString();
    const int cam = added.out.section(QStringLiteral("code="), 1).section('\n', 0, 0).toInt();
    const QByteArray mac = QByteArray::fromHex("00408c0a0b0c");
    const double refid = mrv::corrimar::AlarmServer::CodeMac(reinterpret_cast<const unsigned char*>(mac.constData()));
    h.home.exec(mrv::brennix::Sql("update ref set refid=?, num=1 where cod=?") << refid << cam);
    const int port = mrv::corrimar::test::freePort();
    h.home.exec(mrv::brennix::Sql("insert into prms (nm,val) values ('ALMPORT',?)") << QString::number(port));
    h.home.exec(mrv::brennix::Sql("insert into prms (nm,val) values ('ALMPANPORT','0')"));

    ASSERT_EQ(h.start(), mdl_main::kRunning);
    ASSERT_FALSE(h.main()->isVisible());
    mrv::corrimar::test::ServiceProcess service;
    ASSERT_TRUE(spinUntil([&] { return mrv::corrimar::test::sendAndRead(port, "TEST\r\n") == "TEST\r\n"; }, 60000))
        << service.output().toStdString();

    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    mrv::corrimar::test::sendAndRead(port, alarmtest::message(mac, 3, 1, alarmtest::popup(1, 0, "Gate open")));
    ASSERT_TRUE(spinUntil([&] { return !h.main()->tiles().front()->isHidden(); }, 60000))
        << service.output().toStdString();
    const auto* tile = h.main()->tiles().front();
    EXPECT_EQ(tile->CamID, cam);
    EXPECT_TRUE(tile->Description.contains(QStringLiteral("Gate open"))) << tile->Description.toStdString();
    // Hidden list window: the alarm is opened at once.
    EXPECT_EQ(tile->AlarmState(), 2);
    ASSERT_TRUE(h.main()->entries().front().acknowledged);

    const QString alm = h.home.path(QStringLiteral("log/") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) +
                                    QStringLiteral(".alm"));
    QFile f(alm);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray record = f.readAll();
    ASSERT_EQ(record.size(), 125);
    EXPECT_EQ(record.mid(117, 8), QByteArray("root\0\0\0\0", 8));
    const QDateTime attended = mrv::varneth::FromOleDate(oleAt(record, 109));
    EXPECT_GE(attended, before);
    EXPECT_LE(attended, QDateTime::currentDateTime().addSecs(1));

    // The log viewer lists it with those values.
    mrv::varneth::frmLog log;
    ASSERT_EQ(log.Lvw()->rowCount(), 1);
    EXPECT_EQ(log.Lvw()->item(0, 3)->text(), mrv::varneth::frmLog::GeneralDate(oleAt(record, 109)));
    EXPECT_EQ(log.Lvw()->item(0, 4)->text(), QStringLiteral("root"));
    EXPECT_EQ(service.terminate(), 0);
}

TEST(EndToEnd, SigtermClosesTheConsoleTheNormalWay)
{
    ConsoleHome h;
    QProcess console;
    ASSERT_TRUE(startProgram(console, h));
    const int pid = static_cast<int>(console.processId());
    const auto socket = mailslotOf(h);
    auto registered = [&] {
        for (const auto& e : mrv::platform::AppRegistry::list())
            if (e.pid == pid && e.appId == 4)
                return true;
        return false;
    };
    ASSERT_TRUE(spinUntil([&] { return registered() && std::filesystem::exists(socket); }, 120000))
        << console.readAll().toStdString();

    ::kill(pid, SIGTERM);
    ASSERT_TRUE(spinUntil([&] { return console.state() == QProcess::NotRunning; }, 120000));
    EXPECT_EQ(console.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(console.exitCode(), 0) << console.readAll().toStdString();
    EXPECT_FALSE(std::filesystem::exists(socket));
    EXPECT_FALSE(registered());
    // The first stage of the closing kept the window's place.
    const QStringList stored = h.home.rows("select val from prms where nm='alrmclnt'");
    ASSERT_EQ(stored.size(), 1);
    EXPECT_NE(stored[0], QString::fromLatin1(kListMode));
    EXPECT_TRUE(stored[0].endsWith(QStringLiteral("#1#1"))) << stored[0].toStdString();
}

// The console ended in a burst of alarms, killed or stopped the normal way
// (a logout, a shutdown): those it had read from the mailslot and nobody
// attended come back at its next start, marked, and a clean end with every
// alarm attended leaves nothing to come back.
struct EndCase {
    const char* name;
    int signal;
};
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class EndedInABurst : public ::testing::TestWithParam<EndCase> {};

TEST_P(EndedInABurst, TheAlarmsTheConsoleHadReadComeBackAtItsNextStart)
{
    ConsoleHome h("0", nullptr); // pop-up mode: an alarm shown is opened, so attended, at once
    auto db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("killed_service"));
    db.setDatabaseName(h.home.dbPath());
    ASSERT_TRUE(db.open());
    mrv::corrimar::ServiceEnv env;
    env.dbConnection = QStringLiteral("killed_service");
    auto service = std::make_unique<mrv::corrimar::mdl_Alarm>(env);
    ASSERT_EQ(service->StartAlarm(), 0);
    const QString alm = h.home.path(QStringLiteral("log/") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) +
                                    QStringLiteral(".alm"));
    const auto attended = [&] {
        QFile f(alm);
        std::vector<bool> out;
        if (!f.open(QIODevice::ReadOnly))
            return out;
        const QByteArray all = f.readAll();
        for (qsizetype at = 0; at + 125 <= all.size(); at += 125)
            out.push_back(all.mid(at + 109, 16) != QByteArray(16, '\0'));
        return out;
    };

    QProcess console;
    ASSERT_TRUE(startProgram(console, h));
    const int pid = static_cast<int>(console.processId());
    const auto socket = mailslotOf(h);
    ASSERT_TRUE(spinUntil([&] { return std::filesystem::exists(socket); }, 120000)) << console.readAll().toStdString();
    // Stopped while the burst comes, so that it reads all of it at once.
    ::kill(pid, SIGSTOP);
    constexpr int kBurst = 8; // within the queue a socket holds for a stopped reader
    for (int i = 1; i <= kBurst; ++i) {
        mrv::corrimar::AlarmTraceRecord r;
        r.text = QStringLiteral("Door %1").arg(i);
        r.alarmId = QStringLiteral("20261219101010000000");
        ASSERT_EQ(service->AlarmTrace(r), 0);
    }
    ::kill(pid, SIGCONT);
    // The first alarm is shown (and attended): the others wait for their tick.
    ASSERT_TRUE(spinUntil([&] { const auto a = attended(); return !a.empty() && a.front(); }, 120000))
        << console.readAll().toStdString();
    ::kill(pid, GetParam().signal);
    ASSERT_TRUE(console.waitForFinished(60000));
    if (GetParam().signal == SIGTERM) {
        EXPECT_EQ(console.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(console.exitCode(), 0) << console.readAll().toStdString();
    }
    const auto before = attended();
    ASSERT_EQ(before.size(), static_cast<std::size_t>(kBurst));
    const auto lost = static_cast<int>(std::count(before.begin(), before.end(), false));
    ASSERT_GT(lost, 0);

    // Every text the restart logs or shows is in the catalogue.
    testing::internal::CaptureStderr();
    const int started = h.start();
    EXPECT_TRUE(started == mdl_main::kRunning && spinUntil([&] {
                    const auto a = attended();
                    return std::count(a.begin(), a.end(), true) == kBurst;
                }, 120000));
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(started, mdl_main::kRunning);
    EXPECT_EQ(err.find("missing from the catalogue"), std::string::npos) << err;
    const QString mark = mdl_main::Text(mrv::varneth::FrmMain::kRecoveredText).arg(QString());
    ASSERT_FALSE(mark.isEmpty());
    int marked = 0;
    for (const auto* tile : h.main()->tiles())
        marked += tile->Description.contains(mark.trimmed());
    EXPECT_EQ(marked, lost);

    h.main()->close();
    EXPECT_TRUE(mrv::varneth::AlarmJournal().Read().empty());
    service.reset();
    db.close();
    db = {};
    QSqlDatabase::removeDatabase(QStringLiteral("killed_service"));
}

INSTANTIATE_TEST_SUITE_P(Ends, EndedInABurst,
                         ::testing::Values(EndCase{"Killed", SIGKILL}, EndCase{"Stopped", SIGTERM}),
                         [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

} // namespace
