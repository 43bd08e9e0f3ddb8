#include "RelayProtocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace mrv::pnpclient;

namespace {

std::vector<std::uint8_t> fromHex(const std::string& hex)
{
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return out;
}

} // namespace

TEST(RelayProtocol, MaskIsTheGeneratorsKeyStreamWordByWord)
{
    // Expected bytes worked out by hand from s = s * 1664525 + 1013904223:
    // seed 1 gives 0x3C88596C for the first word, least significant byte first.
    struct Case {
        std::uint32_t seed;
        std::string plain, masked;
    } cases[] = {
        {1, "0000000000", "6c59883cdb"},                             // a partial last word
        {0x12345678, "474554202f", "3062175545"},                    // "GET /"
        {0xFFFFFFFF, "000102030405060708", "528c573f8dc911375c"},    // the state wraps at 2^32
        {7, "", ""},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> data = fromHex(c.plain);
        maskPayload(data.data(), data.size(), c.seed);
        EXPECT_EQ(data, fromHex(c.masked)) << c.seed;
        maskPayload(data.data(), data.size(), c.seed);
        EXPECT_EQ(data, fromHex(c.plain)) << "masking twice gives the bytes back, seed " << c.seed;
    }
}

TEST(RelayProtocol, HeadersAndConnectionIds)
{
    RelayMessageHeader h;
    h.connectionId = connectionIdOf(5);
    h.type = kCameraData;
    h.payloadLength = 8192;
    h.maskSeed = 0xA1B2C3D4;
    std::uint8_t bytes[kHeaderSize];
    writeHeader(h, bytes);
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[2], 0xFF);
    EXPECT_EQ(bytes[16], 0xD4);
    const RelayMessageHeader back = readHeader(bytes);
    EXPECT_EQ(back.connectionId, h.connectionId);
    EXPECT_EQ(back.maskSeed, h.maskSeed);
    EXPECT_TRUE(headerValid(back));

    struct Case {
        std::uint32_t magic;
        std::int32_t length;
        bool valid;
    } headers[] = {{kRelayMagic, 0, true}, {kRelayMagic, 8192, true}, {kRelayMagic, 8193, false},
                   {kRelayMagic, -1, false}, {0x00FF00FE, 10, false}};
    for (const auto& c : headers) {
        RelayMessageHeader x;
        x.magic = c.magic;
        x.payloadLength = c.length;
        EXPECT_EQ(headerValid(x), c.valid) << c.magic << " " << c.length;
    }

    for (int slot = 0; slot < kSlotCount; ++slot)
        EXPECT_EQ(slotOfConnectionId(connectionIdOf(slot)), slot);
    for (std::int32_t id : {0, -1, connectionIdOf(0) + 1, connectionIdOf(kSlotCount), connectionIdOf(0) - 8})
        EXPECT_EQ(slotOfConnectionId(id), -1) << id;
}
