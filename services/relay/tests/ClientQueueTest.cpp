// A client connection's own queue: what a client that cannot keep up loses.
// The connection runs on its thread against a local socket pair whose small
// buffers make its sender block, as a stopped client does.
#include "CConnection.h"
#include "RelayHarness.h"

#include "mrv/net/Base64.h"

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

std::vector<long> queueStamps(const std::string& reply)
{
    std::vector<long> out;
    const std::string lead = "Content-Type: image/jpeg\r\nx-mrv-timestamp: ";
    for (const auto& [head, data] : relaytest::splitParts(reply))
        if (head.rfind(lead, 0) == 0)
            out.push_back(std::atol(head.c_str() + lead.size()));
    return out;
}

// A socket pair whose small buffers make the connection's sends block as
// a stopped client's do; the connection gets [0], the test reads [1].
void smallPair(int pair[2])
{
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    const int small = 4096;
    ::setsockopt(pair[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    ::setsockopt(pair[1], SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
}

// The stream request of an RTSP camera, then the wait until the connection
// has read it.
bool askStream(const mrv::relay::CConnection& client, int fd)
{
    // A private network's camera, a target of the default settings; no
    // manager runs, so nothing connects to it.
    std::string payload = "rtsp://10.0.0.1/h264\n\n\n0\n";
    payload += '\0';
    payload += '0';
    mrv::testpeers::sendAll(fd, "GET /dispatcher.cgi?" + mrv::net::MRV_Base64Encode(payload) + " HTTP/1.0\r\n\r\n");
    return relaytest::waitFor([&] { return client.CamRequest().transport == 3; });
}

} // namespace

TEST(ClientQueue, BlockedClientSkipsToTheNewestKeyFrame)
{
    int pair[2];
    smallPair(pair);
    mrv::relay::CConnection client;
    client.SetSocket(pair[0]);
    ASSERT_EQ(client.Start(), 0);
    ASSERT_TRUE(askStream(client, pair[1]));

    const std::string frame(64 * 1024, 'f');
    const auto give = [&](int type, int stamp) {
        client.SetCurrentImage(frame.data(), static_cast<int>(frame.size()), type, stamp, nullptr, 0, true);
    };
    give(3, -80); // a client waits for a key frame with its configuration
    give(2, -40);
    EXPECT_EQ(client.QueueState(), 0);
    give(1, 0);
    // The sender has taken the first frame once its reply begins; the frame
    // is larger than the socket takes, so the sender now blocks in it.
    ASSERT_EQ(relaytest::waitReadableFor(pair[1]), true);
    for (int i = 1; i <= 40; ++i)
        give(3, i * 40); // the queue fills; what does not fit is dropped
    EXPECT_EQ(client.QueueState(), 1) << "an overrun waits for the next key frame";
    give(3, 1700);
    give(2, 2000);
    give(3, 2040);
    give(3, 2080);

    std::string reply;
    ASSERT_TRUE(relaytest::readUntil(pair[1], reply, [](const std::string& r) {
        const auto stamps = queueStamps(r);
        return !stamps.empty() && stamps.back() == 2080;
    }));
    EXPECT_EQ(queueStamps(reply), (std::vector<long>{0, 2000, 2040, 2080}))
        << "the frames before the newest key frame are skipped";
    client.Stop();
    ::close(pair[1]);
}

TEST(ClientQueue, AClientThatReadsSlowlyButSteadilyKeepsItsStream)
{
    // The send limit ends a client that takes nothing for that long, not
    // one whose part takes longer than the limit to go while it reads on.
    char home[] = "/tmp/relay-queue-XXXXXX";
    ASSERT_NE(::mkdtemp(home), nullptr);
    std::ofstream(std::string(home) + "/thornvale.ini") << "[limits]\nsend=2\n";
    const char* before = std::getenv("MORVANE_HOME");
    const std::string saved = before ? before : "";
    ::setenv("MORVANE_HOME", home, 1);
    int pair[2];
    smallPair(pair);
    mrv::relay::CConnection client;
    client.SetSocket(pair[0]); // the limit is read here
    if (before)
        ::setenv("MORVANE_HOME", saved.c_str(), 1);
    else
        ::unsetenv("MORVANE_HOME");
    ASSERT_EQ(client.Start(), 0);
    ASSERT_TRUE(askStream(client, pair[1]));

    // At 2 KiB every 20 ms the frame takes some 6 s to go, three times the
    // limit, with room in the socket every few milliseconds.
    const std::string frame(600 * 1024, 'f');
    client.SetCurrentImage(frame.data(), static_cast<int>(frame.size()), 1, 0, nullptr, 0, true);
    std::string reply;
    char buffer[2048];
    bool closed = false;
    while (queueStamps(reply).empty() && !closed) {
        if (!relaytest::waitReadableFor(pair[1], 30000))
            break;
        const ssize_t n = ::recv(pair[1], buffer, sizeof buffer, 0);
        closed = n <= 0;
        if (n > 0)
            reply.append(buffer, static_cast<std::size_t>(n));
        std::this_thread::sleep_for(std::chrono::milliseconds(20)); // the client's pace
    }
    EXPECT_FALSE(closed) << "the relay ended a client that kept reading, after " << reply.size() << " bytes";
    EXPECT_EQ(queueStamps(reply), (std::vector<long>{0}));
    client.Stop();
    ::close(pair[1]);
    std::filesystem::remove_all(home);
}

TEST(ClientQueue, AClientThatTakesATrickleLosesItsStream)
{
    // Each byte taken used to restart the send limit: clients reading a
    // trickle held their frames, threads and slots for good.
    char home[] = "/tmp/relay-queue-XXXXXX";
    ASSERT_NE(::mkdtemp(home), nullptr);
    std::ofstream(std::string(home) + "/thornvale.ini") << "[limits]\nsend=5\n";
    const char* before = std::getenv("MORVANE_HOME");
    const std::string saved = before ? before : "";
    ::setenv("MORVANE_HOME", home, 1);
    int pair[2];
    smallPair(pair);
    mrv::relay::CConnection client;
    client.SetSocket(pair[0]);
    if (before)
        ::setenv("MORVANE_HOME", saved.c_str(), 1);
    else
        ::unsetenv("MORVANE_HOME");
    ASSERT_EQ(client.Start(), 0);
    ASSERT_TRUE(askStream(client, pair[1]));
    const std::string frame(600 * 1024, 'f');
    client.SetCurrentImage(frame.data(), static_cast<int>(frame.size()), 1, 0, nullptr, 0, true);
    ASSERT_TRUE(relaytest::waitReadableFor(pair[1]));
    // 256 bytes every 100 ms: the socket has room again every few seconds,
    // more often than the limit, but the part would take minutes to go.
    bool closed = false;
    for (int i = 0; i < 600 && !closed; ++i) {
        char piece[256];
        closed = ::recv(pair[1], piece, sizeof piece, MSG_DONTWAIT) == 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(closed) << "the relay kept a client that took a trickle";
    client.Stop();
    ::close(pair[1]);
    std::filesystem::remove_all(home);
}
