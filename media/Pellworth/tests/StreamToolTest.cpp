// mrvtool frames / decode against the GStreamer RTSP peer and an MJPEG server
// on loopback: the frames the tool writes are whole (ffprobe counts as many
// as the tool delivered) and all decode; the snapshot shows the served
// picture.
#include "MediaClips.h"
#include "TestPeers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mrv/test/TestPaths.h>

using namespace mrv::testclips;

namespace {

std::map<std::string, std::string> runTool(const std::string& args, int& rc)
{
    const std::string cmd = std::string(mrv::test::program("mrvtool")) + " " + args + " 2>&1";
    std::map<std::string, std::string> out;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) {
        rc = -1;
        return out;
    }
    char line[512];
    while (std::fgets(line, sizeof line, p)) {
        std::string l(line);
        if (!l.empty() && l.back() == '\n')
            l.pop_back();
        const auto eq = l.find('=');
        if (eq != std::string::npos)
            out[l.substr(0, eq)] = l.substr(eq + 1);
        else
            out["line"] += l;
    }
    rc = ::pclose(p);
    return out;
}

// The peer's picture is a white ball on black: a picture that is mostly
// dark with some bright pixels is the pattern, a grey or green field from a
// decoder fed broken frames is not.
bool showsTheBall(const Bytes& gray, std::size_t pixels)
{
    if (gray.size() != pixels)
        return false;
    std::size_t dark = 0, bright = 0;
    for (std::uint8_t v : gray) {
        dark += v < 40;
        bright += v > 200;
    }
    return dark > pixels * 8 / 10 && bright > pixels / 200;
}

} // namespace

TEST(StreamToolTest, RtspStreamsComeOutWholeAndDecode)
{
    mrv::testpeers::PeerProcess peer;
    const int port = mrv::testpeers::startRtspPeer(peer);
    ASSERT_GT(port, 0);
    struct Case {
        const char* mount;
        const char* vcodec;
        const char* probeFormat;
        const char* profile; // as ffprobe names it; null: not checked
        int width, height;
    };
    const Case cases[] = {
        {"/h264", "h264", "h264", nullptr, 320, 240},
        {"/h264main", "h264", "h264", "Main", 320, 240},
        {"/h264high", "h264", "h264", "High", 320, 240},
        {"/h265", "h265", "hevc", nullptr, 320, 240},
        {"/mpeg4", "mpeg4", "m4v", nullptr, 320, 240},
        {"/mjpeg", "jpeg", "mjpeg", nullptr, 320, 240},
        {"/h263", "h263", "h263", nullptr, 352, 288},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mount);
        const std::string url = "rtsp://127.0.0.1:" + std::to_string(port) + c.mount;
        const std::string name = c.mount + 1;
        const std::string out = dir.file(name + ".raw");
        int rc = 0;
        auto r = runTool("frames --frames 30 --seconds 20 --out " + out + " " + url, rc);
        ASSERT_EQ(rc, 0) << r["line"];
        EXPECT_EQ(r["frames"], "30");
        EXPECT_EQ(r["vcodec"], c.vcodec);
        EXPECT_EQ(r["width"], std::to_string(c.width));
        EXPECT_EQ(r["height"], std::to_string(c.height));
        // A key picture a second (25 frames): one or two in 30; every JPEG is one.
        const int keys = std::stoi(r["keyframes"]);
        if (std::string(c.vcodec) == "jpeg") {
            EXPECT_EQ(keys, 30);
        } else {
            EXPECT_GE(keys, 1);
            EXPECT_LE(keys, 3);
        }
        EXPECT_EQ(ffprobeFrames(out, c.probeFormat), 30);
        if (c.profile) {
            EXPECT_EQ(ffprobeStream(out, "profile", c.probeFormat), c.profile);
        }

        const std::string png = dir.file(name + ".png");
        r = runTool("decode --frames 30 --seconds 20 --snapshot " + png + " " + url, rc);
        ASSERT_EQ(rc, 0) << r["line"];
        EXPECT_EQ(r["decoded"], "30");
        EXPECT_EQ(r["width"], std::to_string(c.width));
        EXPECT_TRUE(showsTheBall(rawPixels(png), static_cast<std::size_t>(c.width * c.height)));
    }
}

// mrvtool motion connects to an RTSP stream, decodes it and reports motion
// levels: the moving ball shows motion, still colour bars less.
TEST(StreamToolTest, MotionOfAMovingAndAStillPicture)
{
    mrv::testpeers::PeerProcess peer;
    const int port = mrv::testpeers::startRtspPeer(peer);
    ASSERT_GT(port, 0);
    int max[2] = {};
    const char* mounts[] = {"/h264", "/still"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(mounts[i]);
        int rc = 0;
        auto r = runTool("motion --seconds 4 rtsp://127.0.0.1:" + std::to_string(port) + mounts[i], rc);
        ASSERT_EQ(rc, 0) << r["line"];
        ASSERT_EQ(r.count("level"), 1u) << "a level line for each second with pictures";
        ASSERT_EQ(r.count("max"), 1u);
        max[i] = std::stoi(r["max"]);
    }
    EXPECT_GT(max[0], 0) << "the ball moves";
    EXPECT_LT(max[1], max[0]) << "the bars stand still";
}

TEST(StreamToolTest, Refusals)
{
    int rc = 0;
    auto r = runTool("frames --client 20 rtsp://127.0.0.1:1/x", rc);
    EXPECT_NE(rc, 0);
    r = runTool("frames --seconds 2 rtsp://127.0.0.1:1/none", rc);
    EXPECT_NE(rc, 0);
    EXPECT_NE(r["line"].find("cannot connect"), std::string::npos);
    r = runTool("decode --frames x rtsp://127.0.0.1:1/none", rc);
    EXPECT_NE(rc, 0);
}

// A multipart MJPEG server on loopback: whole JPEG images come out.
TEST(StreamToolTest, HttpMultipartJpeg)
{
    TempDir dir;
    ASSERT_TRUE(makeClip("testsrc=size=160x120:rate=25", "-frames:v 10 -pix_fmt yuvj420p -c:v mjpeg -f mjpeg " + dir.file("s.mjpeg")));
    const auto images = splitJpegs(readFile(dir.file("s.mjpeg")));
    mrv::testpeers::TcpServer server([&](int fd) {
        mrv::testpeers::readRequestHeader(fd);
        if (!mrv::testpeers::sendAll(fd, "HTTP/1.0 200 OK\r\nContent-Type: multipart/x-mixed-replace; boundary=myboundary\r\n\r\n"))
            return;
        for (int i = 0; i < 60; ++i) {
            const auto& img = images[static_cast<std::size_t>(i) % images.size()];
            std::string part = "--myboundary\r\nContent-Type: image/jpeg\r\nContent-Length: " + std::to_string(img.size())
                + "\r\n\r\n";
            part.append(img.begin(), img.end());
            part += "\r\n";
            if (!mrv::testpeers::sendAll(fd, part))
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    int rc = 0;
    const std::string out = dir.file("o.mjpeg");
    auto r = runTool("frames --frames 30 --seconds 20 --out " + out + " http://127.0.0.1:" + std::to_string(server.port())
                         + "/mjpg/video.mjpg",
                     rc);
    ASSERT_EQ(rc, 0) << r["line"];
    EXPECT_EQ(r["frames"], "30");
    EXPECT_EQ(r["vcodec"], "jpeg");
    EXPECT_EQ(r["width"], "160");
    EXPECT_EQ(ffprobeFrames(out), 30);

    // The snapshot is one of the served pictures as ffmpeg decodes it.
    const std::string png = dir.file("o.png");
    r = runTool("decode --frames 30 --seconds 20 --snapshot " + png + " http://127.0.0.1:" +
                    std::to_string(server.port()) + "/mjpg/video.mjpg",
                rc);
    ASSERT_EQ(rc, 0) << r["line"];
    EXPECT_EQ(r["decoded"], "30");
    const Bytes shot = rawPixels(png, "rgb24");
    ASSERT_EQ(shot.size(), 160u * 120u * 3u);
    double best = 1e9;
    for (std::size_t i = 0; i < images.size(); ++i) {
        const std::string file = dir.file("src" + std::to_string(i) + ".jpg");
        writeFile(file, images[i]);
        const Bytes ref = rawPixels(file, "rgb24");
        if (ref.size() != shot.size())
            continue;
        double diff = 0;
        for (std::size_t k = 0; k < ref.size(); ++k)
            diff += std::abs(static_cast<int>(ref[k]) - static_cast<int>(shot[k]));
        best = std::min(best, diff / static_cast<double>(ref.size()));
    }
    EXPECT_LT(best, 3.0) << "mean difference per byte from the nearest served picture";
}
