// The scheduler on the site, as an operator uses it with keys and clicks
// only, beside the recording service running as the suite's user: a weekly
// program made in the wizard records in its period and not outside it, opened
// again from the list it is changed and saved, and the process list pauses and
// resumes its recording from the row's menu; on the default and the smallest
// screen.
#include "mrvdisplaytest/Site.h"
#include "mrvdisplaytest/SiteChecks.h"
#include "mrvdisplaytest/TestInstallation.h"
#include "mrvdisplaytest/WindowPicture.h"



#include <gtest/gtest.h>
#include <mrv/test/PeerProcess.h>
#include <mrv/test/TestPaths.h>

#include <QDateTime>
#include <QDeadlineTimer>
#include <QThread>


using namespace mrv::displaytest;

namespace {

const QString kBin = QString(mrv::test::built("bin"));

// How long the recording service may take to act (it acts on the minute).
constexpr std::chrono::seconds kServiceWait{300};

QString value(const ToolRun& r)
{
    return QString::fromUtf8(r.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts).value(1);
}

// The recording service's processes as its process list gives them:
// "cam=C state=S" per process.
QStringList processes(const Site& site)
{
    QStringList out;
    const ToolRun r = site.mrvtool({"svc", "procs"});
    if (r.exitCode != 0)
        return {QStringLiteral("no answer")};
    for (const QString& line : QString::fromUtf8(r.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        out << line.section(QLatin1Char(' '), 2);
    return out;
}

QString hhmm(const QTime& t) { return t.toString(QStringLiteral("HHmm")); }

struct Screen {
    const char* name;
    QSize size;
};

class SchedulerSite : public ::testing::TestWithParam<Screen> {
protected:
    // A window's picture, kept as a screenshot when they are asked for.
    void keep(const XDisplay& x, const QString& window, const QString& name) const
    {
        saveScreenshot(x.picture(window),
                       QStringLiteral("scheduler-site-%1-").arg(QLatin1String(GetParam().name)) + name);
    }
};

TEST_P(SchedulerSite, AWeeklyProgramRecordsInItsWindowAndPausesFromTheProcessList)
{
    if (!Site::possible())
        GTEST_SKIP() << "the site makes system users: it needs root";
    // The program's window lies a few minutes ahead on today's weekday.
    const QDateTime begun = QDateTime::currentDateTime();
    if (begun.time() > QTime(23, 40))
        GTEST_SKIP() << "the scenario's weekly period would run past midnight";
    Site site(kBin, GetParam().size);
    ASSERT_TRUE(site.error().isEmpty()) << site.error().toStdString();
    XDisplay& x = site.display();

    mrv::test::PeerProcess camera;
    const int rtsp = camera.start({"/usr/bin/python3", mrv::test::source("scripts/demo/axis_camera.py")});
    ASSERT_GT(rtsp, 0) << "the camera did not start";
    const QString recordings = site.folder() + QStringLiteral("/recordings");
    ASSERT_TRUE(site.makeServiceFolder(recordings));
    // The camera's H.264 stream and its recording folder.
    const QString cam = site.addCamera(QStringLiteral("Gate"), rtsp, {}, {}, {"--folder", recordings, "--rate", "25"});
    ASSERT_FALSE(cam.isEmpty()) << site.error().toStdString();

    ASSERT_TRUE(site.installService(QStringLiteral("corrimar"))) << site.error().toStdString();
    ASSERT_TRUE(site.startService(QStringLiteral("corrimar"))) << site.error().toStdString();
    ASSERT_EQ(waitFor([&] { return processes(site); }, [](const QStringList& p) { return p.isEmpty(); }, kServiceWait),
              QStringList())
        << site.faults().join(QLatin1Char('\n')).toStdString();

    QProcess* scheduler = site.startDesktop(QStringLiteral("scheduler"));
    ASSERT_TRUE(scheduler) << site.error().toStdString();
    const qint64 pid = scheduler->processId();
    const QString main = x.waitForWindow(QStringLiteral("^Scheduler$"), pid);
    ASSERT_FALSE(main.isEmpty()) << site.faults().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(windowProblems(x, main), QStringList());
    // Add, delete, graph, processes, programs, log, service.
    const QImage toolbar = x.pictureWithToolbar(main, 7);
    const ToolbarKeys keys = toolbarKeys(toolbar);
    ASSERT_EQ(keys.keys.size(), 7);
    const auto key = [&](int k) { return x.click(main, keys.keys[k].center().x(), keys.keys[k].center().y()); };

    // The wizard: a continuous program; its weekly period today from
    // `start` to `end`, the camera Gate.
    ASSERT_TRUE(key(0));
    QString wizard = x.waitForWindow(QStringLiteral("^New recording program$"), pid);
    ASSERT_FALSE(wizard.isEmpty());
    EXPECT_EQ(windowProblems(x, wizard), QStringList());
    keep(x, wizard, QStringLiteral("kind"));
    ASSERT_TRUE(x.keys(wizard, {"Tab", "space"})); // "Next >"
    // The period begins at the next minute, so that the service is seen not
    // to record before it, and its first end leaves the operator a minute of
    // its recording to make it a minute longer in.
    const QTime start = QTime(QTime::currentTime().hour(), QTime::currentTime().minute()).addSecs(60);
    const QTime end = start.addSecs(60), changedEnd = end.addSecs(60);
    const int weekday = QDate::currentDate().dayOfWeek(); // the editor's days run Monday to Sunday
    ASSERT_TRUE(x.click(wizard, 445, 57));               // Name
    ASSERT_TRUE(x.type(wizard, QStringLiteral("Gate weekly")));
    keep(x, wizard, QStringLiteral("general"));
    ASSERT_TRUE(x.click(wizard, 140, 24)); // "Weekly periods"
    ASSERT_TRUE(x.click(wizard, 70 + (weekday - 1) * 965 / 10, 59));
    ASSERT_TRUE(x.click(wizard, 642, 88)); // the start's hours, then its minutes
    ASSERT_TRUE(x.type(wizard, hhmm(start)));
    ASSERT_TRUE(x.click(wizard, 642, 116));
    ASSERT_TRUE(x.type(wizard, hhmm(end)));
    ASSERT_TRUE(x.click(wizard, 609, 145)); // add the period
    keep(x, wizard, QStringLiteral("weekly"));
    ASSERT_TRUE(x.click(wizard, 346, 24)); // "Cameras"
    ASSERT_TRUE(x.click(wizard, 656, 57)); // add cameras
    const QString cameras = x.waitForWindow(QStringLiteral("^Add cameras$"), pid);
    ASSERT_FALSE(cameras.isEmpty());
    EXPECT_EQ(windowProblems(x, cameras), QStringList());
    ASSERT_TRUE(x.click(cameras, 100, 39)); // Gate
    ASSERT_TRUE(x.click(cameras, 35, 445)); // down into the program's cameras
    keep(x, cameras, QStringLiteral("cameras"));
    ASSERT_TRUE(x.click(cameras, 390, 663)); // OK
    ASSERT_TRUE(x.waitForNoWindow(QStringLiteral("^Add cameras$"), pid));
    keep(x, wizard, QStringLiteral("program-cameras"));
    ASSERT_TRUE(x.click(wizard, 582, 497)); // Finish
    ASSERT_TRUE(x.waitForNoWindow(QStringLiteral("^New recording program$"), pid));
    const QString period = QStringLiteral("%1\t%2\t%3").arg(weekday);
    const auto stored = [&] {
        return QString::fromUtf8(site.mrvtool({"db", "query", "select d,tms,tme from progsem"}).out)
            .section(QLatin1Char('\n'), 1, 1);
    };
    EXPECT_EQ(stored(), period.arg(start.hour() * 256 + start.minute()).arg(end.hour() * 256 + end.minute()));
    if (QTime::currentTime() < start.addSecs(-10)) {
        EXPECT_EQ(processes(site), QStringList()) << "recording before the program's period";
    }

    // In its period the service records the camera.
    const QString recording = QStringLiteral("cam=%1 state=1").arg(cam);
    ASSERT_EQ(waitFor([&] { return processes(site); }, [&](const QStringList& p) { return p == QStringList{recording}; },
                      kServiceWait),
              QStringList{recording})
        << site.faults().join(QLatin1Char('\n')).toStdString();

    // Opened again from the list, its period is made a minute longer.
    ASSERT_TRUE(key(4));
    ASSERT_TRUE(x.doubleClick(main, 80, 70));
    const QString again = x.waitForWindow(QStringLiteral("^Gate weekly$"), pid);
    ASSERT_FALSE(again.isEmpty());
    EXPECT_EQ(windowProblems(x, again), QStringList());
    ASSERT_TRUE(x.click(again, 140, 24));
    ASSERT_TRUE(x.click(again, 70 + (weekday - 1) * 965 / 10, 59));
    ASSERT_TRUE(x.click(again, 60, 104)); // the period
    ASSERT_TRUE(x.click(again, 642, 116));
    ASSERT_TRUE(x.type(again, hhmm(changedEnd)));
    ASSERT_TRUE(x.click(again, 644, 145)); // save the period
    keep(x, again, QStringLiteral("changed"));
    ASSERT_TRUE(x.click(again, 582, 497)); // Finish
    ASSERT_TRUE(x.waitForNoWindow(QStringLiteral("^Gate weekly$"), pid));
    EXPECT_EQ(stored(),
              period.arg(start.hour() * 256 + start.minute()).arg(changedEnd.hour() * 256 + changedEnd.minute()));

    // The process list: paused and resumed from the row's menu.
    ASSERT_TRUE(key(3));
    for (const char* state : {"2", "1"}) {
        SCOPED_TRACE(state);
        ASSERT_TRUE(x.click(main, 150, 85));
        // The list is rebuilt every 5 s; the operator takes longer than
        // that to open the menu, and the row must still be the one chosen.
        QThread::msleep(6000);
        const QPoint at = x.pointer();
        ASSERT_TRUE(x.tool(QStringLiteral("xdotool"), {"click", "3"}).exitCode == 0);
        const QString menu = waitForPopupMenu(x, pid);
        ASSERT_FALSE(menu.isEmpty());
        EXPECT_EQ(popupProblems(x, menu, at), QStringList());
        keep(x, main, QStringLiteral("processes"));
        saveScreenshot(x.picture(menu),
                       QStringLiteral("scheduler-site-%1-process-menu").arg(QLatin1String(GetParam().name)));
        ASSERT_TRUE(x.tool(QStringLiteral("xdotool"), {"key", "--delay", "80", "Down", "Return"}).exitCode == 0);
        const QString wanted = QStringLiteral("cam=%1 state=%2").arg(cam, QLatin1String(state));
        EXPECT_EQ(waitFor([&] { return processes(site); },
                          [&](const QStringList& p) { return p == QStringList{wanted}; }, std::chrono::seconds(60)),
                  QStringList{wanted});
    }

    // After its changed end the recording stops, closed with its pictures.
    EXPECT_EQ(waitFor([&] { return processes(site); }, [](const QStringList& p) { return p.isEmpty(); }, kServiceWait),
              QStringList());
    EXPECT_GE(QTime::currentTime(), changedEnd) << "the recording stopped inside its period";
    const QString closed =
        QStringLiteral("select count(*) from recs where camid = %1 and frames > 0 and endtime is not null").arg(cam);
    EXPECT_EQ(waitFor([&] { return value(site.mrvtool({"db", "query", closed})); },
                      [](const QString& n) { return n != QLatin1String("0"); }, std::chrono::seconds(60)),
              QStringLiteral("1"));
    const QStringList faults = site.finish();
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

// The recording service's window (the toolbar's last key) as the operator
// sees it while the service records, after a kill of the service, and once
// the service runs again: the state it names (no key: only root starts and
// stops the service). The window closes with Escape.
TEST(SchedulerServiceSite, TheServiceWindowShowsTheStateThroughAKillAndAStartAgain)
{
    if (!Site::possible())
        GTEST_SKIP() << "the site makes system users: it needs root";
    Site site(kBin, QSize(1024, 768));
    ASSERT_TRUE(site.error().isEmpty()) << site.error().toStdString();
    XDisplay& x = site.display();
    ASSERT_TRUE(site.installService(QStringLiteral("corrimar"))) << site.error().toStdString();
    QProcess* service = site.startService(QStringLiteral("corrimar"));
    ASSERT_TRUE(service) << site.error().toStdString();
    const auto answers = [&] {
        return waitFor([&] { return processes(site); }, [](const QStringList& p) { return p.isEmpty(); },
                       kServiceWait)
            .isEmpty();
    };
    ASSERT_TRUE(answers()) << site.faults().join(QLatin1Char('\n')).toStdString();

    QProcess* scheduler = site.startDesktop(QStringLiteral("scheduler"));
    ASSERT_TRUE(scheduler) << site.error().toStdString();
    const qint64 pid = scheduler->processId();
    const QString main = x.waitForWindow(QStringLiteral("^Scheduler$"), pid);
    ASSERT_FALSE(main.isEmpty()) << site.faults().join(QLatin1Char('\n')).toStdString();
    const ToolbarKeys keys = toolbarKeys(x.pictureWithToolbar(main, 7));
    ASSERT_EQ(keys.keys.size(), 7);
    // The state the window names, once it names one.
    const auto stateShown = [&](const char* screenshot) {
        if (!x.click(main, keys.keys[6].center().x(), keys.keys[6].center().y()))
            return QStringLiteral("no click");
        const QString window = x.waitForWindow(QStringLiteral("^Recording service$"), pid);
        if (window.isEmpty())
            return QStringLiteral("no window");
        EXPECT_EQ(windowProblems(x, window), QStringList());
        const QString state = waitFor([&] { return controlText(x, window, QStringLiteral("QLabel#LblState")); },
                                      [](const QString& shown) { return !shown.isEmpty(); });
        saveScreenshot(x.picture(window), QStringLiteral("scheduler-site-service-") + QLatin1String(screenshot));
        EXPECT_TRUE(x.keys(window, {"Escape"}));
        EXPECT_TRUE(x.waitForNoWindow(QStringLiteral("^Recording service$"), pid));
        return state;
    };
    EXPECT_EQ(stateShown("running"), QStringLiteral("Running"));

    ASSERT_TRUE(site.kill(service)) << "the recording service did not end on SIGKILL";
    EXPECT_EQ(stateShown("killed"), QStringLiteral("Stopped"));

    service = site.startService(QStringLiteral("corrimar"));
    ASSERT_TRUE(service) << site.error().toStdString();
    ASSERT_TRUE(answers()) << site.faults().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(stateShown("started-again"), QStringLiteral("Running"));
    const QStringList faults = site.finish();
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Screens, SchedulerSite,
                         ::testing::Values(Screen{"1280", QSize(1280, 800)}, Screen{"1024", QSize(1024, 768)}),
                         [](const ::testing::TestParamInfo<Screen>& info) {
                             return std::string("At") + info.param.name;
                         });

} // namespace
