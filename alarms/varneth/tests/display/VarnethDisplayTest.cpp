// The alarm console on a real X display (Xvfb with openbox), as an operator
// meets it: its list window shows an alarm posted to the alarm mailslot as
// a red tile, a double click opens it (the tile turns blue, the day's log
// gets its acknowledgement) and the close image removes it; moved against
// the right screen edge it docks there, claiming its strip of the screen
// from the window manager, and moved away it gives the strip back. Its
// menu hangs on its icon in a notification area, or on the list window
// where there is none.
#include "mrvdisplaytest/TestInstallation.h"
#include "mrvdisplaytest/WindowPicture.h"
#include "mrvdisplaytest/XDisplay.h"

#include "mrv/platform/Mailslot.h"
#include "mrv/platform/MailslotClient.h"

#include <gtest/gtest.h>
#include <mrv/test/TestPaths.h>

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QRect>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ostream>

using namespace mrv::displaytest;

namespace {

const QString kBin = QString(mrv::test::built("bin"));
const QString kMainTitle = QStringLiteral("^Alarms$");
constexpr int kTileW = 227, kTileH = 63;
// Where the description is written, right of the sensor picture.
const QRect kDescription(44, 26, 140, 30);

// A short alarm message (88 bytes) as the recording service posts it.
QByteArray alarmMessage(std::int32_t id, const QByteArray& text)
{
    QByteArray b(88, '\0');
    std::memcpy(b.data(), &id, 4);
    b.replace(5, text.size(), text);
    const std::int32_t position = -1;
    std::memcpy(b.data() + 55, &position, 4);
    const double when = 46000.5;
    std::memcpy(b.data() + 60, &when, 8);
    return b;
}

// The colour of the first tile's lower right corner, where texts and
// pictures never reach.
QColor tileColour(const QImage& picture)
{
    if (picture.width() < kTileW || picture.height() < kTileH)
        return {};
    return picture.pixelColor(kTileW - 8, kTileH - 6);
}

// The window's picture once its first tile shows `colour`; after the wait
// the last one.
QImage pictureWithTile(const XDisplay& x, const QString& window, const QColor& colour)
{
    const QDeadlineTimer deadline(kWindowWait);
    QImage shot;
    do {
        shot = x.picture(window);
        if (!shot.isNull() && tileColour(shot) == colour && !inkGroups(shot, kDescription).isEmpty())
            break;
        QThread::msleep(100);
    } while (!deadline.hasExpired());
    return shot;
}

// Starts the console of `home` on `x` with the settings row "alrmclnt"
// `settings`; its list window, empty when none showed.
QString startConsole(XDisplay& x, const TestInstallation& home, const QString& settings, QProcess** varneth)
{
    const QString row = QStringLiteral("insert into prms (nm,val) values ('alrmclnt','%1')").arg(settings);
    if (home.mrvtool({QStringLiteral("db"), QStringLiteral("exec"), row}).exitCode != 0)
        return {};
    return startLoggedIn(x, home, QStringLiteral("varneth"), kMainTitle, varneth);
}

// Posts `messages` to the console's alarm mailslot, that of `home`'s
// installation (MORVANE_HOME names it until the test ends), once the
// console has made it.
void postAlarms(const TestInstallation& home, const QList<QByteArray>& messages)
{
    ::setenv("MORVANE_HOME", home.home().toLocal8Bit().constData(), 1);
    const auto socket = mrv::platform::mailslotPath("alm");
    const QDeadlineTimer ready(kWindowWait);
    while (!std::filesystem::exists(socket) && !ready.hasExpired())
        QThread::msleep(50);
    mrv::platform::MailslotClient client("alm");
    std::string error;
    for (const QByteArray& message : messages)
        ASSERT_TRUE(client.write(message.constData(), static_cast<std::size_t>(message.size()), &error)) << error;
}

TEST(VarnethDisplay, AnAlarmShowsAsATileOpensOnADoubleClickAndGoesWithItsCloseImage)
{
    XDisplay x;
    ASSERT_TRUE(x.error().isEmpty()) << x.error().toStdString();
    TestInstallation home(kBin, false);
    ASSERT_TRUE(home.error().isEmpty()) << home.error().toStdString();
    // The list window, undocked, at the screen's top left.
    QProcess* varneth = nullptr;
    const QString main = startConsole(x, home, QStringLiteral("0#0#10#0#1#40,40,300,400#1#1"), &varneth);
    ASSERT_FALSE(main.isEmpty()) << "no main window";
    const auto socket = mrv::platform::mailslotPath("alm");
    ASSERT_NO_FATAL_FAILURE(postAlarms(home, {alarmMessage(7, "Gate open")}));

    // A new alarm: red.
    const QImage fresh = pictureWithTile(x, main, QColor(255, 128, 128));
    ASSERT_EQ(tileColour(fresh), QColor(255, 128, 128)) << "no red tile";
    EXPECT_FALSE(inkGroups(fresh, kDescription).isEmpty()) << "a tile without its description";
    EXPECT_TRUE(saveScreenshot(fresh, QStringLiteral("varneth")));

    // Opened by a double click: blue (the pointer over it: the darker blue).
    ASSERT_TRUE(x.doubleClick(main, 120, 45));
    const QImage opened = pictureWithTile(x, main, QColor(64, 64, 255));
    EXPECT_EQ(tileColour(opened), QColor(64, 64, 255));

    // The close image at the top right removes it: the tile area shows the
    // window's background again.
    ASSERT_TRUE(x.click(main, kTileW - 12, 13));
    const QDeadlineTimer gone(kWindowWait);
    QImage after;
    do {
        after = x.picture(main);
        const QColor c = tileColour(after);
        if (c.isValid() && c != QColor(64, 64, 255) && c != QColor(128, 128, 255))
            break;
        QThread::msleep(100);
    } while (!gone.hasExpired());
    const QColor left = tileColour(after);
    EXPECT_NE(left, QColor(64, 64, 255));
    EXPECT_NE(left, QColor(128, 128, 255));

    EXPECT_EQ(endProgram(varneth), 0);
    EXPECT_TRUE(x.waitForNoWindow(kMainTitle));
    EXPECT_FALSE(std::filesystem::exists(socket));
    ::unsetenv("MORVANE_HOME");
}

// Two alarms opened one after the other: their windows open inside the work
// area, beside the list window (its tiles stay in view) and not one exactly
// over the other.
TEST(VarnethDisplay, TwoOpenedAlarmsOpenBesideTheListAndNotOverEachOther)
{
    XDisplay x(1024, 768);
    ASSERT_TRUE(x.error().isEmpty()) << x.error().toStdString();
    TestInstallation home(kBin, false);
    ASSERT_TRUE(home.error().isEmpty()) << home.error().toStdString();
    QProcess* varneth = nullptr;
    const QString main = startConsole(x, home, QStringLiteral("0#0#10#0#1#40,40,300,400#1#1"), &varneth);
    ASSERT_FALSE(main.isEmpty()) << "no main window";
    const qint64 pid = varneth->processId();
    // Text alarms (no camera): a window of their own each.
    ASSERT_NO_FATAL_FAILURE(postAlarms(home, {alarmMessage(-1, "Smoke in the hall"), alarmMessage(-2, "Window broken")}));
    const QStringList before = x.windowsOf(pid);
    QStringList opened;
    for (const int tile : {0, 1}) {
        SCOPED_TRACE(tile);
        const QDeadlineTimer listed(kWindowWait);
        // The second alarm's tile shows under the first.
        while (inkGroups(x.picture(main), kDescription.translated(0, tile * kTileH)).isEmpty() && !listed.hasExpired())
            QThread::msleep(100);
        ASSERT_TRUE(x.doubleClick(main, 120, 45 + tile * kTileH));
        const QStringList now = waitFor([&] { return x.windowsOf(pid); },
                                        [&](const QStringList& w) { return w.size() > before.size() + opened.size(); });
        for (const QString& w : now)
            if (!before.contains(w) && !opened.contains(w))
                opened << w;
        ASSERT_EQ(opened.size(), tile + 1) << "the alarm's window did not open";
    }
    const QRect work = x.workArea();
    const QRect list = x.outerRect(main);
    const auto str = [](const QRect& r) {
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
    };
    QList<QRect> places;
    for (const QString& w : opened) {
        // Placed once the window manager has framed it where it was asked.
        const QRect r = waitFor([&] { return x.outerRect(w); },
                                [&](const QRect& o) { return !o.isNull() && work.contains(o); });
        EXPECT_TRUE(work.contains(r)) << str(r) << " outside " << str(work);
        EXPECT_FALSE(r.intersects(list)) << str(r) << " over the list at " << str(list);
        places << r;
    }
    ASSERT_EQ(places.size(), 2);
    EXPECT_NE(places[0].topLeft(), places[1].topLeft()) << "the second window opened over the first";
    EXPECT_TRUE(saveScreenshot(x.screenPicture(), QStringLiteral("varneth-two-alarms")));
    EXPECT_EQ(endProgram(varneth), 0);
    ::unsetenv("MORVANE_HOME");
}

} // namespace

// Rectangles, points and texts in failure messages.
void PrintTo(const QRect& r, std::ostream* os)
{
    *os << r.x() << ',' << r.y() << ' ' << r.width() << 'x' << r.height();
}
void PrintTo(const QPoint& p, std::ostream* os) { *os << p.x() << ',' << p.y(); }
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

QList<long> strut(const XDisplay& x, const QString& window)
{
    return x.cardinals({QStringLiteral("-id"), window}, QStringLiteral("_NET_WM_STRUT_PARTIAL"));
}

bool moveWindow(const XDisplay& x, const QString& window, int clientX, int clientY)
{
    return x.tool(QStringLiteral("xdotool"), {QStringLiteral("windowmove"), window, QString::number(clientX),
                                              QString::number(clientY)})
               .exitCode == 0;
}

TEST(VarnethDisplay, MovedAgainstTheRightEdgeTheListDocksAndClaimsItsStripUntilMovedAway)
{
    constexpr int kScreenW = 1280, kScreenH = 800;
    XDisplay x(kScreenW, kScreenH);
    ASSERT_TRUE(x.error().isEmpty()) << x.error().toStdString();
    TestInstallation home(kBin, false);
    ASSERT_TRUE(home.error().isEmpty()) << home.error().toStdString();
    // Docking on, the list window at the screen's top left.
    QProcess* varneth = nullptr;
    const QString main = startConsole(x, home, QStringLiteral("1#0#10#0#1#40,40,300,400#1#1"), &varneth);
    ASSERT_FALSE(main.isEmpty()) << "no main window";
    const QStringList rootWindow{QStringLiteral("-root")};
    const QList<long> fullArea{0, 0, kScreenW, kScreenH};
    ASSERT_EQ(x.cardinals(rootWindow, QStringLiteral("_NET_WORKAREA")), fullArea);
    const QRect shown = waitFor([&] { return x.outerRect(main); }, [](const QRect& r) { return r.isValid(); });
    ASSERT_TRUE(shown.isValid());
    EXPECT_TRUE(strut(x, main).isEmpty());
    const int w = shown.width();
    // xdotool places and sizes the window itself, inside its frame.
    const QList<long> extents = x.cardinals({QStringLiteral("-id"), main}, QStringLiteral("_NET_FRAME_EXTENTS"));
    ASSERT_EQ(extents.size(), 4);
    const int border = int(extents[0]);
    // The operator gives it a height of its own first, and tries a greater
    // width, which does not take: the list's width is fixed.
    const int clientW = w - int(extents[0] + extents[1]);
    ASSERT_EQ(x.tool(QStringLiteral("xdotool"), {QStringLiteral("windowsize"), main, QString::number(clientW + 150), "300"})
                  .exitCode,
              0);
    const int height = 300 + int(extents[2] + extents[3]);
    const QRect before = waitFor([&] { return x.outerRect(main); }, [&](const QRect& r) { return r.height() == height; });
    ASSERT_EQ(before.height(), height);
    EXPECT_EQ(before.width(), w);

    // Moved to 2 pixels short of the edge, a little down: it takes the edge
    // and the whole height, and claims that strip.
    ASSERT_TRUE(moveWindow(x, main, kScreenW - 2 - w + border, 100));
    const QList<long> docked{0, w, 0, 0, 0, 0, 0, kScreenH - 1, 0, 0, 0, 0};
    EXPECT_EQ(waitFor([&] { return strut(x, main); }, [&](const QList<long>& s) { return s == docked; }), docked);
    EXPECT_EQ(waitFor([&] { return x.outerRect(main); },
                      [&](const QRect& r) { return r == QRect(kScreenW - w, 0, w, kScreenH); }),
              QRect(kScreenW - w, 0, w, kScreenH));
    // The window manager keeps the other windows out of it.
    const QList<long> narrowed{0, 0, kScreenW - w, kScreenH};
    EXPECT_EQ(waitFor([&] { return x.cardinals(rootWindow, QStringLiteral("_NET_WORKAREA")); },
                      [&](const QList<long>& a) { return a == narrowed; }),
              narrowed);

    // Moved 100 pixels away: its top goes to the pointer, it takes its
    // former height again and gives the strip back.
    ASSERT_TRUE(x.tool(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("600"), QStringLiteral("200")})
                    .exitCode == 0);
    const QRect dockedRect = x.outerRect(main);
    ASSERT_TRUE(moveWindow(x, main, dockedRect.left() - 100 + border, 20));
    EXPECT_EQ(waitFor([&] { return strut(x, main); }, [](const QList<long>& s) { return s.isEmpty(); }), QList<long>{});
    const QRect away(dockedRect.left() - 100, 200, w, before.height());
    EXPECT_EQ(waitFor([&] { return x.outerRect(main); }, [&](const QRect& r) { return r == away; }), away);
    EXPECT_EQ(waitFor([&] { return x.cardinals(rootWindow, QStringLiteral("_NET_WORKAREA")); },
                      [&](const QList<long>& a) { return a == fullArea; }),
              fullArea);

    EXPECT_EQ(endProgram(varneth), 0);
}

// The list window stands where its stored rectangle (the outer one, frame
// included) says, and closing stores that same rectangle: start after start,
// the window keeps its place and its height.
TEST(VarnethDisplay, TheListWindowStartsWhereItWasClosed)
{
    XDisplay x;
    ASSERT_TRUE(x.error().isEmpty()) << x.error().toStdString();
    TestInstallation home(kBin, false);
    ASSERT_TRUE(home.error().isEmpty()) << home.error().toStdString();
    QProcess* varneth = nullptr;
    QString main = startConsole(x, home, QStringLiteral("0#0#10#0#1#40,40,300,400#1#1"), &varneth);
    ASSERT_FALSE(main.isEmpty()) << "no main window";
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        const QRect placed = waitFor([&] { return x.outerRect(main); },
                                     [](const QRect& r) { return r.topLeft() == QPoint(40, 40) && r.height() == 360; });
        EXPECT_EQ(placed.topLeft(), QPoint(40, 40));
        EXPECT_EQ(placed.height(), 360);
        ASSERT_EQ(endProgram(varneth), 0);
        const ToolRun row = home.mrvtool({"db", "query", "select val from prms where nm='alrmclnt'"});
        EXPECT_EQ(QString::fromUtf8(row.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts).value(1).section(QLatin1Char('#'), 5, 5),
                  QStringLiteral("40,40,%1,400").arg(40 + placed.width()));
        if (start == 1) {
            main = startLoggedIn(x, home, QStringLiteral("varneth"), kMainTitle, &varneth);
            ASSERT_FALSE(main.isEmpty()) << "no main window the second time";
        }
    }
}

// Inside the group window the list has no place of its own on the screen:
// ended in group mode, the console keeps the list's place as a window, and
// back in list mode the list opens there, not at the screen's corner.
TEST(VarnethDisplay, AfterGroupModeTheListOpensWhereItStoodAsAWindow)
{
    XDisplay x(1024, 768);
    ASSERT_TRUE(x.error().isEmpty()) << x.error().toStdString();
    TestInstallation home(kBin, false);
    ASSERT_TRUE(home.error().isEmpty()) << home.error().toStdString();
    QProcess* varneth = nullptr;
    const QString row = QStringLiteral("insert into prms (nm,val) values ('alrmclnt','0#0#10#0#1#400,60,660,420#2#1')");
    ASSERT_EQ(home.mrvtool({QStringLiteral("db"), QStringLiteral("exec"), row}).exitCode, 0);
    ASSERT_FALSE(startLoggedIn(x, home, QStringLiteral("varneth"), QStringLiteral("^Alarm group$"), &varneth).isEmpty())
        << "no group window";
    saveScreenshot(x.screenPicture(), QStringLiteral("varneth-group-before-list"));
    ASSERT_EQ(endProgram(varneth), 0);
    const auto stored = [&] {
        const ToolRun r = home.mrvtool({"db", "query", "select val from prms where nm='alrmclnt'"});
        return QString::fromUtf8(r.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts).value(1);
    };
    EXPECT_EQ(stored().section(QLatin1Char('#'), 5, 5), QStringLiteral("400,60,660,420")) << stored().toStdString();

    const QString list = QStringLiteral("update prms set val='0#0#10#0#1#%1#1#1' where nm='alrmclnt'")
                             .arg(stored().section(QLatin1Char('#'), 5, 5));
    ASSERT_EQ(home.mrvtool({QStringLiteral("db"), QStringLiteral("exec"), list}).exitCode, 0);
    const QString main = startLoggedIn(x, home, QStringLiteral("varneth"), kMainTitle, &varneth);
    ASSERT_FALSE(main.isEmpty()) << "no list window";
    const QRect placed = waitFor([&] { return x.outerRect(main); },
                                 [](const QRect& r) { return r.topLeft() == QPoint(400, 60); });
    saveScreenshot(x.screenPicture(), QStringLiteral("varneth-list-after-group"));
    EXPECT_EQ(placed.topLeft(), QPoint(400, 60));
    ASSERT_EQ(endProgram(varneth), 0);
}

} // namespace

namespace {

// A right click on `where` (the tray icon, or the list window) opens the
// console's menu; once it shows, `keys` choose from it.
bool chooseFromMenu(const XDisplay& x, const QString& where, qint64 pid, const QStringList& keys)
{
    const QStringList before = x.windowsOf(pid);
    if (x.tool(QStringLiteral("xdotool"), {"mousemove", "--sync", "--window", where, "8", "8", "click", "3"}).exitCode != 0)
        return false;
    const QDeadlineTimer deadline(kWindowWait);
    QStringList now = x.windowsOf(pid);
    while (std::all_of(now.begin(), now.end(), [&](const QString& w) { return before.contains(w); })) {
        if (deadline.hasExpired()) {
            ADD_FAILURE() << "the right click opened no menu";
            return false;
        }
        QThread::msleep(100);
        now = x.windowsOf(pid);
    }
    return x.tool(QStringLiteral("xdotool"), QStringList{"key", "--delay", "80"} + keys).exitCode == 0;
}

// The window's place in the window manager's stacking order, bottom first
// (-1: not there).
qsizetype stackingPlace(const XDisplay& x, const QString& window)
{
    const ToolRun r = x.tool(QStringLiteral("xprop"), {"-root", "_NET_CLIENT_LIST_STACKING"});
    const QStringList ids = QString::fromLatin1(r.out).section(QLatin1Char('#'), 1).split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < ids.size(); ++i)
        if (QString::number(ids[i].trimmed().toULongLong(nullptr, 16)) == window)
            return i;
    return -1;
}

// Waits until `window` stands above `below`; its place then.
bool waitAbove(const XDisplay& x, const QString& window, const QString& below)
{
    const QDeadlineTimer deadline(kWindowWait);
    for (;;) {
        const qsizetype w = stackingPlace(x, window), b = stackingPlace(x, below);
        if (w >= 0 && b >= 0 && w > b)
            return true;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(100);
    }
}

bool registered(const TestInstallation& home, qint64 pid)
{
    return QFileInfo::exists(home.home() + QStringLiteral("/run/apps/") + QString::number(pid));
}

// The menu's items from the top: the settings' heading (its sub-menu holds
// the settings), reception off, the alarm log, Close.
const QStringList kLogKeys{"Down", "Down", "Down", "Return"};
const QStringList kSettingsKeys{"Down", "Right", "Return"};
const QStringList kCloseKeys{"Down", "Down", "Down", "Down", "Return"};

// With a panel holding a notification area, the console's icon is there and
// its right button carries the menu: the alarm log and the settings open
// above the list window, which stays on top of other windows, and "Close"
// ends the console the normal way, its run/apps entry gone.
TEST(VarnethDisplay, TheTrayMenuOpensItsWindowsAboveTheListAndClosesTheConsole)
{
    XDisplay x;
    ASSERT_TRUE(x.error().isEmpty()) << x.error().toStdString();
    ASSERT_TRUE(x.startTray()) << x.error().toStdString();
    TestInstallation home(kBin, false);
    ASSERT_TRUE(home.error().isEmpty()) << home.error().toStdString();
    QProcess* varneth = nullptr;
    const QString main = startConsole(x, home, QStringLiteral("0#0#10#0#1#40,40,300,400#1#1"), &varneth);
    ASSERT_FALSE(main.isEmpty()) << "no main window";
    const qint64 pid = varneth->processId();
    const QString icon = x.waitForTrayIcon(pid);
    ASSERT_FALSE(icon.isEmpty()) << "no icon in the notification area";

    ASSERT_TRUE(chooseFromMenu(x, icon, pid, kLogKeys));
    const QString log = x.waitForWindow(QStringLiteral("^Alarm log$"), pid);
    ASSERT_FALSE(log.isEmpty()) << "no alarm log";
    EXPECT_TRUE(waitAbove(x, log, main)) << "the alarm log opened below the list";
    ASSERT_TRUE(chooseFromMenu(x, icon, pid, kSettingsKeys));
    const QString settings = x.waitForWindow(QStringLiteral("^Alarm console settings$"), pid);
    ASSERT_FALSE(settings.isEmpty()) << "no settings window";
    EXPECT_TRUE(waitAbove(x, settings, main)) << "the settings opened below the list";
    EXPECT_TRUE(saveScreenshot(x.picture(settings), QStringLiteral("varneth-settings")));

    ASSERT_TRUE(registered(home, pid));
    ASSERT_TRUE(chooseFromMenu(x, icon, pid, kCloseKeys));
    ASSERT_TRUE(varneth->waitForFinished(static_cast<int>(std::chrono::milliseconds(kWindowWait).count())));
    EXPECT_EQ(varneth->exitStatus(), QProcess::NormalExit) << "the console crashed";
    EXPECT_EQ(varneth->exitCode(), 0);
    EXPECT_FALSE(registered(home, pid));
}

// Under a window manager without a notification area the list window
// carries the same menu.
TEST(VarnethDisplay, WithoutANotificationAreaTheListWindowCarriesTheMenu)
{
    XDisplay x;
    ASSERT_TRUE(x.error().isEmpty()) << x.error().toStdString();
    TestInstallation home(kBin, false);
    ASSERT_TRUE(home.error().isEmpty()) << home.error().toStdString();
    QProcess* varneth = nullptr;
    const QString main = startConsole(x, home, QStringLiteral("0#0#10#0#1#40,40,300,400#1#1"), &varneth);
    ASSERT_FALSE(main.isEmpty()) << "no main window";
    const qint64 pid = varneth->processId();

    ASSERT_TRUE(chooseFromMenu(x, main, pid, kLogKeys));
    const QString log = x.waitForWindow(QStringLiteral("^Alarm log$"), pid);
    ASSERT_FALSE(log.isEmpty()) << "no alarm log";
    EXPECT_TRUE(waitAbove(x, log, main)) << "the alarm log opened below the list";
    ASSERT_TRUE(chooseFromMenu(x, main, pid, kCloseKeys));
    ASSERT_TRUE(varneth->waitForFinished(static_cast<int>(std::chrono::milliseconds(kWindowWait).count())));
    EXPECT_EQ(varneth->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(varneth->exitCode(), 0);
}

} // namespace
