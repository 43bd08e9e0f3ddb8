// The map window inside the operator client on a real X display (Xvfb with
// openbox): restored from the desktop as a free window, it shows its picture
// with a camera's icon at the camera's stored place, and a double click that
// the window system delivers on a sub-map's icon opens that map in the
// window. Opened docked from the main window's toolbar, it and the view and
// salvo windows opened from its icons lie inside the main window's area,
// and its close box closes it at the first click.
#include "mrvdisplaytest/SiteChecks.h"
#include "mrvdisplaytest/TestInstallation.h"
#include "mrvdisplaytest/WindowPicture.h"
#include "mrvdisplaytest/XDisplay.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <QThread>

#include <optional>

#include <gtest/gtest.h>

#include <mrv/test/TestPaths.h>

using namespace mrv::displaytest;

namespace {

const QColor kGround(10, 200, 30);

// Where the picture lies inside the window's picture: the box of its
// ground colour.
QRect groundBox(const QImage& shown) { return colourBox(shown, kGround.rgb()); }

int groundPixels(const QImage& shown, const QRect& part)
{
    int n = 0;
    for (int y = part.top(); y <= part.bottom(); ++y)
        for (int x = part.left(); x <= part.right(); ++x)
            n += shown.pixelColor(x, y) == kGround ? 1 : 0;
    return n;
}

TEST(MapsDisplay, TheCameraStandsAtItsPlaceAndADoubleClickOpensTheSubMap)
{
    XDisplay x;
    ASSERT_TRUE(x.error().isEmpty()) << x.error().toStdString();
    TestInstallation home(QString(mrv::test::built("bin")), false);
    ASSERT_TRUE(home.error().isEmpty()) << home.error().toStdString();
    ASSERT_EQ(home.mrvtool({"init"}).exitCode, 0);
    QImage ground(600, 400, QImage::Format_RGB32);
    ground.fill(kGround);
    ASSERT_TRUE(ground.save(home.home() + QStringLiteral("/Maps/ground.png"), "PNG"));
    for (const char* sql : {
             "insert into maps (id,filename,nm) values (0,'ground.png','Plant')",
             "insert into maps (id,filename,nm) values (1,'ground.png','Yard')",
             "insert into ref (cod,nm,brnd,mdl) values (7,'Door','AXIS','')",
             // The camera's icon at (200, 100) pixels, the yard's at (400, 300).
             "insert into objmap (mapid,objid,objtype,x,y) values (0,7,0,3000,1500)",
             "insert into objmap (mapid,objid,objtype,x,y) values (0,1,3,6000,4500)",
             "insert into desk (uid,tpe,l,t,w,h,prm,chld,flags) values ('root',3,60,60,900,700,'0','0','0')",
         })
        ASSERT_EQ(home.mrvtool({"db", "exec", QString::fromLatin1(sql)}).exitCode, 0) << sql;

    QProcess* caldrix = nullptr;
    const QString main = startLoggedIn(x, home, QStringLiteral("caldrix"), QStringLiteral("^Caldrix v"), &caldrix);
    ASSERT_FALSE(main.isEmpty()) << "no main window";
    const QString map = x.waitForWindow(QStringLiteral("^Plant$"), caldrix->processId());
    ASSERT_FALSE(map.isEmpty()) << "the desktop did not restore the map window";

    QImage shown;
    QRect box;
    const QDeadlineTimer deadline(kWindowWait);
    do {
        shown = x.picture(map);
        box = groundBox(shown);
        if (box.width() >= 590 || deadline.hasExpired())
            break;
        QThread::msleep(100);
    } while (true);
    ASSERT_GE(box.width(), 590) << "the map's picture is not shown whole";
    saveScreenshot(shown, QStringLiteral("maps"));
    const QPoint origin = box.topLeft();
    // The camera's icon covers the ground at its stored place; just beside
    // it the ground shows.
    EXPECT_LT(groundPixels(shown, QRect(origin + QPoint(200, 100), QSize(32, 32))), 32 * 32 * 9 / 10);
    EXPECT_EQ(groundPixels(shown, QRect(origin + QPoint(260, 100), QSize(32, 32))), 32 * 32);
    EXPECT_LT(groundPixels(shown, QRect(origin + QPoint(400, 300), QSize(32, 32))), 32 * 32 * 9 / 10);

    ASSERT_TRUE(x.doubleClick(map, origin.x() + 416, origin.y() + 316));
    EXPECT_FALSE(x.waitForWindow(QStringLiteral("^Yard$"), caldrix->processId()).isEmpty())
        << "the double click did not open the sub-map";
    EXPECT_EQ(endProgram(caldrix), 0);
}

// The window docked in `main` whose title matches `title`, once the client
// names one (and it stays where it is for a moment); nothing after the wait.
std::optional<DockedWindow> waitForDocked(const XDisplay& x, const QString& main, const QString& title,
                                          DockedWindows* all = nullptr)
{
    const QRegularExpression wanted(title);
    const QDeadlineTimer deadline(kWindowWait);
    std::optional<DockedWindow> last;
    while (!deadline.hasExpired()) {
        const DockedWindows now = dockedWindows(x, main);
        std::optional<DockedWindow> found;
        for (const DockedWindow& d : now.windows)
            if (wanted.match(d.title).hasMatch())
                found = d;
        if (found && last && found->rect == last->rect) {
            if (all)
                *all = now;
            return found;
        }
        last = found;
        QThread::msleep(300);
    }
    return std::nullopt;
}

// The close box of a docked window: at the right end of its title bar.
QPoint closeBox(const QRect& docked) { return QPoint(docked.right() - 14, docked.top() + 12); }

bool waitForNoDocked(const XDisplay& x, const QString& main, const QString& title)
{
    const QRegularExpression wanted(title);
    const QDeadlineTimer deadline(kWindowWait);
    while (!deadline.hasExpired()) {
        bool there = false;
        for (const DockedWindow& d : dockedWindows(x, main).windows)
            there = there || wanted.match(d.title).hasMatch();
        if (!there)
            return true;
        QThread::msleep(200);
    }
    return false;
}

TEST(MapsDisplay, ADockedMapAndTheViewsItOpensLieInsideTheAreaAndItsCloseBoxClosesIt)
{
    XDisplay x;
    ASSERT_TRUE(x.error().isEmpty()) << x.error().toStdString();
    TestInstallation home(QString(mrv::test::built("bin")), false);
    ASSERT_TRUE(home.error().isEmpty()) << home.error().toStdString();
    QImage ground(600, 400, QImage::Format_RGB32);
    ground.fill(kGround);
    ASSERT_TRUE(ground.save(home.home() + QStringLiteral("/Maps/ground.png"), "PNG"));
    for (const char* sql : {
             "insert into maps (id,filename,nm) values (0,'ground.png','Plant')",
             "insert into vr (cod,nm,rgn,tm) values (3,'Hall',1,'5S')",
             "insert into grpvr (cod,nm,tm) values (4,'Tour','5S')",
             "insert into objgrpvr (codgrp,codvr) values (4,3)",
             // The view's icon at (200, 100) pixels, the salvo's at (400, 300).
             "insert into objmap (mapid,objid,objtype,x,y) values (0,3,1,3000,1500)",
             "insert into objmap (mapid,objid,objtype,x,y) values (0,4,2,6000,4500)",
         })
        ASSERT_EQ(home.mrvtool({"db", "exec", QString::fromLatin1(sql)}).exitCode, 0) << sql;

    QProcess* caldrix = nullptr;
    const QString main = startLoggedIn(x, home, QStringLiteral("caldrix"), QStringLiteral("^Caldrix v"), &caldrix);
    ASSERT_FALSE(main.isEmpty()) << "no main window";
    // Cameras, arrange, close all, recordings, scheduler, settings, maps, about.
    const QImage withToolbar = x.pictureWithToolbar(main, 8);
    const ToolbarKeys keys = toolbarKeys(withToolbar);
    ASSERT_EQ(keys.keys.size(), 8);
    const QPoint mapsKey = keys.keys[6].center();
    ASSERT_TRUE(x.click(main, mapsKey.x(), mapsKey.y()));

    DockedWindows docked;
    const auto map = waitForDocked(x, main, QStringLiteral("^Plant$"), &docked);
    ASSERT_TRUE(map) << "the maps key opened no docked map window";
    EXPECT_TRUE(docked.area.contains(map->rect));
    EXPECT_EQ(windowProblems(x, main).join('\n').toStdString(), "");
    saveScreenshot(x.picture(main), QStringLiteral("maps-docked"));

    // The view and the salvo, opened from their icons, dock inside the area
    // too; each one's close box closes it.
    const QRect box = groundBox(x.picture(main));
    ASSERT_GE(box.width(), 300) << "the map's picture does not show";
    for (const auto& [at, title] : {std::pair{QPoint(216, 116), QStringLiteral("Hall")},
                                    std::pair{QPoint(416, 316), QStringLiteral("Tour")}}) {
        SCOPED_TRACE(title.toStdString());
        const QString exactly = QLatin1Char('^') + title + QLatin1Char('$');
        ASSERT_TRUE(x.doubleClick(main, box.x() + at.x(), box.y() + at.y()));
        const auto opened = waitForDocked(x, main, exactly, &docked);
        ASSERT_TRUE(opened) << "no docked window opened";
        saveScreenshot(x.picture(main), QStringLiteral("maps-opened-") + title);
        EXPECT_TRUE(docked.area.contains(opened->rect))
            << opened->rect.x() << "," << opened->rect.y() << " " << opened->rect.width() << "x"
            << opened->rect.height();
        EXPECT_EQ(windowProblems(x, main).join('\n').toStdString(), "");
        ASSERT_TRUE(x.click(main, closeBox(opened->rect).x(), closeBox(opened->rect).y()));
        EXPECT_TRUE(waitForNoDocked(x, main, exactly)) << "its close box did not close it";
    }

    // The map is not the active window now: one click on its close box
    // closes it all the same.
    ASSERT_TRUE(x.click(main, closeBox(map->rect).x(), closeBox(map->rect).y()));
    EXPECT_TRUE(waitForNoDocked(x, main, QStringLiteral("^Plant$"))) << "the first click did not close the map";
    saveScreenshot(x.picture(main), QStringLiteral("maps-closed"));
    EXPECT_EQ(endProgram(caldrix), 0);
}

} // namespace
