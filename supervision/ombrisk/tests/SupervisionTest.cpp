// The console against a supervision service (the tests' fake): it logs in
// with the subscription its settings make and lists what the service
// pushes; and the program as a person starts it, signed in from standard
// input, ended by SIGTERM.
#include "ConsoleFixture.h"

#include "FakeSupService.h"
#include "Gbl_NET.h"
#include "SupClientCtrl.h"

#include <QDirIterator>
#include <QHostAddress>
#include <QProcess>
#include <QTreeWidget>

#include <csignal>

using namespace mrv::ombrisk;
using mrv::supervision::fake::FakeSupService;
using test::ConsoleHome;
using test::column;

namespace {

// The console connects to the machine's own address; the fake listens on
// loopback only.
bool localAddressIsLoopback()
{
    // Text that is no IP address gives a null QHostAddress, for which isLoopback() is false, so a
    // failed lookup also leads to the skip.
    return QHostAddress(mrv::supervision::Gbl_NET::GetLocalIP()).isLoopback();
}

TEST(OmbriskSupervision, LogsInAndListsWhatTheServicePushes)
{
    if (!localAddressIsLoopback())
        GTEST_SKIP() << "this machine's name does not resolve to a loopback address";
    ConsoleHome home;
    FakeSupService service;
    ASSERT_TRUE(service.listen());
    // The fake has to listen first so that its port can be stored, and the row has to be there
    // before the console starts and looks for its service.
    home.exec(mrv::brennix::Sql("insert into prms (nm,val) values ('SUPPORT',?),('SUPCONF','1#0#1#30#0')")
              << QString::number(service.port()));
    ASSERT_EQ(test::start({}), mdl_main::kRunning);
    frmMain* main = mdl_main::MainWindow();
    // The sixth field is 0 here, while the next test, which stores no SUPCONF row, expects 1
    // there; the comparison therefore depends on the stored setting.
    ASSERT_TRUE(mrv::testpeers::spinUntil([&] { return service.received(0) == "3#0#1#0#1#0#1#1#1#1#1#1#1#1"; }))
        << service.received(0).toStdString();
    ASSERT_TRUE(mrv::testpeers::spinUntil([&] { return main->Lvw->topLevelItemCount() == 1; }));
    EXPECT_EQ(main->Lvw->topLevelItem(0)->text(1), QStringLiteral("Supervision service: OK"));

    using namespace mrv::supervision::fake;
    // The two frames arrive cut up differently, so the console has to join the pieces of a frame
    // before it can list the notice.
    service.send(messageFrame(itemText(0, 2, "low space", "C:\\$100$60$40$20")), FakeSupService::Pieces::OneByte);
    service.send(messageFrame(itemText(4, 3, "done", "2$a.rec$b.rec")), FakeSupService::Pieces::Random);
    ASSERT_TRUE(mrv::testpeers::spinUntil([&] { return main->Lvw->topLevelItemCount() == 3; }));
    // Rows stand in order of arrival, the connection's own first; the first argument of itemText,
    // 0 and then 4, selects the monitor name in column 1.
    EXPECT_EQ(column(main->Lvw, 1), (QStringList{QStringLiteral("Supervision service: OK"), mdl_main::MonitorName(0),
                                                 mdl_main::MonitorName(4)}));
    // Only the two ends of the tag are compared: itemText(0, 2, ...) gives the leading "0#2#", and
    // the text and its $-separated details close it.
    EXPECT_TRUE(frmMain::rowTag(main->Lvw->topLevelItem(1)).startsWith("0#2#")) << frmMain::rowTag(main->Lvw->topLevelItem(1)).toStdString();
    EXPECT_TRUE(frmMain::rowTag(main->Lvw->topLevelItem(1)).endsWith("#low space#C:\\$100$60$40$20"));

    // The service goes: a failed-connection row.
    service.closeClients();
    ASSERT_TRUE(mrv::testpeers::spinUntil([&] { return main->Lvw->topLevelItemCount() == 4; }));
    EXPECT_EQ(frmMain::rowTag(main->Lvw->topLevelItem(3)), QStringLiteral("NOSHOW1"));
}

TEST(OmbriskSupervision, TheProgramSignsInFromStandardInputAndEndsOnSigterm)
{
    if (!localAddressIsLoopback())
        GTEST_SKIP() << "this machine's name does not resolve to a loopback address";
    ConsoleHome home("1");
    FakeSupService service;
    ASSERT_TRUE(service.listen());
    home.exec(mrv::brennix::Sql("insert into prms (nm,val) values ('SUPPORT',?)") << QString::number(service.port()));
    QProcess console;
    console.setProcessEnvironment(home.environment());
    console.start(QString::fromUtf8(mrv::test::program("ombrisk")), {QStringLiteral("LOGIN#root#-$-NV")});
    ASSERT_TRUE(console.waitForStarted(60000));
    // The password goes through standard input, not the argument list; closing the channel
    // afterwards gives the console end of file, so a further read cannot block.
    console.write(QByteArray(test::kRootPassword) + "\n");
    console.closeWriteChannel();
    ASSERT_TRUE(mrv::testpeers::spinUntil([&] { return service.received(0) == "3#0#1#0#1#1#1#1#1#1#1#1#1#1"; },
                                          120000))
        << service.received(0).toStdString() << console.readAllStandardError().toStdString();
    ::kill(static_cast<pid_t>(console.processId()), SIGTERM);
    ASSERT_TRUE(console.waitForFinished(120000));
    // QProcess reports CrashExit for a process that a signal killed, so NormalExit with code 0
    // shows that the console caught SIGTERM and ended by itself.
    EXPECT_EQ(console.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(console.exitCode(), 0) << console.readAllStandardError().toStdString();
    const QList<int> ids = home.userLogIds();
    EXPECT_TRUE(ids.contains(159));
    // On an empty list the index is -1 and value() returns 0, so a missing log fails the
    // comparison instead of reading out of range.
    EXPECT_EQ(ids.value(ids.size() - 1), 1077);
    // The password is in no file the console wrote.
    QDirIterator files(home.path(QString()), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile f(files.next());
        if (f.fileName().endsWith("vureda.ddd") || !f.open(QIODevice::ReadOnly))
            continue;
        EXPECT_FALSE(f.readAll().contains(test::kRootPassword)) << f.fileName().toStdString();
    }
}

} // namespace
