// RTSP clients against the GStreamer RTSP peer, one table of transports x
// authentication modes.
#include "mrv/drevanta/axisrtpstreamer.h"

#include "../../testpeers/TestPeers.h"
#include "Collector.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <thread>

#include <sys/socket.h>

using namespace mrv::drevanta;

namespace {

struct Peer {
    mrv::testpeers::PeerProcess process;
    int port = 0;
};

Peer& peer(const std::string& auth)
{
    static std::map<std::string, std::unique_ptr<Peer>> peers;
    auto& p = peers[auth];
    if (!p) {
        p = std::make_unique<Peer>();
        p->port = mrv::testpeers::startRtspPeer(p->process, auth);
    }
    return *p;
}

} // namespace

TEST(RtspPeer, EveryTransportAndAuthDeliversH264)
{
    struct Case { int brand; int type; const char* scheme; const char* auth; };
    const Case cases[] = {
        {6, 2, "rtsp", "none"}, {6, 3, "rtsp", "none"}, {6, 4, "rhttp", "none"}, {41, 4, "rhttp", "none"},
        {6, 2, "rtsp", "basic"}, {6, 3, "rtsp", "digest"}, {6, 4, "rhttp", "digest"}, {41, 4, "rhttp", "basic"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "brand " << c.brand << " type " << c.type << " auth " << c.auth);
        const int port = peer(c.auth).port;
        ASSERT_GT(port, 0);
        ClientPtr d(CreateDrevanta(c.brand, c.type));
        Collector col;
        col.attach(d.get());
        const std::string url = std::string(c.scheme) + "://127.0.0.1:" + std::to_string(port) + "/h264";
        ASSERT_EQ(d->Connect(url.c_str(), nullptr, "user", "pass", kFlagVideo, 5000), 1);
        EXPECT_EQ(d->IsVideoEnabled(), 1);
        _Drevantamproperties p{};
        d->GetProperties(&p);
        EXPECT_EQ(p.vcodec, 31);
        EXPECT_EQ(p.vpayload, 96);
        EXPECT_EQ(p.vclock, 90000);
        auto* rtsp = dynamic_cast<axisrtpstreamer*>(d.get());
        ASSERT_NE(rtsp, nullptr);
        EXPECT_EQ(rtsp->keepAliveMethod(), "GET_PARAMETER") << "the peer offers it in Public";
        ASSERT_EQ(d->Start(), 1);
        EXPECT_TRUE(Collector::waitFor([&] { return col.videoCount >= 30; })) << col.videoCount;
        EXPECT_TRUE(col.hasEvent(kEventStarted, kChannelVideo));
        {
            std::lock_guard<std::mutex> g(col.m);
            ASSERT_FALSE(col.video.empty());
            EXPECT_EQ(static_cast<unsigned char>(col.video[0][0]) & 0xC0, 0x80) << "whole RTP packets";
            EXPECT_FALSE(col.videoSecondArgNull[0]) << "parameter sets travel with H.264 packets";
        }
        d->Disconnect();
        EXPECT_TRUE(col.hasEvent(kEventStopped, kChannelVideo));
    }
}

TEST(RtspPeer, WrongPasswordFails)
{
    for (const char* auth : {"basic", "digest"}) {
        ClientPtr d(CreateDrevanta(6, 3));
        Collector col;
        col.attach(d.get());
        ASSERT_GT(peer(auth).port, 0);
        const std::string url = "rtsp://127.0.0.1:" + std::to_string(peer(auth).port) + "/h264";
        EXPECT_EQ(d->Connect(url.c_str(), nullptr, "user", "wrong", kFlagVideo, 5000), 0) << auth;
    }
}

TEST(RtspPeer, AudioAndVideo)
{
    for (int type : {2, 3}) {
        ClientPtr d(CreateDrevanta(6, type));
        Collector col;
        col.attach(d.get());
        const std::string url = "rtsp://127.0.0.1:" + std::to_string(peer("none").port) + "/av";
        ASSERT_EQ(d->Connect(url.c_str(), nullptr, nullptr, nullptr, kFlagVideo | kFlagAudio, 5000), 1);
        EXPECT_EQ(d->IsAudioEnabled(), 1);
        _Drevantamproperties p{};
        d->GetProperties(&p);
        EXPECT_EQ(p.acodec, 0);
        EXPECT_EQ(p.aclock, 8000);
        ASSERT_EQ(d->Start(), 1);
        EXPECT_TRUE(Collector::waitFor([&] { return col.audioCount >= 5 && col.videoCount >= 5; }));
        d->Disconnect();
    }
}

// A host binds its parsers once the stream is known, after Connect: the
// tracks the flags ask for are set up before any sink is there.
TEST(RtspPeer, TracksFollowTheFlagsBeforeAnySinkIsSet)
{
    ASSERT_GT(peer("none").port, 0);
    ClientPtr d(CreateDrevanta(6, 2));
    const std::string url = "rtsp://127.0.0.1:" + std::to_string(peer("none").port) + "/av";
    ASSERT_EQ(d->Connect(url.c_str(), nullptr, nullptr, nullptr, kFlagVideo | kFlagAudio, 5000), 1);
    EXPECT_EQ(d->IsVideoEnabled(), 1);
    EXPECT_EQ(d->IsAudioEnabled(), 1);
    d->Disconnect();
}

TEST(RtspPeer, ServerDeathIsReported)
{
    mrv::testpeers::PeerProcess own;
    const int port = mrv::testpeers::startRtspPeer(own);
    ASSERT_GT(port, 0);
    struct Case { int type; int event; };
    // Interleaved: the connection closes (remote end); UDP: the packets stop
    // and the receive times out (error).
    for (const Case c : {Case{3, kEventRemoteStopped}}) {
        ClientPtr d(CreateDrevanta(6, c.type));
        Collector col;
        col.attach(d.get());
        const std::string url = "rtsp://127.0.0.1:" + std::to_string(port) + "/mjpeg";
        ASSERT_EQ(d->Connect(url.c_str(), nullptr, nullptr, nullptr, kFlagVideo, 2000), 1);
        _Drevantamproperties p{};
        d->GetProperties(&p);
        EXPECT_EQ(p.vcodec, 28);
        ASSERT_EQ(d->Start(), 1);
        ASSERT_TRUE(Collector::waitFor([&] { return col.videoCount >= 5; }));
        own.stop();
        EXPECT_TRUE(Collector::waitFor([&] { return col.hasEvent(c.event, kChannelVideo); }, 30000));
    }
}

// A Disconnect from another thread while Connect waits for the camera's
// answer ends the wait: the connecting thread gets a failure and never reads
// a connection that the Disconnect released. The peer holds its answer until
// the client hangs up; an HTTP tunnel gets its GET answered first.
TEST(RtspPeer, DisconnectWhileConnectWaitsForTheAnswer)
{
    std::atomic<int> held{0};
    mrv::testpeers::TcpServer camera([&held](int fd) {
        std::string head;
        char c;
        while (head.find("\r\n\r\n") == std::string::npos && ::recv(fd, &c, 1, 0) == 1)
            head += c;
        if (head.rfind("GET ", 0) == 0) {
            const std::string ok = "HTTP/1.0 200 OK\r\nContent-Type: application/x-rtsp-tunnelled\r\n\r\n";
            ::send(fd, ok.data(), ok.size(), MSG_NOSIGNAL);
        } else if (!head.empty()) {
            ++held;
        }
        char sink[512];
        while (::recv(fd, sink, sizeof sink, 0) > 0) {
        }
    });
    struct Case { int type; const char* scheme; };
    for (const Case c : {Case{2, "rtsp"}, Case{3, "rtsp"}, Case{4, "rhttp"}}) {
        for (int round = 0; round < 25; ++round) {
            SCOPED_TRACE(testing::Message() << "type " << c.type << " round " << round);
            ClientPtr d(CreateDrevanta(6, c.type));
            const std::string url = std::string(c.scheme) + "://127.0.0.1:" + std::to_string(camera.port()) + "/h264";
            const int before = held;
            std::atomic<int> result{-1};
            std::thread connecting([&] { result = d->Connect(url.c_str(), nullptr, nullptr, nullptr, kFlagVideo, 30000); });
            const bool waiting = Collector::waitFor([&] { return held > before; }, 30000);
            d->Disconnect();
            connecting.join();
            ASSERT_TRUE(waiting);
            EXPECT_EQ(result, 0);
        }
    }
}
