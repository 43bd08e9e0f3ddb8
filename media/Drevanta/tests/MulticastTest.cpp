// RTP multicast through a small RTSP server written here: it answers the
// requests the client sends and, after PLAY, sends RTP from 127.0.0.1 to the
// group it announced. Runs in a private network namespace so multicast stays
// on this machine.
#include "mrv/drevanta/axisrtpstreamer.h"
#include "mrv/platform/Registry.h"

#include "../../testpeers/TestPeers.h"
#include "Collector.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace mrv::drevanta;
using mrv::testpeers::readRequestHeader;
using mrv::testpeers::sendAll;
using mrv::testpeers::TcpServer;

namespace {

// The connection handler and the sender thread share this object while the test reads keepAlives,
// hence the atomics. announceDestination and mport are plain fields and must be set before a
// client connects.
struct FakeCamera {
    bool announceDestination = true;
    int mport = 0;
    std::atomic<int> keepAlives{0};
    std::atomic<bool> playing{false};
    std::atomic<bool> stop{false};
    std::thread sender;

    void handle(int fd)
    {
        for (;;) {
            const std::string req = readRequestHeader(fd);
            if (req.empty())
                break;
            const std::string cseq = req.substr(req.find("CSeq: ") + 6, req.find("\r\n", req.find("CSeq: ")) - req.find("CSeq: ") - 6);
            std::string head = "RTSP/1.0 200 OK\r\nCSeq: " + cseq + "\r\n";
            if (req.rfind("OPTIONS", 0) == 0) {
                // OPTIONS requests before PLAY belong to the set-up; only those after it are
                // counted as keep-alives.
                if (playing)
                    ++keepAlives;
                sendAll(fd, head + "Public: OPTIONS, DESCRIBE, SETUP, PLAY, TEARDOWN\r\n\r\n");
            } else if (req.rfind("DESCRIBE", 0) == 0) {
                const std::string sdp = "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=x\r\nt=0 0\r\nm=video 0 RTP/AVP 26\r\n"
                                        "a=rtpmap:26 JPEG/90000\r\na=control:track1\r\n";
                sendAll(fd, head + "Content-Type: application/sdp\r\nContent-Length: " + std::to_string(sdp.size())
                                + "\r\n\r\n" + sdp);
            } else if (req.rfind("SETUP", 0) == 0) {
                // RTP goes to mport and the next port is announced for RTCP: with mport 5000 the
                // text is "port=5000-5001".
                std::string t = "RTP/AVP;multicast;port=" + std::to_string(mport) + "-" + std::to_string(mport + 1);
                // Without this part the client is never told a group to join, and Connect is
                // expected to fail.
                if (announceDestination)
                    t += ";destination=239.255.7.7;ttl=1";
                // The time-out of 2 seconds keeps the test short: by the rule noted at the
                // keep-alive check, the first request is due after 1 second and the next 1.5
                // seconds later.
                sendAll(fd, head + "Session: 12345678;timeout=2\r\nTransport: " + t + "\r\n\r\n");
            } else if (req.rfind("PLAY", 0) == 0) {
                sendAll(fd, head + "Session: 12345678\r\n\r\n");
                // Set before the next request is read, so an OPTIONS that follows PLAY on this
                // connection is counted.
                playing = true;
                // One PLAY per object: assigning to a std::thread that is still joinable ends the
                // program.
                sender = std::thread([this] { send(); });
            } else {
                sendAll(fd, head + "\r\n");
            }
        }
        // The sender uses this object, so it is stopped and joined before the handler returns. It
        // looks at stop between packets and therefore ends within about one 10 ms pause.
        stop = true;
        if (sender.joinable())
            sender.join();
    }

    // Sends at most 400 packets 10 ms apart, about four seconds of stream; the 20 packets the test
    // waits for take some 0.2 seconds.
    void send()
    {
        const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in from{};
        from.sin_family = AF_INET;
        from.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(s, reinterpret_cast<sockaddr*>(&from), sizeof from);
        // Names loopback as the outgoing interface; otherwise the routing table would choose one
        // for the group address.
        in_addr lo{htonl(INADDR_LOOPBACK)};
        ::setsockopt(s, IPPROTO_IP, IP_MULTICAST_IF, &lo, sizeof lo);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<std::uint16_t>(mport));
        inet_pton(AF_INET, "239.255.7.7", &to.sin_addr);
        // 12 header bytes and 28 payload bytes make the 40; the test expects the 28 as the
        // delivered length.
        std::uint8_t rtp[40] = {0x80, 26};
        for (int i = 0; i < 400 && !stop; ++i) {
            rtp[3] = static_cast<std::uint8_t>(i);
            ::sendto(s, rtp, sizeof rtp, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
            ::usleep(10000);
        }
        ::close(s);
    }
};

// Asks for port 0 and reads back the port that was given. The probe is gone when the function
// returns, so the number is not reserved for the caller.
int freeUdpPort()
{
    mrv::net::MRV_UDPClient probe;
    probe.Connect("127.0.0.1", 0, 100, nullptr);
    return probe.GetPort();
}

} // namespace

TEST(RtspMulticast, JoinsTheAnnouncedGroupWithAndWithoutSourceFilter)
{
    if (!mrv::testpeers::enterPrivateNetwork())
        GTEST_SKIP() << "needs a private network namespace";
    // The process id keeps the directories of parallel runs apart. The directory and MORVANE_HOME
    // are set up before the first Registry write below.
    const auto home = std::filesystem::temp_directory_path() / ("drevanta-mc-" + std::to_string(::getpid()));
    std::filesystem::create_directories(home / "registry");
    ::setenv("MORVANE_HOME", home.c_str(), 1);
    struct Case { const char* name; bool destination; std::uint32_t igmp; bool connects; };
    const Case cases[] = {
        {"any-source join", true, 0, true},
        {"source-specific join (IGMPMode 1)", true, 1, true},
        {"answer without destination", false, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Written before the client is created, so the join mode of this case is in place whenever
        // the client reads it.
        mrv::platform::Registry().writeDword(mrv::platform::kMediaKey, "IGMPMode", c.igmp);
        // Declared before the server, whose handler refers to it, so it is destroyed after the
        // server.
        FakeCamera cam;
        cam.announceDestination = c.destination;
        cam.mport = freeUdpPort();
        TcpServer server([&](int fd) { cam.handle(fd); });
        ClientPtr d(CreateDrevanta(6, 1));
        Collector col;
        col.attach(d.get());
        const std::string url = "rtsp://127.0.0.1:" + std::to_string(server.port()) + "/media";
        ASSERT_EQ(d->Connect(url.c_str(), nullptr, nullptr, nullptr, kFlagVideo, 3000), c.connects ? 1 : 0);
        if (!c.connects)
            continue;
        auto* rtsp = dynamic_cast<axisrtpstreamer*>(d.get());
        EXPECT_EQ(rtsp->sessionTimeout(), 2);
        EXPECT_EQ(rtsp->keepAliveMethod(), "OPTIONS");
        _Drevantamproperties p{};
        d->GetProperties(&p);
        // 28 is the client's own number for JPEG, not the RTP payload type, which is 26 in the
        // SDP.
        EXPECT_EQ(p.vcodec, 28);
        ASSERT_EQ(d->Start(), 1);
        EXPECT_TRUE(Collector::waitFor([&] { return col.videoCount >= 20; }, 30000)) << col.videoCount;
        {
            std::lock_guard<std::mutex> g(col.m);
            ASSERT_FALSE(col.video.empty());
            EXPECT_EQ(col.video[0].size(), 28u) << "the length given is the payload length";
            EXPECT_FALSE(col.videoSecondArgNull[0]) << "JPEG packets carry their payload pointer";
        }
        // Keep-alives after half the session time-out, then every three quarters.
        EXPECT_TRUE(Collector::waitFor([&] { return cam.keepAlives >= 2; }, 30000)) << cam.keepAlives;
        // Disconnecting first ends the handler's request loop, which in turn stops and joins the
        // sender; then the server is stopped.
        d->Disconnect();
        server.stop();
    }
    std::filesystem::remove_all(home);
}
