// The Cisco clients: a login peer on the HTTP port in front of the GStreamer
// RTSP peer; the session id goes into the RTSP path, a logout follows.
#include "mrv/drevanta/ciscortpstreamer.h"

#include "../../testpeers/TestPeers.h"
#include "Collector.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <utility>

using namespace mrv::drevanta;

namespace {

// Answers "/System.xml" logins with a session id once the login came with
// Basic authorization (asks for it with 401 before), and records every
// request header.
struct CiscoLoginPeer {
    explicit CiscoLoginPeer(std::string sessionId = "42abc")
        : id(std::move(sessionId))
    {
    }
    const std::string id;
    std::mutex m;
    std::vector<std::string> requests;
    mrv::testpeers::TcpServer server{[this](int fd) {
        const std::string header = mrv::testpeers::readRequestHeader(fd);
        {
            std::lock_guard<std::mutex> g(m);
            requests.push_back(header);
        }
        if (header.find("Authorization: Basic YWQmbWluOnBhPXNz") == std::string::npos)
            mrv::testpeers::sendAll(fd, "HTTP/1.0 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"cam\"\r\n\r\n");
        else
            mrv::testpeers::sendAll(fd, "HTTP/1.0 200 OK\r\nsessionID: " + id + "\r\nContent-Length: 0\r\n\r\n");
    }};
    std::vector<std::string> taken()
    {
        std::lock_guard<std::mutex> g(m);
        return requests;
    }
};

} // namespace

TEST(Cisco, LoginSessionInTheRtspPathThenLogout)
{
    mrv::testpeers::PeerProcess rtsp;
    const int rtspPort = mrv::testpeers::startRtspPeer(rtsp);
    ASSERT_GT(rtspPort, 0);
    for (const int type : {kTransportUnicast, kTransportInterleaved}) {
        SCOPED_TRACE(type);
        CiscoLoginPeer login;
        Collector col;
        ClientPtr c(CreateDrevanta(kBrandCisco, type));
        col.attach(c.get());
        const std::string url = "rtsp://127.0.0.1:" + std::to_string(rtspPort) + "/h264?Profile=1&ChannelID=1&HTTPPort="
            + std::to_string(login.server.port());
        ASSERT_EQ(c->Connect(url.c_str(), nullptr, "ad&min", "pa=ss", kFlagVideo, 5000), 1);
        EXPECT_EQ(c->path(), "/h264?Profile=1&sessionID=42abc&ChannelID=1");
        ASSERT_EQ(c->Start(), 1);
        ASSERT_TRUE(Collector::waitFor([&] { return col.videoCount >= 5; }));
        if (type == kTransportInterleaved) {
            // The RTSP server goes away under the interleaved reader.
            rtsp.stop();
            EXPECT_TRUE(Collector::waitFor([&] { return col.hasEvent(kEventRemoteStopped, kChannelVideo); }));
        }
        c->Disconnect();
        ASSERT_TRUE(Collector::waitFor([&] { return login.taken().size() >= 3; }));
        const auto requests = login.taken();
        // Asked first without the login, which goes only after the 401.
        EXPECT_EQ(requests[0].find("Authorization"), std::string::npos);
        EXPECT_NE(requests[1].find("GET /System.xml?version=1.0&action=login&userName=ad%26min&password=pa%3Dss "
                                   "HTTP/1.0"),
                  std::string::npos)
            << requests[1];
        EXPECT_NE(requests[2].find("GET /System.xml?version=1.0&action=logout&sessionID=42abc HTTP/1.0"),
                  std::string::npos)
            << requests[2];
        EXPECT_NE(requests[2].find("Authorization: Basic"), std::string::npos);
    }
}

TEST(Cisco, SessionPlacesAndRefusedLogin)
{
    struct PathCase {
        std::string path, rtspPath;
        std::string id = "42abc";
    };
    const PathCase cases[] = {
        {"/a?x=1&sessionID=7&ChannelID=2", "/a?x=1&sessionID=7&ChannelID=2"}, // already there: unchanged
        {"/a?x=1", "/a?x=1&sessionID=42abc"},                                  // no channel: appended
        // A camera's id stays the parameter's value, whatever it holds.
        {"/a?x=1&ChannelID=2", "/a?x=1&sessionID=x%20y%26ChannelID%3D9%2F..%3Fz%23&ChannelID=2",
         "x y&ChannelID=9/..?z#"},
        // An id longer than any camera gives refuses the login: no session.
        {"/a?x=1", "/a?x=1", std::string(4096, 'a')},
    };
    for (const auto& pc : cases) {
        CiscoLoginPeer login(pc.id);
        mrv::testpeers::TcpServer rtsp([](int) {}); // closes at once: the RTSP step fails
        ClientPtr c(CreateDrevanta(kBrandCisco, kTransportUnicast));
        const std::string url = "rtsp://127.0.0.1:" + std::to_string(rtsp.port()) + pc.path + "&HTTPPort="
            + std::to_string(login.server.port());
        c->Connect(url.c_str(), nullptr, "ad&min", "pa=ss", kFlagVideo, 2000);
        EXPECT_EQ(c->path(), pc.rtspPath);
    }
    // A camera that never gives a session id refuses the connection.
    mrv::testpeers::TcpServer refusing([](int fd) {
        mrv::testpeers::readRequestHeader(fd);
        mrv::testpeers::sendAll(fd, "HTTP/1.0 200 OK\r\n\r\n");
    });
    ClientPtr c(CreateDrevanta(kBrandCisco, kTransportInterleaved));
    const std::string url = "rtsp://127.0.0.1:1/h264?ChannelID=1&HTTPPort=" + std::to_string(refusing.port());
    EXPECT_EQ(c->Connect(url.c_str(), nullptr, "u", "p", kFlagVideo, 2000), 0);
}
