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
QByteArray quadrants()
{
    QImage image(160, 120, QImage::Format_RGB32);
    QPainter p(&image);
    p.fillRect(0, 0, 80, 60, QColor(220, 30, 30));
    p.fillRect(80, 0, 80, 60, QColor(30, 30, 220));
    p.fillRect(0, 60, 80, 60, QColor(30, 200, 30));
    p.fillRect(80, 60, 80, 60, QColor(240, 240, 240));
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
    const int port = peer.start({"/usr/bin/python3", std::string(MRV_SOURCE_DIR) + "/media/testpeers/rtsp_peer.py",
                                 "--port", "0"});
    ASSERT_GT(port, 0);
    CMorvaneCamCtrl ctl;
    ctl.resize(320, 240);
    ctl.show();
    QList<float> levels;
    QObject::connect(&ctl, &CMorvaneCamCtrl::OnMetaData, [&](short id, const QByteArray& data, short size) {
        if (id == 7 && size == 4 && data.size() == 4) {
            float level = 0;
            std::memcpy(&level, data.constData(), 4);
            levels << level;
        }
    });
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
    const int seen = static_cast<int>(levels.size());
    QTest::qWait(1000);
    EXPECT_LE(levels.size(), seen + 2) << "no reports once the filter is gone";
    ctl.Stop();
}
