// The web endpoints, camera queries, the proxy and the TLS pass-through,
// against the stand-in helper server, the MJPEG camera peer and loopback
// servers.
#include "RelayHarness.h"

#include "mrv/net/Base64.h"
#include "mrv/net/RelayRequest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <mrv/test/TestPaths.h>

using relaytest::Thornvale;

namespace {

// The status line ends in a bare LF and the others in CRLF; textOf() compares this head byte for
// byte, so a reply that differs in one line ending does not count as text.
constexpr const char* kTextHead = "HTTP/1.0 200 OK\nCache-Control: no-cache\r\nPragma: no-cache\r\nConnection: close\r\n"
                                  "Content-Type: text/plain\r\n\r\n";

// The relay, the helper server (its records pointing at the MJPEG peer and
// back at the relay) and the peer.
struct WebSite {
    // Members are destroyed in reverse order, so the relay goes before the helper and the camera
    // it may still be talking to.
    mrv::testpeers::PeerProcess camera;
    mrv::testpeers::PeerProcess helper;
    Thornvale relay;
    int port = 0;
    std::string logPath;
    bool ok = false;

    // `extraConfig`: more members of the helper server's configuration, in
    // which @RELAY@ stands for the relay's address.
    explicit WebSite(const std::string& extraSettings = "", std::string extraConfig = "")
    {
        char logPattern[] = "/tmp/relay-web-log-XXXXXX";
        ::close(::mkstemp(logPattern));
        logPath = logPattern;
        const int cameraPort = camera.start({"/usr/bin/python3", mrv::test::source("drivers/Quillon/tests/http_request_peer.py"),
                                             "--mjpeg", "--log", logPath});
        // The helper's configuration names the relay's address, so the port is picked before
        // either of them starts.
        port = relaytest::freePort();
        const std::string cam = "http://127.0.0.1:" + std::to_string(cameraPort);
        const std::string config = relay.home().string() + "/helper.json";
        // Each pass replaces one marker, 7 characters long; the address put in holds no marker, so
        // the loop ends.
        for (auto at = extraConfig.find("@RELAY@"); at != std::string::npos; at = extraConfig.find("@RELAY@"))
            extraConfig.replace(at, 7, "127.0.0.1:" + std::to_string(port));
        // The braces after "profiles" close the camera and the camera table only. extraConfig
        // follows at the top level, so it has to begin with a comma, and the last brace closes the
        // whole object.
        std::ofstream(config) << "{\"cameras\": {\"1\": {\"url\": \"" << cam << "/video.mjpg\", \"ptz\": 1, \"dewarp\": 0, "
                              << "\"mask\": \"\", \"ptzurl\": \"" << cam << "/axis-cgi/com/ptz.cgi\", \"user\": \"root\", "
                              << "\"password\": \"pass\", \"make\": 0, \"querymake\": 1, \"resconv\": \"\", \"audio\": 0, "
                              << "\"timeoffset\": 0, \"proxy\": \"\", \"relaychain\": \"127.0.0.1:" << port
                              << "\", \"profiles\": {}}}" << extraConfig << "}";
        const int helperPort = helper.start({"/usr/bin/python3", mrv::test::source("services/relay/tests/fulbrisk_server.py"), "--config", config});
        // A constructor cannot use ASSERT, so the outcome goes into ok for the test to assert. The
        // relay is not started when a peer failed. extraSettings follow the [server] lines and
        // belong to that section unless they open their own.
        ok = cameraPort > 0 && helperPort > 0
             && relay.start(port, 0, "[server]\nip=127.0.0.1\nport=" + std::to_string(helperPort) + "\n" + extraSettings);
    }
    ~WebSite() { ::unlink(logPath.c_str()); }
};

// A reply with any other head comes back whole behind a marker, so the caller's comparison fails
// and prints what arrived.
std::string textOf(const std::string& reply)
{
    return reply.rfind(kTextHead, 0) == 0 ? reply.substr(std::string(kTextHead).size()) : "(not a text reply) " + reply;
}

// Only a part with exactly this head counts; without one the result is empty, which fails the
// callers' checks for a leading field.
std::string firstTextPart(const std::string& reply)
{
    for (const auto& [head, data] : relaytest::splitParts(reply))
        if (head == "Content-Type: text/plain\r\n\r\n")
            return data;
    return {};
}

} // namespace

TEST(ThornvaleWeb, LiveVideoByTokenAndItsControl)
{
    WebSite site;
    ASSERT_TRUE(site.ok);
    // This stream stays open through the control requests, which come over connections of their
    // own and name it by its token.
    const int fd = relaytest::connectTo(site.port);
    mrv::testpeers::sendAll(fd, "GET /livevideo.cgi?sessionid=S1&camid=1 HTTP/1.0\r\n\r\n");
    std::string reply;
    ASSERT_TRUE(relaytest::readUntil(fd, reply, [](const std::string& r) {
        return relaytest::countParts(r, "Content-Type: image/jpeg") >= 2;
    }));
    const std::string first = firstTextPart(reply);
    ASSERT_EQ(first.rfind("token=", 0), 0u) << reply.substr(0, 400);
    EXPECT_NE(first.find("\r\nptz=1"), std::string::npos) << first;
    EXPECT_NE(reply.find("livedate="), std::string::npos) << "each frame carries the live date";
    // "token=" is 6 characters: in "token=123\r\nptz=1" the CR is at 9, so 9 - 6 = 3 characters
    // are taken. Without a CR the rest of the text is the token.
    const std::string token = first.substr(6, first.find('\r') == std::string::npos ? std::string::npos : first.find('\r') - 6);

    EXPECT_EQ(relaytest::request(site.port, "GET /livecontrol.cgi?sessionid=S1&camid=1&token=" + token
                                                + "1&action=zoom&z=5 HTTP/1.0\r\n\r\n"),
              "")
        << "a wrong token closes the request without a reply";
    // The session is s1 here and S1 above, and the request is still answered: its case does not
    // matter.
    const std::string zoom = relaytest::request(site.port, "GET /livecontrol.cgi?sessionid=s1&camid=1&token=" + token
                                                               + "&action=ptctc&x=1&y=2&w=4&h=4 HTTP/1.0\r\n\r\n");
    EXPECT_EQ(zoom.rfind("HTTP/1.0 200 OK\r\n", 0), 0u) << zoom;
    // The camera peer is another process and logs in its own time, so the log is polled instead of
    // read once.
    EXPECT_TRUE(relaytest::waitFor([&] {
        return relaytest::readFile(site.logPath).find("imagewidth=4&imageheight=4&center=1,2") != std::string::npos;
    })) << "the click reaches the camera as its centring command";
    ::close(fd);
    // The relay may notice the closed stream only some time after close(), so the request is
    // repeated until its reply is empty.
    EXPECT_TRUE(relaytest::waitFor([&] {
        return relaytest::request(site.port, "GET /livecontrol.cgi?sessionid=S1&camid=1&token=" + token
                                                 + "&action=zoom&z=5 HTTP/1.0\r\n\r\n")
               .empty();
    })) << "the token of an ended stream finds nothing";
}

TEST(ThornvaleWeb, RecordingPlaysSeeksAndShortensItsGap)
{
    WebSite site;
    ASSERT_TRUE(site.ok);
    const int fd = relaytest::connectTo(site.port);
    mrv::testpeers::sendAll(fd, "GET /recvideo.cgi?sessionid=S1&recid=1 HTTP/1.0\r\n\r\n");
    // The text of the stream gathers here, so the description can still be taken from it after the
    // frames have come.
    std::string reply;
    ASSERT_TRUE(relaytest::readUntil(fd, reply, [](const std::string& r) { return r.find("token=") != std::string::npos; }));
    ASSERT_TRUE(relaytest::readUntil(fd, reply, [](const std::string& r) { return r.find("framenum=10\r\n") != std::string::npos; }));
    const auto tenth = std::chrono::steady_clock::now();
    ASSERT_TRUE(relaytest::readUntil(fd, reply, [](const std::string& r) { return r.find("framenum=11\r\n") != std::string::npos; }));
    // The limit leaves room for a slow machine above the one second expected, yet lies well below
    // the 10 s of a gap played in full.
    EXPECT_LT(std::chrono::steady_clock::now() - tenth, std::chrono::seconds(6)) << "a 10 s gap plays in about one second";
    const std::string description = firstTextPart(reply);
    EXPECT_EQ(description.rfind("startdate=2026/01/02 03:04:05.678\r\nenddate=", 0), 0u) << description;
    const auto at = description.find("token=");
    // A minus sign is accepted with the digits. For "token=-15\r\n" with at = 50 the CR is at 59,
    // and 59 - 50 - 6 = 3 characters are taken.
    const std::string token = description.substr(at + 6, description.find_first_not_of("-0123456789", at + 6) - at - 6);

    const std::string base = "GET /reccontrol.cgi?sessionid=S1&recid=1&token=";
    // The action is matched in capitals too, and a time of 12 digits, down to the minute, is
    // enough.
    EXPECT_EQ(textOf(relaytest::request(site.port, base + token + "&action=SEEK&time=202601020304 HTTP/1.0\r\n\r\n")), "OK");
    // The control connection gets just the OK; the acknowledgement of the seek comes in the video
    // stream.
    ASSERT_TRUE(relaytest::readUntil(fd, reply, [](const std::string& r) { return r.find("cmdack=seek") != std::string::npos; }));
    EXPECT_EQ(textOf(relaytest::request(site.port, base + token + "&action=seek&time=20260102 HTTP/1.0\r\n\r\n")),
              "NOT SUPPORTED");
    // An unknown token gets a text answer here, while /livecontrol.cgi closes without one.
    EXPECT_EQ(textOf(relaytest::request(site.port, base + "7&action=play HTTP/1.0\r\n\r\n")), "NOT FOUND");
    EXPECT_EQ(textOf(relaytest::request(site.port, base + token + "&action=pause&time= HTTP/1.0\r\n\r\n")), "OK");
    ASSERT_TRUE(relaytest::readUntil(fd, reply, [](const std::string& r) { return r.find("playstate=paused") != std::string::npos; }));
    ::close(fd);
}

TEST(ThornvaleWeb, OnDemandConfigurationAndGroups)
{
    WebSite site;
    ASSERT_TRUE(site.ok);
    const std::string started
        = textOf(relaytest::request(site.port, "GET /ondemandrec.cgi?sessionid=S1&action=start&camid=1 HTTP/1.0\r\n\r\n"));
    EXPECT_EQ(started.rfind("cmdack=start\r\nrecid=101\r\ntoken=", 0), 0u) << started;
    // The token is the last field of the answer, so it is all that follows the last "=".
    const std::string token = started.substr(started.rfind('=') + 1);
    EXPECT_EQ(textOf(relaytest::request(site.port, "GET /ondemandrec.cgi?sessionid=S1&recid=101&token=" + token
                                                       + "&action=keepalive&camid=1 HTTP/1.0\r\n\r\n")),
              "cmdack=keepalive\r\nrecid=101\r\ntoken=" + token);
    EXPECT_EQ(textOf(relaytest::request(site.port, "GET /ondemandrec.cgi?sessionid=S1&recid=101&token=" + token
                                                       + "&action=stop&camid=1 HTTP/1.0\r\n\r\n")),
              "cmdack=stop\r\nrecid=101\r\ntoken=" + token);
    // The stop above ended the recording, so the same token now finds nothing.
    EXPECT_EQ(textOf(relaytest::request(site.port, "GET /ondemandrec.cgi?sessionid=S1&recid=101&token=" + token
                                                       + "&action=stop&camid=1 HTTP/1.0\r\n\r\n")),
              "NOT FOUND");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(textOf(relaytest::request(site.port, "GET /ondemandrec.cgi?sessionid=S1&action=start&camid=9 HTTP/1.0\r\n\r\n")),
                  "ERROR")
            << "a refused start";
    // Read before the set below, so the expected value is the one the helper starts with.
    EXPECT_EQ(textOf(relaytest::request(site.port, "GET /mdconfig.cgi?sessionid=S1&action=get&camid=1 HTTP/1.0\r\n\r\n")),
              "sensitivity=50");
    EXPECT_EQ(textOf(relaytest::request(site.port, "GET /mdconfig.cgi?sessionid=S1&action=set&camid=1&config="
                                                       + mrv::net::MRV_Base64Encode("sensitivity=70") + " HTTP/1.0\r\n\r\n")),
              "OK");
    EXPECT_EQ(textOf(relaytest::request(site.port, "GET /groupinfo.cgi?sessionid=S1&groupid=2 HTTP/1.0\r\n\r\n")),
              "general=name=Hall\r\ngeometry=2x2\r\ncameras=1,2\r\n");
    EXPECT_EQ(textOf(relaytest::request(site.port, "GET /groupinfo.cgi?sessionid=S1&groupid=3 HTTP/1.0\r\n\r\n")), "ERROR");
}

TEST(ThornvaleWeb, CamQueryKeepAliveProxyAndTlsPassThrough)
{
    // A TLS record header: type 0x16, version bytes 3 and 1, then the length in two bytes, 1 * 256
    // + 44 = 300, which the loop below fills; 305 bytes in all.
    std::string clientHello = "\x16\x03\x01";
    clientHello += static_cast<char>(1);
    clientHello += static_cast<char>(44);
    // 37 is odd, so 256 steps run through each byte value once, zero included: a pass-through that
    // stopped at a zero would show.
    for (int i = 0; i < 300; ++i)
        clientHello += static_cast<char>((i * 37) & 0xff);
    // Made before the site, whose settings need this port, and so destroyed after the relay. The
    // "ECHO:" in front shows that the bytes went through this server.
    mrv::testpeers::TcpServer websocketServer([&](int fd) {
        std::string got;
        relaytest::readUntil(fd, got, [&](const std::string& r) { return r.size() >= clientHello.size(); }, 10000);
        mrv::testpeers::sendAll(fd, "ECHO:" + got);
    });
    // Both are declared before target, whose handler uses them, so they outlive it; the handler
    // runs beside the test's thread, hence the lock.
    std::mutex seenLock;
    std::string seen;
    mrv::testpeers::TcpServer target([&](int fd) {
        const std::string head = mrv::testpeers::readRequestHeader(fd);
        {
            // Stored before the reply goes out, so seen is set by the time the test has the reply.
            std::lock_guard<std::mutex> g(seenLock);
            seen = head;
        }
        mrv::testpeers::sendAll(fd, "HTTP/1.0 200 OK\r\n\r\nhello");
    });
    WebSite site("[websock]\nport=" + std::to_string(websocketServer.port()) + "\n");
    ASSERT_TRUE(site.ok);

    // Camera queries: two on one kept connection.
    mrv::testpeers::PeerProcess still;
    const int stillPort = still.start({"/usr/bin/python3", mrv::test::source("drivers/Quillon/tests/http_request_peer.py"),
                                       "--log", site.logPath});
    ASSERT_GT(stillPort, 0);
    const mrv::net::CamQueryRequest query{"http://127.0.0.1:" + std::to_string(stillPort) + "/jpg/image.jpg", "", "", 1, true, ""};
    const std::string request = "GET /camquery.cgi?" + mrv::net::MakeCamQueryQuery(query) + " HTTP/1.0\r\n\r\n";
    const int fd = relaytest::connectTo(site.port);
    for (int round = 0; round < 2; ++round) {
        mrv::testpeers::sendAll(fd, request);
        std::string reply;
        // The connection stays open, so the end comes from Content-Length: with the blank line at
        // 120 and a length of 500, 120 + 4 + 500 = 624 bytes are awaited. Asking for the blank
        // line first keeps a half-received number from being used.
        ASSERT_TRUE(relaytest::readUntil(fd, reply, [](const std::string& r) {
            const auto end = r.find("\r\n\r\n");
            const auto length = r.find("Content-Length: ");
            return end != std::string::npos && length != std::string::npos
                   && r.size() >= end + 4 + std::stoul(r.substr(length + 16));
        })) << "round " << round << ": " << reply;
        EXPECT_EQ(reply.rfind("HTTP/1.0 200 OK\r\nCache-Control: no-cache\r\nConnection: keep-alive\r\n"
                              "Content-Type: image/jpeg\r\nContent-Length: ", 0),
                  0u)
            << reply.substr(0, 200);
        EXPECT_NE(reply.find("\xff\xd8"), std::string::npos);
    }
    ::close(fd);

    // The proxy rewrites the request line and Host.
    const std::string proxied = relaytest::request(
        site.port, "GET /proxy.cgi?" + mrv::net::MRV_Base64Encode("http://127.0.0.1:" + std::to_string(target.port()) + "/p/x?y=1")
                       + " HTTP/1.1\r\nHost: relay.example\r\nX-A: b\r\n\r\n");
    EXPECT_EQ(proxied, "HTTP/1.0 200 OK\r\n\r\nhello");
    {
        std::lock_guard<std::mutex> g(seenLock);
        // The path and query come from the encoded URL and Host names the target, while the HTTP
        // version and the X-A header go through unchanged.
        EXPECT_EQ(seen, "GET /p/x?y=1 HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(target.port()) + "\r\nX-A: b\r\n\r\n");
    }
    // The address is the same loopback one as the target's above, so the port is what gets this
    // refused.
    EXPECT_EQ(relaytest::request(site.port, "GET /proxy.cgi?" + mrv::net::MRV_Base64Encode("http://127.0.0.1:" + std::to_string(site.port) + "/getstatus.cgi")
                                                + " HTTP/1.0\r\n\r\n"),
              "")
        << "never to the relay's own port";

    // A TLS ClientHello reaches the local server byte for byte.
    EXPECT_EQ(relaytest::request(site.port, clientHello), "ECHO:" + clientHello);
}

TEST(ThornvaleWeb, LiveIoStateArrivesAsJson)
{
    // The device's state stream: a multipart reply whose parts are state
    // texts, one every 100 ms until the relay lets go.
    mrv::testpeers::TcpServer device([](int fd) {
        mrv::testpeers::readRequestHeader(fd);
        if (!mrv::testpeers::sendAll(fd, "HTTP/1.0 200 OK\r\nContent-Type: multipart/x-mixed-replace;boundary=myboundary\r\n\r\n"))
            return;
        // 600 rounds of 100 ms end the handler after about a minute even if the relay never lets
        // go.
        for (int i = 0; i < 600; ++i) {
            // INPUTS=5 is binary 101 and sets input ports 0 and 2; OUTPUTS=2 is binary 10 and sets
            // output port 1. The configuration below gives each a state of 0, so a 1 in the JSON
            // comes from this stream.
            if (!mrv::testpeers::sendAll(fd, "--myboundary\r\nContent-Type: text/plain\r\n\r\nINPUTS=5\r\nOUTPUTS=2\r\n\r\n"))
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    WebSite site("", ", \"devices\": {\"1\": {\"url\": \"http://127.0.0.1:" + std::to_string(device.port())
                         + "/state\", \"user\": \"\", \"password\": \"\", \"proxy\": \"\", \"relaychain\": \"@RELAY@\", "
                           "\"numbering\": [0, 0, 1, 0], "
                           "\"inputs\": [{\"name\": \"Front \\\"door\\\"\", \"device\": 1, \"port\": 0, \"state\": 0}, "
                           "{\"name\": \"Back gate\", \"device\": 1, \"port\": 2, \"state\": 0}], "
                           "\"outputs\": [{\"name\": \"Siren\", \"device\": 1, \"port\": 1, \"type\": 0, \"time\": 0, "
                           "\"state\": 0}]}}");
    ASSERT_TRUE(site.ok);
    const int fd = relaytest::connectTo(site.port);
    mrv::testpeers::sendAll(fd, "GET /liveio.cgi?sessionid=S1&devid=1 HTTP/1.0\r\n\r\n");
    std::string reply;
    // The first part that opens with "{" is the state; an empty string means that none has come
    // yet.
    const auto json = [](const std::string& r) {
        for (const auto& part : relaytest::splitParts(r))
            if (part.second.rfind("{", 0) == 0)
                return part.second;
        return std::string();
    };
    ASSERT_TRUE(relaytest::readUntil(fd, reply, [&](const std::string& r) { return !json(r).empty(); })) << reply;
    ::close(fd);
    EXPECT_EQ(firstTextPart(reply).rfind("token=", 0), 0u) << reply.substr(0, 300);
    const std::string state = json(reply);
    // Blanks are dropped from the names, the quotes are escaped, and "type" of the configuration
    // comes out as "outType".
    EXPECT_EQ(state, "{\"inputs\":[{\"name\":\"Front\\\"door\\\"\",\"device\":1,\"port\":0,\"state\":1},"
                     "{\"name\":\"Backgate\",\"device\":1,\"port\":2,\"state\":1}],"
                     "\"outputs\":[{\"name\":\"Siren\",\"device\":1,\"port\":1,\"outType\":0,\"time\":0,\"state\":1}]}");
    char path[] = "/tmp/relay-liveio-XXXXXX";
    const int out = ::mkstemp(path);
    ASSERT_EQ(::write(out, state.data(), state.size()), static_cast<ssize_t>(state.size()));
    ::close(out);
    // The parser exits with 0 only if it can read the text, a check that does not lean on the
    // expected string above.
    EXPECT_EQ(std::system((std::string("python3 -m json.tool ") + path + " > /dev/null").c_str()), 0)
        << "a quote in a name is escaped";
    ::unlink(path);
}
