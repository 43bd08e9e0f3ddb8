// The console's start: its command line, who may start it, the alarm
// mailslot, and what its end leaves behind.
#include "ConsoleFixture.h"

#include "varneth/mdl_Log.h"

#include "devices/DevViewerTexts.h"
#include "devices/frmDevViewer.h"
#include "liveviewer/ViewerTexts.h"
#include "liveviewer/frmCamViewerb.h"
#include "mrvlang/mdl_ml.h"
#include "mrvlogin/FrmLogin.h"
#include "mrvlogin/UserState.h"

#include "mrv/platform/AppRegistry.h"
#include "mrv/platform/Mailslot.h"
#include "mrv/platform/MailslotClient.h"
#include "mrv/platform/MailslotServer.h"
#include "mrv/platform/SiteFiles.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

using namespace varnethtest;

namespace {

TEST(StartUp, CommandLineItems)
{
    const struct {
        const char* line;
        bool ok;
        bool remote;
        const char* host;
        int port;
        const char* remotePassword;
        bool login;
        const char* user;
        const char* password;
    } cases[] = {
        {"", true, false, "", 900, "", false, "", ""},
        {"login#ana#pw", true, false, "", 900, "", true, "ana", "pw"},
        // A LOGIN password is taken whole.
        {"LOGIN#ana#pass word", true, false, "", 900, "", true, "ana", "pass word"},
        {"Remote#x#10.0.0.5#901##y", true, true, "10.0.0.5", 901, "", false, "", ""},
        {"REMOTE#x#h#902#secret$LOGIN#bo", true, true, "h", 902, "secret", true, "bo", ""},
        {"REMOTE#x#h#port", false, false, "", 900, "", false, "", ""},
        {"REMOTE#x#h", false, false, "", 900, "", false, "", ""},
        {"OTHER#1$$", true, false, "", 900, "", false, "", ""},
    };
    mrv::desktoptest::ensureApp();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        mdl_main::ParseCommandLine(QStringLiteral("LOGIN#old#old$REMOTE#a#b#1#c"));
        EXPECT_EQ(mdl_main::ParseCommandLine(QString::fromUtf8(c.line)), c.ok);
        if (!c.ok)
            continue;
        const auto& st = mdl_main::State();
        EXPECT_EQ(st.RemoteMode, c.remote);
        EXPECT_EQ(st.RemoteHost, QString::fromUtf8(c.host));
        EXPECT_EQ(st.RemotePort, c.port);
        EXPECT_EQ(st.RemotePassword, QString::fromUtf8(c.remotePassword));
        EXPECT_EQ(st.LoginGiven, c.login);
        EXPECT_EQ(st.LoginUser, QString::fromUtf8(c.user));
        EXPECT_EQ(st.LoginPassword, QString::fromUtf8(c.password));
    }
}

TEST(StartUp, TheLoginSettingAndTheConsoleRightDecideWhoStarts)
{
    const struct {
        const char* usrs; // nullptr: no row
        const char* line;
        const char* input;
        int result;
        const char* user; // logged in, or nullptr: no main window
        int entry;        // the user log entry the start leaves (0: none looked at)
    } cases[] = {
        {nullptr, "", "", mdl_main::kExitFailed, nullptr, 0},
        {"0", "", "", mdl_main::kRunning, "root", 0},
        // The password comes on standard input, whole, blanks included.
        {"1", "LOGIN#ana#-", "pass word 1\n", mdl_main::kRunning, "ana", 550},
        {"1", "LOGIN#root#-", "Root-Password-1\n", mdl_main::kRunning, "root", 550},
        // A user without the console's right is told so and the console ends.
        {"1", "LOGIN#bob#-", "Bob-Password-1\n", mdl_main::kExitFailed, nullptr, 5056},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ConsoleHome h(c.usrs);
        h.home.addUser(QStringLiteral("root"), QStringLiteral("Root-Password-1"));
        h.home.addUser(QStringLiteral("ana"), QStringLiteral("pass word 1"), mdl_main::kConsoleRight);
        h.home.addUser(QStringLiteral("bob"), QStringLiteral("Bob-Password-1"), 0);
        QStringList items;
        if (*c.line)
            items << QString::fromUtf8(c.line);
        EXPECT_EQ(h.start(items, QByteArray(c.input)), c.result);
        if (c.user) {
            ASSERT_NE(h.main(), nullptr);
            EXPECT_EQ(mrv::login::g_UserName, QString::fromUtf8(c.user));
            EXPECT_TRUE(h.main()->receptionOn());
        } else {
            EXPECT_EQ(h.main(), nullptr);
        }
        if (!c.usrs) {
            ASSERT_EQ(h.home.boxes.messages.size(), 1);
            EXPECT_TRUE(h.home.boxes.messages[0].contains(QStringLiteral("USRS"), Qt::CaseInsensitive))
                << h.home.boxes.messages[0].toStdString();
        }
        if (c.entry == 5056) {
            ASSERT_EQ(h.home.boxes.messages.size(), 1);
            EXPECT_TRUE(h.home.boxes.messages[0].contains(QStringLiteral("no right"))) << h.home.boxes.messages[0].toStdString();
            EXPECT_EQ(h.home.boxes.titles[0], QStringLiteral("Alarm console"));
        }
        if (c.entry != 0) {
            mdl_main::ExitApp();
            EXPECT_TRUE(h.home.userLogIds().contains(c.entry)) << c.entry;
        }
    }
}

TEST(StartUp, TheLoginWindowRefusesAWrongPasswordInTheConsolesOwnWords)
{
    ConsoleHome h("1");
    h.home.addUser(QStringLiteral("ana"), QStringLiteral("pass word 1"), mdl_main::kConsoleRight);
    // The operator types a wrong password into the login window, reads the
    // refusal and gives up.
    QString refusal;
    QTimer operatorAtTheWindow;
    QObject::connect(&operatorAtTheWindow, &QTimer::timeout, [&] {
        auto* login = qobject_cast<mrv::login::FrmLogin*>(QApplication::activeModalWidget());
        if (!login)
            return;
        operatorAtTheWindow.stop();
        login->TxtUsr->setText(QStringLiteral("ana"));
        login->TxtPwd->setText(QStringLiteral("wrong"));
        login->cmdOK->click();
        refusal = login->lblMsg->text();
        login->reject();
    });
    operatorAtTheWindow.start(20);
    EXPECT_EQ(h.start({QStringLiteral("LOGIN#ana#-")}, QByteArray("also wrong\n")), mdl_main::kExitFailed);
    EXPECT_EQ(h.main(), nullptr);
    EXPECT_EQ(refusal, QStringLiteral("Wrong user name or password."));
    EXPECT_TRUE(h.home.userLogIds().contains(5007));
}

TEST(StartUp, TheConsolesTextsHoldWhatItsViewersShowAndLog)
{
    // The viewers take some words under numbers of the console's own, and
    // the user log viewer reads the console's entries in its texts alone: a
    // missing number would show the suite's text for another thing, or none.
    ConsoleHome h;
    ASSERT_EQ(h.start(), mdl_main::kRunning);
    const auto cam = mrv::client::ViewerTexts::AlarmConsole();
    const auto dev = mrv::client::DevViewerTexts::AlarmConsole();
    for (const std::int32_t n : {1, cam.camera, cam.fullScreen, cam.noLiveRight, cam.activation, cam.ownSettings,
                                 dev.activation, dev.port, dev.noSource, 533, 534, 5058, 5062, 5064, 5073, 5075, 5076,
                                 5077, 5078, 5081, 5082, 5083})
        EXPECT_FALSE(mrv::lang::mdl_ml::GetText(n).isEmpty()) << n;
}

TEST(StartUp, TheMailslotIsTheSuitesAloneAndGoneWithTheConsole)
{
    ConsoleHome h;
    const auto socket = mrv::platform::mailslotPath("alm");
    // The folder as an installation's set-up leaves it, open to all.
    std::filesystem::create_directories(socket.parent_path());
    ::chmod(socket.parent_path().c_str(), 0755);
    ASSERT_EQ(h.start(), mdl_main::kRunning);
    struct stat st{};
    ASSERT_EQ(::stat(socket.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0660u);
    ASSERT_EQ(::stat(socket.parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0770u);
    bool registered = false;
    for (const auto& e : mrv::platform::AppRegistry::list())
        registered |= e.pid == ::getpid() && e.appId == 4;
    EXPECT_TRUE(registered);

    h.main()->close();
    mdl_main::ExitApp();
    EXPECT_FALSE(std::filesystem::exists(socket));
    for (const auto& e : mrv::platform::AppRegistry::list())
        EXPECT_NE(e.pid, ::getpid());
}

TEST(StartUp, ASecondReaderLeavesReceptionOffWithTheCauseAndSwitchingOnRetries)
{
    ConsoleHome h;
    std::string error;
    auto other = mrv::platform::MailslotServer::create("alm", 541, &error);
    ASSERT_TRUE(other) << error;
    ASSERT_EQ(h.start(), mdl_main::kRunning);
    EXPECT_FALSE(h.main()->receptionOn());
    ASSERT_EQ(h.home.boxes.messages.size(), 1);
    EXPECT_TRUE(h.home.boxes.messages[0].contains(QStringLiteral("another process"))) << h.home.boxes.messages[0].toStdString();
    EXPECT_FALSE(h.main()->SetReception(true));
    other.reset();
    EXPECT_TRUE(h.main()->SetReception(true));
    EXPECT_TRUE(h.main()->receptionOn());
}

// A console whose mailslot another process holds (another member of the
// group took the free name while no console ran) says so once and keeps
// trying: once the name is free it takes it and receives alarms again.
TEST(StartUp, AConsoleWithoutItsMailslotKeepsTryingAndTakesItWhenFree)
{
    ConsoleHome h;
    std::string error;
    auto other = mrv::platform::MailslotServer::create("alm", 541, &error);
    ASSERT_TRUE(other) << error;
    ASSERT_EQ(h.start(), mdl_main::kRunning);
    ASSERT_FALSE(h.main()->receptionOn());
    other.reset();
    EXPECT_TRUE(spinUntil([&] { return h.main()->receptionOn(); }, 60000)) << "the console stopped trying";
    EXPECT_EQ(h.home.boxes.messages.size(), 1) << "each try shows a box";
    EXPECT_TRUE(mrv::platform::MailslotClient("alm").write("x")) << "the console's socket is back";
}

TEST(StartUp, WhoMayPostAlarms)
{
    const auto suite = mrv::platform::suiteUser();
    const struct {
        unsigned uid;
        bool allowed;
    } cases[] = {
        {::geteuid(), true},
        {0, true},
        {54321, ::geteuid() == 54321 || suite == 54321u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mdl_main::SenderAllowed(c.uid), c.allowed) << c.uid;
    if (suite) {
        EXPECT_TRUE(mdl_main::SenderAllowed(*suite));
    }
}

TEST(StartUp, ErrorLogLines)
{
    ConsoleHome h;
    ASSERT_EQ(h.start(), mdl_main::kRunning);
    using mrv::varneth::mdl_Log::FormatLine;
    // Text 1049 has one marker: what has none follows after a TAB, so
    // that no argument, and no line, is lost.
    const struct {
        const char* arguments;
        const char* line;
    } cases[] = {{"x", "x"},
                 {"x\t", "x"},
                 {"a\tb", "a\tb"},
                 {"1\t2\t3\t4\t5\t6", "1\t2\t3\t4\t5\t6"},
                 {"%2\tb", "%2\tb"}};
    for (const auto& c : cases)
        EXPECT_EQ(FormatLine(1049, QString::fromLatin1(c.arguments)), QString::fromLatin1(c.line)) << c.arguments;
    // Lines are appended; a file that would grow past its limit moves aside.
    mrv::varneth::mdl_Log::setMaxFileSize(60);
    const QString file = mrv::varneth::mdl_Log::LogFile();
    QFile::remove(file);
    mrv::varneth::mdl_Log::WriteLog(1049, QStringLiteral("first"));
    mrv::varneth::mdl_Log::WriteLog(1049, QStringLiteral("second"));
    mrv::varneth::mdl_Log::WriteLog(1049, QStringLiteral("third line, longer"));
    mrv::varneth::mdl_Log::setMaxFileSize(0x7FFFFFFF);
    // The arguments' TABs stay TABs; what an argument holds cannot break
    // the line.
    mrv::varneth::mdl_Log::WriteLog(1049, QStringLiteral("cause\tfrom a peer\nforged line"));
    QFile a(file), b(file + QStringLiteral(".1"));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly));
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    const QByteArray aside = b.readAll();
    EXPECT_TRUE(aside.contains("\tfirst\r\n")) << aside.toStdString();
    EXPECT_TRUE(aside.contains("\tsecond\r\n")) << aside.toStdString();
    const QByteArray last = a.readAll();
    EXPECT_TRUE(last.contains("\tthird line, longer\r\n")) << last.toStdString();
    EXPECT_TRUE(last.endsWith("\tcause\tfrom a peer\\nforged line\r\n")) << last.toStdString();
}

} // namespace
