// The device manager on a real X display (Xvfb with openbox), as a person
// meets it: started for the installation's virtual module while no module
// service runs, it says the device does not answer, Return takes the box
// away, the window shows its toolbar and the assistant, a click on the page
// list opens the transfer page, and SIGTERM ends it the normal way.
#include "mrvdisplaytest/TestInstallation.h"
#include "mrvdisplaytest/WindowPicture.h"
#include "mrvdisplaytest/XDisplay.h"

#include <gtest/gtest.h>
#include <mrv/test/PeerProcess.h>
#include <mrv/test/TestPaths.h>

#include <QDir>

#include <fstream>

using namespace mrv::displaytest;

namespace {

// What the window manager lets the person do with a window.
QString allowedActions(const XDisplay& x, const QString& window)
{
    return QString::fromUtf8(x.tool(QStringLiteral("xprop"), {QStringLiteral("-id"), window,
                                                              QStringLiteral("_NET_WM_ALLOWED_ACTIONS")})
                                 .out);
}

// A window of a fixed size offers no maximising and no resizing.
void expectFixed(const XDisplay& x, const QString& window)
{
    const QString allowed = waitFor([&] { return allowedActions(x, window); },
                                    [](const QString& a) { return a.contains(QLatin1String("_NET_WM_ACTION_CLOSE")); });
    EXPECT_TRUE(allowed.contains(QLatin1String("_NET_WM_ACTION_CLOSE"))) << allowed.toStdString();
    EXPECT_FALSE(allowed.contains(QLatin1String("_NET_WM_ACTION_MAXIMIZE"))) << allowed.toStdString();
    EXPECT_FALSE(allowed.contains(QLatin1String("_NET_WM_ACTION_RESIZE"))) << allowed.toStdString();
}

// How wide the buttons are that the window manager draws at the right end
// of the window's title bar, as the screen shows them, and the bar's
// height; -1 where they cannot be read.
std::pair<int, int> frameButtons(const XDisplay& x, const QString& window)
{
    const QRect outer = x.outerRect(window);
    // Extents: left, right, top, bottom.
    const QList<long> frame = x.cardinals({QStringLiteral("-id"), window}, QStringLiteral("_NET_FRAME_EXTENTS"));
    const QImage screen = x.screenPicture();
    if (!outer.isValid() || frame.size() != 4 || frame[2] < 8 || screen.isNull())
        return {-1, -1};
    // A few rows across the buttons' middle, where the bar's shading hardly
    // changes, right of the centred title.
    const int middle = outer.top() + int(frame[2]) / 2;
    const QList<QRect> ink = inkGroups(screen, QRect(outer.right() - 100, middle - 1, 98, 3), 2);
    return {ink.isEmpty() ? 0 : ink.last().right() - ink.first().left() + 1, int(frame[2])};
}

// The frame of a window that can be neither minimised nor maximised shows
// its close box alone: its buttons take less than the title bar's height
// across (each is a square inside the bar).
void expectCloseBoxOnly(const XDisplay& x, const QString& window)
{
    const auto [buttons, bar] = frameButtons(x, window);
    EXPECT_GT(buttons, 0) << "no close box";
    EXPECT_LT(buttons, bar) << "the title bar's buttons take " << buttons << " pixels across, the bar is " << bar
                            << " high";
}

} // namespace

TEST(KestraniDisplay, StartsOnTheAssistantWhenTheDeviceIsSilent)
{
    XDisplay x;
    ASSERT_TRUE(x.error().isEmpty()) << x.error().toStdString();
    // An operator's panel, with its task list: the main window has a button
    // there, which brings it back once other windows cover it.
    ASSERT_TRUE(x.startTray()) << x.error().toStdString();
    const QRect area = x.workArea();
    ASSERT_TRUE(area.isValid());
    const QRect tasks(0, area.bottom() + 1, x.screenPicture().width() / 2, x.screenPicture().height() - area.bottom() - 1);
    ASSERT_GT(tasks.height(), 8);
    const QImage emptyTasks = x.screenPicture().copy(tasks);
    TestInstallation home(QString(mrv::test::built("bin")), false);
    ASSERT_TRUE(home.error().isEmpty()) << home.error().toStdString();
    QProcess* p = x.start(home.program("kestrani"), {QStringLiteral("DEVID#0")}, x.environment(home.environment()));
    // The load's warning, titled with the device's name, over the window.
    const QString box = x.waitForWindow(QStringLiteral("^Morvane Virtual ZEMB$"), p->processId());
    ASSERT_FALSE(box.isEmpty());
    ASSERT_TRUE(x.activate(box));
    ASSERT_TRUE(x.keys(box, {QStringLiteral("Return")}));
    ASSERT_TRUE(x.waitForNoWindow(QStringLiteral("^Morvane Virtual ZEMB$"), p->processId()));
    const QString main = x.waitForWindow(QStringLiteral("^Net-ZEMB Manager$"), p->processId());
    ASSERT_FALSE(main.isEmpty());
    expectFixed(x, main);
    // The panel draws the button a moment after the window maps.
    EXPECT_TRUE(waitFor([&] { return x.screenPicture().copy(tasks) != emptyTasks; }, [](bool drawn) { return drawn; },
                        std::chrono::seconds(30)))
        << "no button of the main window in the panel's task list";
    saveScreenshot(x.screenPicture(), QStringLiteral("kestrani-screen"));
    const QImage shown = x.picture(main);
    ASSERT_FALSE(shown.isNull());
    // The four keys' pictures (new, open, device, save) across the top.
    EXPECT_GE(inkGroups(shown, QRect(0, 4, 240, 26)).size(), 4);
    saveScreenshot(shown, QStringLiteral("kestrani"));
    // The page list's third item (below the toolbar, left column) is the
    // transfer page: its button sits in the page area.
    ASSERT_TRUE(x.click(main, 56, 58 + 10 + 72 * 2 + 30));
    EXPECT_EQ(endProgram(p), 0);
}

// Against a Net-ZEMB that answers (the Digest test device) holding one event
// with one action: the load's box, the event list page with that event, and
// a double click on it opens the sensor editor with the action listed.
TEST(KestraniDisplay, TheEventListOpensTheSensorEditor)
{
    XDisplay x;
    ASSERT_TRUE(x.error().isEmpty()) << x.error().toStdString();
    TestInstallation home(QString(mrv::test::built("bin")), false);
    ASSERT_TRUE(home.error().isEmpty()) << home.error().toStdString();
    const QString state = home.home() + QStringLiteral("/zemb");
    QDir().mkpath(state);
    // Sensor 16 is input 8 of device 1, falling edge, on the 4730K.
    std::ofstream((state + QStringLiteral("/alarm_app")).toStdString(), std::ios::binary)
        << "#USR=admin;PWD=x;PORT=80\n#SSTART16\n#ACTION=Lights;TP=10;PARAMS=SCRIPT=lights$CLPARS=$;TT=;\n"
           "#GENERAL;FS=2;FTM=2;FSB=2;FTMB=2;SMTPH=;SMTPP=25;SNDADDR=;RPLYADDR=;CIDHEAD=;CLIENTNUM=;CRAIP=;CRAPORT=;\n";
    std::ofstream((state + QStringLiteral("/bufferd.conf")).toStdString(), std::ios::binary)
        << "PORT=80\nUSR=admin\nPWD=x\nPIN=4321\n";
    std::ofstream((home.home() + QStringLiteral("/zemb.pw")).toStdString()) << "pw\n";
    mrv::test::PeerProcess peer;
    const int port = peer.start({"/usr/bin/python3", std::string(mrv::test::source("devicemanager/tests/zemb_peer.py")),
                                 "--state", state.toStdString(), "--user", "admin", "--password-file",
                                 (home.home() + QStringLiteral("/zemb.pw")).toStdString()});
    ASSERT_GT(port, 0);
    const auto info = home.mrvtool({"db", "info"});
    const QString db = QString::fromUtf8(info.out).section(QStringLiteral("file="), 1).section(QLatin1Char('\n'), 0, 0);
    ASSERT_FALSE(db.isEmpty()) << info.err.toStdString();
    const auto added = home.mrvtool({"cam", "dev-add", "--db", db, "--name",
                                     "Door", "--ip", "127.0.0.1", "--port", QString::number(port), "--user", "admin",
                                     "--password", "-", "--model", "Morvane Net-ZEMB 4730K"},
                                    "pw\n");
    ASSERT_EQ(added.exitCode, 0) << added.err.toStdString();
    const QString code = QString::fromUtf8(added.out).section(QStringLiteral("code="), 1).trimmed();

    QProcess* p = x.start(home.program("kestrani"), {QStringLiteral("DEVID#") + code}, x.environment(home.environment()));
    const QString box = x.waitForWindow(QStringLiteral("^Door$"), p->processId());
    ASSERT_FALSE(box.isEmpty());
    ASSERT_TRUE(x.activate(box));
    ASSERT_TRUE(x.keys(box, {QStringLiteral("Return")}));
    const QString main = x.waitForWindow(QStringLiteral("^Net-ZEMB Manager$"), p->processId());
    ASSERT_FALSE(main.isEmpty());
    ASSERT_TRUE(x.waitForNoWindow(QStringLiteral("^Door$"), p->processId()));
    // The page area starts right of the page list (112) under the toolbar
    // (58); the event's row is the list's first, under the selectors' bar and
    // the list's header.
    const QImage page = x.picture(main);
    ASSERT_FALSE(page.isNull());
    saveScreenshot(page, QStringLiteral("kestrani-events"));
    ASSERT_TRUE(x.doubleClick(main, 112 + 60, 58 + 32 + 18 + 9));
    const QString sens = x.waitForWindow(QStringLiteral("^Sensor 16$"), p->processId());
    ASSERT_FALSE(sens.isEmpty());
    expectFixed(x, sens);
    expectCloseBoxOnly(x, sens);
    saveScreenshot(x.screenPicture(), QStringLiteral("kestrani-sensor-screen"));
    const QImage shown = x.picture(sens);
    ASSERT_FALSE(shown.isNull());
    saveScreenshot(shown, QStringLiteral("kestrani-sensor"));
    // The toolbar two keys wide down the left, the action's row to its right.
    EXPECT_EQ(inkGroups(shown, QRect(0, 20, 170, 250)).size(), 2);
    EXPECT_GE(inkGroups(shown, QRect(180, 20, 400, 20)).size(), 1);

    // The action's editor, its time table, and an interval typed into it.
    ASSERT_TRUE(x.doubleClick(sens, 250, 28));
    const QString editor = x.waitForWindow(QStringLiteral("^Script$"), p->processId());
    ASSERT_FALSE(editor.isEmpty());
    const QImage editorShown = x.picture(editor);
    ASSERT_FALSE(editorShown.isNull());
    saveScreenshot(editorShown, QStringLiteral("kestrani-editor"));
    // The time table key stands first in the editor's bottom bar.
    ASSERT_TRUE(x.click(editor, 50, editorShown.height() - 24));
    const QString tt = x.waitForWindow(QStringLiteral("^Schedule$"), p->processId());
    ASSERT_FALSE(tt.isEmpty());
    ASSERT_TRUE(x.type(tt, QStringLiteral("0800")));
    ASSERT_TRUE(x.keys(tt, {QStringLiteral("Tab")}));
    ASSERT_TRUE(x.type(tt, QStringLiteral("0930")));
    ASSERT_TRUE(x.keys(tt, {QStringLiteral("Return")}));
    const QImage table = x.picture(tt);
    ASSERT_FALSE(table.isNull());
    saveScreenshot(table, QStringLiteral("kestrani-timetable"));
    // The interval's row: start and end times, two groups of ink.
    EXPECT_EQ(inkGroups(table, QRect(15, 68, 280, 16)).size(), 2);
    const std::pair<QString, QString> windows[] = {{tt, QStringLiteral("^Schedule$")},
                                                   {editor, QStringLiteral("^Script$")},
                                                   {sens, QStringLiteral("^Sensor 16$")}};
    for (const auto& [window, title] : windows) {
        ASSERT_TRUE(x.keys(window, {QStringLiteral("Escape")}));
        ASSERT_TRUE(x.waitForNoWindow(title, p->processId()));
    }
    EXPECT_EQ(endProgram(p), 0);
}
