// The login windows driven as a person would (offscreen), on a real
// database, with the user action log they write; the user state at start;
// the hand-off of the user to started programs.
#include "desktoptest/DesktopTest.h"

#include "mrvlogin/FrmLogin.h"
#include "mrvlogin/LoginHandOff.h"
#include "mrvlogin/MessageBoxes.h"
#include "mrvlogin/UserState.h"
#include "mrvlogin/frmExpandPriv.h"
#include "mrvlogin/frmPassword.h"
#include "mrvlogin/frmPasswordChange.h"

#include "database/C_DBConnection.h"
#include "database/SharedDatabase.h"
#include "mrvlang/mdl_ml.h"
#include "mrvuserlog/UserLogFile.h"
#include "mrvuserlog/UserLogWriter.h"
#include "security/LoginPassword.h"
#include "security/ModUserPro.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>

using namespace mrv::login;
using mrv::brennix::C_DBConnection;
using mrv::brennix::SharedDatabase;
namespace LoginPassword = mrv::brennix::LoginPassword;

namespace {

// Gives each test its own temporary home, database, language texts and open user log, with logins
// on and a root password set. Tests that need other users or settings add them through conn.
class LoginWindows : public ::testing::Test {
protected:
    // The home variable is set before the database, texts and log are touched, so that they work
    // inside the temporary folder. Logins are switched on before LoadUserState because that call
    // enables the log from the setting. A failed ASSERT here keeps the test body from running.
    void SetUp() override
    {
        mrv::desktoptest::ensureApp();
        ::setenv("MORVANE_HOME", home.path().toLocal8Bit().constData(), 1);
        ASSERT_TRUE(SharedDatabase::create(db()));
        ASSERT_TRUE(conn.ADODBConnection()->open(db()));
        ASSERT_TRUE(mrv::lang::installDefaultTexts());
        ASSERT_EQ(mrv::lang::mdl_ml::LoadLanguage(conn), 0);
        ASSERT_EQ(LoginPassword::SetPassword(conn, "root", "Root-passw0rd!!"), 0);
        ASSERT_EQ(LoginPassword::SetLoginFlag(conn, true), 0);
        ASSERT_EQ(LoadUserState(conn), UserStateResult::Ok);
        auto& log = mrv::userlog::gbl_funcs::UserLog();
        log.setSource(mrv::lang::mdl_ml::GetText(150));
        ASSERT_EQ(log.OpenUserLog(), 0);
    }
    void TearDown() override
    {
        mrv::userlog::gbl_funcs::CloseUserLog();
        ::unsetenv("MORVANE_HOME");
    }
    QString db() const { return home.filePath("vureda.ddd"); }
    // Reads today's month file back from disk; the tests compare the entries by position, in the
    // order ReadMonth appends them.
    QList<mrv::userlog::UserLogEntry> logEntries()
    {
        const QDate today = QDate::currentDate();
        QList<mrv::userlog::UserLogEntry> entries;
        mrv::userlog::ReadMonth(mrv::userlog::MonthFilePath(today), today.daysInMonth(), 0, 1e9, entries);
        return entries;
    }
    // A file that cannot be opened gives an empty array.
    QByteArray fileBytes(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Runs `steps` one after another on the modal window that is active at
    // each moment, while `blocking` runs its own event loop.
    static void drive(std::deque<std::function<void(QWidget*)>> steps, const std::function<void()>& blocking)
    {
        // Shared, so that the timer's handler can take steps off a queue it captures by value.
        auto pending = std::make_shared<std::deque<std::function<void(QWidget*)>>>(std::move(steps));
        QTimer timer;
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [pending] {
            QWidget* modal = QApplication::activeModalWidget();
            // A tick that finds no visible modal window leaves the step queued, so a step waits
            // until its window has appeared.
            if (pending->empty() || !modal || !modal->isVisible())
                return;
            auto step = pending->front();
            // Taken off before it runs, so each step runs at most once, whatever windows it opens
            // or closes.
            pending->pop_front();
            step(modal);
        });
        timer.start();
        // Returns only when the windows have been closed, so the last step of a script must end
        // the login. The timer dies with this function, and steps still queued are dropped.
        blocking();
    }
    static std::function<void(QWidget*)> typeLogin(const QString& user, const QString& password)
    {
        // Captures copies, because the step runs later from the timer, after the arguments are
        // gone.
        return [=](QWidget* w) {
            auto* login = qobject_cast<FrmLogin*>(w);
            ASSERT_NE(login, nullptr);
            login->TxtUsr->setText(user);
            // Clears what an earlier refused try may have left; the password is then typed key by
            // key, and Return submits the window.
            login->TxtPwd->clear();
            QTest::keyClicks(login->TxtPwd, password);
            QTest::keyClick(login->TxtPwd, Qt::Key_Return);
        };
    }

    // Declared before conn, so it is destroyed after it: the folder is removed only once the
    // connection is gone.
    QTemporaryDir home;
    C_DBConnection conn;
    // Records the texts and titles of the message boxes, which the password change test compares.
    mrv::desktoptest::ScriptedBoxes boxes;
};

TEST_F(LoginWindows, ThreeWrongPasswordsThenTheRightOne)
{
    ASSERT_EQ(LoginPassword::SetPassword(conn, "op1", "Op1-secret"), 0);
    bool loggedIn = false;
    // The three wrong answers are spread over two names. Waits are counted per name, so op1 has
    // two wrong tries, one short of a wait, and the right password is checked at once. "OP1" also
    // shows that the case of this name does not matter for the login.
    drive({typeLogin("op1", "guess-1"), typeLogin("op1", "guess-2"), typeLogin("nobody", "guess-3"),
           typeLogin("OP1", "Op1-secret")},
          [&] { loggedIn = LoginAtStart(conn); });
    EXPECT_TRUE(loggedIn);
    EXPECT_EQ(g_UserName, "OP1") << "the name as typed";
    EXPECT_EQ(g_UserPassword, "Op1-secret");

    QList<int> ids;
    QStringList names;
    for (const auto& e : logEntries()) {
        ids << e.eventId();
        names << e.fields().value(2);
    }
    // Three refusals, then the login. The last entry has an empty name field, while the refusals
    // carry the name that was typed.
    EXPECT_EQ(ids, QList<int>({5007, 5007, 5007, 159}));
    EXPECT_EQ(names, QStringList({"op1", "op1", "nobody", ""}));
    const QByteArray log = fileBytes(mrv::userlog::MonthFilePath(QDate::currentDate()));
    // Closed first, so that the database file is read with no connection of this test still open
    // on it.
    conn.CloseDB();
    const QByteArray database = fileBytes(db());
    // Neither the wrong guesses nor the right password may stand in clear text in the log or in
    // the database.
    for (const char* secret : {"guess-1", "guess-2", "guess-3", "Op1-secret"}) {
        EXPECT_FALSE(log.contains(secret)) << secret;
        EXPECT_FALSE(database.contains(secret)) << secret;
    }
}

TEST_F(LoginWindows, RefusalsShowTheMessageAndKeepTheDialogOpen)
{
    FrmLogin login(conn);
    login.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&login));
    struct {
        const char* user;
        // Four kinds of refusal: no password, a wrong one, root's right password under "Root", and
        // nothing at all. The third shows that root, unlike op1 above, must be spelled exactly.
        const char* password;
    } refused[] = {{"root", ""}, {"root", "wrong"}, {"Root", "Root-passw0rd!!"}, {"", ""}};
    for (const auto& c : refused) {
        login.setUserName(c.user);
        login.setUserPwd(c.password);
        QTest::mouseClick(login.cmdOK, Qt::LeftButton);
        EXPECT_TRUE(login.isVisible()) << c.user;
        EXPECT_FALSE(login.authok());
        // (the third wrong root password adds the wait before the next try)
        EXPECT_TRUE(login.lblMsg->text().startsWith(mrv::lang::mdl_ml::GetText(1027))) << c.user;
    }

    // The window shows its texts: an offscreen picture of it has content.
    const QImage picture = login.grab().toImage();
    // Samples every second pixel in both directions. A blank window would give a colour or two,
    // drawn text and frames give many more.
    QSet<QRgb> colours;
    for (int y = 0; y < picture.height(); y += 2)
        for (int x = 0; x < picture.width(); x += 2)
            colours.insert(picture.pixel(x, y));
    EXPECT_GT(colours.size(), 8);
    EXPECT_EQ(login.windowTitle(), mrv::lang::mdl_ml::GetText(159));
    EXPECT_EQ(login.cmdOK->text(), mrv::lang::mdl_ml::GetText(301));
    EXPECT_EQ(login.TxtPwd->echoMode(), QLineEdit::Password);

    // Escape after refusals must close the window without turning it into a login.
    QTest::keyClick(&login, Qt::Key_Escape);
    EXPECT_FALSE(login.isVisible());
    EXPECT_FALSE(login.authok());
}

TEST_F(LoginWindows, WrongPasswordsMakeTheNextTriesWaitUntilTheRightOne)
{
    using namespace std::chrono_literals;
    ASSERT_EQ(LoginPassword::SetPassword(conn, "op1", "Op1-secret"), 0);
    // A clock the test moves by hand: the waits below add up to 91 s, and none of it is slept
    // through. The lambda captures it by reference, so each change takes effect at once.
    std::chrono::steady_clock::time_point now{};
    FrmLogin login(conn);
    login.setWaitClock([&] { return now; });
    // Calls Accept directly, with no window shown and no event loop running.
    const auto tryLogin = [&](const char* user, const char* password) {
        login.setUserName(user);
        login.setUserPwd(password);
        return login.Accept();
    };
    const QString refused = mrv::lang::mdl_ml::GetText(1027);

    // Two wrong passwords cost nothing.
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(tryLogin("op1", "wrong"));
        EXPECT_EQ(login.waitFor("op1"), 0s);
        EXPECT_EQ(login.lblMsg->text(), refused);
    }
    // From the third on, each wrong one sets a wait that doubles up to 30 s,
    // shown in the window; before its end even the right password is refused
    // unchecked, and the user's name alone (any case) is held up.
    for (const std::chrono::seconds wait : {1s, 2s, 4s, 8s, 16s, 30s, 30s}) {
        // Typed as "OP1" but asked for as "op1": both spellings share one count. The third wrong
        // answer gives 1 s and the seventh 16 s; the eighth would give 32 s and is cut to 30 s, as
        // is the ninth.
        EXPECT_FALSE(tryLogin("OP1", "wrong"));
        EXPECT_EQ(login.waitFor("op1"), wait);
        EXPECT_TRUE(login.lblMsg->text().startsWith(refused));
        EXPECT_TRUE(login.lblMsg->text().contains(QString(" %1 s").arg(wait.count()))) << login.lblMsg->text().toStdString();
        // Another user's name is not held up by op1's wrong answers.
        EXPECT_EQ(login.waitFor("root"), 0s);
        // One millisecond before the end the rest is 1 ms, which rounds up to the "1 s" expected
        // below. The early try must not count as a wrong answer either, or the next wait would
        // come out longer than listed.
        now += wait - 1ms;
        EXPECT_FALSE(tryLogin("op1", "Op1-secret"));
        EXPECT_TRUE(login.lblMsg->text().contains(" 1 s")) << login.lblMsg->text().toStdString();
        // Now the clock stands exactly at the end of the wait, which already counts as over.
        now += 1ms;
    }
    // The right password after the wait logs in and ends the waits.
    EXPECT_TRUE(tryLogin("op1", "Op1-secret"));
    // The count began again at the successful login: this is wrong answer number one, which costs
    // no wait.
    EXPECT_FALSE(tryLogin("op1", "wrong"));
    EXPECT_EQ(login.waitFor("op1"), 0s);

    // Every checked wrong password is logged, the refused unchecked tries not.
    int failed = 0;
    for (const auto& e : logEntries())
        failed += e.eventId() == 5007;
    // Two free tries, seven that set a wait and one after the login; the seven early tries with
    // the right password are absent.
    EXPECT_EQ(failed, 2 + 7 + 1);
}

// A name handed over on the command line that the user box would cut is
// refused with the rule, never taken as the shorter name of another user.
TEST_F(LoginWindows, AGivenNameLongerThanTheBoxTakesIsNoOtherUser)
{
    // "operator" has exactly eight characters and is what "operator01" would be cut to. It has the
    // same password, so a cut name would log in.
    ASSERT_EQ(LoginPassword::SetPassword(conn, "operator", "Op-passw0rd"), 0);
    QString shown, inBox;
    // Starts as true, so the false expected below has to come from the call.
    bool loggedIn = true;
    // The given login is refused before the window appears, so the step just notes what the window
    // shows and leaves it with Escape.
    drive({[&](QWidget* w) {
              auto* login = qobject_cast<FrmLogin*>(w);
              ASSERT_NE(login, nullptr);
              shown = login->lblMsg->text();
              inBox = login->TxtUsr->text();
              QTest::keyClick(login, Qt::Key_Escape);
          }},
          [&] { loggedIn = LoginWithItem(conn, true, "operator01", "Op-passw0rd"); });
    EXPECT_FALSE(loggedIn);
    EXPECT_NE(g_UserName, "operator");
    EXPECT_EQ(shown.toStdString(), "A user name has at most 8 characters: \"operator01\" is no user of this installation.");
    // The box stays empty rather than holding the first eight characters.
    EXPECT_EQ(inBox, "");

    // (a program that tries its item's login itself first)
    FrmLogin login(conn);
    // The same rule has to hold when Accept is called without the window being shown.
    login.setUserName("operator01");
    login.setUserPwd("Op-passw0rd");
    EXPECT_FALSE(login.Accept());
    EXPECT_FALSE(login.authok());
}

// The refusal after the third wrong password ends with the wait: the whole
// text, as the message line lays it out, lies within the line and the line
// within the window.
TEST_F(LoginWindows, TheRefusalWithItsWaitShowsWhole)
{
    ASSERT_EQ(LoginPassword::SetPassword(conn, "op1", "Op1-secret"), 0);
    FrmLogin login(conn);
    login.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&login));
    // The third refusal is the first with a wait, so the message ends with the wait text for 1 s.
    for (int i = 0; i < 3; ++i) {
        login.setUserName("op1");
        login.setUserPwd("wrong");
        QTest::mouseClick(login.cmdOK, Qt::LeftButton);
    }
    const QString wait = mrv::lang::mdl_ml::GetText(5340).replace("%1", "1");
    ASSERT_TRUE(login.lblMsg->text().endsWith(wait)) << login.lblMsg->text().toStdString();
    // Lets the pending layout work run, so that the sizes measured below belong to the new text.
    QCoreApplication::processEvents();
    const QRect room = login.lblMsg->contentsRect();
    // Measures with the label's own alignment and word wrap; without the wrap flag the text would
    // be measured as a single long line.
    const int flags = int(login.lblMsg->alignment()) | (login.lblMsg->wordWrap() ? int(Qt::TextWordWrap) : 0);
    const QRect needed = login.lblMsg->fontMetrics().boundingRect(room, flags, login.lblMsg->text());
    EXPECT_TRUE(room.contains(needed)) << "text " << needed.width() << "x" << needed.height() << " in "
                                       << room.width() << "x" << room.height();
    EXPECT_TRUE(login.rect().contains(login.lblMsg->geometry()));
    // Pins the width, so that room for the text cannot come from a wider window.
    EXPECT_EQ(login.width(), 352);
}

TEST_F(LoginWindows, KeysTypedRightAfterTheFocusArrivesAreKept)
{
    FrmLogin login(conn);
    login.setUserName("old");
    login.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&login));
    // The box comes to the front and the keys follow at once.
    QFocusEvent focus(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    // Sent directly, so the keys follow with no event loop turn between. "root" must replace "old"
    // entirely, which needs the old text to be selected as soon as the focus event is handled.
    QApplication::sendEvent(login.TxtUsr, &focus);
    QTest::keyClicks(login.TxtUsr, "root");
    // Runs whatever the focus handling may have put off; it must not alter the text already typed.
    QCoreApplication::processEvents();
    EXPECT_EQ(login.TxtUsr->text(), "root");
}

TEST_F(LoginWindows, ExpiredPasswordIsChangedAndLogsTheUserIn)
{
    // With a limit of three months, a password set on 15 January is too old on 1 May. Both dates
    // are fixed and the login is given its own clock, so the result does not depend on the day of
    // the run.
    const QDateTime changed(QDate(2026, 1, 15), QTime(12, 0));
    ASSERT_EQ(LoginPassword::SetPassword(conn, "op2", "Old-pass1", nullptr, changed), 0);
    // Added after SetUp has loaded the user state, so the test relies on the login taking up the
    // policy itself.
    ASSERT_EQ(conn.Execute(mrv::brennix::Sql("insert into prms (nm, val) values ('USRSCONF', '1#3')")), 0);
    const QDateTime mayFirst(QDate(2026, 5, 1), QTime(8, 0));

    auto change = [](const QString& first, const QString& second) {
        return [=](QWidget* w) {
            auto* dialog = qobject_cast<frmPasswordChange*>(w);
            ASSERT_NE(dialog, nullptr);
            dialog->TxtPwd1->setText(first);
            dialog->TxtPwd2->setText(second);
            QTest::mouseClick(dialog->cmdOK, Qt::LeftButton);
        };
    };
    bool loggedIn = false;
    // After the login come two different entries, a password that breaks the rules, the old
    // password again, and a good one. Each refusal leaves the change dialog open, so the next step
    // finds the same window.
    drive({typeLogin("op2", "Old-pass1"), change("New-pass1", "New-pass2"), change("weakpass", "weakpass"),
           change("Old-pass1", "Old-pass1"), change("New-pass1", "New-pass1")},
          [&] { loggedIn = LoginAtStart(conn, nullptr, [&] { return mayFirst; }); });
    EXPECT_TRUE(loggedIn);
    using mrv::lang::mdl_ml::GetText;
    // One box for each refused change, in the order of the steps; the accepted change shows none.
    EXPECT_EQ(boxes.shown, QStringList({GetText(1021), GetText(5279), GetText(5280)}));
    EXPECT_EQ(boxes.titles, QStringList(3, GetText(904)));
    EXPECT_EQ(g_UserName, "op2");
    EXPECT_EQ(g_UserPassword, "New-pass1");
    // Checks the stored password against the database, not just the globals of the program.
    EXPECT_TRUE(LoginPassword::CheckLogin(conn, "op2", "New-pass1").accepted);
    QList<int> ids;
    for (const auto& e : logEntries())
        ids << e.eventId();
    EXPECT_EQ(ids, QList<int>({5007})) << "the expired login; no 159 after a password change";
}

TEST_F(LoginWindows, EscapeEndsTheLoginWithTheTypedName)
{
    // Starts as true, so that only the call can make it false.
    bool loggedIn = true;
    drive({[](QWidget* w) {
              auto* login = qobject_cast<FrmLogin*>(w);
              login->TxtUsr->setText("quitter");
              QTest::keyClick(login, Qt::Key_Escape);
          }},
          [&] { loggedIn = LoginAtStart(conn); });
    EXPECT_FALSE(loggedIn);
    const auto entries = logEntries();
    ASSERT_EQ(entries.size(), 1);
    // Giving up is logged with the same event as a wrong password, under the name in the box,
    // although no password was checked.
    EXPECT_EQ(entries[0].eventId(), 5007);
    EXPECT_EQ(entries[0].fields().value(2), "quitter");
}

TEST_F(LoginWindows, StartWithoutLoginSettingIsRefused)
{
    // SetUp created the row, so it has to go first to get a database without the setting.
    ASSERT_EQ(conn.Execute(mrv::brennix::Sql("delete from prms where nm='USRS'")), 0);
    QString message;
    EXPECT_EQ(LoadUserState(conn, &message), UserStateResult::NoLoginSetting);
    EXPECT_TRUE(message.contains("mrvtool user passwd root -"));
    EXPECT_TRUE(message.contains("mrvtool user login on|off"));
    // Writes the row again, this time with logins off: the start now succeeds, makes root the user
    // and switches the log off.
    ASSERT_EQ(LoginPassword::SetLoginFlag(conn, false), 0);
    EXPECT_EQ(LoadUserState(conn), UserStateResult::Ok);
    EXPECT_FALSE(g_UsersOn);
    EXPECT_EQ(g_UserName, "root");
    mrv::userlog::gbl_funcs::WriteUserLog(1077, QString());
    EXPECT_TRUE(logEntries().isEmpty()) << "logins off: nothing is logged";
}

TEST_F(LoginWindows, PasswordPromptKeepsOrForgetsTheText)
{
    frmPassword prompt;
    prompt.setMsg("162");
    // show() returns at once even for a modal dialog, so the keys can be sent from here without
    // the timer of drive.
    prompt.show();
    QTest::keyClicks(prompt.TxtPwd, "typed");
    QTest::keyClick(prompt.TxtPwd, Qt::Key_Return);
    EXPECT_FALSE(prompt.isVisible());
    EXPECT_EQ(prompt.Password(), "typed");
    // The entry still holds "typed" from the first round, so an empty result shows that Escape
    // cleared it.
    prompt.show();
    QTest::keyClick(&prompt, Qt::Key_Escape);
    EXPECT_EQ(prompt.Password(), "");
}

TEST_F(LoginWindows, ExpandPrivilegesCopiesTheMaskToEveryChosenEntry)
{
    QTreeWidget users;
    users.setColumnCount(3);
    // "a" stands in the list twice, in rows 1 and 3, with different masks and source users; "b" is
    // the row that must stay as it is.
    for (const auto& row : {QStringList{"src", "2048", ""}, QStringList{"a", "1", "x"}, QStringList{"b", "2", ""},
                            QStringList{"a", "4", "y"}})
        users.addTopLevelItem(new QTreeWidgetItem(row));
    users.setCurrentItem(users.topLevelItem(0));

    // The second pass, with the box off, must empty the "src" that the first pass wrote into
    // column 2.
    for (bool copyObjects : {true, false}) {
        // Not deleted here: the dialog deletes itself after it is closed.
        auto* dialog = new frmExpandPriv;
        dialog->setMode(0);
        dialog->setFrm(&users);
        dialog->setUsr("src");
        dialog->LoadForm();
        // Four rows less "src" itself; both rows named "a" are listed.
        ASSERT_EQ(dialog->Lvw->count(), 3);
        EXPECT_TRUE(dialog->windowTitle().endsWith(" 'src'"));
        dialog->chkObj->setChecked(copyObjects);
        // Selecting one of the two "a" entries is enough to change both rows.
        dialog->Lvw->item(0)->setSelected(true); // "a"
        bool unloaded = false;
        QObject::connect(dialog, &frmExpandPriv::unloaded, [&] { unloaded = true; });
        QTest::mouseClick(dialog->Cmd_Ok, Qt::LeftButton);
        EXPECT_TRUE(unloaded);
        for (int i : {1, 3}) {
            EXPECT_EQ(users.topLevelItem(i)->text(1), "2048") << "both entries named a";
            EXPECT_EQ(users.topLevelItem(i)->text(2), copyObjects ? "src" : "");
        }
        EXPECT_EQ(users.topLevelItem(2)->text(1), "2");
    }
}

TEST(LoginHandOff, PasswordTravelsOnStandardInputNotOnTheCommandLine)
{
    QTemporaryDir dir;
    const QString out = dir.filePath("received");
    QProcess child;
    // The child keeps running until told, so that its command line can be read.
    const QString stop = dir.filePath("stop");
    // The shell reads one line, writes it to the first file without a line end, and then sleeps in
    // a loop until the second file exists.
    const QString script =
        QStringLiteral("IFS= read -r p; printf '%s' \"$p\" > '%1'; while [ ! -e '%2' ]; do sleep 0.05; done")
            .arg(out, stop);
    ASSERT_TRUE(LoginHandOff::Start(child, "/bin/sh", {"-c", script, "sh", LoginHandOff::LoginItem("op1")},
                                    {"s3cret pass"}));
    // Waits up to 3000 times 10 ms, about 30 s. qWait keeps the event loop running, which QProcess
    // may need to pass the password on.
    for (int i = 0; i < 3000 && QFileInfo(out).size() == 0; ++i)
        QTest::qWait(10);
    QFile received(out);
    ASSERT_TRUE(received.open(QIODevice::ReadOnly));
    EXPECT_EQ(received.readAll(), "s3cret pass");
    // Read while the child is still running, since its entry in /proc goes away with the process.
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(child.processId()));
    ASSERT_TRUE(cmdline.open(QIODevice::ReadOnly));
    const QByteArray args = cmdline.readAll();
    EXPECT_TRUE(args.contains("LOGIN#op1#-"));
    EXPECT_FALSE(args.contains("s3cret"));
    // Opening for writing creates the file, and its mere existence ends the child's loop.
    QFile(stop).open(QIODevice::WriteOnly);
    EXPECT_TRUE(child.waitForFinished(30000));
}

// The started program writes where this one writes, and starting it warns
// about nothing.
TEST(LoginHandOff, ChildOutputIsForwardedWithoutWarnings)
{
    // Static, because a message handler is a plain function pointer and its lambda can capture
    // nothing; cleared since it would outlive a single run of the test.
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
        warnings << m;
    });
    QTemporaryDir dir;
    const QString out = dir.filePath("stdout");
    // Empties the buffer before descriptor 1 is redirected, or earlier test output would end up in
    // the file that is compared.
    std::fflush(stdout);
    // Keeps the real standard output so that it can be put back.
    const int saved = ::dup(1);
    const int file = ::open(QFile::encodeName(out).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(file, 0);
    ::dup2(file, 1);
    QProcess child;
    // Started while descriptor 1 points at the file, which is where forwarded output must arrive.
    // The child prints the length of the line it read, 2 for "pw".
    const bool started = LoginHandOff::Start(child, "/bin/sh", {"-c", "IFS= read -r p; echo \"got ${#p}\""}, {"pw"});
    const bool finished = child.waitForFinished(60000);
    ::dup2(saved, 1);
    ::close(saved);
    ::close(file);
    // The handler and standard output are restored before the ASSERTs, which leave the function
    // when they fail and would otherwise skip the restoring.
    qInstallMessageHandler(previous);
    ASSERT_TRUE(started);
    ASSERT_TRUE(finished);
    EXPECT_EQ(child.exitCode(), 0);
    QFile written(out);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), "got 2\n");
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

TEST(LoginHandOff, ReceiverReadsOneLinePerDashFieldInItemOrder)
{
    // The cases cover one item; two items, with REMOTE first, a lower-case "login" and a line
    // ending in "\r\n"; a given password and a "-" in another item, neither of which takes a line;
    // and an input without the line needed, which gives false and an empty password.
    struct {
        QStringList items;
        const char* input;
        QStringList expected;
        bool complete;
    } cases[] = {
        {{"LOGIN#op1#-"}, "pw1\n", {"LOGIN#op1#pw1"}, true},
        {{"REMOTE#srv#10.0.0.5#900#-#1", "login#op1#-"}, "chan\r\nuser pw\n",
         {"REMOTE#srv#10.0.0.5#900#chan#1", "login#op1#user pw"}, true},
        {{"LOGIN#op1#given", "ROLLBACK#-"}, "unused\n", {"LOGIN#op1#given", "ROLLBACK#-"}, true},
        {{"LOGIN#op1#-"}, "", {"LOGIN#op1#"}, false},
    };
    for (auto& c : cases) {
        std::FILE* in = std::tmpfile();
        ASSERT_NE(in, nullptr);
        std::fputs(c.input, in);
        // Back to the start, since writing left the position at the end of the file.
        std::rewind(in);
        // A copy, because ReadPasswords changes the list in place.
        QStringList items = c.items;
        EXPECT_EQ(LoginHandOff::ReadPasswords(items, in), c.complete);
        std::fclose(in);
        // Splits first and resolves afterwards: the fields hold references, so a "#" inside a
        // password could not shift them. Fields that are no reference come back as they are, which
        // lets the whole item be compared.
        for (QString& item : items) {
            QStringList fields = item.split('#');
            for (QString& f : fields)
                f = LoginHandOff::HandedPassword(f);
            item = fields.join('#');
        }
        EXPECT_EQ(items, c.expected);
    }
}

} // namespace
