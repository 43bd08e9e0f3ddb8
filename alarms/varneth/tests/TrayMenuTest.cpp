// The main window's tray icon and menu: reception off and on, the settings
// and the log windows, and the closing that keeps the window's place.
#include "ConsoleFixture.h"

#include "varneth/mdl_Log.h"

#include "varneth/frmCfg.h"
#include "varneth/frmLog.h"

#include "desktoptest/MenuChoice.h"
#include "mrvclient/PopupMenu.h"
#include "mrvwindows/IconTable.h"

#include "mrv/platform/Mailslot.h"
#include "mrv/platform/MailslotServer.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>

using namespace varnethtest;
using mrv::desktoptest::MenuAnswer;
using mrv::varneth::FrmMain;

namespace {

// QIcon has no comparison of its own, so both icons are drawn at 16 pixels and the images
// compared. The result is false for whatever else the tray shows, not just for one particular
// "off" picture.
bool showsReceptionOn(const FrmMain& main)
{
    const QIcon on = mrv::windows::IconTable::icon(QStringLiteral("tray-on"), QStringLiteral("varneth"));
    return main.trayIcon()->icon().pixmap(16).toImage() == on.pixmap(16).toImage();
}

// The menu is loaded anew first, so the check mark read is the one an operator would get by
// opening it now. A menu without the item counts as unchecked.
bool disableChecked(FrmMain& main)
{
    main.menu()->LoadMenu(QStringLiteral("MAIN"));
    const auto* item = main.menu()->item(QStringLiteral("Disable"));
    return item && item->checked;
}

// The form the settings row keeps: left, top, right, bottom. Right and bottom are left + width and
// top + height, because QRect::right() and bottom() are one less. A window at 127,113 that is 252
// wide and 286 high gives "127,113,379,399".
QString rectangle(const QRect& r)
{
    return QStringLiteral("%1,%2,%3,%4").arg(r.left()).arg(r.top()).arg(r.left() + r.width()).arg(r.top() + r.height());
}

// The console's settings row as it is in the database now. No row gives a null string, which
// compares equal to an empty value, so this cannot tell the two apart.
QString stored(const ConsoleHome& h)
{
    const QStringList rows = h.home.rows("select val from prms where nm='alrmclnt'");
    return rows.isEmpty() ? QString() : rows.first();
}

// Answers the menu "MAIN" with its item `key` once it shows.
MenuAnswer mainMenuAnswer(FrmMain* main, const QString& key)
{
    // The number is looked up at once and captured by value, since the second lambda runs after
    // this function has returned. The first captures the window's pointer, so the answer must not
    // be used once the window is gone.
    const int number = main->menu()->FindItem(key);
    return MenuAnswer(main, [main] { return main->menu()->shownMenu(); },
                      [number](QAction* a) { return a->data().toInt() == number; });
}

TEST(TrayMenu, TheMenuAtTheTrayIconAndItsCommands)
{
    ConsoleHome h;
    ASSERT_EQ(h.start(), mdl_main::kRunning);
    FrmMain* main = h.main();
    ASSERT_NE(main->trayIcon(), nullptr);
    EXPECT_TRUE(main->trayIcon()->isVisible());
    EXPECT_TRUE(showsReceptionOn(*main));
    // A property that was never set would read as 0 here, so both checks also prove that the
    // properties exist.
    EXPECT_EQ(main->property("ALARM").toInt(), 10);
    EXPECT_EQ(main->property("UVISAPPID").toInt(), 4);

    // The right button over the icon shows "MAIN"; its choice runs.
    MenuAnswer answer = mainMenuAnswer(main, QStringLiteral("ViewLog"));
    main->settingsWindow(); // none yet
    main->OpenSettings();
    // Without a settings window open at this point, the later check that it has closed would prove
    // nothing.
    ASSERT_NE(main->settingsWindow(), nullptr);
    // The menu opens once the icon's event has returned, not inside it.
    emit main->trayIcon()->activated(QSystemTrayIcon::Context);
    EXPECT_FALSE(answer.answered());
    // Waits for the log window as well as the answer, because the command runs after the choice is
    // made.
    EXPECT_TRUE(spinUntil([&] { return answer.answered() && main->logWindow(); }));
    EXPECT_EQ(answer.captions(), (QStringList{mdl_main::Text(71), "-", mdl_main::Text(76), "-", mdl_main::Text(77), "-",
                                  mdl_main::Text(78)}));
    // The settings window closes before the menu shows.
    EXPECT_TRUE(spinUntil([&] { return main->settingsWindow() == nullptr; }));
    ASSERT_NE(main->logWindow(), nullptr);
    EXPECT_TRUE(main->logWindow()->isVisible());

    // The sub-menu's heading and the separators run nothing.
    for (int item : {0, 1, 3, 5, 7, 99})
        main->RunMenuCommand(item);
    // A number wrongly taken for a command would show here, as an open settings window or as
    // reception switched off.
    EXPECT_EQ(main->settingsWindow(), nullptr);
    EXPECT_TRUE(main->receptionOn());
    main->RunMenuCommand(main->menu()->FindItem(QStringLiteral("ConfigAlarms")));
    // The same call with a real item's number does open the window, so the silence above comes
    // from the numbers and not from a dead command path.
    EXPECT_NE(main->settingsWindow(), nullptr);
}

// With no notification area to hold the icon (a plain window manager), the
// list window offers the same menu: its right button, or the menu key.
TEST(TrayMenu, WithoutANotificationAreaTheListWindowOffersTheMenu)
{
    ConsoleHome h;
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable()) << "the offscreen platform has no tray";
    ASSERT_EQ(h.start(), mdl_main::kRunning);
    FrmMain* main = h.main();
    MenuAnswer log = mainMenuAnswer(main, QStringLiteral("ViewLog"));
    QContextMenuEvent mouse(QContextMenuEvent::Mouse, QPoint(20, 20), main->mapToGlobal(QPoint(20, 20)));
    // sendEvent returns when the handler has finished, and the captions are read with no spinning
    // in between: here the menu runs inside the event, unlike the one at the tray icon.
    QApplication::sendEvent(main, &mouse);
    EXPECT_TRUE(mouse.isAccepted());
    EXPECT_EQ(log.captions(), (QStringList{mdl_main::Text(71), "-", mdl_main::Text(76), "-", mdl_main::Text(77), "-",
                                  mdl_main::Text(78)}));
    ASSERT_NE(main->logWindow(), nullptr);
    EXPECT_TRUE(main->logWindow()->isVisible());

    MenuAnswer disable = mainMenuAnswer(main, QStringLiteral("Disable"));
    QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(5, 5), main->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(main, &key);
    EXPECT_FALSE(main->receptionOn());
    EXPECT_TRUE(disableChecked(*main));
}

TEST(TrayMenu, ReceptionOffAndOnInListMode)
{
    ConsoleHome h;
    ASSERT_EQ(h.start(), mdl_main::kRunning);
    FrmMain* main = h.main();
    // Taken while the window still shows; it is compared with the stored row after switching off
    // and with the window after switching on.
    const QRect place = main->frameGeometry();
    const auto socket = mrv::platform::mailslotPath("alm");

    main->RunMenuCommand(main->menu()->FindItem(QStringLiteral("Disable")));
    EXPECT_FALSE(main->receptionOn());
    EXPECT_FALSE(main->Timer1()->isActive());
    EXPECT_FALSE(main->isVisible());
    EXPECT_FALSE(std::filesystem::exists(socket));
    EXPECT_TRUE(disableChecked(*main));
    EXPECT_FALSE(showsReceptionOn(*main));
    // The number after the rectangle is the window's mode: 1 for the list here, 2 in the group
    // mode test's row, 0 for pop-up mode in the closing test.
    EXPECT_EQ(stored(h), QStringLiteral("0#0#10#0#1#") + rectangle(place) + QStringLiteral("#1#1"));

    main->RunMenuCommand(main->menu()->FindItem(QStringLiteral("Disable")));
    EXPECT_TRUE(main->receptionOn());
    EXPECT_TRUE(main->Timer1()->isActive());
    EXPECT_TRUE(std::filesystem::exists(socket));
    EXPECT_FALSE(disableChecked(*main));
    EXPECT_TRUE(showsReceptionOn(*main));
    EXPECT_TRUE(main->isVisible());
    // The whole frame is compared, so a place stored with the frame but restored without it would
    // show as a shift.
    EXPECT_EQ(main->frameGeometry(), place);
}

TEST(TrayMenu, ReceptionOffInGroupModeKeepsTheWindowAndItsStoredPlace)
{
    const char* group = "0#0#10#0#1#127,113,379,399#2#1";
    ConsoleHome h("0", group);
    ASSERT_EQ(h.start(), mdl_main::kRunning);
    // Moves the window away from the stored 127,113. If switching off stored the place in group
    // mode too, the row would now hold 300,200 and the last check would fail.
    h.main()->move(300, 200);
    h.main()->ToggleReception();
    EXPECT_FALSE(h.main()->receptionOn());
    EXPECT_TRUE(h.main()->isVisible());
    EXPECT_EQ(stored(h), QString::fromLatin1(group));
}

TEST(TrayMenu, AMailslotThatCannotBeMadeLeavesReceptionOffUntilATryWorks)
{
    ConsoleHome h;
    ASSERT_EQ(h.start(), mdl_main::kRunning);
    FrmMain* main = h.main();
    // Switching off gives up the name "alm"; while the console holds it, the server below could
    // not be made.
    main->ToggleReception();
    std::string error;
    auto other = mrv::platform::MailslotServer::create("alm", 541, &error);
    ASSERT_TRUE(other) << error;

    main->ToggleReception();
    // Exactly one box: switching off showed none, and the failed try showed one.
    ASSERT_EQ(h.home.boxes.messages.size(), 1);
    EXPECT_TRUE(h.home.boxes.messages[0].startsWith(QStringLiteral("Alarm reception is off: the alarm mailslot could not be made.")));
    EXPECT_FALSE(main->receptionOn());
    EXPECT_TRUE(disableChecked(*main));
    EXPECT_FALSE(showsReceptionOn(*main));

    other.reset();
    main->ToggleReception(); // "Disable" is checked: this switches it on
    EXPECT_TRUE(main->receptionOn());
    EXPECT_FALSE(disableChecked(*main));
    EXPECT_TRUE(showsReceptionOn(*main));
}

TEST(TrayMenu, AStartWithoutTheMailslotShowsReceptionOff)
{
    std::string error;
    ConsoleHome h;
    // Must hold the name before the start, which is when the console tries to make its mailslot.
    auto other = mrv::platform::MailslotServer::create("alm", 541, &error);
    ASSERT_TRUE(other) << error;
    ASSERT_EQ(h.start(), mdl_main::kRunning);
    EXPECT_TRUE(disableChecked(*h.main()));
    EXPECT_FALSE(showsReceptionOn(*h.main()));
    // The day's log says why on one line, the cause after the text.
    QFile log(mrv::varneth::mdl_Log::LogFile());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString lines = QString::fromLatin1(log.readAll());
    EXPECT_TRUE(lines.contains(QStringLiteral("Alarm reception is off: the alarm mailslot could not be made. ")))
        << lines.toStdString();
    // The log writes a line break inside an argument as a backslash and an "n". Finding none shows
    // that the cause reached the log already on one line.
    EXPECT_FALSE(lines.contains(QStringLiteral("\\n"))) << lines.toStdString();
    other.reset();
    h.main()->ToggleReception();
    EXPECT_TRUE(h.main()->receptionOn());
}

// The first closing stores the window's place and nothing else: a console
// without a row (pop-up mode) stays in pop-up mode, one whose row holds no
// value (the list window shown) in list mode.
TEST(TrayMenu, ClosingTheFirstTimeStoresTheWindowsPlaceAndKeepsTheMode)
{
    // With the window at 10,20 and 200 by 100 in size, no row becomes
    // "1#0#10#0#1#10,20,210,120#0#1" and an empty one "1#0#10#0#1#10,20,210,120#1". The next start
    // must read these back as modes 0 and 1.
    const struct {
        const char* row; // nullptr: none
        const char* before;
        const char* after;
        bool shown;
        int mode;
    } cases[] = {
        {nullptr, "1#0#10#0#1#", "#0#1", false, 0},
        {"", "1#0#10#0#1#", "#1", true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row ? "empty row" : "no row");
        ConsoleHome h("0", c.row);
        ASSERT_EQ(h.start(), mdl_main::kRunning);
        FrmMain* main = h.main();
        EXPECT_EQ(main->isVisible(), c.shown);
        main->ShowLog();
        // QPointers turn null when their object is destroyed, which is how the wait below sees
        // that both windows are really gone and not merely hidden.
        QPointer<QWidget> log = main->logWindow();
        QSignalSpy windows(main, &FrmMain::alarmWindowsClosing);
        const QRect place = main->frameGeometry();
        QSystemTrayIcon* tray = main->trayIcon();
        QPointer<FrmMain> alive = main;

        main->RunMenuCommand(main->menu()->FindItem(QStringLiteral("Close")));
        EXPECT_EQ(windows.count(), 1);
        // Read before the wait below, which lets the main window be destroyed; the plain pointer
        // is not used after that.
        EXPECT_FALSE(tray->isVisible());
        EXPECT_FALSE(std::filesystem::exists(mrv::platform::mailslotPath("alm")));
        // Qt leaves deleteLater() requests pending while events are merely processed by hand, with
        // no event loop running, so they are delivered explicitly on each pass.
        EXPECT_TRUE(spinUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return log.isNull() && alive.isNull();
        }));
        EXPECT_EQ(stored(h), QLatin1String(c.before) + rectangle(place) + QLatin1String(c.after));

        // The next start shows the console as the first one did.
        mdl_main::ExitApp();
        // Lets the same process start the console a second time. The home stays, so this start
        // reads the row the closing has just written.
        mdl_main::ResetForTests();
        ASSERT_EQ(h.start(), mdl_main::kRunning);
        EXPECT_EQ(h.main()->isVisible(), c.shown);
        EXPECT_EQ(h.main()->config().showMode, c.mode);
        if (c.shown) {
            EXPECT_EQ(h.main()->frameGeometry().topLeft(), place.topLeft());
        }
    }
}

} // namespace
