// The stream strings of the makes, played with mrvtool stream from the
// GStreamer RTSP peer serving the test picture at each make's own path.
#include "TestSupport.h"

#include "TestPeers.h"
#include "mrv/url/Url.h"

#include <curl/curl.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <mrv/test/TestPaths.h>

namespace {

std::string tool(const std::string& args)
{
    return std::string(mrv::test::program("mrvtool")) + " " + args;
}

// The HTTP status of a GET (or of a POST of body), or 0 when the request
// failed.
long httpStatus(const std::string& url, const char* body = nullptr)
{
    CURL* c = curl_easy_init();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    if (body)
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, body);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, 30L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, +[](char*, size_t size, size_t n, void*) { return size * n; });
    const CURLcode rc = curl_easy_perform(c);
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(c);
    return rc == CURLE_OK ? status : 0;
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
        const std::string script = std::string(mrv::test::source("camquery/Falloway/tests/camera_peer.py"));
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
        return httpStatus("http://127.0.0.1:" + std::to_string(port_) + path, json.c_str()) == 200;
    }

private:
    pid_t pid_ = -1;
    int stdin_ = -1;
    int port_ = 0;
};

// Plays a connection string (mrvtool stream with `options`, its diagnostic
// log on its error output); the output, once checked.
std::string expectPlays(const std::string& connection, const std::string& options = "")
{
    const auto played = quillon_test::runShell("MORVANE_DIAGLOG=stderr " +
        tool("stream " + options + " --frames 5 --seconds 30 '" + connection + "' 2>&1"));
    EXPECT_EQ(played.exitCode, 0) << connection << "\n" << played.out;
    EXPECT_NE(played.out.find("video="), std::string::npos) << connection << "\n" << played.out;
    EXPECT_EQ(played.out.find("video=0 "), std::string::npos) << connection << "\n" << played.out;
    return played.out;
}

// The path and query of a URL: what a camera reads of a request.
std::string pathAndQuery(const std::string& url)
{
    mrv::url::Parts parts;
    return mrv::url::split(url, parts) ? parts.path : std::string("(no URL: " + url + ")");
}

// What the camera gets of a stream string: its path and query without the
// codec hint, which is for the stream client alone.
std::string cameraRequest(const std::string& connection)
{
    std::string path = pathAndQuery(connection);
    for (std::size_t at; (at = path.find("forcecodec=")) != std::string::npos && at > 0;) {
        const std::size_t end = path.find('&', at);
        path.erase(at - 1, end == std::string::npos ? std::string::npos : end - at + 1);
    }
    if (path.find('?') == std::string::npos && path.find('&') != std::string::npos)
        path[path.find('&')] = '?';
    return path;
}

// The request URIs of the RTSP peer's DESCRIBE requests so far.
std::vector<std::string> described(const std::string& log)
{
    std::vector<std::string> uris;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("DESCRIBE ", 0) == 0)
            uris.push_back(line.substr(9));
    return uris;
}

struct PlayCase {
    const char* brand;
    const char* member;
    const char* options = "";
    const char* streamOptions = "";
    const char* password = nullptr; // the camera's, given to camurl on standard input
};

// The string mrvtool camurl prints for a case, the camera's HTTP and RTSP
// ports both at `port`.
std::string connectionOf(int port, const PlayCase& c)
{
    const std::string p = std::to_string(port);
    const std::string feed = c.password ? "printf '%s\\n' '" + std::string(c.password) + "' | " : "";
    const auto url = quillon_test::runShell(feed + tool(std::string("camurl --brand ") + c.brand + " " + c.options
        + (c.password ? " --password -" : "") + " --ip 127.0.0.1 --port " + p + " --rtsp-port " + p + " " + c.member));
    EXPECT_EQ(url.exitCode, 0) << c.brand;
    return url.out.substr(0, url.out.find('\n'));
}

// Plays the string of each case from the RTSP peer that logs its requests
// into `log`; the camera gets the path and query the make wrote.
void playEach(int port, const std::string& log, const std::vector<PlayCase>& cases)
{
    for (const PlayCase& c : cases) {
        const std::string connection = connectionOf(port, c);
        ASSERT_FALSE(connection.empty()) << c.brand << " " << c.member;
        const std::size_t before = described(log).size();
        expectPlays(connection, c.streamOptions);
        const std::vector<std::string> uris = described(log);
        ASSERT_GT(uris.size(), before) << connection;
        EXPECT_EQ(pathAndQuery(uris[before]), cameraRequest(connection)) << c.brand << " " << c.member;
    }
}

std::string peerLog(const char* name)
{
    const std::string log =
        (std::filesystem::temp_directory_path() / ("quillon_" + std::string(name) + "_" + std::to_string(::getpid())))
            .string();
    std::filesystem::remove(log);
    return log;
}

// The RTSP peer serving the test pictures at every make's own path.
int startBrandPeer(mrv::testpeers::PeerProcess& peer, const std::string& log)
{
    std::vector<std::string> argv = {"/usr/bin/python3", mrv::test::source("media/testpeers/rtsp_peer.py"),
        "--log", log};
    for (const char* alias : {"/h264/ch01/main/av_stream=/h264", "/mjpeg/ch01/main/av_stream=/mjpeg",
             "/cam/realmonitor=/h264", "/tcp_live/ch0_0=/h264", "/live/av0=/h264", "/play1.sdp=/h264",
             "/live3.sdp=/h264", "/profile2/media.smp=/h264", "/h264unicast=/h264", "/rtsph264cif=/h264",
             "/000000010500001101.sdp=/h264", "/ch0=/h264", "/0=/h264", "/img/media.sav=/mpeg4", "/stream1=/h264",
             "/rtpvideo1.sdp=/h264", "/fenwyn.cgi=/h264", "/transcoded.cgi=/mpeg4"})
        argv.insert(argv.end(), {"--alias", alias});
    return peer.start(argv);
}

// Each make's string is a test of its own: a stream played start to end
// takes seconds on a loaded machine, and a failure names the make.
class BrandStream : public ::testing::TestWithParam<PlayCase> {};

} // namespace

// Plays the string mrvtool camurl prints for the case, the camera's HTTP and
// RTSP ports both at the peer's port. Sony, Pelco's older generations and
// the virtual cameras' rhttp strings tunnel RTSP in HTTP on the camera's HTTP
// port, which the peer serves on its RTSP port. The camera gets the path and
// query the make wrote.
TEST_P(BrandStream, PlaysFromTheRtspServer)
{
    const PlayCase& c = GetParam();
    const std::string log = peerLog("brand");
    mrv::testpeers::PeerProcess peer;
    const int port = startBrandPeer(peer, log);
    ASSERT_GT(port, 0) << "the RTSP peer did not start";
    playEach(port, log, {c});
    std::filesystem::remove(log);
}

INSTANTIATE_TEST_SUITE_P(Makes, BrandStream,
    ::testing::Values(PlayCase{"HIKVISION", "H264ConnectionString"}, PlayCase{"HIKVISION", "MJPEGConnectionString"},
        PlayCase{"DAHUA", "H264ConnectionString"}, PlayCase{"DAHUA", "SnapShotString"},
        // Another channel's second stream is another query.
        PlayCase{"DAHUA", "H264ConnectionString 23", "--channel 7 --set num=8"},
        PlayCase{"SONY", "H264ConnectionString"}, PlayCase{"QIHAN", "H264ConnectionString"},
        PlayCase{"APEXIS", "H264ConnectionString"}, PlayCase{"INDIGOVISION", "H264ConnectionString"},
        PlayCase{"DLINK", "H264ConnectionString", "--set BrandConectionString=6"},
        PlayCase{"SAMSUNG", "H264ConnectionString", "--set BrandConectionString=2"},
        PlayCase{"SAMSUNG", "H264ConnectionString"},
        PlayCase{"VIVOTEK", "H264ConnectionString", "--model 'VIVOTEK VS8801' --channel 3"},
        PlayCase{"LILIN", "H264ConnectionString", "--model 'LILIN IPR-720'"},
        PlayCase{"TRUVISION", "H264ConnectionString"}, PlayCase{"ZTE", "H264ConnectionString"},
        PlayCase{"ZTE", "SnapShotString"}, PlayCase{"FLIR", "H264ConnectionString"},
        PlayCase{"GRANDSTREAM", "H264ConnectionString"}, PlayCase{"CISCO", "MPEG4ConnectionString"},
        PlayCase{"PLANET", "MPEG4ConnectionString"},
        PlayCase{"PELCO", "H264ConnectionString", "--set BrandConectionString=4"},
        PlayCase{"PELCO", "H264ConnectionString", "--set BrandConectionString=2"},
        PlayCase{"XTS", "H264ConnectionString"},
        PlayCase{"MORVANE", "H264ConnectionString", "--model 'MORVANE Virtual Matrix'"},
        PlayCase{"MORVANE", "MPEG4ConnectionString", "--model 'MORVANE Transcoded Camera'"}),
    [](const ::testing::TestParamInfo<PlayCase>& info) {
        std::string name = std::string(info.param.brand) + "_" + info.param.member + "_" + std::to_string(info.index);
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });


// The drivers write the login into the stream string; the stream client
// takes it from there (decoded), for each way a stream travels, and never
// writes it into its log.
TEST(BrandStreams, AStringWithALoginPlays)
{
    const std::string log = peerLog("login");
    mrv::testpeers::PeerProcess peer;
    const int port = peer.start({"/usr/bin/python3", mrv::test::source("media/testpeers/rtsp_peer.py"),
        "--auth", "basic", "--user", "user", "--password", "p@ss:w/rd", "--log", log, "--alias",
        "/h264/ch01/main/av_stream=/h264"});
    ASSERT_GT(port, 0) << "the RTSP peer did not start";
    const char* user = "--user user";
    const char* password = "p@ss:w/rd";
    const std::vector<PlayCase> cases = {
        {"HIKVISION", "H264ConnectionString", user, "", password},              // RTP over UDP
        {"HIKVISION", "H264ConnectionString", user, "--transport 3", password}, // interleaved in the RTSP connection
        {"HIKVISION", "H264ConnectionString", user, "--transport 4", password}, // tunnelled in HTTP
    };
    for (const PlayCase& c : cases) {
        const std::string connection = connectionOf(port, c);
        ASSERT_NE(connection.find("user:p%40ss%3Aw%2Frd@"), std::string::npos) << connection;
        const std::string out = expectPlays(connection, c.streamOptions);
        EXPECT_EQ(out.find("p@ss"), std::string::npos) << out;
        EXPECT_EQ(out.find("p%40ss"), std::string::npos) << out;
    }
    std::filesystem::remove(log);
}

// Multicast (rtpm) in a network of this test's own, where the group stays on
// the loopback interface; with a login too.
TEST(BrandStreams, AMulticastStringPlays)
{
    if (!mrv::testpeers::enterPrivateNetwork())
        GTEST_SKIP() << "needs a private network namespace";
    const std::string log = peerLog("rtpm");
    mrv::testpeers::PeerProcess peer;
    const int port = peer.start({"/usr/bin/python3", mrv::test::source("media/testpeers/rtsp_peer.py"),
        "--auth", "basic", "--user", "user", "--password", "p@ss:w/rd", "--log", log, "--alias",
        "/axis-media/media.amp=/h264"});
    ASSERT_GT(port, 0) << "the RTSP peer did not start";
    const std::string connection =
        connectionOf(port, {"AXIS", "H264ConnectionString 0 false 255 10", "--user user", "", "p@ss:w/rd"});
    ASSERT_EQ(connection.rfind("rtpm://", 0), 0u) << connection;
    playEach(port, log, {{"AXIS", "H264ConnectionString 0 false 255 10", "--user user", "", "p@ss:w/rd"}});
    std::filesystem::remove(log);
}

TEST(BrandStreams, OnvifPseudoUrlPlaysThroughTheDevicesStreamAddress)
{
    // Each profile of the camera has a stream of its own at the peer.
    const std::string log = peerLog("onvif");
    mrv::testpeers::PeerProcess peer;
    const int rtsp = peer.start({"/usr/bin/python3", mrv::test::source("media/testpeers/rtsp_peer.py"),
        "--log", log, "--alias", "/profile_1=/h264", "--alias", "/profile_2=/mjpeg"});
    ASSERT_GT(rtsp, 0) << "the RTSP peer did not start";
    ScriptedCamera camera;
    ASSERT_GT(camera.port(), 0) << "the scripted camera did not start";
    ASSERT_TRUE(camera.control("/__ctl/onvif",
                               "{\"stream_uri\": \"rtsp://127.0.0.1:" + std::to_string(rtsp) + "/{token}\"}"));
    // The pseudo URL names the device's HTTP port; the stream client asks
    // the device for the profile's address and plays that: the first stream
    // the first profile, the second stream the second.
    struct Case {
        const char* member;
        const char* profile;
        const char* path;
    };
    const Case cases[] = {{"H264ConnectionString", "profile=0", "/profile_1"},
                          {"H264ConnectionString 16", "profile=1", "/profile_2"}};
    for (const Case& c : cases) {
        const auto url = quillon_test::runShell(tool("camurl --brand ONVIF --ip 127.0.0.1 --port "
            + std::to_string(camera.port()) + " " + c.member));
        ASSERT_EQ(url.exitCode, 0);
        const std::string connection = url.out.substr(0, url.out.find('\n'));
        ASSERT_NE(connection.find(std::string("/onvifvideo?") + c.profile + "&"), std::string::npos) << connection;
        const std::size_t before = described(log).size();
        expectPlays(connection);
        const std::vector<std::string> uris = described(log);
        ASSERT_GT(uris.size(), before) << connection;
        EXPECT_EQ(pathAndQuery(uris[before]), c.path) << connection;
    }
    std::filesystem::remove(log);
}

namespace {

// The last line of the peer's request log, once it is there.
std::string lastRequest(const std::string& log, std::size_t count)
{
    for (int i = 0; i < 3000; ++i) {
        std::ifstream in(log);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        if (lines.size() >= count)
            return lines[count - 1];
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
}

} // namespace

TEST(BrandStreams, ImagesAndMjpegFromTheCamerasWebServer)
{
    const std::string log = (std::filesystem::temp_directory_path() / ("quillon_http_" + std::to_string(::getpid()))).string();
    std::filesystem::remove(log);
    mrv::testpeers::PeerProcess peer;
    const int port = peer.start({"/usr/bin/python3", mrv::test::source("drivers/Quillon/tests/http_request_peer.py"),
        "--log", log});
    ASSERT_GT(port, 0) << "the HTTP peer did not start";
    struct Case {
        const char* args;
        const char* request; // the request line the server logs
    };
    // The preset-like texts and resolution names arrive as the server parses them.
    const Case cases[] = {
        {"--brand VIVOTEK --channel 3 --set num=4 MJPEGConnectionString 19 0 25 0", "GET /video2.mjpg?channel=2&quality=5 HTTP/1.1"},
        {"--brand DLINK --set BrandConectionString=5 SnapShotString", "GET /image/jpeg.cgi?channel=0&quality=3 HTTP/1.1"},
        {"--brand LILIN --model 'LILIN IPR-720' MJPEGConnectionString 0 255 30", "GET /getimage?camera=1&delay=3&fmt=sif HTTP/1.1"},
        {"--brand PANASONIC --model 'PANASONIC BB-HCM311' SnapShotString 0 1 1",
         "GET /SnapshotJPEG?Resolution=640x480&Quality=Motion HTTP/1.1"},
        {"--brand SAMSUNG --model 'SAMSUNG SNC-B2331' MJPEGConnectionString 0 2 10",
         "GET /public/video.cgi?ch=1&resolution=full%20hd&fps=10 HTTP/1.1"},
        {"--brand ACTI --model 'ACTI KCM-5111' SnapShotString", "GET /cgi-bin/cmd/encoder?SNAPSHOT&N=N640x480,50&channel=1 HTTP/1.1"},
        {"--brand BOSCH --model 'BOSCH NBN-733V' SnapShotString", "GET /snap.jpg?JpegSize=XL&JpegCam=1 HTTP/1.1"},
        {"--brand EQUITEL MJPEGConnectionString 32", "GET /video2.mjpg?channel=0&quality=3 HTTP/1.1"},
    };
    std::size_t count = 0;
    for (const Case& c : cases) {
        const auto url = quillon_test::runShell(tool(std::string("camurl ") + c.args + " --ip 127.0.0.1 --port "
            + std::to_string(port)));
        ASSERT_EQ(url.exitCode, 0) << c.args;
        const std::string address = url.out.substr(0, url.out.find('\n'));
        ASSERT_EQ(address.rfind("http://", 0), 0u) << c.args << ": " << address;
        EXPECT_EQ(httpStatus(address), 200) << address;
        const std::string logged = lastRequest(log, ++count);
        EXPECT_NE(logged.find(std::string("\"line\": \"") + c.request + "\""), std::string::npos) << logged;
    }
    std::filesystem::remove(log);
}

// The virtual camera server is outside the suite: an MJPEG server that
// answers any path stands in for it.
TEST(BrandStreams, VirtualCameraMjpegPlaysFromAnMjpegServer)
{
    const std::string log = (std::filesystem::temp_directory_path() / ("quillon_mjpeg_" + std::to_string(::getpid()))).string();
    std::filesystem::remove(log);
    mrv::testpeers::PeerProcess peer;
    const int port = peer.start({"/usr/bin/python3", mrv::test::source("drivers/Quillon/tests/http_request_peer.py"),
        "--log", log, "--mjpeg"});
    ASSERT_GT(port, 0) << "the MJPEG server did not start";
    const auto url = quillon_test::runShell(tool("camurl --brand MORVANE --model 'MORVANE Dynamic Overlay' --ip 127.0.0.1 --port "
        + std::to_string(port) + " MJPEGConnectionString 0 0 10 30"));
    ASSERT_EQ(url.exitCode, 0);
    const std::string connection = url.out.substr(0, url.out.find('\n'));
    EXPECT_EQ(connection, "http://127.0.0.1:" + std::to_string(port)
        + "/dynoverlay.cgi?resolution=320x240&fps=10&compression=30");
    expectPlays(connection);
    EXPECT_NE(lastRequest(log, 1).find("\"line\": \"GET /dynoverlay.cgi?resolution=320x240&fps=10&compression=30 HTTP/"),
        std::string::npos);
    std::filesystem::remove(log);
}

// Through a remote site's query proxy the camera gets its request whole:
// the stream parameters after the relay's URL parameter, and the rhttp
// camera URL of the maker's streamer.
TEST(BrandStreams, RelayHandsTheCameraItsWholeRequest)
{
    const auto dir = std::filesystem::temp_directory_path();
    const std::string cameraLog = (dir / ("quillon_cam_" + std::to_string(::getpid()))).string();
    const std::string relayLog = (dir / ("quillon_relay_" + std::to_string(::getpid()))).string();
    std::filesystem::remove(cameraLog);
    std::filesystem::remove(relayLog);
    mrv::testpeers::PeerProcess camera, relay;
    const int cameraPort = camera.start({"/usr/bin/python3",
        mrv::test::source("drivers/Quillon/tests/http_request_peer.py"), "--log", cameraLog});
    ASSERT_GT(cameraPort, 0) << "the camera did not start";
    const int relayPort = relay.start({"/usr/bin/python3",
        mrv::test::source("drivers/Quillon/tests/http_request_peer.py"), "--relay", "s3", "--log", relayLog});
    ASSERT_GT(relayPort, 0) << "the relay did not start";
    const std::string camAddress = "127.0.0.1:" + std::to_string(cameraPort);
    struct Case {
        const char* args;
        std::string relayed;  // the camera URL the relay got
        const char* request;  // the request line the camera logs
    };
    const Case cases[] = {
        {"--brand FOSCAM --model 'FOSCAM FI8918W' MJPEGConnectionString", "http://" + camAddress
             + "/videostream.cgi?rate=0&resolution=32", "GET /videostream.cgi?rate=0&resolution=32 HTTP/1.1"},
        {"--brand PELCO MPEG4ConnectionString 0 true 255 12 60",
         "rhttp://" + camAddress + "/?quality=low&fps=12&unicast=1", "GET /?quality=low&fps=12&unicast=1 HTTP/1.1"},
        {"--brand PELCO SnapShotString", "rhttp://" + camAddress, "GET / HTTP/1.1"},
    };
    std::size_t count = 0;
    for (const Case& c : cases) {
        const auto url = quillon_test::runShell("printf 's3\\n' | " + tool(std::string("camurl ") + c.args
            + " --ip 127.0.0.1 --port " + std::to_string(cameraPort) + " --remote-proxy 127.0.0.1:"
            + std::to_string(relayPort) + " --proxy-password -"));
        ASSERT_EQ(url.exitCode, 0) << c.args;
        std::string address = url.out.substr(0, url.out.find('\n'));
        ASSERT_NE(address.find("://127.0.0.1:" + std::to_string(relayPort) + "/query.cgi?pwd=s3&URL="), std::string::npos)
            << address;
        // The stream client tunnels rhttp over HTTP; a plain GET shows the relay's part.
        if (address.rfind("rhttp://", 0) == 0)
            address.erase(0, 1);
        EXPECT_EQ(httpStatus(address), 200) << address;
        ++count;
        EXPECT_EQ(lastRequest(relayLog, count), c.relayed) << c.args;
        const std::string logged = lastRequest(cameraLog, count);
        EXPECT_NE(logged.find(std::string("\"line\": \"") + c.request + "\""), std::string::npos) << logged;
    }
    std::filesystem::remove(cameraLog);
    std::filesystem::remove(relayLog);
}
