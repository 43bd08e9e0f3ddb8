// The relay service end to end: real cameras (an HTTP MJPEG peer and the
// GStreamer RTSP peer), the relay process and socket clients.
#include "RelayHarness.h"

#include "mrv/net/Base64.h"

#include <gtest/gtest.h>


using relaytest::Thornvale;

namespace {

std::string streamRequest(const std::string& url, const std::string& items = "")
{
    std::string payload = url + "\n\n\n0\n";
    payload += '\0';
    payload += '0';
    return "GET /dispatcher.cgi?" + mrv::net::MRV_Base64Encode(payload) + items + " HTTP/1.0\r\n\r\n";
}

// The picture the MJPEG peer sends, from its source.
std::string peerJpeg()
{
    const std::string source = relaytest::readFile(std::string(MRV_SOURCE_DIR) + "/drivers/Quillon/tests/http_request_peer.py");
    const auto start = source.find("JPEG = bytes.fromhex(");
    const auto end = source.find(')', start);
    std::string hex;
    bool inQuote = false;
    for (std::size_t i = start; i < end; ++i) {
        if (source[i] == '"')
            inQuote = !inQuote;
        else if (inQuote)
            hex += source[i];
    }
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

constexpr const char* kStreamHead = "HTTP/1.0 200 OK\n"
                                    "Cache-Control: no-cache\r\n"
                                    "Pragma: no-cache\r\n"
                                    "Connection: close\r\n"
                                    "Content-Type: multipart/x-mixed-replace;boundary=myboundary\r\n";

// "Content-Type: image/jpeg", then the time stamp line.
bool isFrameHead(const std::string& head)
{
    const std::string lead = "Content-Type: image/jpeg\r\nx-mrv-timestamp: ";
    if (head.rfind(lead, 0) != 0 || !head.ends_with("\r\n\r\n"))
        return false;
    const std::string value = head.substr(lead.size(), head.size() - lead.size() - 4);
    return !value.empty() && value.find_first_not_of("-0123456789") == std::string::npos;
}

int cameraConnections(const std::string& log)
{
    const std::string text = relaytest::readFile(log);
    int lines = 0;
    for (char c : text)
        lines += c == '\n';
    return lines;
}

} // namespace

TEST(ThornvaleStream, TwoClientsOnTwoPortsShareOneMjpegCamera)
{
    char logPattern[] = "/tmp/relay-mjpeg-log-XXXXXX";
    const int logFd = ::mkstemp(logPattern);
    ::close(logFd);
    const std::string log = logPattern;
    mrv::testpeers::PeerProcess camera;
    const int cameraPort = camera.start({"/usr/bin/python3", std::string(MRV_SOURCE_DIR) + "/drivers/Quillon/tests/http_request_peer.py",
                                         "--mjpeg", "--log", log});
    ASSERT_GT(cameraPort, 0);
    Thornvale relay;
    const int port = relaytest::freePort(), port2 = relaytest::freePort();
    ASSERT_TRUE(relay.start(port, port2));

    const std::string req = streamRequest("http://127.0.0.1:" + std::to_string(cameraPort) + "/video.mjpg");
    const int a = relaytest::connectTo(port);
    const int b = relaytest::connectTo(port2);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    mrv::testpeers::sendAll(a, req);
    mrv::testpeers::sendAll(b, req);
    std::string replyA, replyB;
    const auto threeFrames = [](const std::string& r) { return relaytest::countParts(r, "Content-Type: image/jpeg") >= 3; };
    ASSERT_TRUE(relaytest::readUntil(a, replyA, threeFrames));
    ASSERT_TRUE(relaytest::readUntil(b, replyB, threeFrames));

    const std::string jpeg = peerJpeg();
    ASSERT_FALSE(jpeg.empty());
    for (const std::string* reply : {&replyA, &replyB}) {
        ASSERT_EQ(reply->rfind(std::string(kStreamHead) + "\r\n--myboundary\r\n", 0), 0u) << reply->substr(0, 300);
        for (const auto& [head, data] : relaytest::splitParts(*reply)) {
            EXPECT_TRUE(isFrameHead(head)) << head;
            // The MJPEG parser hands on a picture with the line break that
            // ends it on the camera's stream.
            const std::string picture = data.ends_with("\r\n") ? data.substr(0, data.size() - 2) : data;
            EXPECT_EQ(picture, jpeg) << "a part carries the camera's picture, byte for byte";
        }
    }
    EXPECT_EQ(cameraConnections(log), 1) << "both clients read one camera connection";
    const std::string status = relay.status();
    EXPECT_NE(status.find("\tClients: 2\r\n"), std::string::npos) << status;
    EXPECT_NE(status.find("Total CamConnections: 1"), std::string::npos) << status;

    ::close(a);
    ::close(b);
    EXPECT_TRUE(relaytest::waitFor([&] { return relay.status().find("Total CamConnections: 0") != std::string::npos; }))
        << relay.status();

    EXPECT_EQ(relaytest::request(port, "GET /nothing.cgi HTTP/1.0\r\n\r\n"), "") << "an unknown path gets no reply";
    EXPECT_EQ(relaytest::request(port, "GET /x HTTP/1.0\r\nReferer: /getstatus.cgi\r\n\r\n"), "")
        << "a path named in a header does not route";
    ::unlink(log.c_str());
}

TEST(ThornvaleStream, MrvtoolQueryTargetStreams)
{
    char logPattern[] = "/tmp/relay-mjpeg-log-XXXXXX";
    ::close(::mkstemp(logPattern));
    mrv::testpeers::PeerProcess camera;
    const int cameraPort = camera.start({"/usr/bin/python3", std::string(MRV_SOURCE_DIR) + "/drivers/Quillon/tests/http_request_peer.py",
                                         "--mjpeg", "--log", logPattern});
    ASSERT_GT(cameraPort, 0);
    const std::string command = "echo 's3cret' | " MRVTOOL_PATH " relay query --url http://127.0.0.1:"
                                + std::to_string(cameraPort) + "/video.mjpg --user op --password - --audio 0";
    FILE* p = ::popen(command.c_str(), "r");
    char line[4096] = {0};
    const bool read = std::fgets(line, sizeof line, p) != nullptr;
    ASSERT_EQ(::pclose(p), 0);
    ASSERT_TRUE(read);
    std::string target = line;
    ASSERT_EQ(target.rfind("target=/dispatcher.cgi?", 0), 0u) << target;
    target = target.substr(7, target.find('\n') - 7);
    EXPECT_EQ(target.find("s3cret"), std::string::npos) << "the password travels only inside the base64 text";

    Thornvale relay;
    const int port = relaytest::freePort();
    ASSERT_TRUE(relay.start(port));
    const int fd = relaytest::connectTo(port);
    mrv::testpeers::sendAll(fd, "GET " + target + " HTTP/1.0\r\n\r\n");
    std::string reply;
    EXPECT_TRUE(relaytest::readUntil(fd, reply, [](const std::string& r) {
        return relaytest::countParts(r, "Content-Type: image/jpeg") >= 2;
    })) << reply.substr(0, 300);
    ::close(fd);

    // The camera control shows pictures through the relay.
    const std::string show = "QT_QPA_PLATFORM=offscreen " MRVTOOL_PATH " camctl --url http://127.0.0.1:"
                             + std::to_string(cameraPort) + "/video.mjpg --brand 0 --seconds 4 --relay 127.0.0.1:"
                             + std::to_string(port) + " 2>&1";
    p = ::popen(show.c_str(), "r");
    std::string shown;
    while (std::fgets(line, sizeof line, p))
        shown += line;
    EXPECT_EQ(::pclose(p), 0) << shown;
    EXPECT_NE(shown.find("event=OnNewImage first"), std::string::npos) << shown;
    ::unlink(logPattern);
}

TEST(ThornvaleStream, RtspH264PartsDecode)
{
    mrv::testpeers::PeerProcess camera;
    const int cameraPort = mrv::testpeers::startRtspPeer(camera);
    ASSERT_GT(cameraPort, 0);
    Thornvale relay;
    const int port = relaytest::freePort();
    ASSERT_TRUE(relay.start(port));
    const int fd = relaytest::connectTo(port);
    mrv::testpeers::sendAll(fd, streamRequest("rtsp://127.0.0.1:" + std::to_string(cameraPort) + "/h264"));
    std::string reply;
    ASSERT_TRUE(relaytest::readUntil(
        fd, reply, [](const std::string& r) { return relaytest::countParts(r, "Content-Type: image/jpeg") >= 40; }, 60000));
    ::close(fd);
    ASSERT_EQ(reply.rfind(std::string(kStreamHead) + "x-mrv-channels: video=h264\r\n\r\n--myboundary\r\n", 0), 0u)
        << reply.substr(0, 300);
    const auto parts = relaytest::splitParts(reply);
    ASSERT_GE(parts.size(), 2u);
    EXPECT_EQ(parts[0].first, "Content-Type: text/plain\r\n\r\n");
    EXPECT_EQ(parts[0].second, "video=h264");
    std::string annexB;
    for (std::size_t i = 1; i < parts.size(); ++i)
        annexB += parts[i].second;
    const std::string& first = parts[1].second;
    ASSERT_GT(first.size(), 5u);
    EXPECT_EQ(first[4] & 0x1f, 7) << "the first frame opens with the sequence parameter set";
    EXPECT_NE(first.find(std::string("\0\0\0\1", 4) + "\x68"), std::string::npos) << "and carries the picture parameter set";

    char pattern[] = "/tmp/relay-h264-XXXXXX";
    const int out = ::mkstemp(pattern);
    ASSERT_EQ(::write(out, annexB.data(), annexB.size()), static_cast<ssize_t>(annexB.size()));
    ::close(out);
    const std::string command = std::string("ffmpeg -v error -f h264 -i ") + pattern + " -f null - 2>&1";
    FILE* p = ::popen(command.c_str(), "r");
    std::string errors;
    char line[512];
    while (std::fgets(line, sizeof line, p))
        errors += line;
    EXPECT_EQ(::pclose(p), 0) << errors;
    EXPECT_EQ(errors, "") << "every part decodes";
    ::unlink(pattern);
}

