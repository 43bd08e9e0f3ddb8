#pragma once
// RTP packets from a real sender: ffmpeg's RTP muxer sends a clip to a UDP
// socket on loopback, and the packets are kept in arrival order.
#include "../../Pesgrove/tests/MediaClips.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace mrv::testclips {

struct RtpCapture {
    std::vector<Bytes> packets;
    std::string sdp;
};

// Streams `input` (an elementary stream ffmpeg can read, copied as is, or
// re-encoded with `codec`) as RTP to an ephemeral loopback port.
inline RtpCapture captureRtp(const std::string& input, const std::string& codec = "-c copy")
{
    RtpCapture cap;
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return cap;
    int big = 64 << 20;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &big, sizeof big);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        ::close(fd);
        return cap;
    }
    const int port = ntohs(a.sin_port);
    TempDir dir;
    const std::string sdp = dir.file("s.sdp");
    const bool ok = run("ffmpeg -nostdin -loglevel error -i '" + input + "' " + codec
                        + " -an -f rtp -sdp_file '" + sdp + "' 'rtp://127.0.0.1:" + std::to_string(port)
                        + "?rtcpport=9&pkt_size=1200'");
    if (ok) {
        const Bytes text = readFile(sdp);
        cap.sdp.assign(text.begin(), text.end());
        std::uint8_t buf[65536];
        pollfd p{fd, POLLIN, 0};
        while (::poll(&p, 1, 200) > 0) {
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            cap.packets.emplace_back(buf, buf + n);
        }
    }
    ::close(fd);
    return cap;
}

// Length of the RTP header of `packet` (fixed part, CSRC list, extension).
inline int rtpHeaderLength(const Bytes& packet)
{
    if (packet.size() < 12)
        return static_cast<int>(packet.size());
    std::size_t h = 12 + 4 * (packet[0] & 0x0F);
    if ((packet[0] & 0x10) && packet.size() >= h + 4)
        h += 4 + 4 * ((packet[h + 2] << 8) | packet[h + 3]);
    return static_cast<int>(h > packet.size() ? packet.size() : h);
}

// A packet made by hand: version 2, payload type, marker, sequence number,
// timestamp, then the payload.
inline Bytes rtpPacket(int payloadType, bool marker, std::uint16_t seq, std::uint32_t ts, const Bytes& payload)
{
    Bytes p = {0x80, static_cast<std::uint8_t>((marker ? 0x80 : 0) | payloadType),
               static_cast<std::uint8_t>(seq >> 8), static_cast<std::uint8_t>(seq),
               static_cast<std::uint8_t>(ts >> 24), static_cast<std::uint8_t>(ts >> 16),
               static_cast<std::uint8_t>(ts >> 8), static_cast<std::uint8_t>(ts), 0x11, 0x22, 0x33, 0x44};
    p.insert(p.end(), payload.begin(), payload.end());
    return p;
}

} // namespace mrv::testclips
