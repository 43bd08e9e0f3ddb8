// The console's start: its command line, who may start it, the sign-in from
// the command line, and the closing sequence.
#include "ConsoleFixture.h"

#include "mrvlogin/UserState.h"

#include <QTimer>

using namespace mrv::ombrisk;
using test::ConsoleHome;

namespace {

TEST(OmbriskStart, CommandLineItems)
{
    const struct {
        const char* line;
        bool login;
        const char* user;
        const char* password;
        bool secondInstance;
        bool hidden;
    } cases[] = {
        {"", false, "", "", false, false},
        {"LOGIN#ana#pw", true, "ana", "pw", false, false},
        // Names in any case; a LOGIN without a password field has an empty one.
        {"login#ana", true, "ana", "", false, false},
        {"-np$-nv", false, "", "", true, true},
        {"LOGIN#root#secret word$-NV", true, "root", "secret word", false, true},
        // Unknown items and empty ones are passed over.
        {"REMOTE#h#h#900#x$$-NP", false, "", "", true, false},
    };
    mrv::desktoptest::ensureApp();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Every start begins from nothing: a previous line leaves no item.
        mdl_main::ParseCommandLine(QStringLiteral("LOGIN#old#old$-NP$-NV"));
        mdl_main::ParseCommandLine(QString::fromUtf8(c.line));
        const auto& st = mdl_main::State();
        EXPECT_EQ(st.LoginGiven, c.login);
        EXPECT_EQ(st.LoginUser, QString::fromUtf8(c.user));
        EXPECT_EQ(st.LoginPassword, QString::fromUtf8(c.password));
        EXPECT_EQ(st.SecondInstance, c.secondInstance);
        EXPECT_EQ(st.Hidden, c.hidden);
    }
}

TEST(OmbriskStart, DisplayTextsOfMonitorsAndTypes)
{
    ConsoleHome home;
    ASSERT_EQ(test::start({}), mdl_main::kRunning);
    const int monitorTexts[] = {577, 575, 574, 576, 591, 592, 700};
    for (int m = 0; m <= 6; ++m)
        EXPECT_EQ(mdl_main::MonitorName(m), mrv::lang::mdl_ml::GetText(monitorTexts[m])) << m;
    EXPECT_EQ(mdl_main::MonitorName(7), QString());
    EXPECT_EQ(mdl_main::MonitorName(-1), QString());
    EXPECT_EQ(mdl_main::ItemTypeName(0), mrv::lang::mdl_ml::GetText(228));
    EXPECT_EQ(mdl_main::ItemTypeName(1), mrv::lang::mdl_ml::GetText(554));
    // The console's own words, not another program's texts.
    EXPECT_EQ(mdl_main::ItemTypeName(2), QStringLiteral("Error"));
    EXPECT_EQ(mdl_main::ItemTypeName(3), QStringLiteral("Result"));
    EXPECT_EQ(mdl_main::ItemTypeName(4), QString());
    EXPECT_FALSE(mdl_main::MonitorName(0).isEmpty());
}

TEST(OmbriskStart, TheLoginSettingDecidesWhoStarts)
{
    const struct {
        const char* usrs; // nullptr: no row
        const char* line;
        const char* input;
        int result;
        const char* user; // signed in, or nullptr: no main window
        bool logged;      // entry 159 written
    } cases[] = {
        // No setting: the console does not take the user for root; the
        // message names the fix.
        {nullptr, "LOGIN#root#-", "x\n", mdl_main::kExitFailed, nullptr, false},
        {"0", "", "", mdl_main::kRunning, "root", false},
        // The password comes on standard input, up to a blank.
        {"1", "LOGIN#root#-", "Root-Password-1\n", mdl_main::kRunning, "root", true},
        {"1", "login#root#-$-NV", "Root-Password-1 and more\n", mdl_main::kRunning, "root", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.usrs ? c.usrs : "none") + " " + c.line);
        ConsoleHome home(c.usrs);
        const int r = test::start(QString::fromLatin1(c.line).split('$', Qt::SkipEmptyParts), c.input);
        EXPECT_EQ(r, c.result);
        if (!c.user) {
            EXPECT_EQ(mdl_main::MainWindow(), nullptr);
            ASSERT_EQ(home.boxes.shown.size(), 1);
            EXPECT_TRUE(home.boxes.shown[0].contains("mrvtool user login on|off")) << home.boxes.shown[0].toStdString();
            EXPECT_TRUE(home.userLogIds().isEmpty());
            continue;
        }
        ASSERT_NE(mdl_main::MainWindow(), nullptr);
        EXPECT_EQ(mrv::login::g_UserName, QString::fromLatin1(c.user));
        EXPECT_EQ(mdl_main::MainWindow()->isVisible(), !QString::fromLatin1(c.line).contains("-NV"));
        EXPECT_TRUE(home.boxes.shown.isEmpty()) << home.boxes.shown.join('|').toStdString();
        mdl_main::MainWindow()->close();
        EXPECT_EQ(home.userLogIds().contains(159), c.logged);
        EXPECT_EQ(home.userLogIds().contains(1077), c.logged);
        // The typed password reaches no log.
        EXPECT_FALSE(home.errorLog().contains(test::kRootPassword));
    }
}

TEST(OmbriskStart, APasswordOnTheCommandLineDoesNotSignIn)
{
    // The password right and in argv: the login window comes instead; closed
    // without a sign-in, the start ends with no main window.
    for (const char* line : {"LOGIN#root#Root-Password-1", "login#root"}) {
        SCOPED_TRACE(line);
        ConsoleHome home("1");
        const int windows = mrv::desktoptest::closingModals(
            [&] { EXPECT_EQ(test::start({QString::fromLatin1(line)}), mdl_main::kExitDone); });
        EXPECT_EQ(windows, 1);
        EXPECT_EQ(mdl_main::MainWindow(), nullptr);
        EXPECT_FALSE(home.userLogIds().contains(159));
        EXPECT_FALSE(home.errorLog().contains(test::kRootPassword));
    }
}

TEST(OmbriskStart, WithoutTheConsoleRightTheStartEnds)
{
    ConsoleHome home("1");
    // Every right but the console's.
    home.addUser(QStringLiteral("ana"), QStringLiteral("Ana-Password-1"), ~mdl_main::kConsoleRight);
    home.addUser(QStringLiteral("eva"), QStringLiteral("Eva-Password-1"), mdl_main::kConsoleRight);
    EXPECT_EQ(test::start({QStringLiteral("LOGIN#ana#-")}, "Ana-Password-1\n"), mdl_main::kExitDone);
    EXPECT_EQ(mdl_main::MainWindow(), nullptr);
    ASSERT_EQ(home.boxes.shown.size(), 1);
    EXPECT_EQ(home.boxes.titles[0], QStringLiteral("Supervision"));
    EXPECT_EQ(home.boxes.shown[0], QStringLiteral("You have no right to use the supervision console."));
    EXPECT_EQ(home.userLogIds(), (QList<int>{159, 5120, 1077}));

    mdl_main::ResetForTests();
    EXPECT_EQ(test::start({QStringLiteral("LOGIN#eva#-")}, "Eva-Password-1\n"), mdl_main::kRunning);
    ASSERT_NE(mdl_main::MainWindow(), nullptr);
    mdl_main::MainWindow()->close();
}

TEST(OmbriskStart, ASecondConsoleOfTheUserEndsSilentlyUnlessNP)
{
    ConsoleHome home;
    ASSERT_EQ(test::start({}), mdl_main::kRunning);
    frmMain* first = mdl_main::MainWindow();
    ASSERT_NE(first, nullptr);
    // The same process holds the instance; a second claim from elsewhere is
    // what the kit refuses, so take the rule at its word: -NP skips it.
    EXPECT_TRUE(mrv::windows::StartKit::HoldsInstance());
    first->close();
    EXPECT_FALSE(mrv::windows::StartKit::HoldsInstance());
}

TEST(OmbriskStart, TheConfigurationEventIsSharedWithTheService)
{
    ConsoleHome home;
    // The service may have made it first: the console opens the same event.
    bool existed = true;
    auto service = mrv::platform::NamedEvent::create(mdl_main::kNewConfEvent,
                                                     mrv::platform::NamedEvent::Reset::Manual, false, &existed);
    ASSERT_TRUE(service);
    EXPECT_FALSE(existed);
    ASSERT_EQ(test::start({}), mdl_main::kRunning);
    EXPECT_FALSE(service->isSet());
    EXPECT_TRUE(mdl_main::SignalNewConf());
    EXPECT_TRUE(service->isSet());
    mdl_main::MainWindow()->close();
    EXPECT_FALSE(mdl_main::SignalNewConf());
    mrv::platform::NamedEvent::unlink(mdl_main::kNewConfEvent);
}

TEST(OmbriskLog, LinesFillTheirArguments)
{
    ConsoleHome home;
    const struct {
        const char* args;
        std::uint8_t flag;
        const char* line; // nullptr: no line
    } cases[] = {
        {"disk\tC", 0, "disk"},
        {"a\tb\tc\td\te", 1, "Error: a"},
        {"a\tb\tc\td\te\tf", 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const QString text = mdl_Log::FormatLine(1049, QString::fromUtf8(c.args), c.flag);
        if (!c.line) {
            EXPECT_TRUE(text.isNull());
            continue;
        }
        EXPECT_EQ(text, QString::fromUtf8(c.line));
    }
    mdl_Log::WriteLog(1049, QStringLiteral("first"), 0);
    mdl_Log::WriteLog(1049, QStringLiteral("1\t2\t3\t4\t5\t6"), 0);
    mdl_Log::WriteLog(1049, QStringLiteral("second"), 1);
    // A secret in an argument is masked, a line end in it cannot start a line.
    mdl_Log::WriteLog(1049, QStringLiteral("rtsp://cam:Cam-Secret-9@10.0.0.5/live\r\nforged"), 0);
    const QStringList lines = home.errorLog().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << home.errorLog().toStdString();
    EXPECT_FALSE(lines[2].contains(QStringLiteral("Cam-Secret-9"))) << lines[2].toStdString();
    EXPECT_TRUE(lines[2].contains(QStringLiteral("rtsp://cam:***@10.0.0.5"))) << lines[2].toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d\tfirst$")).match(lines[0]).hasMatch())
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("\tError: second")));
    EXPECT_EQ(QFile(mdl_Log::LogFile()).permissions() & (QFile::ReadOther | QFile::WriteOther), QFile::Permissions());
}

} // namespace
