/*
 * Checks both parsers against tables of cases. Request cases build a datagram of an exact size
 * with a chosen announced length, parse it, and compare the listed text and transaction id.
 * Address cases go straight from text to bytes. An empty optional in a table means the input must
 * be refused.
 */
#include "mrv/bootp/BootpRequest.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace {

using mrv::bootp::parseEthernetAddress;
using mrv::bootp::parseRequest;

struct RequestCase {
    const char* what;
    std::size_t size;  // bytes of the datagram, exactly: a read past them is a heap overflow under ASan
    std::uint8_t hlen; // the announced hardware address length
    std::optional<std::string> listed;
};

// A request as a device sends it: hlen at offset 2, the transaction id at 4,
// the hardware address 00 40 8C 12 34 56 70 71 ... at 28.
std::unique_ptr<std::uint8_t[]> requestBytes(std::size_t size, std::uint8_t hlen)
{
    auto d = std::make_unique<std::uint8_t[]>(size);
    const std::uint8_t head[] = {1, 1, hlen, 0, 0x78, 0x56, 0x34, 0x12};
    // The second bound lets a datagram be shorter than the header, as in the 10-byte and empty
    // cases.
    for (std::size_t i = 0; i < sizeof head && i < size; ++i)
        d[i] = head[i];
    const std::uint8_t mac[] = {0x00, 0x40, 0x8C, 0x12, 0x34, 0x56};
    // After the six fixed bytes the filler counts up from 0x70 at offset 34, so a 16-byte address
    // ends with 79 at offset 43.
    for (std::size_t i = 28; i < size; ++i)
        d[i] = i - 28 < sizeof mac ? mac[i - 28] : std::uint8_t(0x70 + (i - 34));
    return d;
}

TEST(BootpRequest, ListsWholeHardwareAddressesAndDropsTheRest)
{
    const RequestCase cases[] = {
        {"DHCP discover", 300, 6, "00-40-8C-12-34-56"},
        {"datagram ends with the address", 34, 6, "00-40-8C-12-34-56"},
        {"one byte of the address missing", 33, 6, std::nullopt},
        {"whole 16-byte field", 44, 16, "00-40-8C-12-34-56-70-71-72-73-74-75-76-77-78-79"},
        {"length above the field", 300, 17, std::nullopt},
        {"length 200 in a long datagram", 1024, 200, std::nullopt},
        {"length 200 in a short datagram", 40, 200, std::nullopt},
        {"four-byte address", 300, 4, "00-40-8C-12"},
        {"no address bytes", 28, 0, ""},
        {"cut inside the header", 10, 6, std::nullopt},
        {"empty datagram", 0, 0, std::nullopt},
    };
    for (const RequestCase& c : cases) {
        SCOPED_TRACE(c.what);
        // For size 0 this is still a non-null pointer, so the empty datagram is refused by its
        // size; the null pointer has its own check after the loop.
        const auto bytes = requestBytes(c.size, c.hlen);
        const auto r = parseRequest(bytes.get(), c.size);
        ASSERT_EQ(r.has_value(), c.listed.has_value());
        if (!r)
            continue;
        EXPECT_EQ(r->hardwareAddress, *c.listed);
        EXPECT_EQ(r->transactionId, 0x12345678u);
    }
    EXPECT_FALSE(parseRequest(nullptr, 300));
}

TEST(BootpRequest, EthernetAddressTextsTakeExactlySixPairs)
{
    using Bytes = std::array<std::uint8_t, 6>;
    // The refusals stop at different checks: the four-byte, seven-byte and four-digit group texts
    // at the length of 17, the blanks at the first separator, the mixed separators at the fourth
    // pair, and "5G" at its low digit.
    const std::pair<const char*, std::optional<Bytes>> cases[] = {
        {"00-40-8C-12-34-56", Bytes{0x00, 0x40, 0x8C, 0x12, 0x34, 0x56}},
        {"00:40:8c:ab:cd:ef", Bytes{0x00, 0x40, 0x8C, 0xAB, 0xCD, 0xEF}},
        {"00-40-8C-12", std::nullopt},                // the four-byte address of a listed request
        {"00-40-8C-12-34-56-70", std::nullopt},       // longer addresses are not Ethernet ones
        {"00-40-8C:12-34-56", std::nullopt},          // one kind of separator
        {"00-40-8C-12-34-5G", std::nullopt},
        {"0040-8C12-3456-789A", std::nullopt},
        {"00 40 8C 12 34 56", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, bytes] : cases) {
        SCOPED_TRACE(text);
        // Compares whole optionals, so a refusal where bytes are expected fails as well as wrong
        // bytes.
        EXPECT_EQ(parseEthernetAddress(text), bytes);
    }
}

} // namespace
