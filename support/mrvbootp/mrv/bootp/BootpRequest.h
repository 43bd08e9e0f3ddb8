#pragma once
// Address requests of devices without an address: a BOOTP or DHCP request
// (RFC 951 layout) broadcast to UDP port 67. Only the hardware address length
// (offset 2), the transaction id (offsets 4-7) and the client hardware
// address (16-byte field at offset 28) are read; no operation code, option or
// maker prefix is looked at, so every requesting device is listed.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mrv::bootp {

constexpr std::size_t kHardwareAddressOffset = 28;
constexpr std::size_t kHardwareAddressField = 16;
// The most of one datagram a listener reads.
constexpr std::size_t kMaxDatagram = 1024;

struct Request {
    std::string hardwareAddress; // "00-40-8C-12-34-56": hlen bytes, upper-case pairs joined by "-"
    std::uint32_t transactionId = 0;
};

// Nothing for a datagram that does not hold the whole hardware address it
// announces (shorter than 28 + hlen bytes) or that announces more than the
// field's 16 bytes: such a request is dropped, never padded or cut.
std::optional<Request> parseRequest(const std::uint8_t* data, std::size_t size);

// "00-40-8C-12-34-56" for the bytes given.
std::string hardwareAddressText(const std::uint8_t* bytes, std::size_t count);

// The six bytes of an Ethernet address written as six hexadecimal pairs
// joined by "-" or ":" (either case); nothing for any other text, a shorter
// or longer address included.
std::optional<std::array<std::uint8_t, 6>> parseEthernetAddress(std::string_view text);

} // namespace mrv::bootp
