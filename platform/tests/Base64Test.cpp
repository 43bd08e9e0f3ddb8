/*
 * Runs one table through the encoder and the decoder, then gives the decoder alone looser and
 * malformed text.
 */
#include "mrv/platform/Base64.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using mrv::platform::base64Decode;
using mrv::platform::base64Encode;
using mrv::platform::base64Value;

// RFC 4648's vectors, every padding length.
TEST(Base64, EncodesAndDecodesTheStandardVectors)
{
    // The explicit length 3 keeps the last row's zero byte; fb ff 00 splits into 62, 63, 60, 0,
    // which covers both + and /.
    const struct {
        std::string bytes, text;
    } cases[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
                 {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
                 {std::string("\xfb\xff\x00", 3), "+/8A"}};
    for (const auto& c : cases) {
        EXPECT_EQ(base64Encode(c.bytes), c.text);
        EXPECT_EQ(base64Decode(c.text), c.bytes) << c.text;
    }
}

TEST(Base64, DecodingSkipsBlanksTakesMissingPaddingAndRefusesTheRest)
{
    EXPECT_EQ(base64Decode("Zm9v\r\nYmFy"), "foobar");
    // Three digits carry 18 bits: two bytes and two spare bits.
    EXPECT_EQ(base64Decode("Zm8"), "fo");
    EXPECT_EQ(base64Decode("Zm9v!"), std::nullopt);
    // Digits after padding fail the whole text; the byte already complete is not returned.
    EXPECT_EQ(base64Decode("Zg==Zg"), std::nullopt);
    EXPECT_EQ(base64Value('='), -1);
    EXPECT_EQ(base64Value('/'), 63);
}

} // namespace
