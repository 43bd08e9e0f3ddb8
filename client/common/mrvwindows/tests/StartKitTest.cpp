// The start kit's "raise": the user's other programs bring the main window
// back in the state it had; a stop signal closes the windows as a user would.
#include "desktoptest/DesktopTest.h"

#include "mrvwindows/StartKit.h"

#include "mrv/platform/InstallationFolder.h"
#include "mrv/platform/ServiceHost.h"
#include "mrv/platform/SiteFiles.h"
#include "mrv/platform/SuiteUser.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <future>
#include <optional>

namespace StartKit = mrv::windows::StartKit;
using mrv::desktoptest::TestHome;
using mrv::desktoptest::spinUntil;

namespace {

// Sends "raise" as another program would, while this thread serves it.
bool raiseFromOutside(const QString& program)
{
    auto answer = std::async(std::launch::async, [program] { return StartKit::RequestRaise(program, std::chrono::seconds(60)); });
    EXPECT_TRUE(spinUntil([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    return answer.get();
}

} // namespace

TEST(StartKit, RaiseBringsTheWindowBackInTheStateItHad)
{
    TestHome home;
    StartKit::setProgram(QStringLiteral("kittest"), 99);
    const struct {
        const char* name;
        Qt::WindowStates state;
    } cases[] = {
        {"normal", Qt::WindowNoState},
        {"maximised", Qt::WindowMaximized},
        {"full screen", Qt::WindowFullScreen},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.resize(400, 300);
        window.setWindowState(c.state);
        window.show();
        ASSERT_TRUE(StartKit::ServeRaise(&window));
        window.setWindowState(window.windowState() | Qt::WindowMinimized);
        ASSERT_TRUE(window.isMinimized());

        EXPECT_TRUE(raiseFromOutside(QStringLiteral("kittest")));
        EXPECT_FALSE(window.isMinimized());
        EXPECT_EQ(window.windowState() & ~Qt::WindowActive, c.state);
        StartKit::StopServingRaise();
    }
    // Nobody serves once the window is gone.
    EXPECT_FALSE(raiseFromOutside(QStringLiteral("kittest")));
    StartKit::ResetForTests();
}

// A stop signal while a window's code waits in a box of its own (on its
// stack, owned by the window): the box is answered, that code goes on with
// its window, and the windows are closed after it returned.
TEST(StartKit, AStopSignalAnswersTheOpenBoxBeforeItClosesItsWindow)
{
    mrv::desktoptest::ensureApp();
    QPointer<QWidget> window = new QWidget;
    window->show();
    int closes = 0;
    StartKit::CloseOnStopSignals([&] {
        ++closes;
        delete window.data();
    });
    std::optional<int> answer;
    bool windowAfterTheBox = false;
    QTimer::singleShot(0, window, [&] {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("t"), QStringLiteral("x"), QMessageBox::Ok, window);
        QTimer::singleShot(0, &box, [] { ::raise(SIGTERM); });
        answer = box.exec();
        windowAfterTheBox = !window.isNull();
        if (window)
            window->setWindowTitle(QStringLiteral("after the box"));
    });
    EXPECT_TRUE(spinUntil([&] { return closes > 0; }));
    EXPECT_TRUE(answer.has_value());
    EXPECT_TRUE(windowAfterTheBox) << "the window was deleted under its box";
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(closes, 1);
    mrv::platform::ServiceHost::installStopHandlers({});
}

// A program whose first box comes before any picture of its own (the alarm
// console's, the supervision console's at their start) shows the icon
// theme's pictures in it, as the programs whose toolbar came first do,
// not the style's own set.
TEST(StartKit, AProgramsFirstBoxShowsTheIconThemesPicture)
{
    mrv::desktoptest::ensureApp();
    const struct {
        QMessageBox::Icon icon;
        const char* themeName;
    } cases[] = {
        {QMessageBox::Warning, "dialog-warning"},
        {QMessageBox::Critical, "dialog-error"},
        {QMessageBox::Question, "dialog-question"},
        {QMessageBox::Information, "dialog-information"},
    };
    QList<QImage> shown;
    StartKit::Run run;
    run.name = QStringLiteral("kittest");
    run.running = 0;
    run.start = [&] {
        for (const auto& c : cases)
            shown << QMessageBox(c.icon, QStringLiteral("t"), QStringLiteral("x")).iconPixmap().toImage();
        return 1;
    };
    run.mainWindow = [] { return nullptr; };
    run.end = [] {};
    ASSERT_EQ(StartKit::RunProgram(*qApp, run), 1);
    ASSERT_EQ(shown.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].themeName);
        const QIcon theme = QIcon::fromTheme(QString::fromLatin1(cases[i].themeName));
        ASSERT_FALSE(theme.isNull()) << "no icon theme after the start";
        EXPECT_EQ(shown[i], theme.pixmap(shown[i].size()).toImage());
    }
    mrv::platform::ServiceHost::installStopHandlers({});
}

// The command line's passwords come from standard input only: a LOGIN item
// with a password written out is dropped (every user can read it), a REMOTE
// item's is left empty, each "-" takes the next line, in item order. A line
// with "$" or "#" used to cut itself into new items and fields when the
// program joined its items and read them again: it stays one password.
TEST(StartKit, CommandItemsTakePasswordsFromStandardInputOnly)
{
    const QByteArray tooLong = QByteArray(2000, 'x') + "\nnext\n";
    const struct {
        QStringList arguments;
        const char* input;
        QStringList items;
        int reports;
    } cases[] = {
        {{"p", "DEVID#3"}, "", {"DEVID#3"}, 0},
        {{"p", "LOGIN#ana#-"}, "pass word\n", {"LOGIN#ana#pass word"}, 0},
        {{"p", "LOGIN#ana#secret$-NP"}, "", {"-NP"}, 1},
        {{"p", "login#ana"}, "", {}, 1},
        {{"p", "REMOTE#x#h#900#-", "LOGIN#ana#-"},
         "first\nsecond\n",
         {"REMOTE#x#h#900#first", "LOGIN#ana#second"},
         0},
        {{"p", "LOGIN#root#-"},
         "x$REMOTE#1#127.0.0.1#25999#injected\n",
         {"LOGIN#root#x$REMOTE#1#127.0.0.1#25999#injected"},
         0},
        {{"p", "REMOTE#x#h#900#secret#1", "LOGIN#ana#-"}, "pw\n", {"REMOTE#x#h#900##1", "LOGIN#ana#pw"}, 1},
        {{"p", "REMOTE#x#h#900#-", "LOGIN#ana#-"}, tooLong.constData(), {"REMOTE#x#h#900#", "LOGIN#ana#next"}, 1},
        {{"p"}, "", {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        std::FILE* input = std::tmpfile();
        ASSERT_NE(input, nullptr);
        std::fputs(c.input, input);
        std::rewind(input);
        QStringList reports;
        const QStringList items = StartKit::CommandItems(c.arguments, input, [&](const QString& t) { reports << t; });
        std::fclose(input);
        // As the programs read them: joined by "$", then cut into items.
        QStringList read;
        for (const StartKit::Item& item : StartKit::Items(items.join(QLatin1Char('$'))))
            read << item.fields.join(QLatin1Char('#'));
        EXPECT_EQ(read.join(QLatin1Char('\n')), c.items.join(QLatin1Char('\n')));
        EXPECT_EQ(reports.size(), c.reports) << reports.join(' ').toStdString();
        EXPECT_FALSE(reports.join(' ').contains("secret"));
    }
}

// A database that says nothing about logins ends the start with a box
// naming the title, unless the start takes it on its own terms, which then
// run instead and let the start go on.
TEST(StartKit, ADatabaseWithoutTheLoginSettingIsRefusedUnlessTheStartTakesIt)
{
    TestHome home(nullptr);
    mrv::desktoptest::ScriptedBoxes boxes;
    mrv::brennix::C_DBConnection db;
    ASSERT_TRUE(home.openConnection(db));
    EXPECT_FALSE(StartKit::LoadLoginSetting(db, QStringLiteral("Title"), [](const QString&) {}));
    EXPECT_EQ(boxes.titles, QStringList{"Title"});
    int taken = 0;
    EXPECT_TRUE(StartKit::LoadLoginSetting(db, QStringLiteral("Title"), [](const QString&) {}, [&] { ++taken; }));
    EXPECT_EQ(taken, 1);
    EXPECT_EQ(boxes.titles.size(), 1);
    db.CloseDB();
}

// A lock another member of the group put at a user's program's name (and
// holds) keeps neither that user's program from starting nor its starts
// from excluding each other: the program keeps its lock in the user's own
// runtime folder instead.
TEST(StartKit, AMembersLockAtTheProgramsNameNeverKeepsTheUserOut)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as two members of the group";
    std::string error;
    ASSERT_TRUE(mrv::platform::ensureSuiteUser(&error)) << error;
    const gid_t suite = *mrv::platform::suiteGroup();
    TestHome home;
    ::chmod(home.dir.path().toLocal8Bit().constData(), 0755);
    ASSERT_TRUE(mrv::platform::InstallationFolder::ensureLayout(&error)) << error;
    const uid_t user = 4242, member = 4243;
    const auto become = [suite](uid_t uid) {
        const gid_t groups[] = {suite};
        return ::setgroups(1, groups) == 0 && ::setresgid(uid, uid, uid) == 0 && ::setresuid(uid, uid, uid) == 0;
    };
    // The lock of the user's program, "<program>.<uid>".
    const std::string planted =
        (mrv::platform::InstallationFolder::runDir() / "locks" / ("probe." + std::to_string(user) + ".lock")).string();
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t squatter = ::fork();
    if (squatter == 0) {
        const int fd = become(member) ? ::open(planted.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0660) : -1;
        if (fd < 0 || ::fchmod(fd, 0660) != 0 || ::flock(fd, LOCK_EX) != 0)
            ::_exit(1);
        [[maybe_unused]] auto n = ::write(ready[1], "r", 1);
        for (;;)
            ::pause();
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1) << "the member could not plant the lock";
    QTemporaryDir runtime;
    ASSERT_EQ(::chown(runtime.path().toLocal8Bit().constData(), user, user), 0);
    const pid_t program = ::fork();
    if (program == 0) {
        if (!become(user))
            ::_exit(9);
        ::setenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit().constData(), 1);
        StartKit::Identify(QStringLiteral("probe"), 1);
        // A second start of the user's, once the first holds its lock,
        // finds it taken.
        int first[2];
        if (::pipe(first) != 0)
            ::_exit(9);
        const pid_t second = ::fork();
        if (second == 0) {
            char go = 0;
            ::_exit(::read(first[0], &go, 1) == 1 && !StartKit::ClaimInstance() ? 0 : 1);
        }
        const bool claimed = StartKit::ClaimInstance();
        [[maybe_unused]] auto n = ::write(first[1], "g", 1);
        int status = 0;
        ::waitpid(second, &status, 0);
        ::_exit(!claimed ? 1 : WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 2);
    }
    int status = 0;
    ::waitpid(program, &status, 0);
    ::kill(squatter, SIGKILL);
    ::waitpid(squatter, nullptr, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "exit " << WEXITSTATUS(status);
}
