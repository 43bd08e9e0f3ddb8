// What the relay refuses or keeps to itself, end to end against real peers:
// targets outside the allowed networks, streams that are not network
// streams, passwords in the status report, what reaches the local WebSocket
// server, audio it cannot name, and proxied bodies.
#include "RelayHarness.h"
#include "LoopbackFlood.h"

#include "mrv/net/Base64.h"
#include "mrv/net/RelayRequest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <random>
#include <mrv/test/TestPaths.h>

using relaytest::streamRequest;
using relaytest::Thornvale;

namespace {

std::string camQueryRequest(const std::string& url)
{
    const mrv::net::CamQueryRequest query{url, "", "", 1, false, ""};
    return "GET /camquery.cgi?" + mrv::net::MakeCamQueryQuery(query) + " HTTP/1.0\r\n\r\n";
}

std::string proxyRequest(const std::string& url)
{
    return "GET /proxy.cgi?" + mrv::net::MRV_Base64Encode(url) + " HTTP/1.0\r\nHost: relay\r\n\r\n";
}

std::string httpPeer(mrv::testpeers::PeerProcess& peer, const std::string& log, bool mjpeg)
{
    std::vector<std::string> argv = {"/usr/bin/python3", mrv::test::source("drivers/Quillon/tests/http_request_peer.py"),
                                     "--log", log};
    if (mjpeg)
        argv.emplace_back("--mjpeg");
    const int port = peer.start(argv);
    return port > 0 ? std::to_string(port) : std::string();
}

std::string tempPath(const char* stem)
{
    std::string pattern = std::string("/tmp/") + stem + "-XXXXXX";
    ::close(::mkstemp(pattern.data()));
    return pattern;
}

// Reads until the relay closes (a refusal) or, for a stream, until a frame
// has come.
std::string replyTo(int port, const std::string& request)
{
    const int fd = relaytest::connectTo(port);
    mrv::testpeers::sendAll(fd, request);
    std::string reply;
    relaytest::readUntil(fd, reply, [](const std::string& r) {
        return relaytest::countParts(r, "Content-Type: image/jpeg") >= 1;
    });
    ::close(fd);
    return reply;
}

// The RTSP peer and a relay in front of it.
struct RtspRelay {
    mrv::testpeers::PeerProcess camera;
    int cameraPort = -1;
    Thornvale relay;
    int port = relaytest::freePort();

    bool start()
    {
        cameraPort = mrv::testpeers::startRtspPeer(camera);
        return cameraPort > 0 && relay.start(port);
    }
    std::string base() const { return "rtsp://127.0.0.1:" + std::to_string(cameraPort); }
    // A stream of `url` with the audio digit `audio`, read until `frames`
    // frame parts have come; its open socket, or -1 (closed) when they did
    // not come within 60 s.
    int stream(const std::string& url, char audio, std::size_t frames, std::string& reply) const
    {
        const int fd = relaytest::connectTo(port);
        mrv::testpeers::sendAll(fd, streamRequest(url, 0, "", audio));
        if (relaytest::readUntil(
                fd, reply,
                [frames](const std::string& r) { return relaytest::countParts(r, "Content-Type: image/jpeg") >= frames; },
                60000))
            return fd;
        ::close(fd);
        return -1;
    }
};

} // namespace

TEST(ThornvaleGuard, OnlyNetworkStreamsToAllowedTargets)
{
    // The peers listen on 127.0.0.1, the only allowed target; socat makes
    // them reachable on 127.0.0.2 too, which is not allowed. A refused
    // request must never reach a peer, whose log names every path it was
    // asked for.
    const std::string log = tempPath("relay-guard-log");
    mrv::testpeers::PeerProcess camera, still;
    const std::string cam = httpPeer(camera, log, true), web = httpPeer(still, log, false);
    ASSERT_FALSE(cam.empty());
    ASSERT_FALSE(web.empty());
    const auto camVia = relaytest::forwarder("127.0.0.2", std::stoi(cam));
    const auto webVia = relaytest::forwarder("127.0.0.2", std::stoi(web));
    ASSERT_TRUE(camVia->ready()) << "socat on 127.0.0.2";
    ASSERT_TRUE(webVia->ready());
    Thornvale relay;
    // A local file of pictures that a stream of make 6 would read.
    const std::string pictures = (relay.home() / "pictures.mjpg").string();
    ASSERT_EQ(std::system(("ffmpeg -v error -f lavfi -i testsrc=size=64x48:rate=25 -frames:v 50 -f mjpeg " + pictures).c_str()),
              0);
    const int port = relaytest::freePort(), port2 = relaytest::freePort();
    ASSERT_TRUE(relay.start(port, port2, "[security]\ntargets=127.0.0.1/32\n"));

    const std::string outsideCam = "127.0.0.2:" + std::to_string(camVia->port());
    const std::string outsideWeb = "127.0.0.2:" + std::to_string(webVia->port());
    struct Case {
        const char* what;
        std::string request;
        bool served;
    };
    const std::vector<Case> cases = {
        {"stream to an allowed target", streamRequest("http://127.0.0.1:" + cam + "/served"), true},
        {"stream outside the targets", streamRequest("http://" + outsideCam + "/refused-target"), false},
        {"stream through a proxy outside the targets",
         streamRequest("http://127.0.0.1:" + cam + "/refused-proxy", 0, outsideCam), false},
        {"make 6, a local file", streamRequest("http://localhost" + pictures + "?VFORMAT=MJPEG", 6), false},
        // Makes whose stream clients take any scheme.
        {"other scheme", streamRequest("ftp://127.0.0.1:" + cam + "/refused-ftp", 8), false},
        {"scheme in capitals", streamRequest("HTTP://127.0.0.1:" + cam + "/refused-capitals", 8), false},
        {"camera query to an allowed target", camQueryRequest("http://127.0.0.1:" + web + "/served-query"), true},
        {"camera query outside the targets", camQueryRequest("http://" + outsideWeb + "/refused-query"), false},
        {"proxy to an allowed target", proxyRequest("http://127.0.0.1:" + web + "/served-proxy"), true},
        {"proxy outside the targets", proxyRequest("http://" + outsideWeb + "/refused-proxy-target"), false},
        {"proxy to the relay's port", proxyRequest("http://127.0.0.1:" + std::to_string(port) + "/getstatus.cgi"), false},
        {"proxy to the relay's second port", proxyRequest("http://127.0.0.1:" + std::to_string(port2) + "/getstatus.cgi"),
         false},
    };
    for (const auto& c : cases) {
        const std::string reply = replyTo(port, c.request);
        if (c.served)
            EXPECT_EQ(reply.rfind("HTTP/1.0 200 OK", 0), 0u) << c.what << ": " << reply.substr(0, 200);
        else
            EXPECT_EQ(reply, "") << c.what << ": closed without a reply";
    }
    const std::string seen = relaytest::readFile(log);
    for (const char* path : {"/served\"", "/served-query\"", "/served-proxy\""})
        EXPECT_NE(seen.find(path), std::string::npos) << path << " reached its peer\n" << seen;
    EXPECT_EQ(seen.find("refused"), std::string::npos) << "no refused request reached a peer\n" << seen;
    ::unlink(log.c_str());
}

TEST(ThornvaleGuard, TheMachinesLoopbackIsNoTargetUnlessTheSettingsNameIt)
{
    const std::string log = tempPath("relay-loopback-log");
    mrv::testpeers::PeerProcess camera, still;
    const std::string cam = httpPeer(camera, log, true), web = httpPeer(still, log, false);
    ASSERT_FALSE(cam.empty());
    ASSERT_FALSE(web.empty());
    // The default targets, and the widest list an administrator may write.
    for (const char* targets : {"", "0.0.0.0/0"}) {
        Thornvale relay;
        const int port = relaytest::freePort();
        ASSERT_TRUE(relay.start(port, 0, std::string("[security]\ntargets=") + targets + "\n"));
        for (const std::string host : {"127.0.0.1", "localhost", "0.0.0.0", "[::1]", "[::ffff:127.0.0.1]"}) {
            for (const std::string& request :
                 {proxyRequest("http://" + host + ":" + web + "/refused-proxy"),
                  camQueryRequest("http://" + host + ":" + web + "/refused-query"),
                  streamRequest("http://" + host + ":" + cam + "/refused-stream")})
                EXPECT_EQ(replyTo(port, request), "") << targets << " " << request;
        }
    }
    const std::string seen = relaytest::readFile(log);
    EXPECT_EQ(seen.find("refused"), std::string::npos) << "no refused request reached a peer\n" << seen;
    ::unlink(log.c_str());
}

TEST(ThornvaleGuard, StatusShowsCameraUrlsWithoutPasswords)
{
    const std::string log = tempPath("relay-status-log");
    mrv::testpeers::PeerProcess camera;
    const std::string cam = httpPeer(camera, log, true);
    ASSERT_FALSE(cam.empty());
    Thornvale relay;
    const int port = relaytest::freePort();
    ASSERT_TRUE(relay.start(port));
    // Passwords reach cameras in the URL's user part, in its query, and in
    // the request's own password line.
    const std::vector<std::string> urls = {"http://op:s3cret@127.0.0.1:" + cam + "/a.mjpg",
                                           "http://127.0.0.1:" + cam + "/b.mjpg?user=op&pwd=s3cret"};
    std::vector<int> clients;
    for (const auto& url : urls) {
        clients.push_back(relaytest::connectTo(port));
        mrv::testpeers::sendAll(clients.back(), streamRequest(url, 0, "", '0', "op", "s3cret"));
        std::string reply;
        ASSERT_TRUE(relaytest::readUntil(clients.back(), reply, [](const std::string& r) {
            return relaytest::countParts(r, "Content-Type: image/jpeg") >= 1;
        })) << url;
    }
    const std::string status = relay.status();
    for (auto fd : clients)
        ::close(fd);
    EXPECT_NE(status.find("Total CamConnections: 2"), std::string::npos) << status;
    EXPECT_EQ(status.find("s3cret"), std::string::npos) << status;
    EXPECT_NE(status.find("127.0.0.1:" + cam + "/a.mjpg\r\n"), std::string::npos) << "the camera stays recognisable\n"
                                                                                  << status;
    EXPECT_NE(status.find("127.0.0.1:" + cam + "/b.mjpg?user=op&pwd="), std::string::npos) << status;
    EXPECT_NE(status.find("\tAuthInfo: op\r\n"), std::string::npos) << status;
    ::unlink(log.c_str());
}

TEST(ThornvaleGuard, OnlyWebSocketRequestsAndSmallTlsRecordsReachTheLocalServer)
{
    // socat is the local WebSocket server: it echoes every byte and appends
    // it to a file.
    Thornvale relay;
    const std::string received = (relay.home() / "websocket.bin").string();
    const int wsPort = relaytest::freePort();
    relaytest::Socat server("127.0.0.1", wsPort,
                            "TCP-LISTEN:" + std::to_string(wsPort) + ",bind=127.0.0.1,reuseaddr,fork",
                            "SYSTEM:tee -a " + received);
    ASSERT_TRUE(server.ready());
    const int port = relaytest::freePort();
    ASSERT_TRUE(relay.start(port, 0, "[websock]\nport=" + std::to_string(wsPort) + "\n"));

    const auto tlsRecord = [](std::size_t length) {
        std::string record = "\x16\x03\x01";
        record += static_cast<char>(length >> 8);
        record += static_cast<char>(length & 0xff);
        for (std::size_t i = 0; i < length; ++i)
            record += static_cast<char>((i * 131 + 7) & 0xff);
        return record;
    };
    const std::string key = "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n";
    struct Case {
        const char* what;
        std::string bytes;
        bool handedOver;
    };
    const std::vector<Case> cases = {
        {"Upgrade header", "GET /chat HTTP/1.1\r\nHost: relay\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n" + key, true},
        {"header name and value in other cases", "GET /chat HTTP/1.1\r\nupgrade: WebSocket\r\n" + key, true},
        {"the word in another header", "GET /chat HTTP/1.1\r\nX-Note: websocket\r\n" + key, false},
        {"the word in the path", "GET /websocket HTTP/1.1\r\nHost: relay\r\n\r\n", false},
        {"another upgrade", "GET /chat HTTP/1.1\r\nUpgrade: h2c\r\nConnection: Upgrade\r\n\r\n", false},
        {"TLS record of 8192 bytes", tlsRecord(8192 - 5), true},
        {"TLS record of 8193 bytes", tlsRecord(8193 - 5), false},
    };
    std::string expected;
    for (const auto& c : cases) {
        const int fd = relaytest::connectTo(port);
        mrv::testpeers::sendAll(fd, c.bytes);
        std::string echo;
        if (!c.handedOver) {
            relaytest::readUntil(fd, echo, [](const std::string&) { return false; });
            EXPECT_EQ(echo, "") << c.what << ": closed without a reply";
            ::close(fd);
            continue;
        }
        EXPECT_TRUE(relaytest::readUntil(fd, echo, [&](const std::string& r) { return r.size() >= c.bytes.size(); }))
            << c.what;
        EXPECT_EQ(echo, c.bytes) << c.what << ": the server got exactly the bytes received";
        // Then both ways on: a frame with every byte value.
        std::string frame;
        for (int i = 0; i < 256; ++i)
            frame += static_cast<char>(i);
        mrv::testpeers::sendAll(fd, frame);
        std::string back;
        relaytest::readUntil(fd, back, [&](const std::string& r) { return r.size() >= frame.size(); });
        EXPECT_EQ(back, frame) << c.what;
        ::close(fd);
        expected += c.bytes + frame;
    }
    EXPECT_TRUE(relaytest::waitFor([&] { return relaytest::readFile(received).size() >= expected.size(); }));
    EXPECT_TRUE(relaytest::readFile(received) == expected) << "nothing of the refused requests reached the server";
}

TEST(ThornvaleGuard, AudioWithoutAPartHeaderIsDropped)
{
    RtspRelay site;
    ASSERT_TRUE(site.start());
    const std::string base = site.base();
    struct Case {
        const char* what;
        std::string url;
        char audio;
        std::string channels; // the reply's channels line
        bool audioParts;
    };
    const std::vector<Case> cases = {
        {"G.711 audio", base + "/av", '1', "x-mrv-channels: video=h264;audio=g711\r\n", true},
        {"audio digit other than 1", base + "/av", '7', "x-mrv-channels: video=h264\r\n", false},
        {"audio of a format without a code", base + "/avl16", '1', "x-mrv-channels: video=h264\r\n", false},
    };
    for (const auto& c : cases) {
        std::string reply;
        const int fd = site.stream(c.url, c.audio, 50, reply);
        EXPECT_GE(fd, 0) << c.what << ": the video goes on";
        ::close(fd);
        const auto headEnd = reply.find("\r\n\r\n");
        EXPECT_NE(reply.substr(0, headEnd + 2).find(c.channels), std::string::npos) << c.what << ": "
                                                                                      << reply.substr(0, 300);
        const std::size_t audioParts = relaytest::countParts(reply, "Content-Type: audio/");
        EXPECT_EQ(audioParts > 0, c.audioParts) << c.what << ": " << audioParts << " audio parts";
    }
}

// A source opened with an audio digit other than 1 sets up the camera's
// video alone. The test camera must bear that: its audio branch, left
// unlinked, used to stop with "not-linked" and put the whole media in
// error, which now and then ended the video before its first picture, so
// that the relay's client got no byte for its minute.
TEST(ThornvaleGuard, ACameraWhoseVideoAloneIsSetUpKeepsStreaming)
{
    const std::string log = tempPath("relay-peer-gst");
    ::setenv("GST_DEBUG", "2", 1);
    ::setenv("GST_DEBUG_FILE", log.c_str(), 1);
    ::setenv("GST_DEBUG_NO_COLOR", "1", 1);
    RtspRelay site;
    const bool started = site.start();
    ::unsetenv("GST_DEBUG");
    ::unsetenv("GST_DEBUG_FILE");
    ::unsetenv("GST_DEBUG_NO_COLOR");
    ASSERT_TRUE(started);
    for (const char* path : {"/av", "/avl16"}) {
        std::string reply;
        const int fd = site.stream(site.base() + path, '7', 25, reply);
        EXPECT_GE(fd, 0) << path;
        ::close(fd);
    }
    site.camera.stop();
    const std::string seen = relaytest::readFile(log);
    EXPECT_EQ(seen.find("not-linked"), std::string::npos) << seen.substr(0, 2000);
    ::unlink(log.c_str());
}

// Only the audio digit 1 opens a camera's audio: a source opened with
// another digit has none to give, so a client that asks for audio gets a
// source of its own, while one that asks for none joins any source.
TEST(ThornvaleGuard, AClientAskingForAudioJoinsOnlyASourceThatCarriesIt)
{
    RtspRelay site;
    ASSERT_TRUE(site.start());
    const std::string url = site.base() + "/av";
    struct Case {
        char first, second;
        const char* sources; // while both stream
        bool secondHearsAudio;
    };
    const Case cases[] = {
        {'7', '1', "Total CamConnections: 2", true},
        {'1', '0', "Total CamConnections: 1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("audio digits ") + c.first + " then " + c.second);
        std::string firstReply, reply;
        const int first = site.stream(url, c.first, 1, firstReply);
        ASSERT_GE(first, 0);
        const int second = site.stream(url, c.second, 25, reply);
        EXPECT_GE(second, 0);
        const std::string status = site.relay.status();
        ::close(first);
        ::close(second);
        EXPECT_NE(status.find(c.sources), std::string::npos) << status;
        EXPECT_EQ(relaytest::countParts(reply, "Content-Type: audio/") > 0, c.secondHearsAudio) << reply.substr(0, 300);
        EXPECT_TRUE(
            relaytest::waitFor([&] { return site.relay.status().find("Total CamConnections: 0") != std::string::npos; }));
    }
}

TEST(ThornvaleGuard, ProxiedBodiesFollowTheirHeadWhole)
{
    // The target answers with the body it got, whatever its length.
    std::atomic<int> heads{0};
    mrv::testpeers::TcpServer target([&](int fd) {
        const std::string head = mrv::testpeers::readRequestHeader(fd);
        if (head.empty())
            return;
        ++heads;
        const auto at = head.find("Content-Length: ");
        const std::size_t length = at == std::string::npos ? 0 : std::stoul(head.substr(at + 16));
        std::string body;
        relaytest::readUntil(fd, body, [&](const std::string& b) { return b.size() >= length; });
        mrv::testpeers::sendAll(fd, "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    });
    Thornvale relay;
    const int port = relaytest::freePort();
    ASSERT_TRUE(relay.start(port));

    std::mt19937 random(7);
    std::string large(200 * 1024, '\0');
    for (auto& c : large)
        c = static_cast<char>(random() & 0xff);
    std::string requests;
    for (int i = 0; i < 64; ++i)
        requests += "POST /proxy.cgi?x HTTP/1.0\r\n\r\nGET /";
    struct Case {
        const char* what;
        std::string body;
        bool afterTheHead; // sent once the target has the head
    };
    const std::vector<Case> cases = {
        {"five bytes", "a=b&c", false},
        {"200 KB with zero bytes, sent with the head", large, false},
        {"200 KB sent after the head", large, true},
        {"a body that reads like requests, sent after the head", requests, true},
    };
    for (const auto& c : cases) {
        const std::string head = "POST /proxy.cgi?"
                                 + mrv::net::MRV_Base64Encode("http://127.0.0.1:" + std::to_string(target.port()) + "/upload")
                                 + " HTTP/1.0\r\nHost: relay\r\nContent-Length: " + std::to_string(c.body.size()) + "\r\n\r\n";
        const int before = heads.load();
        const int fd = relaytest::connectTo(port);
        if (c.afterTheHead) {
            mrv::testpeers::sendAll(fd, head);
            ASSERT_TRUE(relaytest::waitFor([&] { return heads.load() > before; })) << c.what;
            mrv::testpeers::sendAll(fd, c.body);
        } else {
            mrv::testpeers::sendAll(fd, head + c.body);
        }
        const std::string expected = "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(c.body.size()) + "\r\n\r\n" + c.body;
        std::string reply;
        relaytest::readUntil(fd, reply, [&](const std::string& r) { return r.size() >= expected.size(); });
        ::close(fd);
        EXPECT_EQ(reply.size(), expected.size()) << c.what;
        EXPECT_TRUE(reply == expected) << c.what << ": the body arrived byte for byte";
    }
}

TEST(ThornvaleGuard, AFloodFromOneAddressLeavesOthersServed)
{
    Thornvale relay;
    const int port = relaytest::freePort();
    ASSERT_TRUE(relay.start(port, 0, "[limits]\npersource=4\nclients=8\n"));
    // Silent connections from 127.0.0.2, twice as many as the relay's slots.
    std::vector<int> flood;
    for (int i = 0; i < 16; ++i)
        flood.push_back(mrv::testpeers::dialFrom("127.0.0.2", port));
    // Beyond its share, each new one takes the place of the address's
    // oldest silent one, which is closed at once, while the share's last
    // silent heads wait for the head time-out (10 s). Without a share all
    // sixteen were closed by that time-out alone, the first ones first.
    for (std::size_t i = 0; i + 4 < flood.size(); ++i)
        EXPECT_TRUE(mrv::testpeers::closedWithin(flood[i], 90000)) << i;
    for (std::size_t i = flood.size() - 4; i < flood.size(); ++i)
        EXPECT_FALSE(mrv::testpeers::closedWithin(flood[i], 0)) << i << " of the share";
    const std::string status = relay.status();
    EXPECT_EQ(status.rfind("HTTP/1.0 200 OK", 0), 0u) << "127.0.0.1 is served: " << status.substr(0, 200);
    for (int fd : flood)
        if (fd >= 0)
            ::close(fd);
}

// Silent connections of many addresses, each holding its share, used to
// take every slot, so that a client of yet another address was turned
// away. Now the oldest connection whose request head is not in makes room,
// and those that logged a head keep theirs.
TEST(ThornvaleGuard, AFloodOfSilentConnectionsFromManyAddressesLocksNoClientOut)
{
    Thornvale relay;
    const int port = relaytest::freePort();
    ASSERT_TRUE(relay.start(port, 0, "[limits]\npersource=4\nclients=32\n"));
    // Sixteen addresses with their share each: twice the relay's slots.
    const mrv::testpeers::LoopbackFlood flood(16, 4, port);
    ASSERT_EQ(flood.size(), 64u);
    const int other = mrv::testpeers::dialFrom("127.0.0.17", port);
    ASSERT_GE(other, 0);
    mrv::testpeers::sendAll(other, "GET /getstatus.cgi HTTP/1.0\r\n\r\n");
    std::string reply;
    relaytest::readUntil(other, reply, [](const std::string&) { return false; });
    ::close(other);
    EXPECT_EQ(reply.rfind("HTTP/1.0 200 OK", 0), 0u) << "127.0.0.17 is served: " << reply.substr(0, 200);
    // Each silent one ends at its head's time-out at the latest.
    EXPECT_TRUE(flood.allClosedWithin(90000));
}

TEST(ThornvaleGuard, AProxiedExchangeWithASilentTargetEnds)
{
    // A target that takes the connection and never answers (its backlog
    // accepts; nothing reads or writes).
    mrv::testpeers::StalledListener target;
    Thornvale relay;
    const int port = relaytest::freePort();
    ASSERT_TRUE(relay.start(port, 0, "[limits]\nidle=1\n[security]\ntargets=127.0.0.1/32\n"));
    const int fd = relaytest::connectTo(port);
    ASSERT_GE(fd, 0);
    mrv::testpeers::sendAll(fd, proxyRequest("http://127.0.0.1:" + std::to_string(target.port()) + "/silent"));
    // Before, the relay waited for the target for ever.
    EXPECT_TRUE(mrv::testpeers::closedWithin(fd, 90000));
    ::close(fd);
}
