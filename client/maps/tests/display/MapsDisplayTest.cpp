// The map window inside the operator client on a real X display (Xvfb with
// openbox): restored from the desktop as a free window, it shows its picture
// with a camera's icon at the camera's stored place, and a double click that
// the window system delivers on a sub-map's icon opens that map in the
// window.
#include "mrvdisplaytest/TestInstallation.h"
#include "mrvdisplaytest/WindowPicture.h"
#include "mrvdisplaytest/XDisplay.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QThread>

#include <gtest/gtest.h>

#include <mrv/test/TestPaths.h>

using namespace mrv::displaytest;

namespace {

const QColor kGround(10, 200, 30);

// Where the picture lies inside the window's picture: the box of its
// ground colour.
QRect groundBox(const QImage& shown)
{
    QRect box;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (shown.pixelColor(x, y) == kGround)
                box |= QRect(x, y, 1, 1);
    return box;
}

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

} // namespace
