// The I/O alarm device manager on the site, as an operator uses it with keys
// and clicks only, beside the virtual I/O module running as the suite's user
// from its unit: the module's alarm application is loaded, a sensor with an
// output action and a time table is added, sent to the module and read back
// equal. With logins on, a user without the right to change the module is
// refused at the manager's login, one with it gets in, on the default and
// the smallest screen.
#include "mrvdisplaytest/Site.h"
#include "mrvdisplaytest/SiteChecks.h"
#include "mrvdisplaytest/TestInstallation.h"
#include "mrvdisplaytest/WindowPicture.h"

#include "LoopbackPort.h"

#include <gtest/gtest.h>
#include <mrv/test/TestPaths.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

using namespace mrv::displaytest;

namespace {

const QString kBin = QString(mrv::test::built("bin"));

std::string joined(const QStringList& l) { return l.join(QLatin1Char('\n')).toStdString(); }

// Where the windows show what was stored: the sensor editor's first action
// row, the output editor's fields (description down to the port), the time
// table's list with Monday's intervals.
const QRect kActionRow(240, 19, 378, 18);
const QRect kOutputFields(0, 40, 362, 175);
const QRect kIntervals(12, 48, 298, 150);

// Whether `area` of the window comes to show what it showed in `before`
// (a window is mapped before it is painted).
bool showsAgain(const XDisplay& x, const QString& window, const QImage& before, const QRect& area)
{
    const QImage wanted = before.copy(area);
    return waitFor([&] { return x.picture(window).copy(area); }, [&](const QImage& now) { return now == wanted; }) ==
           wanted;
}

// The sensors of the alarm application the module keeps, as the tool shows
// them.
QString sensorLines(const Site& site)
{
    const ToolRun r = site.mrvtool({"aapp", "show", site.home() + QStringLiteral("/alarm_app")});
    QStringList sensors;
    for (const QString& line : QString::fromUtf8(r.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (line.startsWith(QLatin1String("sensor=")))
            sensors << line;
    return sensors.join(QLatin1Char('\n'));
}

// The message box titled as the main window (its caption is the boxes'
// title) once one shows over it.
QString boxOver(const XDisplay& x, const QString& main, qint64 pid)
{
    const QDeadlineTimer deadline(kWindowWait);
    do {
        for (const QString& w : x.windowsOf(pid))
            if (w != main && x.title(w) == QLatin1String("Net-ZEMB Manager"))
                return w;
        QThread::msleep(200);
    } while (!deadline.hasExpired());
    return {};
}

void keep(const XDisplay& x, const QString& window, const QString& name)
{
    saveScreenshot(x.picture(window), QStringLiteral("kestrani-site-") + name);
}

// The module's own device row, as the installation made it; empty when the
// query failed.
QString moduleCode(const Site& site)
{
    const ToolRun codes = site.mrvtool({"db", "query", "select cod from netzemb where mdl = 'Morvane Virtual ZEMB'"});
    return QString::fromUtf8(codes.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts).value(1);
}

// The module from its unit, then the manager on the module's row: the box
// the load at the manager's start shows, checked; empty when a step failed.
QString startModuleAndManager(Site& site, const QString& code, qint64* pid)
{
    if (!site.installService(QStringLiteral("ebberston")) || !site.startService(QStringLiteral("ebberston")))
        return {};
    QProcess* kestrani = site.startDesktop(QStringLiteral("kestrani"), {QStringLiteral("DEVID#") + code});
    if (!kestrani)
        return {};
    *pid = kestrani->processId();
    const QString box = site.display().waitForWindow(QStringLiteral("^Morvane Virtual ZEMB$"), *pid);
    if (!box.isEmpty()) {
        EXPECT_EQ(windowProblems(site.display(), box), QStringList());
    }
    return box;
}

// The administrator moves the virtual I/O module off port 88 as the README's
// "Ports" step says, before the module starts: the module listens on the
// new port, and the operator's device manager reads the module there.
TEST(DeviceManagerSite, TheVirtualModuleMovedOffItsPortIsReadThereByTheManager)
{
    if (!Site::possible())
        GTEST_SKIP() << "the site makes system users: it needs root";
    Site site(kBin, QSize(1024, 768));
    ASSERT_TRUE(site.error().isEmpty()) << site.error().toStdString();
    XDisplay& x = site.display();
    const int port = mrv::brennix::test::freeLoopbackPort();
    const int inPort = mrv::brennix::test::freeLoopbackPort();
    const ToolRun moved = site.mrvtool({"vzemb", "port", QString::number(port), QString::number(inPort)});
    ASSERT_EQ(moved.exitCode, 0) << moved.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(moved.out), QStringLiteral("port=%1\ninport=%2\n").arg(port).arg(inPort));
    const QString code = moduleCode(site);
    ASSERT_FALSE(code.isEmpty());
    qint64 pid = 0;
    // The load at the start reached the module: it has no actions yet (a
    // module out of reach says it does not answer).
    const QString box = startModuleAndManager(site, code, &pid);
    ASSERT_FALSE(box.isEmpty()) << site.error().toStdString() << joined(site.faults());
    EXPECT_EQ(messageText(x, box), QStringLiteral("The device has no actions defined."));
    saveScreenshot(x.screenPicture(), QStringLiteral("kestrani-site-moved-port"));
    ASSERT_TRUE(x.activate(box));
    ASSERT_TRUE(x.keys(box, {QStringLiteral("Return")}));
    const QString main = x.waitForWindow(QStringLiteral("^Net-ZEMB Manager$"), pid);
    ASSERT_FALSE(main.isEmpty());
    EXPECT_EQ(windowProblems(x, main), QStringList());
    keep(x, main, QStringLiteral("moved-port-main"));
    EXPECT_EQ(joined(site.finish()), "");
}

TEST(DeviceManagerSite, ASensorWithAnOutputActionAndATimeTableIsSentToTheVirtualModuleAndReadBackEqual)
{
    if (!Site::possible())
        GTEST_SKIP() << "the site makes system users: it needs root";
    Site site(kBin);
    ASSERT_TRUE(site.error().isEmpty()) << site.error().toStdString();
    XDisplay& x = site.display();

    // The module's device row, as the installation made it (with the site's
    // port of the module).
    const QString code = moduleCode(site);
    ASSERT_FALSE(code.isEmpty());
    // Two of the module's inputs, as the administrator makes them.
    for (const char* name : {"Door contact", "Gate button"}) {
        const ToolRun added = site.mrvtool({"cam", "module-input", "--name", name});
        ASSERT_EQ(added.exitCode, 0) << added.err.toStdString();
    }

    qint64 pid = 0;
    const QString box = startModuleAndManager(site, code, &pid);
    ASSERT_FALSE(box.isEmpty()) << site.error().toStdString() << joined(site.faults());
    keep(x, box, QStringLiteral("load-box"));
    saveScreenshot(x.screenPicture(), QStringLiteral("kestrani-site-load-screen"));
    ASSERT_TRUE(x.activate(box));
    ASSERT_TRUE(x.keys(box, {QStringLiteral("Return")}));
    const QString main = x.waitForWindow(QStringLiteral("^Net-ZEMB Manager$"), pid);
    ASSERT_FALSE(main.isEmpty());
    EXPECT_EQ(windowProblems(x, main), QStringList());
    keep(x, main, QStringLiteral("main"));
    // The event: a rising edge of the module's input "Gate button", chosen
    // in the page's selectors (edge, device, input).
    const auto choose = [&](int x0, const QStringList& keys) {
        return x.click(main, x0, 73) &&
               x.tool(QStringLiteral("xdotool"), QStringList{"key", "--delay", "150"} + keys).exitCode == 0;
    };
    ASSERT_TRUE(choose(170, {"Down", "Return"}));
    keep(x, main, QStringLiteral("edge"));
    ASSERT_TRUE(choose(286, {"Down", "Return"}));
    ASSERT_TRUE(choose(411, {"Down", "Down", "Return"}));
    keep(x, main, QStringLiteral("chosen"));
    ASSERT_TRUE(x.click(main, 492, 73)); // add
    keep(x, main, QStringLiteral("added"));
    ASSERT_TRUE(x.doubleClick(main, 112 + 60, 58 + 32 + 18 + 9));
    const QString sensor = x.waitForWindow(QStringLiteral("^Sensor "), pid);
    ASSERT_FALSE(sensor.isEmpty());
    EXPECT_EQ(windowProblems(x, sensor), QStringList());
    keep(x, sensor, QStringLiteral("sensor"));
    // The output action: "Activation" in the sensor's toolbar.
    ASSERT_TRUE(x.click(sensor, 45, 40));
    const QString output = x.waitForWindow(QStringLiteral("^Device activation$"), pid);
    ASSERT_FALSE(output.isEmpty());
    EXPECT_EQ(windowProblems(x, output), QStringList());
    keep(x, output, QStringLiteral("output"));
    // On for 5 seconds, then off; the module's second output.
    ASSERT_TRUE(x.click(output, 31, 103));
    ASSERT_TRUE(x.click(output, 170, 142));
    ASSERT_TRUE(x.keys(output, {"ctrl+a", "5"}));
    ASSERT_TRUE(x.click(output, 160, 200));
    ASSERT_TRUE(x.keys(output, {"Up"}));
    keep(x, output, QStringLiteral("output-filled"));
    ASSERT_TRUE(x.click(output, 224, 234)); // Add
    ASSERT_TRUE(x.waitForNoWindow(QStringLiteral("^Device activation$"), pid));
    const QImage actionsSent = x.picture(sensor);
    keep(x, sensor, QStringLiteral("sensor-action"));
    // Opened again, the stored action's time table.
    ASSERT_TRUE(x.doubleClick(sensor, 250, 28));
    const QString again = x.waitForWindow(QStringLiteral("^Device activation$"), pid);
    ASSERT_FALSE(again.isEmpty());
    const QImage fieldsSent = x.picture(again);
    keep(x, again, QStringLiteral("output-again"));
    ASSERT_TRUE(x.click(again, 50, 234));
    const QString table = x.waitForWindow(QStringLiteral("^Schedule$"), pid);
    ASSERT_FALSE(table.isEmpty());
    EXPECT_EQ(windowProblems(x, table), QStringList());
    ASSERT_TRUE(x.type(table, QStringLiteral("0800")));
    ASSERT_TRUE(x.keys(table, {QStringLiteral("Tab")}));
    ASSERT_TRUE(x.type(table, QStringLiteral("0930")));
    ASSERT_TRUE(x.keys(table, {QStringLiteral("Return")}));
    const QImage intervalsSent = x.picture(table);
    keep(x, table, QStringLiteral("timetable"));
    ASSERT_TRUE(x.click(table, 256, 250)); // Accept
    ASSERT_TRUE(x.waitForNoWindow(QStringLiteral("^Schedule$"), pid));
    ASSERT_TRUE(x.click(again, 224, 234));
    ASSERT_TRUE(x.waitForNoWindow(QStringLiteral("^Device activation$"), pid));
    ASSERT_TRUE(x.click(sensor, 570, 319));
    ASSERT_TRUE(x.waitForNoWindow(QStringLiteral("^Sensor "), pid));

    // Sent from the transfer page.
    ASSERT_TRUE(x.click(main, 56, 58 + 10 + 72 * 2 + 30));
    keep(x, main, QStringLiteral("transfer"));
    ASSERT_TRUE(x.click(main, 628, 218)); // Configure
    // The module keeps what was sent: the sensor of input 1 rising (its
    // edge weight 512 above 256 inputs), the output 257 (module 1 of 256
    // outputs, output 1) on for 5 s, Monday 08:00 to 09:30.
    const QString wanted =
        QStringLiteral("sensor=769 kind=0 desc=Activation params=DISP=257$ON=2$TM=5S$DEV=1 tt=#108000930");
    const QString stored = waitFor([&] { return sensorLines(site); }, [&](const QString& l) { return l == wanted; });
    EXPECT_EQ(stored, wanted) << joined(site.faults());
    keep(x, main, QStringLiteral("sent"));
    // Read back from the module.
    ASSERT_TRUE(x.click(main, 126, 30));
    const QString ask = boxOver(x, main, pid);
    ASSERT_FALSE(ask.isEmpty());
    EXPECT_EQ(windowProblems(x, ask), QStringList());
    keep(x, ask, QStringLiteral("ask"));
    ASSERT_TRUE(x.keys(ask, {"alt+n"}));
    const QString loaded = x.waitForWindow(QStringLiteral("^Morvane Virtual ZEMB$"), pid);
    ASSERT_FALSE(loaded.isEmpty());
    EXPECT_EQ(windowProblems(x, loaded), QStringList());
    keep(x, loaded, QStringLiteral("loaded"));
    ASSERT_TRUE(x.activate(loaded));
    ASSERT_TRUE(x.keys(loaded, {QStringLiteral("Return")}));
    ASSERT_TRUE(x.waitForNoWindow(QStringLiteral("^Morvane Virtual ZEMB$"), pid));
    keep(x, main, QStringLiteral("read-back"));
    // The sensor's editor and the action's time table show what they showed
    // before the sending.
    ASSERT_TRUE(x.doubleClick(main, 112 + 60, 58 + 32 + 18 + 9));
    const QString sensorBack = x.waitForWindow(QStringLiteral("^Sensor 769$"), pid);
    ASSERT_FALSE(sensorBack.isEmpty());
    EXPECT_TRUE(showsAgain(x, sensorBack, actionsSent, kActionRow));
    keep(x, sensorBack, QStringLiteral("sensor-back"));
    ASSERT_TRUE(x.doubleClick(sensorBack, 250, 28));
    const QString outputBack = x.waitForWindow(QStringLiteral("^Device activation$"), pid);
    ASSERT_FALSE(outputBack.isEmpty());
    EXPECT_TRUE(showsAgain(x, outputBack, fieldsSent, kOutputFields));
    keep(x, outputBack, QStringLiteral("output-back"));
    ASSERT_TRUE(x.click(outputBack, 50, 234));
    const QString tableBack = x.waitForWindow(QStringLiteral("^Schedule$"), pid);
    ASSERT_FALSE(tableBack.isEmpty());
    EXPECT_TRUE(showsAgain(x, tableBack, intervalsSent, kIntervals));
    keep(x, tableBack, QStringLiteral("timetable-back"));
    const std::pair<QString, QString> windows[] = {{tableBack, QStringLiteral("^Schedule$")},
                                                   {outputBack, QStringLiteral("^Device activation$")},
                                                   {sensorBack, QStringLiteral("^Sensor 769$")}};
    for (const auto& [window, title] : windows) {
        ASSERT_TRUE(x.keys(window, {QStringLiteral("Escape")}));
        ASSERT_TRUE(x.waitForNoWindow(title, pid));
    }

    const QStringList faults = site.finish();
    EXPECT_TRUE(faults.isEmpty()) << joined(faults);
}

// On the default screen and on the smallest the suite supports.
struct Screen {
    const char* name;
    QSize size;
};
class DeviceManagerRights : public ::testing::TestWithParam<Screen> {};

TEST_P(DeviceManagerRights, AUserWithoutTheRightToChangeTheModuleIsRefusedAndOneWithItGetsIn)
{
    if (!Site::possible())
        GTEST_SKIP() << "the site makes system users: it needs root";
    Site site(kBin, GetParam().size);
    ASSERT_TRUE(site.error().isEmpty()) << site.error().toStdString();
    XDisplay& x = site.display();
    const auto shot = [&](const QImage& picture, const QString& name) {
        saveScreenshot(picture, QStringLiteral("kestrani-site-%1-").arg(QLatin1String(GetParam().name)) + name);
    };
    const ToolRun codes = site.mrvtool({"db", "query", "select cod from netzemb where mdl = 'Morvane Virtual ZEMB'"});
    const QString code = QString::fromUtf8(codes.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts).value(1);
    ASSERT_FALSE(code.isEmpty()) << codes.err.toStdString();
    ASSERT_TRUE(site.installService(QStringLiteral("ebberston"))) << site.error().toStdString();
    ASSERT_TRUE(site.startService(QStringLiteral("ebberston"))) << site.error().toStdString();

    // Both may see the suite's devices; only eva may change them.
    const auto admin = [&](const QStringList& arguments, const QByteArray& input = {}) {
        const ToolRun r = site.mrvtool(arguments, input);
        EXPECT_EQ(r.exitCode, 0) << arguments.join(' ').toStdString() << ": " << r.err.toStdString();
        return r.exitCode == 0;
    };
    const QByteArray password = "Rights-passw0rd!!";
    ASSERT_TRUE(admin({"user", "passwd", "root", "-"}, QByteArray(TestInstallation::kRootPassword) + '\n'));
    for (const char* user : {"anna", "eva"})
        ASSERT_TRUE(admin({"user", "passwd", user, "-"}, password + '\n'));
    ASSERT_TRUE(admin({"user", "login", "on"}));
    ASSERT_TRUE(admin({"user", "rights", "anna", QString::number(1 << 22)}));
    ASSERT_TRUE(admin({"user", "rights", "eva", QString::number((1 << 22) | 2)}));

    // The manager started for the module, its login answered by `user`.
    const auto startAs = [&](const char* user) -> QProcess* {
        QProcess* kestrani = site.startDesktop(QStringLiteral("kestrani"), {QStringLiteral("DEVID#") + code});
        if (!kestrani)
            return nullptr;
        const QString login = x.waitForWindow(QStringLiteral("^Login$"), kestrani->processId());
        EXPECT_FALSE(login.isEmpty()) << "logins are on, and no login box asks";
        if (login.isEmpty())
            return nullptr;
        EXPECT_EQ(windowProblems(x, login), QStringList());
        return logIn(x, login, QString::fromLatin1(user), QString::fromLatin1(password)) ? kestrani : nullptr;
    };

    // anna is told, in the manager's words, and the manager ends.
    QProcess* refused = startAs("anna");
    ASSERT_TRUE(refused) << site.error().toStdString();
    const qint64 annasPid = refused->processId();
    const QString box = x.waitForWindow(QStringLiteral("^Net-ZEMB Manager$"), annasPid);
    ASSERT_FALSE(box.isEmpty()) << joined(site.faults());
    EXPECT_EQ(windowProblems(x, box), QStringList());
    EXPECT_EQ(messageText(x, box), QStringLiteral("You have no right to change this device."));
    shot(x.picture(box), QStringLiteral("refused"));
    shot(x.screenPicture(), QStringLiteral("refused-screen"));
    ASSERT_TRUE(x.keys(box, {QStringLiteral("Return")}));
    EXPECT_TRUE(site.waitForEnd(refused)) << "the refused manager did not end by itself";

    // eva gets in: the module is read and the manager's window shows.
    QProcess* admitted = startAs("eva");
    ASSERT_TRUE(admitted) << site.error().toStdString();
    const qint64 evasPid = admitted->processId();
    const QString loaded = x.waitForWindow(QStringLiteral("^Morvane Virtual ZEMB$"), evasPid);
    ASSERT_FALSE(loaded.isEmpty()) << joined(site.faults());
    ASSERT_TRUE(x.activate(loaded));
    ASSERT_TRUE(x.keys(loaded, {QStringLiteral("Return")}));
    const QString main = x.waitForWindow(QStringLiteral("^Net-ZEMB Manager$"), evasPid);
    ASSERT_FALSE(main.isEmpty());
    EXPECT_EQ(windowProblems(x, main), QStringList());
    shot(x.picture(main), QStringLiteral("admitted"));

    const QStringList faults = site.finish();
    EXPECT_TRUE(faults.isEmpty()) << joined(faults);
}

INSTANTIATE_TEST_SUITE_P(Screens, DeviceManagerRights,
                         ::testing::Values(Screen{"1280", QSize(1280, 800)}, Screen{"1024", QSize(1024, 768)}),
                         [](const ::testing::TestParamInfo<Screen>& info) {
                             return std::string("At") + info.param.name;
                         });

} // namespace
