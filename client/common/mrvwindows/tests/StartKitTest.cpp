// The start kit's "raise": the user's other programs bring the main window
// back in the state it had; a stop signal closes the windows as a user would.
#include "desktoptest/DesktopTest.h"

#include "mrvwindows/StartKit.h"

#include "mrv/platform/InstallationFolder.h"
#include "mrv/platform/LocalChannel.h"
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
#include <sys/socket.h>
#include <sys/un.h>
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

// What another member of the group left at a name of a user's program: its
// single-instance lock (a file of the member's, held), or its raise
// channel's socket (nobody serves it). With the user's runtime folder the
// program takes a name of its own there that still works (its starts
// exclude each other, a second start's raise reaches it) and its log names
// the member; without one, its log and a box name the member, and the box
// what to do, titled as the program's other boxes. Before, the program said
// so on standard error alone, and the raise was lost without a word.
TEST(StartKit, AMembersFileAtAProgramsNameIsNamedAndNeverKeepsTheUserOut)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as two members of the group";
    mrv::desktoptest::ensureApp();
    std::string error;
    ASSERT_TRUE(mrv::platform::ensureSuiteUser(&error)) << error;
    const gid_t suite = *mrv::platform::suiteGroup();
    TestHome home;
    ::chmod(home.dir.path().toLocal8Bit().constData(), 0755);
    ASSERT_TRUE(mrv::platform::InstallationFolder::ensureLayout(&error)) << error;
    const uid_t user = 4242, member = 4243;
    const QString memberName = QString::fromStdString(mrv::platform::userName(member));
    const auto become = [suite](uid_t uid) {
        const gid_t groups[] = {suite};
        return ::setgroups(1, groups) == 0 && ::setresgid(uid, uid, uid) == 0 && ::setresuid(uid, uid, uid) == 0;
    };
    enum class At { Lock, Channel };
    const struct {
        const char* name;
        At at;
        bool runtimeFolder;
    } cases[] = {
        {"lock, runtime folder", At::Lock, true},
        {"lock, no runtime folder", At::Lock, false},
        {"channel, runtime folder", At::Channel, true},
        {"channel, no runtime folder", At::Channel, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A program of its own each: nothing a case left meets the next.
        const QString program = QStringLiteral("probe%1").arg(++n);
        const std::string instance = program.toStdString() + '.' + std::to_string(user);
        const std::string planted =
            c.at == At::Lock
                ? (mrv::platform::InstallationFolder::runDir() / "locks" / (instance + ".lock")).string()
                : mrv::platform::localChannelPath(instance).string();
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t squatter = ::fork();
        if (squatter == 0) {
            if (!become(member))
                ::_exit(1);
            if (c.at == At::Lock) {
                const int fd = ::open(planted.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0660);
                if (fd < 0 || ::fchmod(fd, 0660) != 0 || ::flock(fd, LOCK_EX) != 0)
                    ::_exit(1);
            } else {
                const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
                sockaddr_un addr{};
                addr.sun_family = AF_UNIX;
                std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", planted.c_str());
                if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
                    ::_exit(1);
                ::close(fd);
            }
            [[maybe_unused]] auto w = ::write(ready[1], "r", 1);
            for (;;)
                ::pause();
        }
        char r = 0;
        ASSERT_EQ(::read(ready[0], &r, 1), 1) << "the member could not plant " << planted;
        ::close(ready[0]);
        ::close(ready[1]);
        QTemporaryDir runtime;
        ASSERT_EQ(::chown(runtime.path().toLocal8Bit().constData(), user, user), 0);
        int said[2];
        ASSERT_EQ(::pipe(said), 0);
        const pid_t started = ::fork();
        if (started == 0) {
            ::close(said[0]);
            if (!become(user))
                ::_exit(9);
            if (c.runtimeFolder)
                ::setenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit().constData(), 1);
            else
                ::unsetenv("XDG_RUNTIME_DIR");
            mrv::desktoptest::ScriptedBoxes boxes;
            QStringList log;
            StartKit::setProgram(program, 1);
            StartKit::setLog([&log](const QString& text) { log << text; });
            StartKit::setBoxTitle([] { return QStringLiteral("Probe console"); });
            // A second start of the user's, once the first holds its lock,
            // finds it taken.
            int first[2];
            if (::pipe(first) != 0)
                ::_exit(9);
            const pid_t second = ::fork();
            if (second == 0) {
                ::close(first[1]);
                char go = 0;
                ::_exit(::read(first[0], &go, 1) == 1 && !StartKit::ClaimInstance() ? 0 : 1);
            }
            QStringList outcome;
            const bool claimed = StartKit::ClaimInstance();
            outcome << QStringLiteral("claimed %1").arg(claimed);
            if (claimed)
                [[maybe_unused]] auto go = ::write(first[1], "g", 1);
            ::close(first[1]);
            int status = 0;
            ::waitpid(second, &status, 0);
            if (claimed && c.at == At::Lock)
                outcome << QStringLiteral("second start refused %1").arg(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            if (claimed && c.at == At::Channel) {
                QWidget window;
                window.show();
                const bool served = StartKit::ServeRaise(&window);
                outcome << QStringLiteral("served %1").arg(served);
                if (served) {
                    window.setWindowState(Qt::WindowMinimized);
                    outcome << QStringLiteral("raised %1").arg(raiseFromOutside(program) && !window.isMinimized());
                } else {
                    // The box comes once the window's start has returned.
                    spinUntil([&] { return !boxes.shown.isEmpty(); });
                }
                StartKit::StopServingRaise();
            }
            QStringList shown;
            for (qsizetype i = 0; i < boxes.shown.size(); ++i)
                shown << boxes.titles.value(i) + QStringLiteral(": ") + boxes.shown[i];
            const QByteArray text = (outcome.join(QLatin1Char('\n')) + QStringLiteral("\n--\n") +
                                     log.join(QLatin1Char('\n')) + QStringLiteral("\n--\n") +
                                     shown.join(QLatin1Char('\n')))
                                        .toUtf8();
            [[maybe_unused]] auto w = ::write(said[1], text.constData(), static_cast<std::size_t>(text.size()));
            ::_exit(0);
        }
        ::close(said[1]);
        QByteArray text;
        char buffer[4096];
        for (ssize_t got; (got = ::read(said[0], buffer, sizeof buffer)) > 0;)
            text.append(buffer, got);
        ::close(said[0]);
        int status = 0;
        ::waitpid(started, &status, 0);
        ::kill(squatter, SIGKILL);
        ::waitpid(squatter, nullptr, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "exit " << WEXITSTATUS(status);
        const QStringList parts = QString::fromUtf8(text).split(QStringLiteral("\n--\n"));
        ASSERT_EQ(parts.size(), 3) << text.toStdString();
        const QString &outcome = parts[0], &log = parts[1], &box = parts[2];
        QString expected;
        if (c.at == At::Lock)
            expected = c.runtimeFolder ? "claimed 1\nsecond start refused 1" : "claimed 0";
        else
            expected = c.runtimeFolder ? "claimed 1\nserved 1\nraised 1" : "claimed 1\nserved 0";
        EXPECT_EQ(outcome.toStdString(), expected.toStdString());
        EXPECT_TRUE(log.contains(memberName)) << "the log names not the member: " << log.toStdString();
        if (c.runtimeFolder) {
            EXPECT_TRUE(log.contains(runtime.path())) << log.toStdString();
            EXPECT_TRUE(box.isEmpty()) << box.toStdString();
        } else {
            EXPECT_TRUE(box.contains(memberName) && box.contains(QString::fromStdString(planted)))
                << "the box names not the member and the file: " << box.toStdString();
            // Titled as the program's other boxes, not with its file's name.
            EXPECT_TRUE(box.startsWith(QStringLiteral("Probe console: "))) << box.toStdString();
        }
    }
}
