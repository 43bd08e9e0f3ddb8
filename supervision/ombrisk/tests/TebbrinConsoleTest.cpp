// The console against a running supervision service, the tebbrin program
// itself: a monitor's report shows as a notice row, the service's end, a
// stop or a kill, as the lost connection, and a check asked for meanwhile
// runs at its next start.
#include "ConsoleFixture.h"

#include "Gbl_NET.h"

#include "mrvlang/mdl_ml.h"
#include "ombrisk/frmOnLine.h"

#include "mrv/platform/NamedEvent.h"

#include <QCheckBox>
#include <QHostAddress>
#include <QLabel>
#include <QProcess>
#include <QTcpServer>
#include <QTreeWidget>

#include <csignal>

using namespace mrv::ombrisk;
using test::ConsoleHome;
using test::column;

namespace {

class OmbriskWithTebbrin : public ::testing::TestWithParam<int> {};

TEST_P(OmbriskWithTebbrin, ShowsTheServicesNoticesAsRows)
{
    if (QHostAddress(mrv::supervision::Gbl_NET::GetLocalIP()).isNull())
        GTEST_SKIP() << "this machine's name does not resolve";
    ConsoleHome home;
    int port = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::Any));
        port = probe.serverPort();
    }
    home.exec(mrv::brennix::Sql("insert into prms (nm,val) values ('SUPPORT',?),('SUPCONF','1#0#1#30#0'),"
                                "('TEBBRIN','0')")
              << QString::number(port));
    // The console asks the service control whether the service runs.
    struct PidFiles {
        PidFiles() { qputenv("MORVANE_SERVICE_BACKEND", "pidfiles"); }
        ~PidFiles() { qunsetenv("MORVANE_SERVICE_BACKEND"); }
    } pidFiles;
    QProcess tebbrin;
    QProcessEnvironment env = home.environment();
    env.insert(QStringLiteral("MORVANE_SERVICE_BACKEND"), QStringLiteral("pidfiles"));
    env.insert(QStringLiteral("MORVANE_MONITOR_DRIVES"), QString());
    tebbrin.setProcessEnvironment(env);
    tebbrin.setProcessChannelMode(QProcess::MergedChannels);
    tebbrin.start(QString(mrv::test::program("tebbrin")), {QStringLiteral("-DEBUG")});
    ASSERT_TRUE(tebbrin.waitForStarted(10000));
    const QString log = home.path(QStringLiteral("log/supproc") + QDate::currentDate().toString("yyyyMMdd") +
                                  QStringLiteral(".log"));
    auto serviceLog = [&] {
        QFile f(log);
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    };
    ASSERT_TRUE(mrv::testpeers::spinUntil([&] { return serviceLog().contains("CheckLogDeletion"); }, 60000))
        << tebbrin.readAll().toStdString();

    ASSERT_EQ(test::start({}), mdl_main::kRunning);
    frmMain* main = mdl_main::MainWindow();
    ASSERT_TRUE(mrv::testpeers::spinUntil([&] { return serviceLog().contains("LoginConf received - Socket "); }, 60000))
        << serviceLog().toStdString();
    ASSERT_TRUE(mrv::testpeers::spinUntil([&] { return main->Lvw->topLevelItemCount() == 1; }));

    // A failed check of the disk monitor, as the monitor reports it.
    const auto report = home.tool({"sup", "report", "--monitor", "0", "--severity", "2", "--code",
                                   "/rec@10@5@ERROR", "Poco espacio"});
    ASSERT_EQ(report.code, 0) << report.err.toStdString();
    ASSERT_TRUE(mrv::testpeers::spinUntil([&] { return main->Lvw->topLevelItemCount() == 2; }, 60000))
        << serviceLog().toStdString();
    EXPECT_EQ(column(main->Lvw, 1),
              (QStringList{QStringLiteral("Supervision service: OK"), mdl_main::MonitorName(0)}));
    const QString tag = frmMain::rowTag(main->Lvw->topLevelItem(1));
    EXPECT_TRUE(tag.startsWith("0#2#") && tag.contains("#Poco espacio#/rec@10@5@ERROR")) << tag.toStdString();
    main->resize(900, 400);
    main->show();
    QCoreApplication::processEvents();
    const QImage grab = main->Lvw->grab().toImage();
    if (const QByteArray folder = qgetenv("MRV_GRAB_FOLDER"); !folder.isEmpty())
        grab.save(QString::fromLocal8Bit(folder) + QStringLiteral("/ombrisk-tebbrin.png"));
    EXPECT_TRUE(mrv::desktoptest::grabContent(grab).drawn) << "the notice rows";

    // The service stops, or is killed with its event and pid file left
    // behind: the console shows the lost connection.
    ::kill(static_cast<pid_t>(tebbrin.processId()), GetParam());
    ASSERT_TRUE(tebbrin.waitForFinished(60000));
    if (GetParam() == SIGTERM) {
        EXPECT_EQ(tebbrin.exitCode(), 0);
    }
    ASSERT_TRUE(mrv::testpeers::spinUntil([&] { return main->Lvw->topLevelItemCount() == 3; }, 60000));
    EXPECT_EQ(frmMain::rowTag(main->Lvw->topLevelItem(2)), QStringLiteral("NOSHOW1"));

    // The on-demand check while the service is down: the window says the
    // request waits for its start, and the next start runs it.
    main->MenuCommand(QStringLiteral("OnDemand"));
    auto* onDemand = qobject_cast<frmOnLine*>(main->m_FrmOnLine.data());
    ASSERT_NE(onDemand, nullptr);
    onDemand->ChkDisk->setChecked(true);
    home.boxes.messages.clear();
    onDemand->Send();
    EXPECT_EQ(onDemand->lblState->text(), mrv::lang::mdl_ml::GetText(6201));
    EXPECT_EQ(home.boxes.messages, QStringList{mrv::lang::mdl_ml::GetText(6201)});
    EXPECT_EQ(serviceLog().count(QStringLiteral("LaunchDisk")), 0);
    QProcess again;
    again.setProcessEnvironment(env);
    again.setProcessChannelMode(QProcess::MergedChannels);
    again.start(QString(mrv::test::program("tebbrin")), {QStringLiteral("-DEBUG")});
    ASSERT_TRUE(again.waitForStarted(10000));
    EXPECT_TRUE(mrv::testpeers::spinUntil([&] { return serviceLog().contains("LaunchDisk"); }, 60000))
        << serviceLog().toStdString() << again.readAll().toStdString();
    ::kill(static_cast<pid_t>(again.processId()), SIGTERM);
    ASSERT_TRUE(again.waitForFinished(60000));
    mrv::platform::NamedEvent::unlink("Global\\NewConf");
    mrv::platform::NamedEvent::unlink("Global\\launchproc");
}

INSTANTIATE_TEST_SUITE_P(StoppedOrKilled, OmbriskWithTebbrin, ::testing::Values(SIGTERM, SIGKILL),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == SIGTERM ? "Stopped" : "Killed");
                         });

} // namespace
