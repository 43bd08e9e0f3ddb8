// The scheduler's command line and the start's early ends.
#include "SchedulerFixture.h"

#include "mrvscheduler/frmNewProg.h"

#include <QPushButton>

#include "mrv/platform/AppRegistry.h"

namespace mrv::scheduler::test {
namespace {

// The LOGIN row follows remote ones and expects an empty host and port 900 again, so a parse may
// not leave behind values of the line before it.
TEST(SchedulerCommandLine, Items)
{
    struct Case {
        const char* line;
        bool ok, remote, readOnly, login, second;
        const char* host;
        int port;
        const char* password;
    } cases[] = {
        {"", true, false, false, false, false, "", 900, ""},
        {"REMOTE#Depot#10.0.0.2#901#pw#1#disp#1", true, true, true, false, false, "10.0.0.2", 901, "pw"},
        {"remote#Depot#10.0.0.2#902#pw", true, true, false, false, false, "10.0.0.2", 902, "pw"},
        {"REMOTE#Depot#10.0.0.2#x#pw", false, true, false, false, false, "10.0.0.2", 0, ""},
        {"LOGIN#anna#pass word$-NP$OTHER#1$", true, false, false, true, true, "", 900, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(main_mdl::ParseCommandLine(QString::fromLatin1(c.line)), c.ok);
        // A refused line is checked by its return value alone; the remaining columns of its row
        // are not compared.
        if (!c.ok)
            continue;
        const auto& st = main_mdl::State();
        EXPECT_EQ(st.RemoteMode, c.remote);
        EXPECT_EQ(st.RemoteReadOnly, c.readOnly);
        EXPECT_EQ(st.LoginGiven, c.login);
        EXPECT_EQ(st.SecondInstance, c.second);
        EXPECT_EQ(st.RemoteSrvHost, QString::fromLatin1(c.host));
        EXPECT_EQ(st.RemoteSrvPort, c.port);
        EXPECT_EQ(st.RemoteSrvPassword, QString::fromLatin1(c.password));
    }
    // This reads the state the last row left, so the LOGIN line has to stay last. Its password
    // runs from the second # to the first $ and keeps its blank.
    EXPECT_EQ(main_mdl::State().LoginPassword, QStringLiteral("pass word"));
    main_mdl::ResetForTests();
}

TEST(SchedulerCommandLine, PasswordsComeFromStandardInputAndABlankEndsTheTriedOne)
{
    SchedulerHome home("1");
    // Only the part before the blank is tried: root's password.
    ASSERT_EQ(start({"LOGIN#root#-"}, QByteArray(kRootPassword) + " and more\n"), main_mdl::kRunning);
    main_mdl::MainWindow()->close();
    EXPECT_EQ(home.userLogIds(), (QList<int>{159, 5068, 1077}));
    // The next start happens in the same process, so the state of the first one is dropped before
    // it.
    main_mdl::ResetForTests();
    // The port is not a number, so the start ends with the command line's exit code instead of
    // running.
    EXPECT_EQ(start({"REMOTE#Depot#127.0.0.1#notaport#-"}, "x\n"), main_mdl::kExitCommandLine);
}

TEST(SchedulerCommandLine, ASecondSchedulerBesideTheFirstWithNP)
{
    SchedulerHome home("0");
    ASSERT_EQ(start({}), main_mdl::kRunning);
    QProcess beside;
    beside.setProcessEnvironment(home.environment());
    beside.start(QString(mrv::test::program("scheduler")), {QStringLiteral("-NP")});
    ASSERT_TRUE(beside.waitForStarted(60000));
    // It runs with a main window of its own: listed among the user's
    // programs, until it is told to end.
    const auto listed = [&] {
        // The process id picks out the child, because the first scheduler may be in the list as
        // well.
        for (const auto& app : mrv::platform::AppRegistry::list())
            if (app.pid == beside.processId())
                return true;
        // A child that has already ended also stops the wait, so a failed start does not cost the
        // full 120 seconds; the state check after the wait tells the two apart.
        return beside.state() == QProcess::NotRunning;
    };
    EXPECT_TRUE(mrv::desktoptest::spinUntil(listed, 120000));
    EXPECT_EQ(beside.state(), QProcess::Running);
    // terminate() asks the child to end, so exit code 0 means that it closed down by itself.
    beside.terminate();
    EXPECT_TRUE(beside.waitForFinished(60000));
    EXPECT_EQ(beside.exitCode(), 0);
    main_mdl::MainWindow()->close();
}

TEST(SchedulerCommandLine, CancellingTheWizardStoresNothing)
{
    SchedulerHome home("1");
    ASSERT_EQ(start({"LOGIN#root#-"}, QByteArray(kRootPassword) + "\n"), main_mdl::kRunning);
    frmmainb* main = main_mdl::MainWindow();
    main->ButtonClick("add");
    // A QPointer turns null when its object is deleted, so the test can wait for the wizard to go
    // without touching a dead object.
    QPointer<frmNewProg> wizard(main->wizard());
    wizard->Cmd_next->click();
    wizard->Cmd_cancel->click();
    EXPECT_TRUE(mrv::desktoptest::spinUntil([&] { return wizard.isNull(); }, 30000));
    EXPECT_TRUE(main->isEnabled());
    EXPECT_EQ(home.rows("select count(*) from prog"), QStringList{"0"});
    main->close();
    // The log is compared whole and in order: an extra, missing or swapped entry fails the test.
    EXPECT_EQ(home.userLogIds(), (QList<int>{159, 5068, 5068, 5069, 1077}));
}

} // namespace
} // namespace mrv::scheduler::test

#include "mrvscheduler/mdl_funcs.h"

#include <QBuffer>

namespace mrv::scheduler::test {
namespace {

TEST(SchedulerUtilities, ErrorTextsPicturesAndFolders)
{
    EXPECT_FALSE(mdl_funcs::GetSysErrorText(2).isEmpty()); // no such file
    EXPECT_EQ(mdl_funcs::GetSysErrorText(987654), QString());
    EXPECT_TRUE(mdl_funcs::PictureFromBytes({}).isNull());
    // Width and height differ, so a swapped size would show.
    QImage dot(3, 2, QImage::Format_RGB32);
    dot.fill(Qt::red);
    QByteArray png;
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    ASSERT_TRUE(dot.save(&out, "PNG"));
    EXPECT_EQ(mdl_funcs::PictureFromBytes(png).size(), QSize(3, 2));
    EXPECT_TRUE(mdl_funcs::LoadJpgResource(QStringLiteral("NOSUCH")).isNull());
    EXPECT_EQ(mdl_funcs::GetFolderOfPath(QStringLiteral("/opt/morvane/bin/ashwell")), QStringLiteral("/opt/morvane/bin"));
    EXPECT_EQ(mdl_funcs::GetFolderOfPath(QStringLiteral("ashwell")), QString());

    // The code is the major number times ten plus the minor: 6.4.2 gives 6*10+4=64 with the third
    // part ignored, and 5.81 gives 5*10+81=131. Text without a number or without a dot returns the
    // previous code, here 7, and so does 25.6, which would come to 256.
    const struct {
        const char* version;
        int code; // from a previous 7
    } versions[] = {{"6.4.2", 64}, {"5.81", 131}, {"6.0", 60}, {"25.6", 7}, {"six", 7}, {"6", 7}};
    for (const auto& v : versions)
        EXPECT_EQ(mdl_funcs::CommonControlsVersionCode(QString::fromLatin1(v.version), 7), v.code) << v.version;
}

} // namespace
} // namespace mrv::scheduler::test
