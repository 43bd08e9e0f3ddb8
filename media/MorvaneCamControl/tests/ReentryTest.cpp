// A host may call any member from inside an event handler: each call below
// returns with its real result instead of blocking the frame path it was
// called from.
#include "CamCtrlFixture.h"

#include <QSignalSpy>
#include <QThread>

#include <functional>

using namespace mrv::camctrl;
using namespace camtest;

// Pushed frames: OnNewImage is fired before Decode returns, on the host's
// thread, with the new picture readable.
TEST(CamCtrlReentry, MembersCalledFromOnNewImageOfAPushedFrame)
{
    app();
    const struct {
        const char* name;
        std::function<bool(CMorvaneCamCtrl&)> call; // true: the answer the call should give
    } cases[] = {
        {"Stop", [](CMorvaneCamCtrl& c) {
             c.Stop();
             QVariant v;
             long size = -1;
             return c.GetCurrentImage(0, &v, &size) == S_OK_ && size == 0;
         }},
        {"Decode", [](CMorvaneCamCtrl& c) {
             return c.Decode(jpeg(QColor(220, 20, 20)), 1) == 0 && readOut(c).at(10, 10)[2] > 150;
         }},
        {"GetCurrentImage region", [](CMorvaneCamCtrl& c) {
             const Picture p = readOut(c);
             return p.width == 160 && p.at(10, 10)[0] > 150; // the blue frame of this call
         }},
        {"GetCurrentImage frame", [](CMorvaneCamCtrl& c) {
             QVariant v;
             long size = 0;
             return c.GetCurrentImage(0, &v, &size) == S_OK_ && size == jpeg(QColor(20, 20, 220)).size();
         }},
        {"InitializeDecoder", [](CMorvaneCamCtrl& c) {
             return c.InitializeDecoder(jpeg(QColor(20, 200, 20)), 0) == 0 && readOut(c).at(10, 10)[1] > 150;
         }},
        {"AddFilter", [](CMorvaneCamCtrl& c) { return c.AddFilter(7) == 0; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CMorvaneCamCtrl ctl;
        ctl.resize(160, 120);
        ASSERT_EQ(ctl.InitializeDecoder(jpeg(QColor(20, 200, 20)), 0), 0);
        int calls = 0;
        bool answered = false;
        QObject::connect(&ctl, &CMorvaneCamCtrl::OnNewImage, [&] {
            if (calls++ == 0)
                answered = c.call(ctl);
        });
        EXPECT_EQ(ctl.Decode(jpeg(QColor(20, 20, 220)), 1), 0);
        EXPECT_GE(calls, 1);
        EXPECT_TRUE(answered);
    }
}

// Pushed frames: the result of Decode tells whether the frame gave a picture.
TEST(CamCtrlReentry, DecodeReportsWhetherAPictureCameOut)
{
    app();
    const struct {
        const char* name;
        QByteArray config;
        long codec;
        QByteArray frame;
        long expected;
        int width; // of the picture read out afterwards, 0: none
    } cases[] = {
        {"same size", jpeg(Qt::green), 0, jpeg(Qt::blue), 0, 160},
        {"size changed", jpeg(Qt::green), 0, jpeg(Qt::blue, 320, 240), 0, 320},
        {"no decoder for the codec", jpeg(Qt::green), 9, jpeg(Qt::blue), 1, 0},
        {"undecodable first frame", QByteArray(64, '\x55'), 0, QByteArray(64, '\x66'), 1, 0},
        {"undecodable later frame", jpeg(Qt::green), 0, QByteArray("\xff\xd8 not a picture", 16), 1, 160},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CMorvaneCamCtrl ctl;
        ctl.resize(160, 120);
        ASSERT_EQ(ctl.InitializeDecoder(c.config, c.codec), 0);
        EXPECT_EQ(ctl.Decode(c.frame, 1), c.expected);
        EXPECT_EQ(readOut(ctl).width, c.width);
    }
}

// Live stream: the frame path waits for the host's handler, so the handler's
// calls must not wait for the frame path.
TEST(CamCtrlReentry, MembersCalledFromOnNewImageOfALiveStream)
{
    app();
    mrv::testpeers::PeerProcess peer;
    const int port = startPeer(peer, 0);
    ASSERT_GT(port, 0);

    // With motion detection a frame also has metadata to hand over: the
    // read-out still gets the picture.
    {
        CMorvaneCamCtrl ctl;
        ctl.resize(320, 240);
        ctl.show();
        ASSERT_EQ(ctl.AddFilter(7), 0);
        QByteArray props(4, '\0');
        props[3] = 25 & 0x0F;
        ASSERT_EQ(ctl.SetFilterProps(7, props), 0);
        QSignalSpy meta(&ctl, &CMorvaneCamCtrl::OnMetaData);
        int images = 0, answered = 0;
        QObject::connect(&ctl, &CMorvaneCamCtrl::OnNewImage, [&] {
            if (++images > 5 && answered < 5 && readOut(ctl).width == 320)
                ++answered;
        });
        ctl.setMediaURL(QString("rtsp://127.0.0.1:%1/h264").arg(port));
        ctl.Play();
        ASSERT_TRUE(QTest::qWaitFor([&] { return images >= 10 && !meta.isEmpty(); }, 20000)) << images;
        EXPECT_EQ(answered, 5);
        ctl.Stop();
    }

    // Stop while the camera's break is already queued: it returns, no
    // broken event follows and no reconnection is armed. The camera sends a
    // few pictures and hangs up while the handler of the fourth runs (the
    // fifth ends with the hang-up); with buffering the stream client reads on
    // meanwhile.
    const QByteArray picture = jpeg(QColor(220, 30, 30));
    std::atomic<bool> hangUp{false};
    mrv::testpeers::TcpServer camera([&](int fd) {
        mrv::testpeers::readRequestHeader(fd);
        std::string out = "HTTP/1.0 200 OK\r\nContent-Type: multipart/x-mixed-replace;boundary=myboundary\r\n\r\n";
        const std::string jpg(picture.constData(), static_cast<std::size_t>(picture.size()));
        for (int i = 0; i < 5; ++i)
            out += "--myboundary\r\nContent-Type: image/jpeg\r\nContent-Length: " + std::to_string(jpg.size()) +
                   "\r\n\r\n" + jpg + "\r\n";
        mrv::testpeers::sendAll(fd, out);
        for (int i = 0; i < 3000 && !hangUp; ++i)
            QThread::msleep(10);
    });
    CMorvaneCamCtrl ctl;
    ctl.resize(160, 120);
    ctl.show();
    ctl.setReconnect(-1);
    ctl.setBuffering(-1);
    QSignalSpy broken(&ctl, &CMorvaneCamCtrl::OnConnectionBroken);
    int images = 0;
    bool breakQueued = false, stopped = false;
    QObject::connect(&ctl, &CMorvaneCamCtrl::OnNewImage, [&] {
        if (++images != 4)
            return;
        hangUp = true;
        for (int i = 0; i < 3000 && ctl.queuedBreaks() == 0; ++i)
            QThread::msleep(10);
        breakQueued = ctl.queuedBreaks() > 0;
        ctl.Stop();
        stopped = true;
    });
    ctl.setBrand(CB_AXIS);
    ctl.setMediaURL(QString("http://127.0.0.1:%1/axis-cgi/mjpg/video.cgi").arg(camera.port()));
    ctl.Play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return stopped; }, 60000)) << images;
    EXPECT_TRUE(breakQueued);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ctl.queuedBreaks() == 0; }, 10000));
    EXPECT_EQ(broken.count(), 0);
    EXPECT_FALSE(ctl.streamStarted());
    EXPECT_EQ(ctl.quickRetries(), 5) << "the stale break armed no reconnection";
}
