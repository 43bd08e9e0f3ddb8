/*
 * Turns a raw datagram into a listed request and converts hardware addresses between bytes and
 * text. The request parser checks every length before it reads, then formats the address with the
 * public text function. The way back from text takes six-byte addresses only. Nothing keeps state
 * between calls, and refused input gives an empty optional.
 */
#include "mrv/bootp/BootpRequest.h"

namespace mrv::bootp {

namespace {
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
} // namespace

std::string hardwareAddressText(const std::uint8_t* bytes, std::size_t count)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(count * 3);
    for (std::size_t i = 0; i < count; ++i) {
        if (i)
            text += '-';
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0x0F];
    }
    return text;
}

std::optional<Request> parseRequest(const std::uint8_t* data, std::size_t size)
{
    if (!data || size < kHardwareAddressOffset)
        return std::nullopt;
    const std::size_t hlen = data[2];
    // A length of 6 needs 34 bytes and 16 needs 44; 17 is refused however long the datagram is. A
    // length of 0 passes and gives an empty address text.
    if (hlen > kHardwareAddressField || size < kHardwareAddressOffset + hlen)
        return std::nullopt;
    Request r;
    r.hardwareAddress = hardwareAddressText(data + kHardwareAddressOffset, hlen);
    // The byte at offset 4 is the lowest, so 78 56 34 12 reads as 0x12345678 on any host.
    r.transactionId = std::uint32_t(data[4]) | std::uint32_t(data[5]) << 8 | std::uint32_t(data[6]) << 16 |
                      std::uint32_t(data[7]) << 24;
    return r;
}

std::optional<std::array<std::uint8_t, 6>> parseEthernetAddress(std::string_view text)
{
    // Six pairs and five separators of one kind.
    if (text.size() != 17)
        return std::nullopt;
    const char separator = text[2];
    if (separator != '-' && separator != ':')
        return std::nullopt;
    std::array<std::uint8_t, 6> bytes{};
    for (std::size_t i = 0; i < 6; ++i) {
        const std::size_t at = i * 3;
        if (i > 0 && text[at - 1] != separator)
            return std::nullopt;
        const int hi = hexValue(text[at]);
        const int lo = hexValue(text[at + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        bytes[i] = static_cast<std::uint8_t>(hi << 4 | lo);
    }
    return bytes;
}

} // namespace mrv::bootp
