// Filters in the frame path: the pictures read out are the filtered ones, and
// analytics results reach the host as metadata events.
#include "CamCtrlFixture.h"

#include <QPainter>
#include <QSignalSpy>

#include <cstring>

using namespace mrv::camctrl;
using namespace camtest;

namespace {

// Four quadrants of distinct colours.
QByteArray quadrants(int w = 160, int h = 120)
{
    QImage image(w, h, QImage::Format_RGB32);
    QPainter p(&image);
    p.fillRect(0, 0, w / 2, h / 2, QColor(220, 30, 30));
    p.fillRect(w / 2, 0, w / 2, h / 2, QColor(30, 30, 220));
    p.fillRect(0, h / 2, w / 2, h / 2, QColor(30, 200, 30));
    p.fillRect(w / 2, h / 2, w / 2, h / 2, QColor(240, 240, 240));
    p.end();
    QByteArray bytes;
    QBuffer io(&bytes);
    io.open(QIODevice::WriteOnly);
    image.save(&io, "JPG", 95);
    return bytes;
}

bool near(const std::uint8_t* a, const std::uint8_t* b)
{
    for (int i = 0; i < 3; ++i)
        if (std::abs(a[i] - b[i]) > 40)
            return false;
    return true;
}

// Collects the motion levels the control reports.
void collectMotionLevels(CMorvaneCamCtrl& ctl, QList<float>& levels)
{
    QObject::connect(&ctl, &CMorvaneCamCtrl::OnMetaData, [&levels](short id, const QByteArray& data, short size) {
        if (id == 7 && size == 4 && data.size() == 4) {
            float level = 0;
            std::memcpy(&level, data.constData(), 4);
            levels << level;
        }
    });
}

} // namespace

TEST(CamCtrlFilters, MirrorAndLevelsChangeTheReadOutPicture)
{
    app();
    MjpegServer server(quadrants());
    CMorvaneCamCtrl ctl;
    ctl.resize(160, 120);
    ctl.show();
    QSignalSpy images(&ctl, &CMorvaneCamCtrl::OnNewImage);
    ctl.setBrand(CB_AXIS);
    ctl.setMediaURL(QString("http://127.0.0.1:%1/axis-cgi/mjpg/video.cgi").arg(server.port()));
    ctl.Play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return images.count() >= 3; }, 15000));
    const Picture plain = readOut(ctl);
    ASSERT_EQ(plain.width, 160);
    // Centre of each quadrant of the unfiltered picture.
    const std::uint8_t* tl = plain.at(40, 30);
    const std::uint8_t* tr = plain.at(120, 30);
    const std::uint8_t* bl = plain.at(40, 90);
    const std::uint8_t* br = plain.at(120, 90);
    ASSERT_FALSE(near(tl, tr));
    ASSERT_FALSE(near(tl, bl));

    struct Case {
        short flipV, flipH;
        const std::uint8_t* topLeft;
    };
    // Vertical flip mirrors left-right, horizontal flip upside-down.
    const Case cases[] = {{1, 0, tr}, {1, 1, br}, {0, 1, bl}, {0, 0, tl}};
    for (const Case& c : cases) {
        ctl.setFlipVertical(c.flipV);
        ctl.setFlipHorizontal(c.flipH);
        const int seen = static_cast<int>(images.count());
        ASSERT_TRUE(QTest::qWaitFor([&] { return images.count() >= seen + 4; }, 10000));
        const Picture p = readOut(ctl);
        ASSERT_EQ(p.width, 160);
        EXPECT_TRUE(near(p.at(40, 30), c.topLeft)) << c.flipV << c.flipH;
    }
    EXPECT_EQ(ctl.wantedFilters() & 0x02u, 0u);

    // Levels with a white point at the black end turn the picture white.
    ctl.AdjustLevels(0, 1, 1.0);
    int seen = static_cast<int>(images.count());
    ASSERT_TRUE(QTest::qWaitFor([&] { return images.count() >= seen + 4; }, 10000));
    const std::uint8_t white[3] = {255, 255, 255};
    EXPECT_TRUE(near(readOut(ctl).at(40, 30), white));
    ctl.AdjustLevels(0, 0, 0);
    seen = static_cast<int>(images.count());
    ASSERT_TRUE(QTest::qWaitFor([&] { return images.count() >= seen + 4; }, 10000));
    EXPECT_TRUE(near(readOut(ctl).at(40, 30), tl)) << "levels removed";
    ctl.Stop();
    server.stop();
}

TEST(CamCtrlFilters, MotionLevelsOfTheMovingBallReachTheHost)
{
    app();
    mrv::testpeers::PeerProcess peer;
    const int port = mrv::testpeers::startRtspPeer(peer);
    ASSERT_GT(port, 0);
    CMorvaneCamCtrl ctl;
    ctl.resize(320, 240);
    ctl.show();
    QList<float> levels;
    collectMotionLevels(ctl, levels);
    EXPECT_EQ(ctl.AddFilter(7), 0);
    // Whole frame, 25 analyses a second.
    QByteArray props(4, '\0');
    props[3] = 25 & 0x0F;
    EXPECT_EQ(ctl.SetFilterProps(7, props), 0);
    ctl.setMediaURL(QString("rtsp://127.0.0.1:%1/h264").arg(port));
    ctl.Play();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return std::any_of(levels.begin(), levels.end(), [](float l) { return l > 1.0f; }); }, 20000))
        << levels.size();
    ctl.RemoveFilter(7);
    QCoreApplication::processEvents(); // reports already queued before the removal
    const int seen = static_cast<int>(levels.size());
    // A second of pictures goes by, each of which the filter would have seen.
    QSignalSpy images(&ctl, &CMorvaneCamCtrl::OnNewImage);
    ASSERT_TRUE(QTest::qWaitFor([&] { return images.count() >= 25; }, 30000)) << images.count();
    EXPECT_LE(levels.size(), seen + 2) << "no reports once the filter is gone";
    ctl.Stop();
}

// A control that is not shown decodes only for its motion analysis (luma
// only, frames that nothing refers to passed over between analyses): the
// moving ball still reports motion.
TEST(CamCtrlFilters, HiddenPictureStillReportsMotion)
{
    app();
    mrv::testpeers::PeerProcess peer;
    const int port = mrv::testpeers::startRtspPeer(peer);
    ASSERT_GT(port, 0);
    CMorvaneCamCtrl ctl;
    ctl.resize(320, 240);
    QList<float> levels;
    collectMotionLevels(ctl, levels);
    EXPECT_EQ(ctl.AddFilter(7), 0);
    ctl.setMediaURL(QString("rtsp://127.0.0.1:%1/h264").arg(port));
    ctl.Play();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return std::any_of(levels.begin(), levels.end(), [](float l) { return l > 1.0f; }); }, 30000))
        << levels.size();
    EXPECT_FALSE(ctl.isVisible());
    ctl.Stop();
}

// Digital zoom and the fisheye dewarp in the frame path: the picture read out
// is the filtered one; with the dewarp filter a click steers its views (the
// kept props change) instead of sending a camera request.
TEST(CamCtrlFilters, ZoomAndDewarpShowTheirPicture)
{
    app();
    MjpegServer server(quadrants(320, 240));
    mrv::testpeers::TcpServer camera([](int fd) {
        mrv::testpeers::readRequestHeader(fd);
        mrv::testpeers::sendAll(fd, "HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n");
    });
    CMorvaneCamCtrl ctl;
    ctl.resize(320, 240);
    ctl.show();
    QSignalSpy images(&ctl, &CMorvaneCamCtrl::OnNewImage);
    ctl.setBrand(CB_AXIS);
    ctl.setPTZControlURL(QString("http://127.0.0.1:%1/axis-cgi/com/ptz.cgi").arg(camera.port()));
    ctl.setMediaURL(QString("http://127.0.0.1:%1/axis-cgi/mjpg/video.cgi").arg(server.port()));
    ctl.Play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return images.count() >= 3; }, 15000));
    const Picture plain = readOut(ctl);
    ASSERT_EQ(plain.width, 320);
    const std::uint8_t* red = plain.at(80, 60);
    const std::uint8_t* white = plain.at(240, 180);

    // Zoom on the top-left quadrant: it fills the picture.
    EXPECT_EQ(ctl.AddFilter(4), 0);
    const std::int32_t zoom[5] = {0, 0, 160, 120, 2};
    EXPECT_EQ(ctl.SetFilterProps(4, QByteArray(reinterpret_cast<const char*>(zoom), sizeof zoom)), 0);
    int seen = static_cast<int>(images.count());
    ASSERT_TRUE(QTest::qWaitFor([&] { return images.count() >= seen + 4; }, 10000));
    Picture p = readOut(ctl);
    ASSERT_EQ(p.width, 320);
    EXPECT_TRUE(near(p.at(240, 180), red)) << "the bottom right shows the top-left quadrant";
    EXPECT_EQ(ctl.RemoveFilter(4), 0);

    // Dewarp, four views: the picture is no longer the quadrants.
    EXPECT_EQ(ctl.AddFilter(3), 0);
    struct {
        std::int32_t mode = 1;
        float pan = 0, tilt = 30, hfov = 60, vfov = 45, k = 1;
    } dewarp;
    EXPECT_EQ(ctl.SetFilterProps(3, QByteArray(reinterpret_cast<const char*>(&dewarp), sizeof dewarp)), 0);
    seen = static_cast<int>(images.count());
    ASSERT_TRUE(QTest::qWaitFor([&] { return images.count() >= seen + 4; }, 10000));
    p = readOut(ctl);
    ASSERT_EQ(p.width, 320);
    EXPECT_FALSE(near(p.at(240, 180), white) && near(p.at(80, 60), red)) << "dewarped views";

    // A click in the top-right view pans it.
    QTest::mouseClick(&ctl, Qt::LeftButton, Qt::NoModifier, QPoint(280, 60));
    const QByteArray kept = ctl.keptProps(3);
    ASSERT_EQ(kept.size(), 24);
    float pan = 0;
    std::memcpy(&pan, kept.constData() + 4, 4);
    EXPECT_FLOAT_EQ(pan, 40 * 60.0f / 160) << "40 pixels right of the view's centre";
    QTest::qWait(200);
    EXPECT_EQ(camera.connections(), 0) << "steering the views sends no camera request";
    ctl.Stop();
    server.stop();
}
