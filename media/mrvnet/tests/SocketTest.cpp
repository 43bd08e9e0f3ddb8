/*
 * Runs the TCP and UDP clients against real loopback sockets and pins down their result codes.
 * Handlers given to TcpServer play the peer, and atomics or promises tell them when to go on.
 * Calls that must be ended from outside run in std::async, and a wait of 30 seconds on the future
 * separates a released call from a stuck one.
 */
#include "mrv/net/MRV_TCPClient.h"
#include "mrv/net/MRV_UDPClient.h"

#include "../../testpeers/TestPeers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <vector>

using namespace mrv::net;
using mrv::testpeers::TcpServer;

namespace {

// The bind address becomes the sender address the receiver sees; the port stays 0, so the system
// picks one. The caller closes the descriptor.
int udpSender(const char* bindAddress)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    inet_pton(AF_INET, bindAddress, &sa.sin_addr);
    ::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    return fd;
}

void sendTo(int fd, const char* address, int port, const std::string& data)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    inet_pton(AF_INET, address, &to.sin_addr);
    ::sendto(fd, data.data(), data.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
}

} // namespace

TEST(TCPClient, PushBackIsReadFirstInOrder)
{
    TcpServer server([](int fd) { mrv::testpeers::sendAll(fd, "NET"); ::usleep(300000); });
    MRV_TCPClient c;
    ASSERT_EQ(c.Connect("127.0.0.1", server.port(), 2000, nullptr), 0);
    c.setbuff("0123456789", 10);
    char buf[16];
    std::string got;
    // Ten held bytes read in fours give 4, 4 and 2. The last read stays short: it is not filled up
    // from the network, where "NET" may already be waiting.
    for (int expect : {4, 4, 2}) {
        ASSERT_EQ(c.receive(buf, 4), expect);
        got.append(buf, static_cast<std::size_t>(expect));
    }
    EXPECT_EQ(got, "0123456789");
    // Bytes added while others are unread queue behind them.
    c.setbuff("0123", 4);
    ASSERT_EQ(c.receive(buf, 2), 2);
    c.setbuff("ab", 2);
    // "01" is gone after the first read, so "23" is left and "ab" follows it.
    ASSERT_EQ(c.receive(buf, 16), 4);
    EXPECT_EQ(std::string(buf, 4), "23ab");
    // unreceive puts bytes in front of whatever is still held.
    c.setbuff("yz", 2);
    c.unreceive("x", 1);
    ASSERT_EQ(c.receive(buf, 16), 3);
    EXPECT_EQ(std::string(buf, 3), "xyz");
    // Then the network.
    int n = c.receive(buf, 16);
    // Checked first, because a negative n would turn into a huge string length below.
    ASSERT_GT(n, 0);
    EXPECT_EQ(std::string(buf, static_cast<std::size_t>(n)), "NET");
}

TEST(TCPClient, ReceiveResults)
{
    // The peer stays silent until the first time-out has been seen, then closes.
    std::atomic<bool> close{false};
    TcpServer server([&](int) {
        while (!close)
            ::usleep(1000);
    });
    MRV_TCPClient c;
    // The 150 ms time-out keeps the silent phase short.
    ASSERT_EQ(c.Connect("127.0.0.1", server.port(), 150, nullptr), 0);
    char buf[8];
    EXPECT_EQ(c.receive(buf, 8), -100) << "silence for the whole time-out";
    close = true;
    int rc;
    // The handler needs a moment to notice the flag, so further time-outs are allowed until the
    // close arrives.
    while ((rc = c.receive(buf, 8)) == -100) {
    }
    EXPECT_EQ(rc, -102) << "peer closed while connected";
    c.Disconnect();
    EXPECT_EQ(c.receive(buf, 8), -101) << "no socket";
}

// Burst reading: once the stream flows, a receive waits for the low-water
// bytes (the peer's five small writes come as one read); a stream that went
// quiet past the wait is read byte by byte again, and the end still shows.
TEST(TCPClient, BurstReadingWaitsForTheLowWaterUntilTheStreamGoesQuiet)
{
    std::atomic<int> step{0};
    // Holds the server until the test has finished the matching read, so bytes of two phases
    // cannot mix.
    auto waitStep = [&](int n) {
        while (step < n)
            ::usleep(1000);
    };
    TcpServer server([&](int fd) {
        mrv::testpeers::sendAll(fd, "A");
        waitStep(1);
        for (int i = 0; i < 5; ++i) {
            mrv::testpeers::sendAll(fd, std::string(100, static_cast<char>('0' + i)));
            ::usleep(20000);
        }
        waitStep(2);
        ::usleep(300000);
        mrv::testpeers::sendAll(fd, "Z");
        waitStep(3);
    });
    MRV_TCPClient c;
    ASSERT_EQ(c.Connect("127.0.0.1", server.port(), 10000, nullptr), 0);
    // Low-water of 500 bytes, and up to 10000 ms of waiting for it.
    c.setBurstReading(500, 10000);
    char buf[1000];
    // The single byte is delivered although it is far below the low-water, because the stream has
    // not begun to flow yet.
    ASSERT_EQ(c.receive(buf, sizeof buf), 1);
    EXPECT_EQ(buf[0], 'A');
    step = 1;
    // Five writes of 100 bytes, 20 ms apart, take about 100 ms and so fit well inside the wait.
    ASSERT_EQ(c.receive(buf, sizeof buf), 500) << "the five writes in one read";
    EXPECT_EQ(std::string(buf + 400, 100), std::string(100, '4'));
    // The wait drops to 50 ms, so the server's pause of 300 ms before "Z" counts as a quiet
    // stream.
    c.setBurstReading(500, 50);
    step = 2;
    ASSERT_EQ(c.receive(buf, sizeof buf), 1) << "a quiet stream's byte is not held for the low-water";
    EXPECT_EQ(buf[0], 'Z');
    step = 3;
    int rc;
    while ((rc = c.receive(buf, sizeof buf)) == -100) {
    }
    EXPECT_EQ(rc, -102) << "peer closed while connected";
}

TEST(TCPClient, DisconnectFromAnotherThreadReleasesReceive)
{
    TcpServer server([](int fd) {
        char b;
        ::recv(fd, &b, 1, 0); // until the client goes away
    });
    MRV_TCPClient c;
    ASSERT_EQ(c.Connect("127.0.0.1", server.port(), 5000, nullptr), 0);
    // The pause after this start gives the receive time to block, so that Disconnect meets a
    // waiting call.
    auto result = std::async(std::launch::async, [&] {
        char buf[8];
        return c.receive(buf, 8);
    });
    ::usleep(100000);
    c.Disconnect();
    // The receive has no time-out of its own: only the Disconnect ends it.
    ASSERT_EQ(result.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    // A local Disconnect reports -101, unlike the -102 of a peer that closed.
    EXPECT_EQ(result.get(), -101);
    server.stop();
}

TEST(TCPClient, AbortEndsAWaitingConnectAndRefusesTheNextUntilCleared)
{
    mrv::testpeers::StalledListener silent;
    silent.fill();
    MRV_TCPClient c;
    // A connect time-out far beyond the wait below: only the Abort ends it.
    auto result = std::async(std::launch::async, [&] { return c.Connect("127.0.0.1", silent.port(), 60000, nullptr); });
    ::usleep(100000);
    c.Abort();
    ASSERT_EQ(result.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    // An aborted connect gives the same -2 as a refused one; the state stays 0.
    EXPECT_EQ(result.get(), -2);
    EXPECT_EQ(c.GetState(), 0);
    // Still aborted: even a camera that answers is not reached.
    TcpServer server([](int) {});
    // The abort lasts beyond the call it ended, until ClearAbort.
    EXPECT_EQ(c.Connect("127.0.0.1", server.port(), 1000, nullptr), -2);
    c.ClearAbort();
    EXPECT_EQ(c.Connect("127.0.0.1", server.port(), 1000, nullptr), 0);
}

TEST(TCPClient, ConnectFailures)
{
    MRV_TCPClient c;
    // The .invalid domain is reserved and does not resolve, so -1 stands for a failed name lookup
    // and the -2 below for a failed connection.
    EXPECT_EQ(c.Connect("no-such-host.invalid", 80, 1000, nullptr), -1);
    // A port nobody listens on: take one and release it.
    int port;
    {
        // The server goes away at the end of the block, which frees the port for the refused
        // attempt.
        TcpServer s([](int) {});
        port = s.port();
    }
    EXPECT_EQ(c.Connect("127.0.0.1", port, 1000, nullptr), -2);
    EXPECT_EQ(c.GetState(), 0);
    char b;
    EXPECT_EQ(c.send(&b, 1), -1) << "not connected";
}

TEST(TCPClient, SendToAPeerThatNeverReadsEndsWithATimeOut)
{
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    TcpServer server([released](int) { released.wait(); });
    MRV_TCPClient c;
    ASSERT_EQ(c.Connect("127.0.0.1", server.port(), 300, nullptr), 0);
    // Far more than the socket buffers of both ends hold.
    const std::vector<char> block(16 << 20, 'x');
    // 16 << 20 is 16777216 bytes per call. Partial sends count as progress, so the loop goes on
    // until a call moves nothing.
    auto result = std::async(std::launch::async, [&] {
        int n;
        while ((n = c.send(block.data(), static_cast<std::int32_t>(block.size()))) > 0) {
        }
        return n;
    });
    const bool returned = result.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    // A future from std::async waits for its task when destroyed, so the sender must be freed
    // before the assertion can leave the test.
    if (!returned)
        c.Disconnect(); // free the stuck sender
    // Lets the server's handler return; it would otherwise wait on the promise for good.
    release.set_value();
    ASSERT_TRUE(returned) << "send waited past its time-out for a peer that never reads";
    const int n = result.get();
    EXPECT_TRUE(n == -1 || n == -2) << n;
    EXPECT_EQ(c.GetState(), 1) << "a full peer is not a broken connection";
}

TEST(UDPClient, BindsReportsPortInUseAndFiltersSenders)
{
    MRV_UDPClient a;
    ASSERT_EQ(a.Connect("127.0.0.1", 0, 1000, nullptr), 0);
    const int port = a.GetPort();
    ASSERT_GT(port, 0);
    EXPECT_FALSE(a.joinedGroup());
    EXPECT_FALSE(a.reuseAddress());
    MRV_UDPClient b;
    // Address sharing is set for multicast alone, so a second unicast bind to the same port fails
    // with -3.
    EXPECT_EQ(b.Connect("127.0.0.1", port, 1000, nullptr), -3);
    EXPECT_EQ(b.GetPort(), 0);
    EXPECT_EQ(b.Connect("not-dotted", 0, 1000, nullptr), -1);

    a.SetSourceFilter("127.0.0.1");
    const int stranger = udpSender("127.0.0.2");
    const int camera = udpSender("127.0.0.1");
    // The stranger sends first: without the filter the receive would return the 7 bytes of
    // "spoofed" instead of 3.
    sendTo(stranger, "127.0.0.1", port, "spoofed");
    sendTo(camera, "127.0.0.1", port, "rtp");
    char buf[64];
    ASSERT_EQ(a.receive(buf, sizeof buf), 3);
    EXPECT_EQ(std::string(buf, 3), "rtp");
    ::close(stranger);
    ::close(camera);

    // Null lifts the filter. The queue is empty by now, since the stranger's datagram was read and
    // dropped by the receive above.
    a.SetSourceFilter(nullptr);
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(a.receive(buf, sizeof buf), -2) << "time-out";
    // 900 ms leaves some room below the time-out of 1000 ms.
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(900));
}

TEST(UDPClient, DisconnectReleasesAReceiver)
{
    MRV_UDPClient a;
    ASSERT_EQ(a.Connect("127.0.0.1", 0, 10000, nullptr), 0);
    auto result = std::async(std::launch::async, [&] {
        char buf[64];
        return a.receive(buf, sizeof buf);
    });
    ::usleep(100000);
    a.Disconnect();
    ASSERT_EQ(result.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    // 0 means released by Disconnect; running into the 10000 ms time-out would give -2.
    EXPECT_EQ(result.get(), 0);
    EXPECT_EQ(a.GetState(), 0);
}

TEST(UDPClient, MulticastJoinsTheGroup)
{
    if (!mrv::testpeers::enterPrivateNetwork())
        GTEST_SKIP() << "needs a private network namespace";
    struct Case { const char* source; };
    for (const Case c : {Case{nullptr}, Case{"127.0.0.1"}}) {
        MRV_UDPClient m;
        ASSERT_EQ(m.Connect("239.1.1.1", 0, 1000, c.source), 0);
        EXPECT_TRUE(m.joinedGroup());
        EXPECT_TRUE(m.reuseAddress());
        const int s = udpSender("127.0.0.1");
        // The port was left to the system, so it is read back with GetPort; the 5 bytes of "group"
        // are what receive must return.
        sendTo(s, "239.1.1.1", m.GetPort(), "group");
        char buf[16];
        EXPECT_EQ(m.receive(buf, sizeof buf), 5);
        ::close(s);
    }
}
