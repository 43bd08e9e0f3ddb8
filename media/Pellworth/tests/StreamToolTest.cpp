// mrvtool frames / decode against the GStreamer RTSP peer: the frames the
// tool writes are whole (ffprobe counts as many as the tool delivered) and
// decode; the snapshot is a picture of the stream's size.
#include "MediaClips.h"
#include "TestPeers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>

using namespace mrv::testclips;

namespace {

std::map<std::string, std::string> runTool(const std::string& args, int& rc)
{
    const std::string cmd = std::string(MRV_BINARY_DIR) + "/bin/mrvtool " + args + " 2>&1";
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
    };
    const Case cases[] = {{"/h264", "h264", "h264"}, {"/h265", "h265", "hevc"}, {"/mpeg4", "mpeg4", "m4v"},
                          {"/mjpeg", "jpeg", "mjpeg"}};
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mount);
        const std::string url = "rtsp://127.0.0.1:" + std::to_string(port) + c.mount;
        const std::string out = dir.file(std::string(c.vcodec) + ".raw");
        int rc = 0;
        auto r = runTool("frames --frames 30 --seconds 20 --out " + out + " " + url, rc);
        ASSERT_EQ(rc, 0) << r["line"];
        EXPECT_EQ(r["frames"], "30");
        EXPECT_EQ(r["vcodec"], c.vcodec);
        EXPECT_EQ(r["width"], "320");
        EXPECT_EQ(r["height"], "240");
        EXPECT_GE(std::stoi(r["keyframes"]), 1);
        const std::string typed = dir.file(std::string(c.vcodec) + "." + c.probeFormat);
        std::rename(out.c_str(), typed.c_str());
        EXPECT_EQ(ffprobeFrames(typed), 30);

        const std::string png = dir.file(std::string(c.vcodec) + ".png");
        r = runTool("decode --frames 30 --seconds 20 --snapshot " + png + " " + url, rc);
        ASSERT_EQ(rc, 0) << r["line"];
        EXPECT_EQ(r["decoded"], "30");
        EXPECT_EQ(ffprobeFrames(png), 1);
    }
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
}
