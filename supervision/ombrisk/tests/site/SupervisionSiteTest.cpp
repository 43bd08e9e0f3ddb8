// The supervision console on the site, as an operator meets it: the
// supervision service runs as the suite's user from its unit, the console as
// the operator on a desktop with a panel and its notification area. A camera
// nobody can reach any more and a recording unit short of room are checked
// on the operator's demand, from the console's tray menu; their failed
// checks come in as notices, which the operator opens; without the service
// the on-demand check says so. The console closes from its tray menu. On the
// new site's empty profile table the operator makes a profile, and a monitor
// runs on it; the log viewer's search shows its calendar.
#include "mrvdisplaytest/Site.h"
#include "mrvdisplaytest/SiteChecks.h"
#include "mrvdisplaytest/TestInstallation.h"
#include "mrvdisplaytest/WindowPicture.h"

#include "../display/NoticeList.h"
#include "LoopbackPort.h"

#include <gtest/gtest.h>
#include <mrv/test/TestPaths.h>

#include <QDate>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSet>
#include <QThread>

#include <memory>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace mrv::displaytest;

namespace {

const QString kBin = QString(mrv::test::built("bin"));
const QString kMainTitle = QStringLiteral("^Supervision notices$");
const QString kOnDemandTitle = QStringLiteral("^On-demand check$");

std::string joined(const QStringList& l) { return l.join(QLatin1Char('\n')).toStdString(); }

// Whether the window shows something: more than a few colours in its
// picture, once drawn (a window not yet painted is one colour).
bool painted(const XDisplay& x, const QString& window)
{
    const QDeadlineTimer deadline(kWindowWait);
    do {
        const QImage shot = x.picture(window);
        QSet<QRgb> colours;
        for (int y = 0; y < shot.height() && colours.size() < 8; y += 3)
            for (int i = 0; i < shot.width(); i += 3)
                colours.insert(shot.pixel(i, y));
        if (colours.size() >= 8)
            return true;
        QThread::msleep(200);
    } while (!deadline.hasExpired());
    return false;
}

bool isRed(QRgb c) { return qRed(c) > 150 && qRed(c) > qGreen(c) + 60 && qRed(c) > qBlue(c) + 30; }

// Whether `area` of the picture holds some red (the error's icon, tinted
// where its row is selected).
bool showsRed(const QImage& picture, const QRect& area)
{
    int red = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            red += picture.valid(x, y) && isRed(picture.pixel(x, y)) ? 1 : 0;
    return red >= 8;
}

// Of the `count` rows under the connection's row (all rows as high as
// it), those that show the error's icon.
int errorRows(const QImage& picture, const QRect& connection, int count)
{
    const int pitch = connection.height();
    int rows = 0;
    for (int k = 1; k <= count; ++k)
        rows += showsRed(picture, QRect(0, connection.top() + k * pitch + 1, 24, pitch - 2)) ? 1 : 0;
    return rows;
}

// The items of today's supervision record files, as the log viewer reads
// them ("Procid#msgType#MsgCode#desc#MsgInfo#time").
QStringList dayItems(const Site& site)
{
    QStringList items;
    for (const QString& line : QString::fromUtf8(site.mrvtool({"sup", "day"}).out).split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("item=")))
            items << line.mid(5);
    return items;
}

// The first item of today's records that `good` accepts, once there; empty
// after the wait.
template <typename Good>
QString waitForItem(const Site& site, Good good)
{
    const QDeadlineTimer deadline(kWindowWait);
    do {
        for (const QString& item : dayItems(site))
            if (good(item))
                return item;
        QThread::msleep(300);
    } while (!deadline.hasExpired());
    return {};
}

// A site with a camera nobody reaches (its ports answer no more), the
// supervision service running from its unit and the console of the
// operator signed in to it.
class SupervisionSite : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!Site::possible())
            GTEST_SKIP() << "the site makes system users: it needs root";
        site = std::make_unique<Site>(kBin);
        ASSERT_TRUE(site->error().isEmpty()) << site->error().toStdString();
        const int gone = mrv::brennix::test::freeLoopbackPort();
        const QString cam = site->addCamera(QStringLiteral("Gate"), gone);
        ASSERT_FALSE(cam.isEmpty()) << site->error().toStdString();
        // The service's own settings; its channel on the site's port,
        // where the console reaches it too.
        for (const QString& sql :
             {QStringLiteral("insert into prms (nm,val) values ('SUPCONF','1#0#1#30#0'),('TEBBRIN','0')")})
            ASSERT_EQ(site->mrvtool({"db", "exec", sql}).exitCode, 0) << sql.toStdString();
    }

    // The service from its unit, then the console; its main window and the
    // row of its connection to the service, selected.
    void startServiceAndConsole()
    {
        ASSERT_TRUE(site->installService("tebbrin")) << site->error().toStdString();
        service = site->startService("tebbrin");
        ASSERT_TRUE(service) << site->error().toStdString();
        console = site->startDesktop("ombrisk");
        ASSERT_TRUE(console) << site->error().toStdString();
        pid = console->processId();
        main = x().waitForWindow(kMainTitle, pid);
        ASSERT_FALSE(main.isEmpty()) << joined(site->faults());
        EXPECT_EQ(joined(windowProblems(x(), main)), "");
        connection = selectedRow(pictureSelectingBelow(x(), main, -1));
        ASSERT_FALSE(connection.isNull()) << "the connection to the service is not listed";
    }

    // The tray menu's "On-demand check" (Settings, On-demand check, ...):
    // its window, checked; empty when it did not open.
    QString openOnDemand(const QString& screenshot = {})
    {
        const QString icon = x().waitForTrayIcon(pid);
        if (icon.isEmpty())
            return {};
        QStringList problems;
        if (openTrayMenu(x(), icon, pid, &problems).isEmpty())
            return {};
        EXPECT_EQ(joined(problems), "");
        if (!screenshot.isEmpty())
            saveScreenshot(x().screenPicture(), screenshot);
        if (x().tool("xdotool", {"key", "--delay", "100", "Down", "Down", "Return"}).exitCode != 0)
            return {};
        const QString window = x().waitForWindow(kOnDemandTitle, pid);
        if (!window.isEmpty()) {
            EXPECT_EQ(joined(windowProblems(x(), window)), "");
            EXPECT_TRUE(painted(x(), window)) << "the on-demand window shows nothing";
        }
        return window;
    }

    // The message the on-demand window shows as a window of its own, with
    // its title; empty after the wait.
    QString waitForMessage(const QString& onDemand)
    {
        const QDeadlineTimer deadline(kWindowWait);
        do {
            for (const QString& w : x().windowsOf(pid))
                if (w != onDemand && w != main && x().title(w) == QLatin1String("On-demand check"))
                    return w;
            QThread::msleep(200);
        } while (!deadline.hasExpired());
        return {};
    }

    // "Close", the tray menu's last item (Settings, On-demand check, Log,
    // Close): the console ends the normal way, its tray icon with it.
    void closeFromTray()
    {
        const QString icon = x().waitForTrayIcon(pid);
        ASSERT_FALSE(icon.isEmpty()) << "no icon in the notification area";
        QStringList problems;
        ASSERT_FALSE(openTrayMenu(x(), icon, pid, &problems).isEmpty()) << "no tray menu";
        EXPECT_EQ(joined(problems), "");
        ASSERT_EQ(x().tool("xdotool", {"key", "--delay", "100", "Down", "Down", "Down", "Down", "Return"}).exitCode, 0);
        EXPECT_TRUE(site->waitForEnd(console)) << site->output(console).right(2000).toStdString();
    }

    // The list's picture once row `n` (0: the connection's, whose height is
    // every row's) is listed and selected, as the newest is; after the wait
    // the last picture.
    QImage pictureWithRow(int n) { return pictureSelectingBelow(x(), main, rowTop(n) - 1); }
    int rowTop(int n) const { return connection.top() + n * connection.height(); }

    XDisplay& x() { return site->display(); }

    std::unique_ptr<Site> site;
    QProcess* service = nullptr;
    QProcess* console = nullptr;
    qint64 pid = 0;
    QString main;
    QRect connection;
};

TEST_F(SupervisionSite, AnUnreachableCameraReachesTheConsoleAsANoticeOpenedFromItsTrayMenu)
{
    ASSERT_NO_FATAL_FAILURE(startServiceAndConsole());
    const QString onDemand = openOnDemand(QStringLiteral("site-ombrisk-tray-menu"));
    ASSERT_FALSE(onDemand.isEmpty());
    saveScreenshot(x().picture(onDemand), QStringLiteral("site-ombrisk-on-demand"));
    // The cameras' connectivity ticked (the first box has the focus), then
    // the send key after the other five boxes.
    ASSERT_TRUE(x().keys(onDemand, {"space", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "space"}));
    EXPECT_TRUE(x().waitForNoWindow(kOnDemandTitle, pid)) << "the request was not taken";

    // The camera's result in the day's records, then the probe's three
    // notices in the console: its start, the camera's failure and its
    // result, the newest selected, with the error's picture: one camera
    // failed.
    const QString failed = waitForItem(*site, [](const QString& item) {
        const QStringList f = item.split(QLatin1Char('#'));
        return f.size() >= 5 && f[1] == QLatin1String("3") && f[4].contains(QLatin1String("Gate@ERROR"));
    });
    ASSERT_FALSE(failed.isEmpty()) << joined(dayItems(*site)) << joined(site->faults());
    const QImage listed = pictureWithRow(3);
    saveScreenshot(listed, QStringLiteral("site-ombrisk-result"));
    const QRect notice = selectedRow(listed);
    ASSERT_GE(notice.top(), rowTop(3)) << "the camera's result is not listed";
    EXPECT_TRUE(showsRed(listed, QRect(notice.left(), notice.top(), 24, notice.height())))
        << "the failed result does not show as an error";

    ASSERT_TRUE(x().doubleClick(main, 60, notice.center().y()));
    const QString opened = x().waitForWindow(QStringLiteral("^Notice$"), pid);
    ASSERT_FALSE(opened.isEmpty()) << "the double click opened no notice window";
    EXPECT_EQ(joined(windowProblems(x(), opened)), "");
    saveScreenshot(x().screenPicture(), QStringLiteral("site-ombrisk-notice-on-screen"));
    saveScreenshot(x().picture(opened), QStringLiteral("site-ombrisk-notice"));
    EXPECT_TRUE(x().waitForStates(opened, {QStringLiteral("ABOVE")}, {})) << "the notice is not kept on top";

    // The settings, opened from the tray while the notice shows, come above
    // it: the notice leaves the top layer while they show, and comes back
    // to it when they close.
    const QString icon = x().waitForTrayIcon(pid);
    ASSERT_FALSE(icon.isEmpty());
    QStringList problems;
    ASSERT_FALSE(openTrayMenu(x(), icon, pid, &problems).isEmpty());
    EXPECT_EQ(joined(problems), "");
    ASSERT_EQ(x().tool("xdotool", {"key", "--delay", "150", "Down", "Right", "Return"}).exitCode, 0);
    const QString settings = x().waitForWindow(QStringLiteral("^Supervision settings$"), pid);
    ASSERT_FALSE(settings.isEmpty()) << "the settings did not open";
    EXPECT_EQ(joined(windowProblems(x(), settings)), "");
    EXPECT_TRUE(x().waitForStates(opened, {}, {QStringLiteral("ABOVE")})) << "the notice stays on top";
    const auto stackedAbove = [&](const QString& upper, const QString& lower) {
        const QString list = QString::fromLatin1(x().tool("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"}).out);
        QList<qulonglong> order;
        for (const QString& id : list.section(QLatin1Char('#'), 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
            order << id.trimmed().toULongLong(nullptr, 0);
        return order.indexOf(upper.toULongLong()) > order.indexOf(lower.toULongLong()) &&
               order.contains(lower.toULongLong());
    };
    EXPECT_TRUE(waitFor([&] { return stackedAbove(settings, opened); }, [](bool above) { return above; }))
        << "the settings are under the notice";
    saveScreenshot(x().screenPicture(), QStringLiteral("site-ombrisk-settings-over-notice"));
    ASSERT_TRUE(x().keys(settings, {"Escape"}));
    ASSERT_TRUE(x().waitForNoWindow(QStringLiteral("^Supervision settings$"), pid));
    EXPECT_TRUE(x().waitForStates(opened, {QStringLiteral("ABOVE")}, {})) << "the notice is not on top again";
    ASSERT_NO_FATAL_FAILURE(closeFromTray());
    EXPECT_EQ(joined(site->finish()), "");
}

// On the database "db init" makes, which holds no supervision profile, the
// operator makes one from the tray menu (every minute: its schedule boxes
// left as they are), gives it to the cameras' reachability in the settings,
// and the service runs that monitor on it; the log viewer opens on the day,
// and its search's calendar names the month and the year.
TEST_F(SupervisionSite, AProfileMadeOnANewSiteRunsAMonitorOnItsSchedule)
{
    ASSERT_EQ(site->mrvtool({"db", "query", "select count(*) from supprof"}).out.split('\n').value(1).trimmed(), "0");
    ASSERT_NO_FATAL_FAILURE(startServiceAndConsole());
    const QString icon = x().waitForTrayIcon(pid);
    ASSERT_FALSE(icon.isEmpty());
    QStringList problems;
    // Settings, its second item: the profiles.
    ASSERT_FALSE(openTrayMenu(x(), icon, pid, &problems).isEmpty());
    ASSERT_EQ(x().tool("xdotool", {"key", "--delay", "150", "Down", "Right", "Down", "Return"}).exitCode, 0);
    const QString profiles = x().waitForWindow(QStringLiteral("^Supervision profiles$"), pid);
    ASSERT_FALSE(profiles.isEmpty()) << "the profiles did not open";
    EXPECT_EQ(joined(windowProblems(x(), profiles)), "");
    ASSERT_TRUE(x().keys(profiles, {"Tab"}));
    ASSERT_TRUE(x().type(profiles, QStringLiteral("Every minute")));
    ASSERT_TRUE(x().keys(profiles, {"Tab", "Tab", "Tab", "Tab", "Tab", "space"}));
    saveScreenshot(x().picture(profiles), QStringLiteral("site-ombrisk-profile-added"));
    ASSERT_TRUE(x().keys(profiles, {"Tab", "Tab", "Tab", "space"}));
    ASSERT_TRUE(x().waitForNoWindow(QStringLiteral("^Supervision profiles$"), pid));
    EXPECT_EQ(waitFor([&] { return QString::fromUtf8(site->mrvtool({"db", "query", "select nm, prof from supprof"}).out); },
                      [](const QString& rows) { return rows.contains(QLatin1String("Every minute")); }),
              QStringLiteral("nm\tprof\nEvery minute\t*#*#*#*\n"));

    // The settings' monitors tab.
    ASSERT_FALSE(openTrayMenu(x(), icon, pid, &problems).isEmpty());
    ASSERT_EQ(x().tool("xdotool", {"key", "--delay", "150", "Down", "Right", "Return"}).exitCode, 0);
    const QString settings = x().waitForWindow(QStringLiteral("^Supervision settings$"), pid);
    ASSERT_FALSE(settings.isEmpty());
    EXPECT_EQ(joined(windowProblems(x(), settings)), "");
    ASSERT_TRUE(x().click(settings, 284, 23));
    // The cameras' connection: its profile chooser offers the new profile.
    ASSERT_TRUE(x().click(settings, 300, 310));
    QThread::msleep(500);
    ASSERT_EQ(x().tool("xdotool", {"key", "--delay", "150", "Return"}).exitCode, 0);
    saveScreenshot(x().picture(settings), QStringLiteral("site-ombrisk-monitors"));
    ASSERT_TRUE(x().click(settings, 342, 510)); // OK
    ASSERT_TRUE(x().waitForNoWindow(QStringLiteral("^Supervision settings$"), pid));
    EXPECT_EQ(QString::fromUtf8(site->mrvtool({"db", "query", "select val from prms where nm='SUPCAMIP'"}).out),
              QStringLiteral("val\n1#8\n"));

    // The service runs the monitor on it within the minute: its result in
    // the day's records and in the console.
    const QString ran = waitForItem(*site, [](const QString& item) {
        const QStringList f = item.split(QLatin1Char('#'));
        return f.size() >= 5 && f[0] == QLatin1String("2") && f[1] == QLatin1String("3") &&
               f[4].contains(QLatin1String("Gate@ERROR"));
    });
    ASSERT_FALSE(ran.isEmpty()) << joined(dayItems(*site)) << joined(site->faults());
    saveScreenshot(pictureWithRow(3), QStringLiteral("site-ombrisk-scheduled-run"));

    // The log viewer, from the tray menu.
    ASSERT_FALSE(openTrayMenu(x(), icon, pid, &problems).isEmpty());
    ASSERT_EQ(x().tool("xdotool", {"key", "--delay", "150", "Down", "Down", "Down", "Return"}).exitCode, 0);
    const QString log = x().waitForWindow(QStringLiteral("^Supervision log$"), pid);
    ASSERT_FALSE(log.isEmpty()) << "the log did not open";
    EXPECT_EQ(joined(windowProblems(x(), log)), "");
    EXPECT_TRUE(painted(x(), log)) << "the log shows nothing";
    saveScreenshot(x().picture(log), QStringLiteral("site-ombrisk-log"));

    // Its search, the interval ticked, and the calendar of the start date:
    // the calendar names today's month and year (the year is no text
    // number to translate).
    const QDate before = QDate::currentDate();
    ASSERT_TRUE(x().click(log, 24, 28)); // Find
    ASSERT_TRUE(x().click(log, 30, 385)); // Interval
    ASSERT_TRUE(x().click(log, 161, 432)); // the start date's drop-down
    const QStringList captions = waitFor([&] { return calendarCaptions(x(), log); },
                                         [](const QStringList& shown) { return !shown.isEmpty(); });
    const QDate after = QDate::currentDate();
    saveScreenshot(x().picture(log), QStringLiteral("site-ombrisk-log-calendar"));
    const auto caption = [](const QDate& d) {
        return QLocale().standaloneMonthName(d.month()) + QLatin1Char(' ') + QString::number(d.year());
    };
    ASSERT_EQ(captions.size(), 1) << joined(captions);
    EXPECT_TRUE(captions[0] == caption(before) || captions[0] == caption(after))
        << captions[0].toStdString() << ", not " << caption(before).toStdString();
    EXPECT_EQ(joined(problems), "");
    EXPECT_EQ(joined(site->finish()), "");
}

// A recording unit short of room: a small file system, nearly full, whose
// threshold asks for more; unmounted when the test ends.
class FullUnit {
public:
    explicit FullUnit(const QString& path) : path_(path)
    {
        QDir().mkpath(path_);
        mounted_ = QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=10m", "tmpfs", path_}) == 0;
        if (!mounted_)
            return;
        QFile f(path_ + QStringLiteral("/fill"));
        filled_ = f.open(QIODevice::WriteOnly) && f.write(QByteArray(9 * 1024 * 1024 + 512 * 1024, 'x')) > 0;
    }
    ~FullUnit()
    {
        if (mounted_)
            QProcess::execute("umount", {"-l", path_});
    }
    bool ready() const { return mounted_ && filled_; }
    const QString& path() const { return path_; }

private:
    QString path_;
    bool mounted_ = false;
    bool filled_ = false;
};

TEST_F(SupervisionSite, AFullUnitAndACameraFaultReachTheConsoleAndWithoutTheServiceTheCheckSaysSo)
{
    const FullUnit unit(site->folder() + QStringLiteral("/unit"));
    if (!unit.ready())
        GTEST_SKIP() << "no tmpfs mount here";
    ASSERT_EQ(site->mrvtool({"db", "exec", QStringLiteral("insert into prms (nm,val) values ('F%1','10')").arg(unit.path())})
                  .exitCode,
              0);
    ASSERT_NO_FATAL_FAILURE(startServiceAndConsole());
    QString onDemand = openOnDemand();
    ASSERT_FALSE(onDemand.isEmpty());
    // Cameras' connectivity and disk space ticked, then the send key.
    ASSERT_TRUE(x().keys(onDemand, {"space", "Tab", "space", "Tab", "Tab", "Tab", "Tab", "Tab", "space"}));
    EXPECT_TRUE(x().waitForNoWindow(kOnDemandTitle, pid)) << "the request was not taken";
    for (const QString& result : {QStringLiteral("Gate@ERROR"), unit.path() + QStringLiteral("@10@")}) {
        const QString item = waitForItem(*site, [&](const QString& i) {
            const QStringList f = i.split(QLatin1Char('#'));
            return f.size() >= 5 && f[1] == QLatin1String("3") && f[4].contains(result);
        });
        EXPECT_FALSE(item.isEmpty()) << result.toStdString() << "\n" << joined(dayItems(*site));
    }
    // Each probe's start, failure and result: six rows under the
    // connection's, the failures and the results with the error's picture.
    const QImage listed = pictureWithRow(6);
    saveScreenshot(listed, QStringLiteral("site-ombrisk-unit-and-camera"));
    const QRect newest = selectedRow(listed);
    ASSERT_GE(newest.top(), rowTop(6)) << "the probes' notices are not all listed";
    const int rows = (newest.top() - connection.top()) / connection.height();
    EXPECT_GE(errorRows(listed, connection, rows), 4);

    // The service stops: the console says it lost it, and an on-demand
    // check now tells that no monitor runs without the service.
    ASSERT_EQ(::kill(static_cast<pid_t>(service->processId()), SIGTERM), 0);
    ASSERT_TRUE(site->waitForEnd(service)) << joined(site->faults());
    const QImage lost = pictureWithRow(rows + 1);
    const QRect lostRow = selectedRow(lost);
    ASSERT_GE(lostRow.top(), rowTop(rows + 1)) << "the service's end is not listed";
    EXPECT_TRUE(showsRed(lost, QRect(lostRow.left(), lostRow.top(), 24, lostRow.height())));
    onDemand = openOnDemand();
    ASSERT_FALSE(onDemand.isEmpty());
    ASSERT_TRUE(x().keys(onDemand, {"Tab", "space", "Tab", "Tab", "Tab", "Tab", "Tab", "space"}));
    const QString message = waitForMessage(onDemand);
    ASSERT_FALSE(message.isEmpty()) << "no message without the service";
    EXPECT_EQ(joined(windowProblems(x(), message)), "");
    EXPECT_TRUE(painted(x(), message));
    saveScreenshot(x().screenPicture(), QStringLiteral("site-ombrisk-no-service-on-screen"));
    saveScreenshot(x().picture(message), QStringLiteral("site-ombrisk-no-service"));
    // The message closes; the window stays, the request kept for the
    // service's next start.
    ASSERT_TRUE(x().keys(message, {"Return"}));
    const QDeadlineTimer closing(kWindowWait);
    while (x().windowsOf(pid).contains(message) && !closing.hasExpired())
        QThread::msleep(200);
    EXPECT_FALSE(x().windowsOf(pid).contains(message)) << "the message did not close";
    EXPECT_TRUE(x().windowsOf(pid).contains(onDemand)) << "the on-demand window closed with the message";
    saveScreenshot(x().picture(onDemand), QStringLiteral("site-ombrisk-no-service-request"));
    ASSERT_TRUE(x().keys(onDemand, {"Escape"}));
    EXPECT_TRUE(x().waitForNoWindow(kOnDemandTitle, pid));
    EXPECT_EQ(joined(site->finish()), "");
}

} // namespace

// The on-demand check while the service runs, after a kill of the service
// (which leaves its request event behind) and once the service runs again:
// taken while it runs; between the two the check says that no service runs
// and that the request waits, rather than closing as if a service had taken
// it, and the service's next start runs it.
TEST_F(SupervisionSite, TheOnDemandCheckSaysWhatBecameOfItThroughAKillOfTheService)
{
    ASSERT_NO_FATAL_FAILURE(startServiceAndConsole());
    const auto cameraResults = [&] {
        int n = 0;
        for (const QString& item : dayItems(*site)) {
            const QStringList f = item.split(QLatin1Char('#'));
            n += f.size() >= 5 && f[1] == QLatin1String("3") && f[4].contains(QLatin1String("Gate@ERROR")) ? 1 : 0;
        }
        return n;
    };
    // The cameras' connectivity ticked (the first box has the focus), then
    // the send key after the other five boxes: taken, the window closes and
    // the camera's result comes.
    const auto checkTaken = [&](int results, const QString& screenshot) {
        const QString onDemand = openOnDemand();
        ASSERT_FALSE(onDemand.isEmpty());
        ASSERT_TRUE(x().keys(onDemand, {"space", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "space"}));
        EXPECT_TRUE(x().waitForNoWindow(kOnDemandTitle, pid)) << "the request was not taken";
        EXPECT_EQ(waitFor(cameraResults, [&](int n) { return n > results; }), results + 1)
            << joined(dayItems(*site)) << joined(site->faults());
        saveScreenshot(x().screenPicture(), screenshot);
    };
    ASSERT_NO_FATAL_FAILURE(checkTaken(0, QStringLiteral("site-ombrisk-check-running")));

    ASSERT_TRUE(site->kill(service)) << "the supervision service did not end on SIGKILL";
    QString onDemand = openOnDemand();
    ASSERT_FALSE(onDemand.isEmpty());
    ASSERT_TRUE(x().keys(onDemand, {"space", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "space"}));
    const QString message = waitForMessage(onDemand);
    ASSERT_FALSE(message.isEmpty()) << "the check says nothing after the kill";
    EXPECT_EQ(joined(windowProblems(x(), message)), "");
    EXPECT_EQ(messageText(x(), message).toStdString(),
              "The supervision service is not running, so no monitor runs now; the request waits until the service "
              "starts.");
    saveScreenshot(x().screenPicture(), QStringLiteral("site-ombrisk-check-killed"));
    ASSERT_TRUE(x().keys(message, {"Return"}));
    EXPECT_TRUE(x().windowsOf(pid).contains(onDemand)) << "the on-demand window closed with the message";
    ASSERT_TRUE(x().keys(onDemand, {"Escape"}));
    EXPECT_TRUE(x().waitForNoWindow(kOnDemandTitle, pid));

    service = site->startService("tebbrin");
    ASSERT_TRUE(service) << site->error().toStdString();
    // Up once its channel takes the console's connection again.
    const auto channelAnswers = [&] {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<std::uint16_t>(site->port("SUPPORT")));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool up = fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0;
        if (fd >= 0)
            ::close(fd);
        return up;
    };
    ASSERT_TRUE(waitFor(channelAnswers, [](bool up) { return up; })) << joined(site->faults());
    EXPECT_EQ(waitFor(cameraResults, [&](int n) { return n > 1; }), 2)
        << "the request sent while the service was down did not run at its start\n"
        << joined(dayItems(*site)) << joined(site->faults());
    ASSERT_NO_FATAL_FAILURE(checkTaken(2, QStringLiteral("site-ombrisk-check-started-again")));
    ASSERT_NO_FATAL_FAILURE(closeFromTray());
    EXPECT_EQ(joined(site->finish()), "");
}
