// A client connection's own queue: what a client that cannot keep up loses.
// The connection runs on its thread against a local socket pair whose small
// buffers make its sender block, as a stopped client does.
#include "CConnection.h"
#include "RelayHarness.h"

#include "mrv/net/Base64.h"

#include <gtest/gtest.h>

#include <sys/socket.h>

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

} // namespace

TEST(ClientQueue, BlockedClientSkipsToTheNewestKeyFrame)
{
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    const int small = 4096;
    ::setsockopt(pair[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    ::setsockopt(pair[1], SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    mrv::relay::CConnection client;
    client.SetSocket(pair[0]);
    ASSERT_EQ(client.Start(), 0);
    std::string payload = "rtsp://127.0.0.1/h264\n\n\n0\n";
    payload += '\0';
    payload += '0';
    mrv::testpeers::sendAll(pair[1], "GET /dispatcher.cgi?" + mrv::net::MRV_Base64Encode(payload) + " HTTP/1.0\r\n\r\n");
    ASSERT_TRUE(relaytest::waitFor([&] { return client.CamRequest().transport == 3; }));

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
