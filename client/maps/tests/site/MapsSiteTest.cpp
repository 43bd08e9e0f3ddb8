// The map window on the site, as the operator uses it: caldrix started as
// the operator, the map opened from the main window's toolbar and a camera
// opened from its icon on the map with a double click: its viewer shows the
// camera's live picture. Then the operator places a second camera on the map
// (edit mode, the add-objects dialog, the new icon dragged to its place),
// its place is stored, and its icon opens its live picture too; every window
// inside its area, nothing reported by the programs.
#include "MapSiteSteps.h"
#include "mrvdisplaytest/Site.h"
#include "mrvdisplaytest/SiteChecks.h"
#include "mrvdisplaytest/TestInstallation.h"
#include "mrvdisplaytest/WindowPicture.h"

#include <gtest/gtest.h>
#include <mrv/test/TestPaths.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QImage>
#include <QThread>

using namespace mrv::displaytest;

namespace {

// The label of an object just placed on the map (drawn red until it is
// moved) in the main window's picture.
QRect newLabel(const QImage& shown, const QRect& map)
{
    QRect box;
    for (int y = map.top(); y <= map.bottom(); ++y)
        for (int x = map.left(); x <= map.right(); ++x) {
            const QColor c = shown.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 60 && c.blue() < 60)
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

QRect dockedRect(const XDisplay& x, const QString& main, const QString& title)
{
    for (const DockedWindow& d : dockedWindows(x, main).windows)
        if (d.title == title)
            return d.rect;
    return {};
}

TEST(MapsSite, TheOperatorOpensACameraFromItsIconOnTheMapAndPlacesAnotherThatOpensToo)
{
    if (!Site::possible())
        GTEST_SKIP() << "the site makes system users: it needs root";
    Site site(QString(mrv::test::built("bin")));
    ASSERT_TRUE(site.error().isEmpty()) << site.error().toStdString();
    XDisplay& x = site.display();

    // The cameras, streaming colour bars.
    const QString cam = site.addCamera(QStringLiteral("Gate"));
    ASSERT_FALSE(cam.isEmpty()) << site.error().toStdString();
    ASSERT_FALSE(site.addCamera(QStringLiteral("Yard")).isEmpty()) << site.error().toStdString();
    // The map the administrator set up: a picture with the camera's icon at
    // (200, 100) pixels.
    QImage ground(600, 400, QImage::Format_RGB32);
    ground.fill(kMapGround);
    const QString picture = site.home() + QStringLiteral("/Maps/ground.png");
    ASSERT_TRUE(ground.save(picture, "PNG"));
    QFile::setPermissions(picture, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    for (const QString& sql : {QStringLiteral("insert into maps (id,filename,nm) values (0,'ground.png','Plant')"),
                               QStringLiteral("insert into objmap (mapid,objid,objtype,x,y) values (0,%1,0,3000,1500)")
                                   .arg(cam)}) {
        const ToolRun r = site.mrvtool({"db", "exec", sql});
        ASSERT_EQ(r.exitCode, 0) << sql.toStdString() << ": " << r.err.toStdString();
    }

    QProcess* caldrix = site.startDesktop(QStringLiteral("caldrix"));
    ASSERT_NE(caldrix, nullptr) << site.error().toStdString();
    const QString main = x.waitForWindow(QStringLiteral("^Caldrix v"), caldrix->processId());
    ASSERT_FALSE(main.isEmpty()) << "no main window; " << site.faults().join('\n').toStdString();
    EXPECT_EQ(windowProblems(x, main).join('\n').toStdString(), "");

    // Cameras, arrange, close all, recordings, scheduler, settings, maps, about.
    const ToolbarKeys keys = toolbarKeys(x.pictureWithToolbar(main, 8));
    ASSERT_EQ(keys.keys.size(), 8);
    ASSERT_TRUE(x.click(main, keys.keys[6].center().x(), keys.keys[6].center().y()));
    const QRect box = waitFor([&] { return mapGround(x.picture(main)); }, [](const QRect& b) { return b.width() >= 590; });
    ASSERT_GE(box.width(), 590) << "the maps key showed no map";
    EXPECT_EQ(windowProblems(x, main).join('\n').toStdString(), "");

    ASSERT_TRUE(x.doubleClick(main, box.x() + 216, box.y() + 116));
    const bool live = waitFor([&] { return showsColourBars(x.picture(main)); }, [](bool b) { return b; });
    saveScreenshot(x.screenPicture(), QStringLiteral("site-maps-camera"));
    ASSERT_TRUE(live) << "the camera's icon opened no live picture";
    const DockedWindows docked = dockedWindows(x, main);
    EXPECT_GE(docked.windows.size(), 2) << "the viewer does not dock beside the map";
    EXPECT_EQ(windowProblems(x, main).join('\n').toStdString(), "");


    // Edit mode on, then "add" opens the dialog of the objects not yet on it.
    const QString dialog = openAddObjects(x, main, box, caldrix->processId());
    ASSERT_FALSE(dialog.isEmpty()) << "the map's add key opened no dialog";
    EXPECT_EQ(windowProblems(x, dialog).join('\n').toStdString(), "");
    ASSERT_TRUE(x.click(dialog, 21, 41)); // Yard's box, the first of the list
    saveScreenshot(x.picture(dialog), QStringLiteral("site-maps-add"));
    ASSERT_TRUE(x.click(dialog, 184, 367)); // OK
    ASSERT_TRUE(x.waitForNoWindow(QStringLiteral("^Add objects$"), caldrix->processId()));

    // The new icon stands in the middle, its label red; dragged by the
    // operator to 453,75 of the picture, its place is stored when edit mode
    // ends: its left top corner, the icon 32 pixels wide and high, in twips.
    const QRect label = waitFor([&] { return newLabel(x.picture(main), box); }, [](const QRect& r) { return r.isValid(); });
    ASSERT_TRUE(label.isValid()) << "no new icon on the map";
    const QPoint from(label.center().x(), label.top() - 12), to(box.x() + 453, box.y() + 75);
    QStringList drag{"mousemove", "--sync", "--window", main, QString::number(from.x()), QString::number(from.y()),
                     "mousedown", "1"};
    for (int i = 1; i <= 8; ++i)
        drag << "mousemove" << "--sync" << "--window" << main << QString::number(from.x() + (to.x() - from.x()) * i / 8)
             << QString::number(from.y() + (to.y() - from.y()) * i / 8);
    drag << "mouseup" << "1";
    ASSERT_EQ(x.tool(QStringLiteral("xdotool"), drag).exitCode, 0);
    const QPoint edit = mapEditKey(box);
    ASSERT_TRUE(x.click(main, edit.x(), edit.y()));
    const auto stored = [&] {
        return QString::fromUtf8(site.mrvtool({"db", "query", "select x,y from objmap o join ref r on r.cod=o.objid "
                                                              "where o.objtype=0 and r.nm='Yard'"})
                                     .out)
            .section('\n', 1, 1);
    };
    EXPECT_EQ(waitFor(stored, [](const QString& v) { return !v.startsWith(QLatin1String("-1")); }),
              QStringLiteral("%1\t%2").arg((453 - 16) * 15).arg((75 - 16) * 15));
    saveScreenshot(x.screenPicture(), QStringLiteral("site-maps-placed"));

    // Its icon opens its viewer, docked, with the live picture.
    ASSERT_TRUE(x.doubleClick(main, to.x(), to.y()));
    const QRect yard = waitFor([&] { return dockedRect(x, main, QStringLiteral("Yard")); },
                               [](const QRect& r) { return r.isValid(); });
    ASSERT_TRUE(yard.isValid()) << "the placed icon opened no viewer";
    EXPECT_TRUE(waitFor([&] { return showsColourBars(x.picture(main).copy(yard), 1000); }, [](bool b) { return b; }))
        << "the placed camera's viewer shows no live picture";
    saveScreenshot(x.screenPicture(), QStringLiteral("site-maps-placed-camera"));
    EXPECT_EQ(windowProblems(x, main).join('\n').toStdString(), "");

    EXPECT_EQ(site.finish().join('\n').toStdString(), "");
}

} // namespace
