#pragma once
// The ICMP echo request of the broadcast ping and the test that tells whether
// a received datagram answers it. Kept apart from the socket code so that both
// can be checked byte by byte.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace wyq11::detail {

constexpr std::size_t kEchoRequestSize = 44;

// Type 8, code 0, RFC 1071 checksum, the two identifier bytes as given,
// sequence 0, `ticks` little-endian, 32 filler bytes 0x45.
std::array<std::uint8_t, kEchoRequestSize> buildEchoRequest(std::array<std::uint8_t, 2> identifier,
                                                            std::uint32_t ticks);

// Type 8, code 0, RFC 1071 checksum, the two identifier bytes as given,
// sequence 0, then `dataBytes` filler bytes 0x45 ("E"). Some cameras take
// the address of an echo request of a set size sent to their hardware
// address as their own; the address helper sends those.
std::vector<std::uint8_t> buildFilledEchoRequest(std::array<std::uint8_t, 2> identifier, std::size_t dataBytes);

// RFC 1071 Internet checksum, stored by the caller in network byte order.
std::uint16_t internetChecksum(const std::uint8_t* data, std::size_t length);

// True when `data` is an echo reply (type 0, code 0) whose identifier bytes
// and sequence number are those of our request. A raw socket delivers the
// IPv4 header in front (`withIpHeader`); an ICMP datagram socket does not.
// Anything else a raw socket sees (our own request looped back, replies to
// other programs' pings, errors) does not count.
bool isEchoReply(const std::uint8_t* data, std::size_t length, bool withIpHeader,
                 std::array<std::uint8_t, 2> identifier);

} // namespace wyq11::detail
