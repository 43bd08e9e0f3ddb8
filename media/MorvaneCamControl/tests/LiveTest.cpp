// The control against real stream servers: the GStreamer RTSP peer and an
// MJPEG server on loopback, under the offscreen platform.
#include "CamCtrlFixture.h"
#include "../../Pesgrove/tests/MediaClips.h"

#include <QRegularExpression>
#include <QSignalSpy>

#include <algorithm>
#include <mutex>
#include <set>
#include <thread>
#include <mrv/test/TestPaths.h>

using namespace mrv::camctrl;
using namespace camtest;

namespace {

bool hasBrightAndDark(const Picture& p)
{
    bool bright = false, dark = false;
    for (int y = 0; y < p.height; y += 4)
        for (int x = 0; x < p.width; x += 4) {
            const int luma = p.at(x, y)[0] + p.at(x, y)[1] + p.at(x, y)[2];
            bright |= luma > 600;
            dark |= luma < 90;
        }
    return bright && dark;
}

} // namespace

TEST(CamCtrlLive, RtspPicturesAndReconnectAfterServerRestart)
{
    app();
    mrv::testpeers::PeerProcess peer;
    const int port = startPeer(peer, 0);
    ASSERT_GT(port, 0);

    CMorvaneCamCtrl ctl;
    ctl.resize(320, 240);
    ctl.show();
    QSignalSpy images(&ctl, &CMorvaneCamCtrl::OnNewImage);
    QSignalSpy broken(&ctl, &CMorvaneCamCtrl::OnConnectionBroken);
    QVariant before;
    long size = -1;
    EXPECT_EQ(ctl.GetCurrentImage(0, &before, &size), S_OK_) << "stopped: empty answer";
    EXPECT_EQ(size, 0);

    ctl.setReconnect(-1);
    ctl.setMediaURL(QString("rtsp://127.0.0.1:%1/h264").arg(port));
    ctl.Play();
    EXPECT_EQ(ctl.GetCurrentImage(0, &before, &size), S_FALSE_) << "no frame yet";
    ASSERT_TRUE(QTest::qWaitFor([&] { return images.count() >= 10; }, 20000)) << images.count();
    EXPECT_TRUE(ctl.streamStarted());
    EXPECT_EQ(ctl.RenderMode(), 1) << "no registry key: the intermediate-buffer renderer";

    const Picture p = readOut(ctl);
    ASSERT_EQ(p.width, 320);
    ASSERT_EQ(p.height, 240);
    ASSERT_EQ(p.bytes.size(), 44 + 320 * 240 * 3);
    EXPECT_TRUE(hasBrightAndDark(p)) << "the moving ball on its background";
    QVariant frame;
    long ts = 0;
    ASSERT_EQ(ctl.GetCurrentImageWithTimestamp(0, &frame, &size, &ts), S_OK_);
    EXPECT_EQ(frame.toByteArray().size(), size);
    EXPECT_GT(size, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ctl.shownImage().isNull(); }, 30000));

    peer.stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return broken.count() == 1; }, 20000));
    EXPECT_FALSE(ctl.streamStarted());
    EXPECT_EQ(ctl.quickRetries(), 4) << "a camera that showed pictures is first tried a second later";
    mrv::testpeers::PeerProcess again;
    ASSERT_EQ(startPeer(again, port), port);
    const int seen = images.count();
    ASSERT_TRUE(QTest::qWaitFor([&] { return images.count() >= seen + 10; }, 30000)) << "reconnected";
    EXPECT_TRUE(hasBrightAndDark(readOut(ctl)));
    EXPECT_EQ(ctl.reconnectDelay(), 5000) << "the picture is back: the back-off starts again";
    EXPECT_EQ(ctl.quickRetries(), 5);
    ctl.Stop();
    EXPECT_EQ(ctl.GetCurrentImage(0, &frame, &size), S_OK_);
    EXPECT_FALSE(frame.isValid());
    EXPECT_EQ(size, 0);
}

// A window that shows and records: with EveryFrame the tap sees each frame
// the control decodes and shows, before its OnNewImage, so the frame that
// GetCurrentImage(0) gives in the handler was tapped already; a decoded
// picture never stands for more than the frames tapped.
TEST(CamCtrlLive, EveryFrameTapSeesTheShownFrames)
{
    app();
    mrv::testpeers::PeerProcess peer;
    const int port = startPeer(peer, 0);
    ASSERT_GT(port, 0);

    CMorvaneCamCtrl ctl;
    ctl.resize(320, 240);
    ctl.show();
    std::mutex lock;
    std::vector<QByteArray> frames;
    ctl.setFrameTap(
        [&](const std::uint8_t* data, int length, long, int) {
            std::lock_guard g(lock);
            frames.emplace_back(reinterpret_cast<const char*>(data), length);
        },
        CMorvaneCamCtrl::TapMode::EveryFrame);
    int images = 0, matched = 0;
    QObject::connect(&ctl, &CMorvaneCamCtrl::OnNewImage, [&] {
        ++images;
        QVariant frame;
        long size = 0;
        if (ctl.GetCurrentImage(0, &frame, &size) != S_OK_ || size <= 0)
            return;
        std::lock_guard g(lock);
        if (std::find(frames.begin(), frames.end(), frame.toByteArray()) != frames.end())
            ++matched;
    });
    ctl.setMediaURL(QString("rtsp://127.0.0.1:%1/h264").arg(port));
    ctl.Play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return images >= 20; }, 30000)) << images;
    ctl.Stop();
    std::lock_guard g(lock);
    EXPECT_EQ(matched, images);
    EXPECT_GE(static_cast<int>(frames.size()), images);
}

TEST(CamCtrlLive, MjpegOverHttp)
{
    app();
    MjpegServer server(jpeg(QColor(220, 30, 30)));
    CMorvaneCamCtrl ctl;
    ctl.resize(160, 120);
    ctl.show();
    QSignalSpy images(&ctl, &CMorvaneCamCtrl::OnNewImage);
    ctl.setBrand(CB_AXIS);
    ctl.setMediaUserName("viewer");
    ctl.setMediaURL(QString("http://someone:wrong@127.0.0.1:%1/axis-cgi/mjpg/video.cgi").arg(server.port()));
    ctl.Play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return images.count() >= 5; }, 15000));
    const Picture p = readOut(ctl);
    ASSERT_EQ(p.width, 160);
    ASSERT_EQ(p.height, 120);
    const std::uint8_t* c = p.at(80, 60);
    EXPECT_GT(c[2], 180) << "red";
    EXPECT_LT(c[1], 80);
    EXPECT_LT(c[0], 80);

    QVariant region;
    long size = 0;
    ASSERT_EQ(ctl.GetCurrentImageRegion(1, &region, &size, -1, -1, 100, 50), S_OK_);
    EXPECT_EQ(size, 44 + 96 * 50 * 3) << "width made a multiple of 8";
    ctl.Stop();
    server.stop();
}

TEST(CamCtrlLive, FailedConnectionsBackOff)
{
    app();
    CMorvaneCamCtrl ctl;
    QSignalSpy failed(&ctl, &CMorvaneCamCtrl::OnConnectionFailed);
    ctl.setMediaURL("ftp://127.0.0.1/x");
    ctl.Play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return failed.count() == 1; }, 30000));
    EXPECT_EQ(ctl.reconnectDelay(), 5000) << "no retry without Reconnect";

    // A closed port with Reconnect: each failure doubles the next delay.
    int closedPort = 0;
    {
        mrv::testpeers::TcpServer probe([](int) {});
        closedPort = probe.port();
    }
    ctl.setReconnect(-1);
    ctl.setNetworkTimeout(2000);
    ctl.setMediaURL(QString("http://127.0.0.1:%1/video").arg(closedPort));
    ctl.Play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return failed.count() == 2; }, 10000));
    EXPECT_EQ(ctl.reconnectDelay(), 10000);
    ctl.setMediaURL("");
    ctl.Play();
    QTest::qWait(200);
    EXPECT_EQ(failed.count(), 2) << "an empty address only stops";
}

// Stop while the connection thread is still connecting (the camera took
// the request and says nothing): the host's thread must not read the
// parsers that thread is making. The camera is another process, as for
// mrvtool camctl, where the thread checker saw it: a server in this
// process would order the two threads through its accept().
TEST(CamCtrlLive, StopWhileTheCameraConnects)
{
    app();
    QTemporaryDir dir;
    const QString asked = dir.filePath("asked");
    mrv::testpeers::PeerProcess camera;
    const int port = camera.start({"/usr/bin/python3", "-c", R"(
import socket, sys
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen(1)
print("PORT=%d" % s.getsockname()[1], flush=True)
c, _ = s.accept()
head = b""
while b"\r\n\r\n" not in head:
    head += c.recv(512)
open(sys.argv[1], "w").write(head.decode())
while c.recv(512):
    pass
)",
                                   asked.toStdString()});
    ASSERT_GT(port, 0);
    CMorvaneCamCtrl ctl;
    ctl.setStreamClient(6, 5);
    ctl.setMediaURL(QString("http://127.0.0.1:%1/mjpg/video.mjpg").arg(port));
    ctl.Play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(asked); }, 30000));
    ctl.Stop();
    EXPECT_FALSE(ctl.streamStarted());
}

TEST(CamCtrlTool, CamctlWritesThePicture)
{
    app();
    MjpegServer server(jpeg(QColor(30, 30, 220), 176, 144));
    RequestRecorder camera;
    QTemporaryDir dir;
    const QString png = dir.filePath("shot.png");
    // --ptz left clicks an eighth of the way in from the left of the 640 x 480
    // control, half way down.
    const auto tool = mrv::test::runProgram(
        {mrv::test::program("mrvtool"), "camctl", "--url",
         "http://127.0.0.1:" + std::to_string(server.port()) + "/mjpg/video.mjpg", "--client", "6", "--transport", "5",
         "--seconds", "2", "--snapshot", png.toStdString(), "--ptz", "left", "--ptz-url",
         "http://127.0.0.1:" + std::to_string(camera.port()) + "/axis-cgi/com/ptz.cgi"},
        30000);
    const QString out = QString::fromStdString(tool.out);
    EXPECT_EQ(tool.exit, 0) << out.toStdString();
    EXPECT_TRUE(out.contains("event=OnNewImage first"));
    EXPECT_TRUE(out.contains("event=OnMouseDown button=1 shift=0 x=80 y=240"));
    EXPECT_TRUE(out.contains("ptz=left"));
    ASSERT_EQ(camera.lines().size(), 1u);
    EXPECT_EQ(camera.lines()[0], "GET /axis-cgi/com/ptz.cgi?imagewidth=641&imageheight=481&center=80,240 HTTP/1.1");
    EXPECT_TRUE(out.contains(QRegularExpression("images=[1-9][0-9]* width=176 height=144"))) << out.toStdString();
    const QImage shot(png);
    ASSERT_EQ(shot.size(), QSize(176, 144));
    EXPECT_GT(qBlue(shot.pixel(88, 72)), 180);
    server.stop();
}

// A camera of the database, as the live viewer shows it: its make's driver
// gives the MJPEG address from the camera's address and port, and the
// picture comes from there. A code without a camera is refused.
TEST(CamCtrlTool, CamctlPlaysACameraOfTheDatabase)
{
    app();
    MjpegServer server(jpeg(QColor(220, 30, 30), 176, 144));
    QTemporaryDir dir;
    const QString db = dir.filePath("vureda.ddd");
    auto run = [](const QStringList& args, QString* out = nullptr) {
        std::vector<std::string> argv{mrv::test::program("mrvtool")};
        for (const QString& a : args)
            argv.push_back(a.toStdString());
        const auto tool = mrv::test::runProgram(argv, 60000);
        if (out)
            *out = QString::fromStdString(tool.out + tool.err);
        return tool.exit;
    };
    ASSERT_EQ(run({"db", "init", db}), 0);
    ASSERT_EQ(run({"cam", "add", "--db", db, "--brand", "AXIS", "--model", "AXIS 211 Network Camera", "--ip",
                   "127.0.0.1", "--port", QString::number(server.port()), "--name", "Gate"}),
              0);
    QString out;
    const QString png = dir.filePath("gate.png");
    EXPECT_EQ(run({"camctl", "--db", db, "--cam", "0", "--seconds", "2", "--snapshot", png}, &out), 0)
        << out.toStdString();
    EXPECT_TRUE(out.contains("camera=0 name=Gate make=AXIS brand=0")) << out.toStdString();
    EXPECT_TRUE(out.contains(QString("url=http://127.0.0.1:%1/axis-cgi/mjpg/video.cgi").arg(server.port())))
        << out.toStdString();
    EXPECT_TRUE(out.contains(QRegularExpression("images=[1-9][0-9]* width=176 height=144"))) << out.toStdString();
    EXPECT_GT(qRed(QImage(png).pixel(88, 72)), 180);

    EXPECT_NE(run({"camctl", "--db", db, "--cam", "7", "--seconds", "1"}, &out), 0);
    EXPECT_TRUE(out.contains("no camera 7")) << out.toStdString();
    EXPECT_NE(run({"camctl", "--db", db, "--cam", "0", "--url", "http://x/"}), 0) << "one source only";
    server.stop();
}

// High-profile H.264, MPEG-4 (set up from the configuration at the head of a
// key frame), H.265 (set up from the parameter sets before the first picture)
// and H.263 from the RTSP peer: the pictures are the peer's moving ball at
// its size.
TEST(CamCtrlLive, OtherCodecsOverRtsp)
{
    app();
    mrv::testpeers::PeerProcess peer;
    const int port = startPeer(peer, 0);
    ASSERT_GT(port, 0);
    const struct {
        const char* mount;
        int width, height;
    } streams[] = {{"/h264high", 320, 240}, {"/mpeg4", 320, 240}, {"/h265", 320, 240}, {"/h263", 352, 288}};
    for (const auto& [mount, width, height] : streams) {
        SCOPED_TRACE(mount);
        CMorvaneCamCtrl ctl;
        ctl.resize(320, 240);
        ctl.show();
        QSignalSpy images(&ctl, &CMorvaneCamCtrl::OnNewImage);
        QSignalSpy failed(&ctl, &CMorvaneCamCtrl::OnConnectionBroken);
        ctl.setMediaURL(QString("rtsp://127.0.0.1:%1%2").arg(port).arg(mount));
        ctl.Play();
        ASSERT_TRUE(QTest::qWaitFor([&] { return images.count() >= 10; }, 20000)) << images.count();
        const Picture p = readOut(ctl);
        ASSERT_EQ(p.width, width);
        ASSERT_EQ(p.height, height);
        EXPECT_TRUE(hasBrightAndDark(p));
        EXPECT_EQ(failed.count(), 0);
        ctl.Stop();
    }
}

// A host that keeps frames as received takes them through the tap: on one
// pipeline thread, in stream order, from the first frame with parameter sets,
// without OnNewImage; the tap's first picture after a reconnection ends the
// back-off as a shown picture does.
TEST(CamCtrlLive, KeptFramesGoToTheTapInStreamOrder)
{
    app();
    mrv::testpeers::PeerProcess peer;
    const int port = startPeer(peer, 0);
    ASSERT_GT(port, 0);

    CMorvaneCamCtrl ctl;
    QSignalSpy images(&ctl, &CMorvaneCamCtrl::OnNewImage);
    QSignalSpy broken(&ctl, &CMorvaneCamCtrl::OnConnectionBroken);
    std::mutex lock;
    std::vector<QByteArray> frames;
    std::vector<long> stamps;
    std::set<std::thread::id> threads;
    ctl.setFrameTap([&](const std::uint8_t* data, int length, long stampMs, int) {
        std::lock_guard g(lock);
        frames.emplace_back(reinterpret_cast<const char*>(data), length);
        stamps.push_back(stampMs);
        threads.insert(std::this_thread::get_id());
    });
    auto count = [&] {
        std::lock_guard g(lock);
        return frames.size();
    };
    ctl.AddFilter(11);
    ctl.setReconnect(-1);
    ctl.setMediaURL(QString("rtsp://127.0.0.1:%1/h264").arg(port));
    ctl.Play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return count() >= 25; }, 20000)) << count();
    {
        std::lock_guard g(lock);
        EXPECT_EQ(threads.size(), 1u);
        EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
        const QByteArray& first = frames.front();
        bool params = false;
        for (qsizetype i = 0; i + 3 < first.size() && !params; ++i)
            params = first[i] == 0 && first[i + 1] == 0 && first[i + 2] == 1 && (first[i + 3] & 0x1F) == 7;
        EXPECT_TRUE(params) << "the first frame carries the parameter sets";
        EXPECT_TRUE(std::is_sorted(stamps.begin(), stamps.end()));
    }
    EXPECT_EQ(images.count(), 0);

    peer.stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return broken.count() == 1; }, 20000));
    EXPECT_EQ(ctl.quickRetries(), 4);
    mrv::testpeers::PeerProcess again;
    ASSERT_EQ(startPeer(again, port), port);
    const std::size_t seen = count();
    ASSERT_TRUE(QTest::qWaitFor([&] { return count() >= seen + 10 && ctl.quickRetries() == 5; }, 30000))
        << "reconnected";
    EXPECT_EQ(ctl.reconnectDelay(), 5000);
    ctl.Stop();
    EXPECT_EQ(images.count(), 0);
}

// Snapshot mode ("snap" schemes): the control keeps the first picture and
// stops; the picture stays on show.
TEST(CamCtrlLive, SnapshotModeKeepsOnePicture)
{
    app();
    MjpegServer server(jpeg(QColor(30, 200, 30)));
    CMorvaneCamCtrl ctl;
    ctl.resize(160, 120);
    ctl.show();
    QSignalSpy images(&ctl, &CMorvaneCamCtrl::OnNewImage);
    ctl.setBrand(CB_AXIS);
    ctl.setMediaURL(QString("snaphttp://127.0.0.1:%1/axis-cgi/jpg/image.cgi").arg(server.port()));
    ctl.Play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ctl.hasStillImage(); }, 15000));
    QTest::qWait(500);
    EXPECT_EQ(images.count(), 1) << "one picture, then the control stops";
    EXPECT_FALSE(ctl.streamStarted());
    const QImage shown = ctl.shownImage();
    ASSERT_FALSE(shown.isNull());
    EXPECT_GT(qGreen(shown.pixel(shown.width() / 2, shown.height() / 2)), 150);
    server.stop();
}

// A snapshot of every chroma layout a camera or ffmpeg writes (4:4:4 is
// ffmpeg's choice for RGB input) shows the picture ffmpeg decodes from the
// same bytes, not a flat or empty one; also when the control stays hidden
// until the picture has come, as the new-camera wizard holds it.
TEST(CamCtrlLive, SnapshotShowsWhatFfmpegDecodes)
{
    app();
    mrv::testclips::TempDir dir;
    for (const char* layout : {"yuvj444p", "yuvj422p", "yuvj420p"}) {
        SCOPED_TRACE(layout);
        const std::string file = dir.file(std::string(layout) + ".jpg");
        ASSERT_TRUE(mrv::testclips::makeClip("testsrc2=size=160x120", std::string("-frames:v 1 -pix_fmt ") + layout +
                                                                          " -f mjpeg '" + file + "'"));
        const mrv::testclips::Bytes bytes = mrv::testclips::readFile(file);
        const mrv::testclips::Bytes expected = mrv::testclips::rawPixels(file, "rgb24");
        ASSERT_EQ(expected.size(), std::size_t{160 * 120 * 3});
        MjpegServer server(QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
        CMorvaneCamCtrl ctl;
        ctl.resize(160, 120);
        ctl.setBrand(CB_AXIS);
        ctl.setMediaURL(QString("snaphttp://127.0.0.1:%1/axis-cgi/jpg/image.cgi").arg(server.port()));
        ctl.Play();
        ASSERT_TRUE(QTest::qWaitFor([&] { return ctl.hasStillImage(); }, 15000));
        ctl.show();
        const QImage shown = ctl.grab().toImage().convertToFormat(QImage::Format_RGB888);
        ASSERT_EQ(shown.size(), QSize(160, 120));
        double difference = 0;
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 160; ++x)
                for (int c = 0; c < 3; ++c)
                    difference += std::abs(int(shown.constScanLine(y)[x * 3 + c]) - int(expected[(y * 160 + x) * 3 + c]));
        EXPECT_LT(difference / (160 * 120 * 3), 6.0);
        ctl.Stop();
        server.stop();
    }
}

// Through the stream relay: the control asks the relay for the camera's
// stream and shows the pictures of its answer.
TEST(CamCtrlLive, PicturesThroughTheRelay)
{
    app();
    const QByteArray picture = jpeg(QColor(220, 30, 30));
    std::string request;
    std::mutex lock;
    mrv::testpeers::TcpServer relay([&](int fd) {
        const std::string head = mrv::testpeers::readRequestHeader(fd);
        {
            std::lock_guard g(lock);
            request = head;
        }
        std::string out = "HTTP/1.0 200 OK\r\nContent-Type: multipart/x-mixed-replace;boundary=myboundary\r\n"
                          "x-mrv-channels: video=mjpeg\r\n\r\n--myboundary";
        if (!mrv::testpeers::sendAll(fd, out))
            return;
        const std::string jpg(picture.constData(), static_cast<std::size_t>(picture.size()));
        for (int i = 0; i < 500; ++i) {
            const std::string part = "\r\nContent-Type: image/jpeg\r\nx-mrv-timestamp: " + std::to_string(1000 + 40 * i)
                + "\r\n\r\n" + jpg + "--myboundary";
            if (!mrv::testpeers::sendAll(fd, part))
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
        }
    });
    CMorvaneCamCtrl ctl;
    ctl.resize(160, 120);
    ctl.show();
    QSignalSpy images(&ctl, &CMorvaneCamCtrl::OnNewImage);
    ctl.setBrand(CB_AXIS);
    ctl.setDispatcher(QString("127.0.0.1:%1").arg(relay.port()));
    ctl.setMediaUserName("viewer");
    ctl.setMediaPassword("pw");
    ctl.setMediaURL("http://10.9.8.7/axis-cgi/mjpg/video.cgi");
    ctl.Play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return images.count() >= 5; }, 15000)) << images.count();
    {
        std::lock_guard g(lock);
        EXPECT_EQ(request.rfind("GET /dispatcher.cgi?", 0), 0u) << request;
    }
    const Picture p = readOut(ctl);
    ASSERT_EQ(p.width, 160);
    EXPECT_GT(p.at(80, 60)[2], 180) << "red";
    ctl.Stop();
    relay.stop();
}
