// The stream strings of the makes, played with mrvtool stream from the
// GStreamer RTSP peer serving the test picture at each make's own path.
#include "TestSupport.h"

#include "TestPeers.h"

#include <curl/curl.h>

namespace {

std::string tool(const std::string& args)
{
    return std::string(MRVTOOL_PATH) + " " + args;
}

// The camera query tests' scripted camera, whose ONVIF services answer the
// stream address it is told. It runs while its standard input stays open.
class ScriptedCamera {
public:
    ScriptedCamera()
    {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0)
            return;
        if (::pipe2(out, O_CLOEXEC) != 0) {
            ::close(in[0]);
            ::close(in[1]);
            return;
        }
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, in[0], 0);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        const std::string script = std::string(MRV_SOURCE_DIR) + "/camquery/Falloway/tests/camera_peer.py";
        char* argv[] = {const_cast<char*>("/usr/bin/python3"), const_cast<char*>(script.c_str()), nullptr};
        if (posix_spawn(&pid_, argv[0], &fa, nullptr, argv, environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
        ::close(in[0]);
        ::close(out[1]);
        stdin_ = in[1];
        FILE* f = ::fdopen(out[0], "r");
        char line[64] = {};
        if (f && std::fgets(line, sizeof line, f))
            std::sscanf(line, "port=%d", &port_);
        if (f)
            std::fclose(f);
    }
    ~ScriptedCamera()
    {
        if (stdin_ >= 0)
            ::close(stdin_);
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    int port() const { return port_; }
    // A control request of the camera (POST with a JSON body).
    bool control(const std::string& path, const std::string& json) const
    {
        CURL* c = curl_easy_init();
        const std::string url = "http://127.0.0.1:" + std::to_string(port_) + path;
        curl_easy_setopt(c, CURLOPT_URL, url.c_str());
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, json.c_str());
        curl_easy_setopt(c, CURLOPT_TIMEOUT, 30L);
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, +[](char*, size_t size, size_t n, void*) { return size * n; });
        const CURLcode rc = curl_easy_perform(c);
        long status = 0;
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
        curl_easy_cleanup(c);
        return rc == CURLE_OK && status == 200;
    }

private:
    pid_t pid_ = -1;
    int stdin_ = -1;
    int port_ = 0;
};

// Plays a connection string; the output of mrvtool stream, or the failure.
void expectPlays(const std::string& connection)
{
    const auto played = quillon_test::runShell(tool("stream --frames 5 --seconds 30 '" + connection + "' 2>&1"));
    EXPECT_EQ(played.exitCode, 0) << connection << "\n" << played.out;
    EXPECT_NE(played.out.find("video="), std::string::npos) << connection << "\n" << played.out;
    EXPECT_EQ(played.out.find("video=0 "), std::string::npos) << connection << "\n" << played.out;
}

} // namespace

TEST(BrandStreams, PlayFromTheRtspServer)
{
    mrv::testpeers::PeerProcess peer;
    const int port = peer.start({"/usr/bin/python3", std::string(MRV_SOURCE_DIR) + "/media/testpeers/rtsp_peer.py",
        "--alias", "/h264/ch01/main/av_stream=/h264", "--alias", "/mjpeg/ch01/main/av_stream=/mjpeg", "--alias",
        "/cam/realmonitor=/h264", "--alias", "/tcp_live/ch0_0=/h264", "--alias", "/live/av0=/h264"});
    ASSERT_GT(port, 0) << "the RTSP peer did not start";
    const std::string p = std::to_string(port);
    struct Case {
        const char* brand;
        const char* member;
    };
    // Sony tunnels RTSP in HTTP on the camera's HTTP port, which the peer
    // serves on its RTSP port.
    const Case cases[] = {{"HIKVISION", "H264ConnectionString"}, {"HIKVISION", "MJPEGConnectionString"},
        {"DAHUA", "H264ConnectionString"}, {"DAHUA", "SnapShotString"}, {"SONY", "H264ConnectionString"},
        {"QIHAN", "H264ConnectionString"}, {"APEXIS", "H264ConnectionString"},
        {"INDIGOVISION", "H264ConnectionString"}};
    for (const Case& c : cases) {
        const auto url = quillon_test::runShell(tool(std::string("camurl --brand ") + c.brand
            + " --ip 127.0.0.1 --port " + p + " --rtsp-port " + p + " " + c.member));
        ASSERT_EQ(url.exitCode, 0) << c.brand;
        const std::string connection = url.out.substr(0, url.out.find('\n'));
        ASSERT_FALSE(connection.empty()) << c.brand << " " << c.member;
        expectPlays(connection);
    }
}

TEST(BrandStreams, OnvifPseudoUrlPlaysThroughTheDevicesStreamAddress)
{
    mrv::testpeers::PeerProcess peer;
    const int rtsp = mrv::testpeers::startRtspPeer(peer);
    ASSERT_GT(rtsp, 0) << "the RTSP peer did not start";
    ScriptedCamera camera;
    ASSERT_GT(camera.port(), 0) << "the scripted camera did not start";
    ASSERT_TRUE(camera.control("/__ctl/onvif", "{\"stream_uri\": \"rtsp://127.0.0.1:" + std::to_string(rtsp) + "/h264\"}"));
    // The pseudo URL names the device's HTTP port; the stream client asks
    // the device for the profile's address and plays that.
    const auto url = quillon_test::runShell(tool("camurl --brand ONVIF --ip 127.0.0.1 --port "
        + std::to_string(camera.port()) + " H264ConnectionString"));
    ASSERT_EQ(url.exitCode, 0);
    const std::string connection = url.out.substr(0, url.out.find('\n'));
    ASSERT_NE(connection.find("/onvifvideo?profile=0"), std::string::npos) << connection;
    expectPlays(connection);
}
