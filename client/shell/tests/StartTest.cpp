// Start-up of the client: the database's location, the login setting, the
// schema check and the splash sequence; the splash and about pictures.
#include "ShellFixture.h"

#include "shell/frmMain.h"
#include "mrvwindows/FrmAbout.h"

#include <QLabel>
#include <QSignalSpy>
#include <mrv/test/TestPaths.h>

#include <sys/stat.h>

using namespace mrv::client;
using namespace mrv::client::shell;
using namespace mrv::windows;
using test::ShellHome;

namespace {

// Runs the splash's sequence now; true when the main window came up.
bool runSplash()
{
    frmSplash* splash = frmSplash::instance();
    if (!splash)
        return false;
    QSignalSpy done(splash, &frmSplash::sequenceDone);
    splash->Timer1.stop();
    splash->Timer1_Timer();
    return !done.isEmpty() && done.first().first().toBool();
}

} // namespace

TEST(ClientStart, StartCases)
{
    struct Case {
        const char* name;
        const char* usrs;       // nullptr: no row
        bool registerFile;
        const char* refDdl;     // a statement run on the fixture first
        int mainResult;         // what Main returns (-1: running)
        bool mainWindow;        // after the splash sequence
        const char* message;    // a text the message shown must hold
    };
    const Case cases[] = {
        {"key without FILE", "0", false, nullptr, 1, false, "mrvtool db init"},
        {"no USRS row", nullptr, true, nullptr, 1, false, "mrvtool user passwd root -"},
        {"USRS 0", "0", true, nullptr, -1, true, nullptr},
        {"ref without imageproc", "0", true, "alter table ref drop column imageproc", -1, false, nullptr},
        {"malformed OPEN item", "0", true, nullptr, 1, false, "OPEN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShellHome home(c.usrs, c.registerFile);
        if (!c.registerFile)
            mrv::platform::Registry().writeString(mrv::platform::kSuiteKey, "Other", "x");
        if (c.refDdl)
            home.exec(QString::fromLatin1(c.refDdl));
        const QStringList args = QString::fromLatin1(c.name) == QLatin1String("malformed OPEN item")
                                     ? QStringList{"caldrix", "OPEN#x"}
                                     : QStringList{"caldrix", "-np"};
        EXPECT_EQ(gbl_main::Main(args), c.mainResult);
        if (c.message) {
            ASSERT_EQ(home.messages.size(), 1);
            EXPECT_TRUE(home.messages[0].contains(QString::fromLatin1(c.message))) << home.messages[0].toStdString();
        } else {
            EXPECT_TRUE(home.messages.isEmpty()) << home.messages.join(';').toStdString();
        }
        if (c.mainResult == -1) {
            const mode_t umaskWas = ::umask(022);
            EXPECT_EQ(runSplash(), c.mainWindow);
            ::umask(umaskWas);
            if (c.mainWindow) {
                // The recording folder is the site's, whatever the
                // operator's umask: the group's other operators write there.
                struct stat made {};
                ASSERT_EQ(::stat(QFile::encodeName(home.path("Records")).constData(), &made), 0);
                EXPECT_EQ(made.st_mode & 07777, 0770u);
            }
            EXPECT_EQ(gbl_main::MainWindow() != nullptr, c.mainWindow);
            EXPECT_EQ(mrv::login::g_UserName, "root");
            if (frmMain* main = gbl_main::MainWindow()) {
                EXPECT_EQ(home.rows("select val from prms where nm='APP'"),
                          QStringList{QString::number(::getpid())});
                EXPECT_EQ(main->button("log"), nullptr); // logins off
                gbl_main::EndProgram();
                delete main;
            } else {
                EXPECT_TRUE(home.rows("select val from prms where nm='APP'").isEmpty());
            }
        }
        // Nothing is inserted into a database without a login setting.
        if (!c.usrs) {
            EXPECT_TRUE(home.rows("select val from prms where nm='USRS'").isEmpty());
        }
        mrv::lang::mdl_ml::FreeLanguage();
        delete frmSplash::instance();
    }
}

TEST(ClientStart, LoginsOnOpenTheUserLogFirstAndLogTheLogin)
{
    ShellHome home("1");
    QStringList calls;
    UserSteps steps = gbl_main::DefaultUserSteps();
    steps.openUserLog = [&] {
        calls << "open";
        return std::int16_t(0);
    };
    steps.writeUserLog = [&](std::int32_t id, const QString& text) { calls << QStringLiteral("%1 %2").arg(id).arg(text); };
    steps.closeUserLog = [&] { calls << "close"; };
    bool accept = false;
    steps.loginAtStart = [&](QWidget*) {
        calls << "login";
        if (accept)
            mrv::login::SetCurrentUser("root", "secret", 0);
        return accept;
    };

    // Given up (or a cancelled password change): no main window, no desktop.
    gbl_main::Steps() = steps;
    ASSERT_EQ(gbl_main::Main({"caldrix", "-np"}), -1);
    EXPECT_FALSE(runSplash());
    EXPECT_EQ(calls, (QStringList{"open", "login", "1077 ", "close"}));
    delete frmSplash::instance();

    // Accepted: root's toolbar gets the log button; toolbar commands log 5068.
    gbl_main::ResetForTests();
    gbl_main::Steps() = steps;
    calls.clear();
    accept = true;
    ASSERT_EQ(gbl_main::Main({"caldrix", "-np"}), -1);
    EXPECT_TRUE(runSplash());
    ASSERT_NE(gbl_main::MainWindow(), nullptr);
    EXPECT_NE(gbl_main::MainWindow()->button("log"), nullptr);
    gbl_main::MainWindow()->tlbMain_ButtonClick("sort");
    EXPECT_EQ(calls, (QStringList{"open", "login", QStringLiteral("5068 ") + mrv::lang::mdl_ml::GetText(177) + ' ' +
                                                       mrv::lang::mdl_ml::GetText(176)}));
    gbl_main::EndProgram();
    delete gbl_main::MainWindow();
}

TEST(ClientStart, SplashAndAboutBoxShowTheirPicturesAndBuild)
{
    ShellHome home("0");
    mrv::brennix::C_DBConnection db;
    ASSERT_TRUE(home.openConnection(db));
    ASSERT_EQ(mrv::lang::mdl_ml::LoadLanguage(db), 0);
    frmSplash splash;
    splash.show();
    const QImage picture = splash.grab().toImage();
    FrmAbout about;
    about.show();
    const QImage box = about.grab().toImage();
    const QString out = QString(mrv::test::built("client-shell-grabs"));
    QDir().mkpath(out);
    picture.save(out + "/splash.png");
    box.save(out + "/about.png");

    EXPECT_EQ(splash.LblText->text(), "Caldrix v7.0\r\nBuild 7.00.63");
    EXPECT_EQ(about.LblText->text(), splash.LblText->text());
    EXPECT_FALSE(mrv::lang::mdl_ml::GetText(301).isEmpty());
    EXPECT_EQ(about.cmdOK->text(), mrv::lang::mdl_ml::GetText(301));
    // Only the rounded rectangle shows: corner pixels are cut.
    const QRegion mask = RoundedMask();
    EXPECT_TRUE(mask.contains(QPoint(124, 141)));
    EXPECT_FALSE(mask.contains(QPoint(123, 141)));
    EXPECT_FALSE(mask.contains(QPoint(667, 304)));
    EXPECT_EQ(mask.boundingRect(), QRect(123, 141, 545, 164));
    for (const QImage* image : {&picture, &box}) {
        // Picture and text: many colours inside the region, the label's
        // light text among them.
        const auto content = mrv::desktoptest::grabContent(*image, QRect(130, 145, 530, 155));
        EXPECT_GT(content.colours, 50);
        EXPECT_GT(content.light, 20);
    }
}
