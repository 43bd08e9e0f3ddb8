// Interleaved RTP read from a loopback RTSP server that writes the media
// bytes itself, so the framing faults cameras show can be replayed exactly.
#include "mrv/drevanta/AxisRTSPStreamer.h"

#include "../../testpeers/TestPeers.h"
#include "Collector.h"

#include <gtest/gtest.h>

using namespace mrv::drevanta;
using mrv::testpeers::readRequestHeader;
using mrv::testpeers::sendAll;
using mrv::testpeers::TcpServer;

namespace {

// Builds one interleaved packet: '$', the channel, a big-endian 16-bit length, then a 12-byte RTP
// header and the payload. The length counts the RTP header but not the four bytes before it:
// frame(0, 100, 1) has len 112, so it starts 24 00 00 70 and is 116 bytes long.
std::string frame(int channel, int payload, std::uint8_t seq, std::uint32_t ssrc = 0x11223344)
{
    // Header bytes not set below keep 'v' (0x76), so seq 1 goes out as sequence number 0x7601 and
    // the timestamp is the same in each packet.
    std::string rtp(static_cast<std::size_t>(12 + payload), 'v');
    rtp[0] = static_cast<char>(0x80);
    rtp[1] = 26;
    rtp[3] = static_cast<char>(seq);
    for (int i = 0; i < 4; ++i)
        rtp[static_cast<std::size_t>(8 + i)] = static_cast<char>(ssrc >> (24 - 8 * i));
    const int len = static_cast<int>(rtp.size());
    return std::string{'$', static_cast<char>(channel), static_cast<char>(len >> 8), static_cast<char>(len & 0xFF)} + rtp;
}

// Answers the set-up requests, then writes `media` after the PLAY answer.
void camera(int fd, const std::string& media)
{
    for (;;) {
        const std::string req = readRequestHeader(fd);
        if (req.empty())
            return;
        // The answer must carry the request's own CSeq; the 6 steps over "CSeq: ", which the
        // request has to contain in just this spelling.
        const auto at = req.find("CSeq: ") + 6;
        const std::string head = "RTSP/1.0 200 OK\r\nCSeq: " + req.substr(at, req.find("\r\n", at) - at) + "\r\n";
        if (req.rfind("DESCRIBE", 0) == 0) {
            const std::string sdp = "v=0\r\nm=video 0 RTP/AVP 26\r\na=rtpmap:26 JPEG/90000\r\na=control:track1\r\n";
            sendAll(fd, head + "Content-Base: rtsp://127.0.0.1/media/\r\nContent-Length: " + std::to_string(sdp.size())
                            + "\r\n\r\n" + sdp);
        } else if (req.rfind("SETUP", 0) == 0) {
            sendAll(fd, head + "Session: 42\r\nTransport: RTP/AVP/TCP;unicast;interleaved=0-1\r\n\r\n");
        } else if (req.rfind("PLAY", 0) == 0) {
            // The media goes out in the same send as the PLAY answer, so its first bytes can reach
            // the client together with the end of that header and must not be lost there.
            sendAll(fd, head + "Session: 42\r\n\r\n" + media);
            ::usleep(300000);
            return; // then the camera closes the connection
        } else {
            sendAll(fd, head + "\r\n");
        }
    }
}

} // namespace

TEST(Interleaved, FramingCases)
{
    const std::string two = frame(0, 100, 1) + frame(0, 100, 2);
    // The answer has a body, so a reader must skip "hello" as well as the header to find the next
    // '$'.
    const std::string answer = "RTSP/1.0 200 OK\r\nCSeq: 9\r\nContent-Length: 5\r\n\r\nhello";
    struct Case { const char* name; std::string media; int frames; int event; };
    // Only channel 0 counts as video: in the first case the packet on channel 1 is left out and 2
    // + 1 = 3 remain. After the 454 answer the two further frames must not arrive. The oversized
    // length is 0x4E20 = 20000 with only 100 bytes behind it; its string needs the explicit 4
    // because of the zero byte.
    const Case cases[] = {
        {"frames, an answer between them, frames", two + answer + frame(1, 40, 3) + frame(0, 60, 4), 3,
         kEventRemoteStopped},
        {"error answer in the stream", two + "RTSP/1.0 454 Session Not Found\r\nCSeq: 9\r\n\r\n" + two, 2,
         kEventError},
        {"oversized length", two + std::string("$\0\x4e\x20", 4) + std::string(100, 'x'), 2, kEventError},
        {"garbage, then a real frame", two + std::string(37, 'g') + frame(0, 80, 5), 3, kEventRemoteStopped},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TcpServer server([&](int fd) { camera(fd, c.media); });
        ClientPtr d(CreateDrevanta(6, 3));
        Collector col;
        col.attach(d.get());
        const std::string url = "rtsp://127.0.0.1:" + std::to_string(server.port()) + "/media";
        ASSERT_EQ(d->Connect(url.c_str(), nullptr, nullptr, nullptr, kFlagVideo, 3000), 1);
        ASSERT_EQ(d->Start(), 1);
        ASSERT_TRUE(Collector::waitFor([&] {
            std::lock_guard<std::mutex> g(col.m);
            return col.events.size() >= 2;
        }));
        EXPECT_TRUE(col.hasEvent(c.event, kChannelVideo));
        std::lock_guard<std::mutex> g(col.m);
        EXPECT_EQ(col.videoCount, c.frames);
    }
}
