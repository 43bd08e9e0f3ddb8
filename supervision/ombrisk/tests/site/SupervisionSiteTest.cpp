// The supervision console on the site, as an operator meets it: the
// supervision service runs as the suite's user from its unit, the console as
// the operator on a desktop with a panel and its notification area. A camera
// nobody can reach any more is checked on the operator's demand, from the
// console's tray menu, and its failed check comes in as a notice, which the
// operator opens.
#include "mrvdisplaytest/Site.h"
#include "mrvdisplaytest/SiteChecks.h"
#include "mrvdisplaytest/TestInstallation.h"
#include "mrvdisplaytest/WindowPicture.h"

#include "../display/NoticeList.h"
#include "LoopbackPort.h"

#include <gtest/gtest.h>
#include <mrv/test/TestPaths.h>

#include <QDeadlineTimer>
#include <QSet>
#include <QThread>

using namespace mrv::displaytest;

namespace {

const QString kBin = QString(mrv::test::built("bin"));
const QString kMainTitle = QStringLiteral("^Supervision notices$");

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

// Whether `area` of the picture holds some red (the error's icon, tinted
// where its row is selected).
bool showsRed(const QImage& picture, const QRect& area)
{
    int red = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (picture.valid(x, y)) {
                const QRgb c = picture.pixel(x, y);
                red += qRed(c) > 150 && qRed(c) > qGreen(c) + 60 && qRed(c) > qBlue(c) + 30 ? 1 : 0;
            }
    return red >= 8;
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

TEST(SupervisionSite, AnUnreachableCameraReachesTheConsoleAsANoticeOpenedFromItsTrayMenu)
{
    if (!Site::possible())
        GTEST_SKIP() << "the site makes system users: it needs root";
    Site site(kBin);
    ASSERT_TRUE(site.error().isEmpty()) << site.error().toStdString();
    XDisplay& x = site.display();
    // A camera whose address answers no more: nobody listens on its ports.
    const int gone = mrv::brennix::test::freeLoopbackPort();
    const ToolRun added = site.mrvtool({"cam", "add", "--brand", "AXIS", "--model", "AXIS M1065-L Network Camera", "--ip",
                                        "127.0.0.1", "--port", QString::number(gone), "--name", "Gate"});
    const QString cam = QString::fromLocal8Bit(added.out).section(QStringLiteral("code="), 1).section('\n', 0, 0);
    ASSERT_FALSE(cam.isEmpty()) << added.err.toStdString();
    const int port = mrv::brennix::test::freeLoopbackPort();
    for (const QString& sql :
         {QStringLiteral("update ref set rtspport = %1 where cod = %2").arg(gone).arg(cam),
          QStringLiteral("update cxprofiles set stream = 5 where camid = %1 and id = 0").arg(cam),
          QStringLiteral("insert into prms (nm,val) values ('SUPPORT','%1'),('SUPCONF','1#0#1#30#0'),('TEBBRIN','0')")
              .arg(port)})
        ASSERT_EQ(site.mrvtool({"db", "exec", sql}).exitCode, 0) << sql.toStdString();
    ASSERT_TRUE(site.installService("tebbrin")) << site.error().toStdString();
    ASSERT_TRUE(site.startService("tebbrin")) << site.error().toStdString();

    QProcess* ombrisk = site.startDesktop("ombrisk");
    ASSERT_TRUE(ombrisk) << site.error().toStdString();
    const qint64 pid = ombrisk->processId();
    const QString main = x.waitForWindow(kMainTitle, pid);
    ASSERT_FALSE(main.isEmpty()) << joined(site.faults());
    EXPECT_EQ(joined(windowProblems(x, main)), "");
    // The console's notice of its connection to the service, selected.
    const QRect connection = selectedRow(pictureSelectingBelow(x, main, -1));
    ASSERT_FALSE(connection.isNull()) << "the connection to the service is not listed";

    // The tray menu's "On-demand check" (Settings, On-demand check, ...).
    const QString icon = x.waitForTrayIcon(pid);
    ASSERT_FALSE(icon.isEmpty());
    QStringList problems;
    ASSERT_FALSE(openTrayMenu(x, icon, pid, &problems).isEmpty());
    EXPECT_EQ(joined(problems), "");
    saveScreenshot(x.screenPicture(), QStringLiteral("site-ombrisk-tray-menu"));
    ASSERT_EQ(x.tool("xdotool", {"key", "--delay", "100", "Down", "Down", "Return"}).exitCode, 0);
    const QString onDemand = x.waitForWindow(QStringLiteral("^On-demand check$"), pid);
    ASSERT_FALSE(onDemand.isEmpty());
    EXPECT_EQ(joined(windowProblems(x, onDemand)), "");
    EXPECT_TRUE(painted(x, onDemand)) << "the on-demand window shows nothing";
    saveScreenshot(x.picture(onDemand), QStringLiteral("site-ombrisk-on-demand"));
    // The cameras' connectivity ticked (the first box has the focus), then
    // the send key after the other five boxes.
    ASSERT_TRUE(x.keys(onDemand, {"space", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "space"}));
    EXPECT_TRUE(x.waitForNoWindow(QStringLiteral("^On-demand check$"), pid)) << "the request was not taken";

    // The camera's failed check in the day's records, then as the console's
    // newest notice, below its connection.
    const QString failed = waitForItem(site, [](const QString& item) {
        const QStringList f = item.split(QLatin1Char('#'));
        return f.size() >= 5 && f[1] == QLatin1String("3") && f[4].contains(QLatin1String("Gate"));
    });
    ASSERT_FALSE(failed.isEmpty()) << joined(dayItems(site)) << joined(site.faults());
    // The probe's three notices: its start, the camera's failure and its
    // result, the newest selected, with the error's picture: one camera
    // failed.
    const int third = connection.top() + connection.height() * 5 / 2;
    const QImage listed = pictureSelectingBelow(x, main, third);
    saveScreenshot(listed, QStringLiteral("site-ombrisk-result"));
    const QRect notice = selectedRow(listed);
    ASSERT_GT(notice.top(), third) << "the camera's result is not listed";
    EXPECT_TRUE(showsRed(listed, QRect(notice.left(), notice.top(), 24, notice.height())))
        << "the failed result does not show as an error";

    ASSERT_TRUE(x.doubleClick(main, 60, notice.center().y()));
    const QString opened = x.waitForWindow(QStringLiteral("^Notice$"), pid);
    ASSERT_FALSE(opened.isEmpty()) << "the double click opened no notice window";
    EXPECT_EQ(joined(windowProblems(x, opened)), "");
    saveScreenshot(x.screenPicture(), QStringLiteral("site-ombrisk-notice-on-screen"));
    saveScreenshot(x.picture(opened), QStringLiteral("site-ombrisk-notice"));
    EXPECT_EQ(joined(site.finish()), "");
}

} // namespace
