#include "EchoPacket.h"

#include <algorithm>

namespace wyq11::detail {

std::uint16_t internetChecksum(const std::uint8_t* data, std::size_t length)
{
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < length; i += 2)
        sum += static_cast<std::uint32_t>(data[i] << 8 | data[i + 1]);
    if (length % 2)
        sum += static_cast<std::uint32_t>(data[length - 1] << 8);
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum);
}

std::array<std::uint8_t, kEchoRequestSize> buildEchoRequest(std::array<std::uint8_t, 2> identifier,
                                                            std::uint32_t ticks)
{
    std::array<std::uint8_t, kEchoRequestSize> p{};
    p[0] = 8; // echo request
    p[1] = 0;
    p[4] = identifier[0];
    p[5] = identifier[1];
    // Sequence number 0: one request per call.
    for (int i = 0; i < 4; ++i)
        p[8 + i] = static_cast<std::uint8_t>(ticks >> (8 * i));
    std::fill(p.begin() + 12, p.end(), std::uint8_t{0x45});
    const std::uint16_t sum = internetChecksum(p.data(), p.size());
    p[2] = static_cast<std::uint8_t>(sum >> 8);
    p[3] = static_cast<std::uint8_t>(sum);
    return p;
}

std::vector<std::uint8_t> buildFilledEchoRequest(std::array<std::uint8_t, 2> identifier, std::size_t dataBytes)
{
    std::vector<std::uint8_t> p(8 + dataBytes, std::uint8_t{0x45});
    p[0] = 8; // echo request
    p[1] = 0;
    p[2] = p[3] = 0;
    p[4] = identifier[0];
    p[5] = identifier[1];
    p[6] = p[7] = 0;
    const std::uint16_t sum = internetChecksum(p.data(), p.size());
    p[2] = static_cast<std::uint8_t>(sum >> 8);
    p[3] = static_cast<std::uint8_t>(sum);
    return p;
}

bool isEchoReply(const std::uint8_t* data, std::size_t length, bool withIpHeader,
                 std::array<std::uint8_t, 2> identifier)
{
    std::size_t at = 0;
    if (withIpHeader) {
        if (length < 20 || (data[0] >> 4) != 4)
            return false;
        at = static_cast<std::size_t>(data[0] & 0x0F) * 4;
        if (at < 20 || data[9] != 1 /* ICMP */)
            return false;
    }
    if (length < at + 8)
        return false;
    const std::uint8_t* icmp = data + at;
    return icmp[0] == 0 && icmp[1] == 0 && icmp[4] == identifier[0] && icmp[5] == identifier[1] && icmp[6] == 0 &&
           icmp[7] == 0;
}

} // namespace wyq11::detail
