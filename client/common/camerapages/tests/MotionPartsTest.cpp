// The motion window's parts on their own: the picture decoding frames, the
// zone editor over a bare picture driven by the pointer, and the level
// graph's line and marker.
#include "CamCtrlFixture.h"
#include "PropsHome.h"

#include "camerapages/MotionPicture.h"
#include "camerapages/MotionTestGraph.h"
#include "camerapages/MotionZoneEditor.h"
#include "camerapages/ZoneBox.h"

#include "MorvaneCamControl/CMorvaneCamCtrl.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>

using namespace mrv::cameraprops::test;
using mrv::client::MotionTestGraph;
using mrv::client::MotionPicture;
using mrv::client::MotionZoneEditor;
namespace motion = mrv::client::motion;

namespace {

struct Picture {
    Picture()
    {
        picture.resize(360, 270);
        picture.picture() = QImage(picture.size(), QImage::Format_RGB32);
        picture.picture().fill(Qt::black);
    }
    bool app = (mrv::desktoptest::ensureApp(), true);
    MotionPicture picture{nullptr};
};

QByteArray level(float v)
{
    QByteArray d(4, '\0');
    std::memcpy(d.data(), &v, 4);
    return d;
}

} // namespace

// An MJPEG stream from the record: the frames decode with one set-up of the
// decoder and stretch over the whole picture.
TEST(MotionPicture, MjpegFramesStretchOverThePicture)
{
    PropsHome home;
    home.camera(1, "Gate");
    auto cam = home.load(1);
    Picture p;
    mrv::camctrl::CMorvaneCamCtrl control(&p.picture);
    control.setAutoStart(0);
    p.picture.bindStream(control, *cam, nullptr);
    EXPECT_EQ(p.picture.decoderFormat(), 0);
    EXPECT_EQ(control.MediaType(), "mjpeg-unicast");
    EXPECT_EQ(control.MediaURL(), p.picture.mediaUrl());
    // Red and blue tell the pixel order apart; green and grey do not.
    for (const QColor colour : {QColor(200, 0, 0), QColor(0, 0, 200), QColor(0, 200, 0), QColor(60, 60, 60)}) {
        ASSERT_TRUE(p.picture.ShowFrame(camtest::jpeg(colour, 160, 120)));
        for (const QPoint at : {QPoint(0, 0), QPoint(359, 269), QPoint(180, 135)}) {
            const QColor got = p.picture.picture().pixelColor(at);
            EXPECT_NEAR(got.red(), colour.red(), 16) << at.x() << "," << at.y();
            EXPECT_NEAR(got.green(), colour.green(), 16) << at.x() << "," << at.y();
            EXPECT_NEAR(got.blue(), colour.blue(), 16) << at.x() << "," << at.y();
        }
    }
    EXPECT_EQ(p.picture.decoderInitialisations(), 1);
}

// The pointer on the editor's boxes: a press selects the box under it, a
// press on the bare picture drops the selection, a locked box ignores the
// pointer; a profile's zones come back as they were given.
TEST(MotionZoneEditor, PointerSelectsAndTheTestHidesTheBoxes)
{
    Picture p;
    MotionZoneEditor zones(p.picture, QRect(118, 90, 110, 93));
    p.picture.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&p.picture));
    const std::vector<motion::Zone> given = {{0, 0, 500, 500}, {500, 500, 500, 500}};
    zones.AddZones(given);
    EXPECT_EQ(zones.Zones(), given);
    zones.SelectZone(255);
    auto* second = zones.zone(1);
    QTest::mousePress(second, Qt::LeftButton, {}, QPoint(50, 50));
    QTest::mouseRelease(second, Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_EQ(zones.selectedZone(), 1);
    EXPECT_TRUE(second->selected());
    QTest::mouseClick(&p.picture, Qt::LeftButton, {}, QPoint(350, 5));
    EXPECT_EQ(zones.selectedZone(), -1);
    EXPECT_FALSE(second->selected());

    // The motion test: every box hidden and locked, the shown ones' boxes
    // handed on; afterwards the same boxes again.
    zones.setDragLocked(true);
    const std::vector<QRect> boxes = zones.HideForTest();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1], second->geometry());
    EXPECT_TRUE(zones.shownZones().empty());
    QTest::mousePress(second, Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_EQ(zones.selectedZone(), -1);
    zones.setDragLocked(false);
    zones.ShowAfterTest();
    EXPECT_EQ(zones.Zones(), given);
    // A second show brings back nothing more.
    zones.RemoveZone(1);
    zones.ShowAfterTest();
    EXPECT_EQ(zones.shownZones().size(), 1u);
}

// The graph's tone is written to a file of its own, made new: a link another
// user put at a name it could guess never takes the tone, and nothing of
// the graph's stays in the temporary folder once it goes. Before, the tone
// went to "mrv-detmov-beep-<pid>.wav" through whatever lay there, and the
// file stayed for good.
TEST(MotionTestGraph, ItsToneFileIsItsOwnAndGoesWithIt)
{
    mrv::desktoptest::ensureApp();
    QTemporaryDir temp, elsewhere;
    ASSERT_TRUE(temp.isValid() && elsewhere.isValid());
    const QString victim = elsewhere.filePath(QStringLiteral("mine"));
    {
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("mine");
    }
    const QString planted =
        temp.filePath(QStringLiteral("mrv-detmov-beep-%1.wav").arg(QCoreApplication::applicationPid()));
    ASSERT_TRUE(QFile::link(victim, planted));
    const QByteArray before = qgetenv("TMPDIR");
    qputenv("TMPDIR", temp.path().toLocal8Bit());
    QStringList during;
    {
        MotionTestGraph graph(nullptr, QRect(0, 0, 102, 270));
        during = QDir(temp.path()).entryList(QDir::Files | QDir::System | QDir::Hidden);
    }
    const QStringList after = QDir(temp.path()).entryList(QDir::Files | QDir::System | QDir::Hidden);
    if (before.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", before);
    QFile f(victim);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("mine")) << "the tone went through the link";
    EXPECT_EQ(during.size(), 2) << "the graph wrote its tone to no file of its own: " << during.join(' ').toStdString();
    EXPECT_EQ(after, QStringList{QFileInfo(planted).fileName()}) << "the tone file stayed";
}

// The line follows a left drag inside the graph and sets the threshold; a
// level above it turns the marker red and counts a tone; the bars start
// again at the left edge when they reach the right.
TEST(MotionTestGraph, LineDragThresholdAndBars)
{
    mrv::desktoptest::ensureApp();
    MotionTestGraph graph(nullptr, QRect(0, 0, 102, 270));
    graph.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&graph));
    const int G = graph.height(), h = graph.contentsRect().height();
    EXPECT_EQ(graph.Sh->y(), h / 2);
    QTest::mousePress(&graph, Qt::LeftButton, {}, QPoint(40, 100));
    EXPECT_EQ(graph.Sh->y(), 100);
    const float t = graph.threshold();
    EXPECT_FLOAT_EQ(t, (G - 100 - 5) * 25.0f / G);
    QTest::mouseRelease(&graph, Qt::LeftButton, {}, QPoint(40, 100));
    // A stored threshold moves the line only.
    graph.setThreshold(12.5f);
    graph.placeThresholdLine(12.5f);
    EXPECT_EQ(graph.Sh->y(), static_cast<int>(G - 5 - G * 12.5f / 25));
    EXPECT_FLOAT_EQ(graph.threshold(), 12.5f);

    graph.ShowLevel(level(125));
    EXPECT_FALSE(graph.markerRed());
    graph.ShowLevel(level(126));
    EXPECT_TRUE(graph.markerRed());
    EXPECT_EQ(graph.beeps(), 1);
    // An empty report leaves the bars and the marker's state as they are.
    graph.ShowLevel({});
    EXPECT_EQ(graph.graphCursor(), 2);
    EXPECT_FALSE(graph.markerRed());
    while (graph.graphCursor() != 0)
        graph.ShowLevel(level(0));
    graph.ShowLevel(level(0));
    EXPECT_EQ(graph.graphCursor(), 1);
    graph.Restart();
    EXPECT_EQ(graph.graphCursor(), 0);
}
