// The alarm console on the site, as an operator meets it: the recording
// service runs as the suite's user from its unit, the console as the
// operator on a desktop with a panel and its notification area. A device
// alarm of a camera reaches the console as a red tile; the operator opens it
// (the camera's live picture, the alarm acknowledged in the day's alarm log
// with the operator's time) and closes the console from its tray menu. In
// list and in group mode, on a large and on a small screen, two alarms show
// with their pictures, and the tray menu's log and settings open where the
// operator reaches them. On a new site, a log-off in a burst of alarms and
// the next start keep pop-up mode and show every alarm of the burst; in list
// and in group mode, a log-off or a crash leaves the alarms nobody opened
// to the next start.
#include "AlarmCamera.h"

#include "mrvdisplaytest/SiteChecks.h"
#include "mrvdisplaytest/TestInstallation.h"
#include "mrvdisplaytest/WindowPicture.h"

#include "mrv/platform/Mailslot.h"

#include <mrv/test/TestPaths.h>

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QThread>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

using namespace mrv::displaytest;
using corrimartest::AlarmCamera;

namespace {

const QString kBin = QString(mrv::test::built("bin"));
constexpr int kTileW = 227, kTileH = 63;
const QColor kNew(255, 128, 128);

QString joined(const QStringList& l) { return l.join(QLatin1Char('\n')); }

// A case's name as a test name holds it ("list-1024" as "list_1024").
template <typename Case>
std::string caseName(const ::testing::TestParamInfo<Case>& info)
{
    return QString::fromLatin1(info.param.name).replace(QLatin1Char('-'), QLatin1Char('_')).toStdString();
}

// The colour of tile `k`'s lower right corner (the first at the top),
// where texts and pictures never reach.
QColor tileColour(const QImage& picture, int k = 0)
{
    if (picture.width() < kTileW || picture.height() < kTileH * (k + 1))
        return {};
    return picture.pixelColor(kTileW - 8, kTileH * (k + 1) - 6);
}

// A tile's colour as a failure message shows it.
std::string tileName(const QImage& picture, int k)
{
    const QColor c = tileColour(picture, k);
    return c.isValid() ? c.name().toStdString() : std::string("none");
}

// How many colours the picture holds inside its frame (a camera's picture
// many, a window's empty background few).
int colours(const QImage& picture)
{
    QSet<QRgb> seen;
    for (int y = 30; y < picture.height() - 30; y += 2)
        for (int x = 10; x < picture.width() - 10; x += 2)
            seen.insert(picture.pixel(x, y));
    return int(seen.size());
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The console of the operator on a site whose recording service runs from
// its unit, its list window at `listRect` in the show mode `mode`.
struct ConsoleOnSite {
    explicit ConsoleOnSite(QSize screen = QSize(1280, 800)) : site(kBin, screen) {}

    // Empty once the console's window `title` shows and its mailslot and
    // tray icon are there; else what failed. `layout`: the group mode's. A `mode` below 0 stores no
    // settings, as on a new site: the console starts in pop-up mode, its
    // list window hidden, and `title` is not waited for.
    QString start(int mode, const QString& listRect, const QString& title, int layout = 1)
    {
        if (!site.error().isEmpty())
            return site.error();
        camera = std::make_unique<AlarmCamera>(site);
        if (!camera->error().isEmpty())
            return camera->error();
        if (mode >= 0) {
            const QString row = QStringLiteral("insert into prms (nm,val) values ('alrmclnt','0#0#10#0#1#%1#%2#%3')")
                                    .arg(listRect)
                                    .arg(mode)
                                    .arg(layout);
            if (site.mrvtool({"db", "exec", row}).exitCode != 0)
                return row;
        }
        return startConsole(mode >= 0 ? title : QString());
    }
    // The console started (again) by the operator; its window `title`
    // awaited unless empty.
    QString startConsole(const QString& title = {})
    {
        varneth = site.startDesktop(QStringLiteral("varneth"));
        if (!varneth)
            return site.error();
        pid = varneth->processId();
        XDisplay& x = site.display();
        window = title.isEmpty() ? QString() : x.waitForWindow(title, pid);
        if (!title.isEmpty() && window.isEmpty()) {
            QStringList shown;
            for (const QString& w : x.windowsOf(pid))
                shown << x.title(w);
            return QStringLiteral("no window %1 among \"%2\"\n").arg(title, shown.join(QStringLiteral("\", \""))) +
                   joined(site.faults());
        }
        icon = x.waitForTrayIcon(pid);
        if (icon.isEmpty())
            return QStringLiteral("no icon in the notification area");
        // The console listens once its mailslot is there; an alarm before
        // that is only logged.
        ::setenv("MORVANE_HOME", site.home().toLocal8Bit().constData(), 1);
        socket = mrv::platform::mailslotPath("alm");
        ::unsetenv("MORVANE_HOME");
        if (!waitFor([&] { return std::filesystem::exists(socket); }, [](bool b) { return b; }))
            return QStringLiteral("no mailslot");
        return {};
    }
    // The stored console settings ("alrmclnt"), empty when none.
    QString settings() const
    {
        return corrimartest::firstValue(site.mrvtool({"db", "query", "select val from prms where nm='alrmclnt'"}));
    }
    // The windows of the console titled `title` once there are `count`,
    // each shown with what it holds.
    QStringList waitForWindows(const QString& title, int count, std::chrono::milliseconds wait = kWindowWait)
    {
        XDisplay& x = site.display();
        const QRegularExpression wanted(title);
        const auto titled = [&] {
            QStringList out;
            for (const QString& w : x.windowsOf(pid))
                if (wanted.match(x.title(w)).hasMatch() && !x.outerRect(w).isEmpty())
                    out << w;
            return out;
        };
        return waitFor(titled, [count](const QStringList& l) { return l.size() >= count; }, wait);
    }
    QString alarmLog() const
    {
        return site.home() + QStringLiteral("/log/") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) +
               QStringLiteral(".alm");
    }
    // Opens the tray icon's menu, checks it (its picture saved as
    // `screenshot`, if named) and chooses with `keys`.
    QStringList chooseFromTray(const QStringList& keys, const QString& screenshot = {})
    {
        XDisplay& x = site.display();
        QStringList problems;
        if (openTrayMenu(x, icon, pid, &problems).isEmpty())
            return {QStringLiteral("no tray menu")};
        if (!screenshot.isEmpty())
            saveScreenshot(x.screenPicture(), screenshot);
        if (x.tool("xdotool", QStringList{"key", "--delay", "100"} + keys).exitCode != 0)
            problems << QStringLiteral("xdotool key failed");
        return problems;
    }
    // The window `title` the tray menu's `keys` open, checked as every
    // window, once it shows what it holds; its picture and the screen's
    // saved as `screenshot`(-window). Empty when none opened.
    QString openFromTray(const QStringList& keys, const QString& title, const QString& screenshot)
    {
        XDisplay& x = site.display();
        EXPECT_EQ(joined(chooseFromTray(keys)).toStdString(), "");
        const QString w = x.waitForWindow(title, pid);
        if (w.isEmpty()) {
            ADD_FAILURE() << "no window " << title.toStdString() << "\n" << joined(site.faults()).toStdString();
            return {};
        }
        EXPECT_EQ(joined(windowProblems(x, w)).toStdString(), "");
        const QImage shown = waitFor([&] { return x.picture(w); }, [](const QImage& p) { return colours(p) > 2; });
        EXPECT_GT(colours(shown), 2) << title.toStdString() << " shows nothing";
        saveScreenshot(x.screenPicture(), screenshot);
        saveScreenshot(shown, screenshot + QStringLiteral("-window"));
        return w;
    }
    // "Close" from the tray menu: the console ends the normal way.
    void closeFromTray(const QString& screenshot = {})
    {
        EXPECT_EQ(joined(chooseFromTray(kCloseKeys, screenshot)).toStdString(), "");
        EXPECT_TRUE(site.waitForEnd(varneth)) << site.output(varneth).right(2000).toStdString();
        EXPECT_FALSE(std::filesystem::exists(socket));
        EXPECT_EQ(joined(site.finish()).toStdString(), "");
    }

    // The tray menu's items from the top: the settings' heading (its
    // sub-menu holds the settings), reception off, the alarm log, Close.
    static inline const QStringList kSettingsKeys{"Down", "Right", "Return"};
    static inline const QStringList kLogKeys{"Down", "Down", "Down", "Return"};
    static inline const QStringList kCloseKeys{"Down", "Down", "Down", "Down", "Return"};

    Site site;
    std::unique_ptr<AlarmCamera> camera;
    QProcess* varneth = nullptr;
    qint64 pid = 0;
    QString window;
    QString icon;
    std::filesystem::path socket;
};

TEST(AlarmSite, ADeviceAlarmOfTheServiceReachesTheOperatorsConsoleIsOpenedAcknowledgedAndTheConsoleClosedFromItsTray)
{
    if (!Site::possible())
        GTEST_SKIP() << "the site makes system users: it needs root";
    ConsoleOnSite c;
    // The list window undocked at the screen's top left.
    const QString started = c.start(1, QStringLiteral("40,40,300,400"), QStringLiteral("^Alarms$"));
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    Site& site = c.site;
    XDisplay& x = site.display();
    const QString main = c.window;
    EXPECT_EQ(joined(windowProblems(x, main)).toStdString(), "");

    // The close box the window manager draws on the list's frame asks
    // first; No keeps the console receiving.
    ASSERT_TRUE(x.clickCloseBox(main));
    QString question;
    const QDeadlineTimer asked(kWindowWait);
    while (question.isEmpty() && !asked.hasExpired()) {
        for (const QString& w : x.windowsOf(c.pid))
            if (w != main && !messageText(x, w).isEmpty())
                question = w;
        if (question.isEmpty())
            QThread::msleep(200);
    }
    ASSERT_FALSE(question.isEmpty()) << "the frame's close asked nothing\n" << joined(site.faults()).toStdString();
    EXPECT_EQ(messageText(x, question).toStdString(),
              "Close the alarm console? Alarms are not received until it is started again.");
    EXPECT_EQ(joined(windowProblems(x, question)).toStdString(), "");
    saveScreenshot(x.screenPicture(), QStringLiteral("site-varneth-frame-close"));
    ASSERT_TRUE(x.keys(question, {"Escape"}));
    const QDeadlineTimer answered(kWindowWait);
    while (x.windowsOf(c.pid).contains(question) && !answered.hasExpired())
        QThread::msleep(200);
    EXPECT_FALSE(x.windowsOf(c.pid).contains(question));
    EXPECT_TRUE(x.windowsOf(c.pid).contains(main)) << "the console closed on No";
    EXPECT_TRUE(std::filesystem::exists(c.socket)) << "reception ended on No";

    const QDateTime sent = QDateTime::currentDateTime().addSecs(-1);
    c.camera->alarm(5, 25, "Gate open");
    const QImage fresh = waitFor([&] { return x.picture(main); },
                                 [](const QImage& p) { return tileColour(p) == kNew; });
    ASSERT_EQ(tileColour(fresh), kNew) << "no red tile\n" << joined(site.faults()).toStdString();
    saveScreenshot(x.screenPicture(), QStringLiteral("site-varneth-alarm"));
    const QString alm = c.alarmLog();
    const QByteArray logged = fileBytes(alm);
    ASSERT_EQ(logged.size(), 125);
    EXPECT_EQ(logged.mid(109, 16), QByteArray(16, '\0')) << "acknowledged before it was opened";

    // A double click opens the camera's live picture.
    ASSERT_TRUE(x.doubleClick(main, 120, 45));
    const QString live = x.waitForWindow(QStringLiteral("^Gate$"), c.pid);
    ASSERT_FALSE(live.isEmpty()) << joined(site.faults()).toStdString();
    EXPECT_EQ(joined(windowProblems(x, live)).toStdString(), "");
    const QImage picture = waitFor([&] { return x.picture(live); }, [](const QImage& p) { return colours(p) > 20; });
    EXPECT_GT(colours(picture), 20) << "no live picture";
    saveScreenshot(x.screenPicture(), QStringLiteral("site-varneth-live"));

    // The acknowledgement: the operator's time and name in the record's
    // last 16 bytes, nothing else changed. Logins are off on this site:
    // the console acts as the suite's built-in administrator.
    const QByteArray acked = waitFor([&] { return fileBytes(alm); },
                                     [&](const QByteArray& b) { return b.size() == 125 && b.mid(109) != logged.mid(109); });
    ASSERT_EQ(acked.size(), 125);
    EXPECT_EQ(acked.left(109), logged.left(109));
    double when = 0;
    std::memcpy(&when, acked.constData() + 109, 8);
    const QDateTime written = QDateTime(QDate(1899, 12, 30), QTime(0, 0)).addMSecs(qint64(when * 86400000.0));
    EXPECT_GE(written, sent);
    EXPECT_LE(written, QDateTime::currentDateTime().addSecs(1));
    EXPECT_EQ(acked.mid(117, 8), QByteArray("root\0\0\0\0", 8));

    // Close, the tray menu's last item.
    c.closeFromTray(QStringLiteral("site-varneth-tray-menu"));
}

// The console in list and in group mode, on the default and on the
// smallest screen the suite supports, with two alarms of the camera: in
// list mode two red tiles, each opened by a double click into the camera's
// live picture; in group mode the list at the group window's left and each
// alarm's live picture in a cell of the layout beside it, opened at once.
// Either way both alarms are acknowledged in the day's log. Then the tray
// menu's alarm log and settings, and Close.
struct ConsoleCase {
    const char* name;
    int mode; // 1 list, 2 group
    QSize screen;
};
void PrintTo(const ConsoleCase& c, std::ostream* os) { *os << c.name; }

class AlarmConsoleOnSite : public ::testing::TestWithParam<ConsoleCase> {};

TEST_P(AlarmConsoleOnSite, TwoAlarmsShowWithTheirPicturesAndTheTrayMenusWindowsOpenInsideTheWorkArea)
{
    if (!Site::possible())
        GTEST_SKIP() << "the site makes system users: it needs root";
    const ConsoleCase& param = GetParam();
    const bool group = param.mode == 2;
    const QString prefix = QStringLiteral("site-varneth-%1-").arg(QString::fromLatin1(param.name));
    ConsoleOnSite c(param.screen);
    // The list window at the screen's right, where a viewer opening at the
    // top left leaves its tiles free.
    const int left = param.screen.width() - 300;
    const QString started = c.start(param.mode, QStringLiteral("%1,40,%2,440").arg(left).arg(left + 260),
                                    group ? QStringLiteral("^Alarm group$") : QStringLiteral("^Alarms$"));
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    XDisplay& x = c.site.display();
    const QString main = c.window;
    EXPECT_EQ(joined(windowProblems(x, main)).toStdString(), "");

    c.camera->alarm(5, 25, "Gate open");
    c.camera->alarm(5, 25, "Gate forced");
    // Both alarms logged, each a record of 125 bytes, and acknowledged once
    // opened: the operator's time and name in its last 16 bytes.
    const auto acknowledged = [](const QByteArray& log, int k) {
        return log.size() >= 125 * (k + 1) && log.mid(125 * k + 109, 16) != QByteArray(16, '\0');
    };
    const QByteArray logged = waitFor([&] { return fileBytes(c.alarmLog()); }, [](const QByteArray& b) { return b.size() == 250; });
    ASSERT_EQ(logged.size(), 250) << joined(c.site.faults()).toStdString();
    if (group) {
        // The group window opens each alarm's picture at once, in the
        // layout's cells right of the list (the top two of four).
        const QByteArray acked = waitFor([&] { return fileBytes(c.alarmLog()); },
                                         [&](const QByteArray& b) { return acknowledged(b, 0) && acknowledged(b, 1); });
        EXPECT_TRUE(acknowledged(acked, 0) && acknowledged(acked, 1)) << "not opened";
        const auto cells = [&](const QImage& p) {
            return p.isNull() ? 0 : std::min(colours(p.copy(kTileW + 10, 0, (p.width() - kTileW) / 2, p.height() / 2)),
                                             colours(p.copy(kTileW + (p.width() - kTileW) / 2, 0, (p.width() - kTileW) / 2,
                                                            p.height() / 2)));
        };
        const QImage shown = waitFor([&] { return x.picture(main); }, [&](const QImage& p) { return cells(p) > 20; });
        EXPECT_GT(cells(shown), 20) << "no live picture in each of the two cells";
        EXPECT_EQ(joined(windowProblems(x, main)).toStdString(), "");
        saveScreenshot(x.screenPicture(), prefix + QStringLiteral("alarms"));
    } else {
        // Two red tiles, one under the other.
        const QImage tiles = waitFor([&] { return x.picture(main); },
                                     [](const QImage& p) { return tileColour(p, 0) == kNew && tileColour(p, 1) == kNew; });
        ASSERT_EQ(tileColour(tiles, 1), kNew) << "no second red tile in a picture of " << tiles.width() << "x"
                                              << tiles.height() << " (tiles " << tileName(tiles, 0) << ", "
                                              << tileName(tiles, 1) << ")\n"
                                              << joined(c.site.faults()).toStdString();
        ASSERT_EQ(tileColour(tiles, 0), kNew);
        saveScreenshot(x.screenPicture(), prefix + QStringLiteral("alarms"));
        // A double click on the first opens the camera's live picture at
        // its stream's size (the camera is set to a resolution larger than
        // the screen, its pictures are 640x360); closed with its close box,
        // it takes its alarm with it (the settings delete an alarm whose
        // window closes), and the second alarm's tile moves up to be
        // opened the same way.
        for (int k = 0; k < 2; ++k) {
            SCOPED_TRACE(k);
            ASSERT_TRUE(x.doubleClick(main, 120, 45));
            const QByteArray acked = waitFor([&] { return fileBytes(c.alarmLog()); },
                                             [&](const QByteArray& b) { return acknowledged(b, k); });
            EXPECT_TRUE(acknowledged(acked, k)) << "not opened";
            const QString live = x.waitForWindow(QStringLiteral("^Gate$"), c.pid);
            ASSERT_FALSE(live.isEmpty()) << joined(c.site.faults()).toStdString();
            EXPECT_EQ(joined(windowProblems(x, live)).toStdString(), "");
            const QImage picture = waitFor([&] { return x.picture(live); },
                                           [](const QImage& p) { return colours(p) > 20 && p.width() == 640; });
            EXPECT_GT(colours(picture), 20) << "no live picture";
            EXPECT_EQ(picture.width(), 640) << "the viewer is not at its stream's size";
            if (k == 0) {
                saveScreenshot(x.screenPicture(), prefix + QStringLiteral("live"));
                ASSERT_TRUE(x.clickCloseBox(live));
                ASSERT_TRUE(x.waitForNoWindow(QStringLiteral("^Gate$"), c.pid));
                const QImage one = waitFor([&] { return x.picture(main); },
                                           [](const QImage& p) { return tileColour(p, 0) == kNew && tileColour(p, 1) != kNew; });
                ASSERT_EQ(tileColour(one, 0), kNew);
                ASSERT_NE(tileColour(one, 1), kNew) << "the closed alarm's tile stayed";
                saveScreenshot(x.screenPicture(), prefix + QStringLiteral("closed"));
            }
        }
    }

    // The settings from the tray menu's sub-menu; Escape puts them away.
    const QString settings = c.openFromTray(ConsoleOnSite::kSettingsKeys, QStringLiteral("^Alarm console settings$"),
                                            prefix + QStringLiteral("settings"));
    ASSERT_FALSE(settings.isEmpty());
    ASSERT_TRUE(x.keys(settings, {"Escape"}));
    EXPECT_TRUE(x.waitForNoWindow(QStringLiteral("^Alarm console settings$"), c.pid));
    // The day's alarm log.
    EXPECT_FALSE(c.openFromTray(ConsoleOnSite::kLogKeys, QStringLiteral("^Alarm log$"), prefix + QStringLiteral("log")).isEmpty());

    c.closeFromTray(prefix + QStringLiteral("tray-menu"));
}

INSTANTIATE_TEST_SUITE_P(Screens, AlarmConsoleOnSite,
                         ::testing::Values(ConsoleCase{"list", 1, QSize(1280, 800)},
                                           ConsoleCase{"group", 2, QSize(1280, 800)},
                                           ConsoleCase{"list-1024", 1, QSize(1024, 768)},
                                           ConsoleCase{"group-1024", 2, QSize(1024, 768)}),
                         caseName<ConsoleCase>);

// Two alarm windows opened on their own, as the window system shows them:
// each frame inside the work area, clear of the list window's frame and of
// the other's, once each shows its camera's picture (the stream's picture
// size has come by then). On a new site (pop-up mode, the list hidden where
// it first shows, centred) two alarms open their windows by themselves; in
// list mode, the list centred, the operator opens two alarms from their
// tiles, the second while the first one's window is open.
struct PlacementCase {
    const char* name;
    bool popUp;
    QSize screen;
};
void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.name; }

class AlarmWindowsOnSite : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(AlarmWindowsOnSite, TwoOpenBesideTheListAndClearOfEachOther)
{
    if (!Site::possible())
        GTEST_SKIP() << "the site makes system users: it needs root";
    const PlacementCase& param = GetParam();
    const QString prefix = QStringLiteral("site-varneth-place-%1-").arg(QString::fromLatin1(param.name));
    ConsoleOnSite c(param.screen);
    // In list mode the list in the middle of the work area (above the
    // panel), where a new site's console first puts it.
    const int left = (param.screen.width() - 260) / 2, top = (param.screen.height() - 30 - 400) / 2;
    const QString started = param.popUp ? c.start(-1, {}, {})
                                        : c.start(1, QStringLiteral("%1,%2,%3,%4").arg(left).arg(top).arg(left + 260).arg(top + 400),
                                                  QStringLiteral("^Alarms$"));
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    XDisplay& x = c.site.display();
    const QRect area = x.workArea();
    ASSERT_TRUE(area.isValid());

    c.camera->alarm(5, 25, "Gate open");
    c.camera->alarm(5, 25, "Gate forced");
    QRect list;
    if (!param.popUp) {
        list = x.outerRect(c.window);
        const QImage tiles = waitFor([&] { return x.picture(c.window); },
                                     [](const QImage& p) { return tileColour(p, 0) == kNew && tileColour(p, 1) == kNew; });
        ASSERT_EQ(tileColour(tiles, 1), kNew) << joined(c.site.faults()).toStdString();
        for (int k = 0; k < 2; ++k) {
            SCOPED_TRACE(k);
            ASSERT_TRUE(x.doubleClick(c.window, 120, 45 + kTileH * k));
            QStringList open = c.waitForWindows(QStringLiteral("^Gate$"), k + 1, std::chrono::seconds(15));
            // On a loaded machine the two clicks can reach the console
            // further apart than a double-click: the operator, seeing
            // nothing open, double-clicks again.
            if (open.size() < k + 1) {
                ASSERT_TRUE(x.doubleClick(c.window, 120, 45 + kTileH * k));
                open = c.waitForWindows(QStringLiteral("^Gate$"), k + 1);
            }
            saveScreenshot(x.screenPicture(), prefix + QStringLiteral("opened-%1").arg(k + 1));
            ASSERT_EQ(open.size(), k + 1) << "tile " << k << " opened no window\n" << joined(c.site.faults()).toStdString();
        }
    }
    const QStringList viewers = c.waitForWindows(QStringLiteral("^Gate$"), 2);
    ASSERT_EQ(viewers.size(), 2) << joined(c.site.faults()).toStdString();
    for (const QString& v : viewers) {
        const QImage p = waitFor([&] { return x.picture(v); }, [](const QImage& i) { return colours(i) > 20; });
        EXPECT_GT(colours(p), 20) << "no live picture";
    }
    // Where the windows stand once the window manager keeps them there.
    const auto frames = [&] {
        QList<QRect> out;
        for (const QString& v : viewers)
            out << x.outerRect(v);
        return out;
    };
    const auto problems = [&](const QList<QRect>& f) {
        QStringList out;
        const auto text = [](const QRect& r) {
            return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
        };
        for (int i = 0; i < f.size(); ++i) {
            if (!area.contains(f[i]))
                out << QStringLiteral("window %1 at %2 is not inside the work area %3").arg(i).arg(text(f[i]), text(area));
            if (list.isValid() && f[i].intersects(list))
                out << QStringLiteral("window %1 at %2 lies over the list at %3").arg(i).arg(text(f[i]), text(list));
        }
        if (f.size() == 2 && f[0].intersects(f[1]))
            out << QStringLiteral("the windows at %1 and %2 lie over each other").arg(text(f[0]), text(f[1]));
        return out;
    };
    const QList<QRect> placed = waitFor([&] {
        const QList<QRect> before = frames();
        QThread::msleep(500);
        return frames() == before ? before : QList<QRect>();
    }, [&](const QList<QRect>& f) { return f.size() == 2 && problems(f).isEmpty(); });
    saveScreenshot(x.screenPicture(), prefix + QStringLiteral("two"));
    EXPECT_EQ(joined(problems(frames())).toStdString(), "");
    EXPECT_EQ(placed.size(), 2);
    for (const QString& v : viewers)
        EXPECT_EQ(joined(windowProblems(x, v)).toStdString(), "");
    c.closeFromTray();
}

INSTANTIATE_TEST_SUITE_P(Screens, AlarmWindowsOnSite,
                         ::testing::Values(PlacementCase{"new-site-1024", true, QSize(1024, 768)},
                                           PlacementCase{"list-1024", false, QSize(1024, 768)},
                                           PlacementCase{"list-1280", false, QSize(1280, 800)}),
                         caseName<PlacementCase>);

// How many of the alarm log's records `log` holds acknowledged.
int acknowledgedCount(const QByteArray& log)
{
    int n = 0;
    for (qsizetype at = 0; at + 125 <= log.size(); at += 125)
        n += log.mid(at + 109, 16) != QByteArray(16, '\0');
    return n;
}

// A new site, without console settings: the console starts in pop-up mode,
// its list window hidden, each alarm's window opened (and the alarm
// acknowledged) as the alarm is shown. The operator logs off while a burst
// of alarms is being shown, the console ending as a log-off ends it; the
// first end stores the window's place and keeps pop-up mode, and the next
// start shows, in pop-up mode, every alarm of the burst not shown before:
// at the end each alarm of the burst is acknowledged in the day's log.
TEST(AlarmSite, LoggedOffInABurstOnANewSiteTheNextStartKeepsPopUpModeAndShowsEveryAlarm)
{
    if (!Site::possible())
        GTEST_SKIP() << "the site makes system users: it needs root";
    ConsoleOnSite c(QSize(1024, 768));
    const QString started = c.start(-1, {}, {});
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    XDisplay& x = c.site.display();

    constexpr int kBurst = 8;
    for (int i = 1; i <= kBurst; ++i)
        c.camera->alarm(5, 25, "Burst " + QByteArray::number(i));
    const QByteArray logged =
        waitFor([&] { return fileBytes(c.alarmLog()); }, [](const QByteArray& b) { return b.size() == 125 * kBurst; });
    ASSERT_EQ(logged.size(), 125 * kBurst) << joined(c.site.faults()).toStdString();
    // One more alarm shown after the last was logged: the service has
    // posted them all by then.
    const int shownWhenLogged = acknowledgedCount(logged);
    const QByteArray more = waitFor([&] { return fileBytes(c.alarmLog()); },
                                    [&](const QByteArray& b) { return acknowledgedCount(b) > shownWhenLogged; });
    ASSERT_GT(acknowledgedCount(more), shownWhenLogged) << "no alarm was shown\n" << joined(c.site.faults()).toStdString();
    saveScreenshot(x.screenPicture(), QStringLiteral("site-varneth-burst"));
    EXPECT_EQ(joined(c.site.logOff(c.varneth)).toStdString(), "");
    const int shownBefore = acknowledgedCount(fileBytes(c.alarmLog()));
    ASSERT_LT(shownBefore, kBurst) << "the console had shown the whole burst before the log-off";
    // The window's place is stored, pop-up mode kept.
    const QStringList stored = c.settings().split(QLatin1Char('#'));
    ASSERT_GE(stored.size(), 7) << c.settings().toStdString();
    EXPECT_EQ(stored.at(6), QStringLiteral("0")) << c.settings().toStdString();

    // The next start: the alarms not shown before open, marked.
    const QString again = c.startConsole();
    ASSERT_TRUE(again.isEmpty()) << again.toStdString();
    const QByteArray after = waitFor([&] { return fileBytes(c.alarmLog()); },
                                     [](const QByteArray& b) { return acknowledgedCount(b) == kBurst; });
    EXPECT_EQ(acknowledgedCount(after), kBurst) << shownBefore << " shown before the log-off\n"
                                                << joined(c.site.faults()).toStdString();
    const QStringList viewers = c.waitForWindows(QStringLiteral("^Gate$"), kBurst - shownBefore);
    EXPECT_EQ(viewers.size(), kBurst - shownBefore);
    for (const QString& v : viewers)
        EXPECT_EQ(joined(windowProblems(x, v)).toStdString(), "");
    // Each with its picture, so that its size is known and it has been
    // placed for it.
    for (const QString& v : viewers)
        EXPECT_GT(colours(waitFor([&] { return x.picture(v); }, [](const QImage& i) { return colours(i) > 20; })), 20)
            << "no live picture";
    // Placed as a live burst's are: none exactly over another, where it
    // hides the other whole.
    const auto corners = [&] {
        QList<QPoint> out;
        for (const QString& v : viewers)
            out << x.outerRect(v).topLeft();
        return out;
    };
    const auto shared = [](const QList<QPoint>& at) {
        QStringList out;
        for (qsizetype i = 0; i < at.size(); ++i)
            for (qsizetype j = i + 1; j < at.size(); ++j)
                if (at[i] == at[j])
                    out << QStringLiteral("windows %1 and %2 both at %3,%4").arg(i).arg(j).arg(at[i].x()).arg(at[i].y());
        return out;
    };
    const QList<QPoint> settled = waitFor([&] {
        const QList<QPoint> before = corners();
        QThread::msleep(500);
        return corners() == before ? before : QList<QPoint>();
    }, [&](const QList<QPoint>& at) { return !at.isEmpty() && shared(at).isEmpty(); });
    saveScreenshot(x.screenPicture(), QStringLiteral("site-varneth-burst-again"));
    EXPECT_EQ(joined(shared(corners())).toStdString(), "");
    EXPECT_EQ(settled.size(), viewers.size());
    c.closeFromTray();
}

// In list and in group mode the operator leaves alarms standing unopened
// as red tiles, and the session ends (a log-off, or the console crashes):
// the next start shows each of them again, once, and none other. In group
// mode the layout has one cell, and the first alarm, shown in it as it
// came, was attended then: it does not come back.
struct EndedCase {
    const char* name;
    int mode; // 1 list, 2 group
    bool killed;
};
void PrintTo(const EndedCase& c, std::ostream* os) { *os << c.name; }

class EndedWithAlarmsStanding : public ::testing::TestWithParam<EndedCase> {};

TEST_P(EndedWithAlarmsStanding, EachAlarmNobodyOpenedIsShownAgainOnceAtTheNextStart)
{
    if (!Site::possible())
        GTEST_SKIP() << "the site makes system users: it needs root";
    const EndedCase& param = GetParam();
    const bool group = param.mode == 2;
    const QString prefix = QStringLiteral("site-varneth-ended-%1-").arg(QString::fromLatin1(param.name));
    ConsoleOnSite c(QSize(1024, 768));
    const QString title = group ? QStringLiteral("^Alarm group$") : QStringLiteral("^Alarms$");
    // Group mode on the built-in layout 0, a single cell.
    const QString started = c.start(param.mode, QStringLiteral("724,40,984,440"), title, group ? 0 : 1);
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    XDisplay& x = c.site.display();
    constexpr int kStanding = 3;
    const int sent = kStanding + (group ? 1 : 0);
    for (int i = 1; i <= sent; ++i)
        c.camera->alarm(5, 25, "Standing " + QByteArray::number(i));
    // The tiles left unopened, red, under the one the cell took in group mode.
    const int first = group ? 1 : 0;
    const auto standing = [&](const QImage& p) {
        for (int k = first; k < first + kStanding; ++k)
            if (tileColour(p, k) != kNew)
                return false;
        return true;
    };
    const QImage before = waitFor([&] { return x.picture(c.window); }, standing);
    ASSERT_TRUE(standing(before)) << "tiles " << tileName(before, first) << ", " << tileName(before, first + 1) << ", "
                                  << tileName(before, first + 2) << "\n" << joined(c.site.faults()).toStdString();
    saveScreenshot(x.screenPicture(), prefix + QStringLiteral("before"));
    const int attendedBefore = acknowledgedCount(fileBytes(c.alarmLog()));
    EXPECT_EQ(attendedBefore, group ? 1 : 0);
    if (param.killed)
        ASSERT_TRUE(c.site.kill(c.varneth));
    else
        EXPECT_EQ(joined(c.site.logOff(c.varneth)).toStdString(), "");

    const QString again = c.startConsole(title);
    ASSERT_TRUE(again.isEmpty()) << again.toStdString();
    // The console says how many it takes back; each makes one tile, and
    // in group mode the first of them takes the cell.
    const QString consoleLog = c.site.home() + QStringLiteral("/log/varneth") +
                               QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".log");
    const QString told = QStringLiteral("%1 alarms that nobody attended before the console last ended are shown again")
                             .arg(kStanding);
    EXPECT_TRUE(waitFor([&] { return QString::fromLatin1(fileBytes(consoleLog)); },
                        [&](const QString& l) { return l.contains(told); })
                    .contains(told))
        << QString::fromLatin1(fileBytes(consoleLog)).right(2000).toStdString();
    const auto shownAgain = [&](const QImage& p) {
        for (int k = group ? 1 : 0; k < kStanding; ++k)
            if (tileColour(p, k) != kNew)
                return false;
        return tileColour(p, 0).isValid() && tileColour(p, 0) != tileColour(p, kStanding);
    };
    const QImage after = waitFor([&] { return x.picture(c.window); }, shownAgain);
    saveScreenshot(x.screenPicture(), prefix + QStringLiteral("again"));
    ASSERT_TRUE(shownAgain(after)) << "tiles " << tileName(after, 0) << ", " << tileName(after, 1) << ", "
                                   << tileName(after, 2) << ", " << tileName(after, 3) << "\n"
                                   << joined(c.site.faults()).toStdString();
    // No fourth tile: the alarm attended before stays away, and none came twice.
    EXPECT_EQ(tileColour(after, kStanding), tileColour(after, kStanding + 1)) << tileName(after, kStanding);
    EXPECT_NE(tileColour(after, kStanding), kNew);
    // In group mode the alarm given the cell as it came back is attended now.
    const int attendedAfter = acknowledgedCount(
        waitFor([&] { return fileBytes(c.alarmLog()); },
                [&](const QByteArray& b) { return acknowledgedCount(b) == attendedBefore + (group ? 1 : 0); }));
    EXPECT_EQ(attendedAfter, attendedBefore + (group ? 1 : 0));
    c.closeFromTray();
}

INSTANTIATE_TEST_SUITE_P(Ends, EndedWithAlarmsStanding,
                         ::testing::Values(EndedCase{"list-logoff", 1, false}, EndedCase{"group-logoff", 2, false},
                                           EndedCase{"list-killed", 1, true}),
                         caseName<EndedCase>);

// Another user's leftovers at the console's mailslot (its reader lock and
// a socket nobody reads, which the operator may not remove): the console
// reads at a name of the operator's own, which the recording service's
// alarm still reaches, and its log names the leftovers' owner. Before, that
// was written on standard error alone.
TEST(AlarmSite, AnotherUsersLeftoversAtTheConsolesMailslotAreNamedInItsLogAndAlarmsStillCome)
{
    if (!Site::possible())
        GTEST_SKIP() << "the site makes system users: it needs root";
    ConsoleOnSite c;
    ASSERT_TRUE(c.site.error().isEmpty()) << c.site.error().toStdString();
    c.camera = std::make_unique<AlarmCamera>(c.site);
    ASSERT_TRUE(c.camera->error().isEmpty()) << c.camera->error().toStdString();
    // The leftovers: the suite's user's, in the folder it owns.
    const passwd* holder = ::getpwnam("morvane");
    ASSERT_TRUE(holder);
    const QByteArray folder = QFile::encodeName(c.site.home() + QStringLiteral("/run/mailslots"));
    const pid_t planter = ::fork();
    if (planter == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(holder->pw_gid, holder->pw_gid, holder->pw_gid) != 0 ||
            ::setresuid(holder->pw_uid, holder->pw_uid, holder->pw_uid) != 0)
            ::_exit(9);
        const int lock = ::open((folder + "/.alm.reader").constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        const int sock = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s/alm", folder.constData());
        ::_exit(lock >= 0 && sock >= 0 && ::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(planter, &status, 0), planter);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the leftovers could not be planted";

    const QString started = c.startConsole();
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    const passwd* op = ::getpwnam(Site::kOperator);
    ASSERT_TRUE(op);
    const std::filesystem::path own = std::string(folder.constData()) + "/alm." + std::to_string(op->pw_uid);
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(own); }, [](bool b) { return b; }))
        << "the console reads at no name of its own\n" << joined(c.site.faults()).toStdString();
    const QString log = c.site.home() + QStringLiteral("/log/varneth") +
                        QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".log");
    const QByteArray said = waitFor([&] { return fileBytes(log); },
                                    [](const QByteArray& b) { return b.contains("morvane"); });
    EXPECT_TRUE(said.contains("morvane") && said.contains(QByteArray::fromStdString(own.string())))
        << "the console's log names not the leftovers' owner:\n" << said.toStdString();

    // The service's alarm comes all the same: in pop-up mode its live picture.
    c.camera->alarm(5, 25, "Gate open");
    const QStringList shown = c.waitForWindows(QStringLiteral("^Gate$"), 1);
    EXPECT_EQ(shown.size(), 1) << joined(c.site.faults()).toStdString();
    c.socket = own;
    c.closeFromTray();
}


} // namespace
