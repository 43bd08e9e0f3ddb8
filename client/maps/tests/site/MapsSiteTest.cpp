// The map window on the site, as the operator uses it: caldrix started as
// the operator, the map opened from the main window's toolbar and a camera
// opened from its icon on the map with a double click: its viewer shows the
// camera's live picture; every window inside its area, nothing reported by
// the programs.
#include "mrvdisplaytest/Site.h"
#include "mrvdisplaytest/SiteChecks.h"
#include "mrvdisplaytest/TestInstallation.h"
#include "mrvdisplaytest/WindowPicture.h"

#include <gtest/gtest.h>
#include <mrv/test/PeerProcess.h>
#include <mrv/test/TestPaths.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QImage>
#include <QThread>

using namespace mrv::displaytest;

namespace {

const QColor kGround(10, 200, 30);

// Where the map's picture lies in the main window's picture.
QRect groundBox(const QImage& shown) { return colourBox(shown, kGround.rgb()); }

TEST(MapsSite, TheOperatorOpensACameraFromItsIconOnTheMapAndSeesItsLivePicture)
{
    if (!Site::possible())
        GTEST_SKIP() << "the site makes system users: it needs root";
    Site site(QString(mrv::test::built("bin")));
    ASSERT_TRUE(site.error().isEmpty()) << site.error().toStdString();
    XDisplay& x = site.display();

    // The camera, streaming colour bars where its driver asks.
    mrv::test::PeerProcess camera;
    const int port = camera.start({"/usr/bin/python3", mrv::test::source("media/testpeers/rtsp_peer.py"), "--alias",
                                   "/axis-media/media.amp=/still"});
    ASSERT_GT(port, 0) << "the camera did not start";
    const ToolRun added = site.mrvtool({"cam", "add", "--brand", "AXIS", "--model", "AXIS M1065-L Network Camera",
                                        "--ip", "127.0.0.1", "--port", QString::number(port), "--name", "Gate"});
    const QString cam = QString::fromLocal8Bit(added.out).section(QStringLiteral("code="), 1).section('\n', 0, 0);
    ASSERT_FALSE(cam.isEmpty()) << added.err.toStdString();
    // The map the administrator set up: a picture with the camera's icon at
    // (200, 100) pixels.
    QImage ground(600, 400, QImage::Format_RGB32);
    ground.fill(kGround);
    const QString picture = site.home() + QStringLiteral("/Maps/ground.png");
    ASSERT_TRUE(ground.save(picture, "PNG"));
    QFile::setPermissions(picture, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    for (const QString& sql : {QStringLiteral("update ref set rtspport=%1 where cod=%2").arg(port).arg(cam),
                               QStringLiteral("update cxprofiles set stream=5 where camid=%1").arg(cam),
                               QStringLiteral("insert into maps (id,filename,nm) values (0,'ground.png','Plant')"),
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
    const QRect box = waitFor([&] { return groundBox(x.picture(main)); }, [](const QRect& b) { return b.width() >= 590; });
    ASSERT_GE(box.width(), 590) << "the maps key showed no map";
    EXPECT_EQ(windowProblems(x, main).join('\n').toStdString(), "");

    ASSERT_TRUE(x.doubleClick(main, box.x() + 216, box.y() + 116));
    const bool live = waitFor([&] { return showsColourBars(x.picture(main)); }, [](bool b) { return b; });
    saveScreenshot(x.screenPicture(), QStringLiteral("site-maps-camera"));
    ASSERT_TRUE(live) << "the camera's icon opened no live picture";
    const DockedWindows docked = dockedWindows(x, main);
    EXPECT_GE(docked.windows.size(), 2) << "the viewer does not dock beside the map";
    EXPECT_EQ(windowProblems(x, main).join('\n').toStdString(), "");

    EXPECT_EQ(site.finish().join('\n').toStdString(), "");
}

} // namespace
