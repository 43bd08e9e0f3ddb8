#include "wyq11.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::string enc(const std::string& bytes, int offset)
{
    std::vector<char> out(4 * ((bytes.size() + 2) / 3) + 1); // exactly what encode writes
    encode(bytes.data(), out.data(), offset, static_cast<int32_t>(bytes.size()));
    return out.data();
}

// Decodes into a buffer of exactly floor(3L/4)+1 bytes, so that AddressSanitizer
// catches any write outside it; returns the bytes before the terminator.
std::string dec(const std::string& text, int offset)
{
    std::vector<char> out(3 * text.size() / 4 + 1, '\x7f');
    decode(text.c_str(), out.data(), offset);
    return std::string(out.data(), strnlen(out.data(), out.size()));
}

} // namespace

TEST(Base64, OffsetZeroIsStandardBase64)
{
    const struct {
        const char* plain;
        const char* encoded;
    } cases[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
                 {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xff\xfe", "//4="}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plain);
        EXPECT_EQ(enc(c.plain, 0), c.encoded);
        EXPECT_EQ(dec(c.encoded, 0), c.plain);
        std::vector<char> out(std::strlen(c.encoded) + 1);
        strencode(c.plain, out.data(), 0);
        EXPECT_STREQ(out.data(), c.encoded);
    }
}

TEST(Base64, OffsetShiftsEveryCharacterButThePadding)
{
    EXPECT_EQ(enc("f", 1), "ah==");
    EXPECT_EQ(enc("\xff", 1), "Ax==");  // "/" wraps round to "A"
    EXPECT_EQ(enc("foo", 63), "Yl8u");
    EXPECT_EQ(dec("ah==", 1), "f");
}

TEST(Base64, EveryOffsetRoundTrips)
{
    std::string all;
    for (int b = 1; b < 256; ++b)
        all += static_cast<char>(b);
    for (int offset = 0; offset < 64; ++offset)
        for (const std::string& s : {std::string("a"), std::string("ab"), std::string("abc"), all}) {
            ASSERT_EQ(dec(enc(s, offset), offset), s) << "offset " << offset << " length " << s.size();
        }
}

TEST(Base64, MalformedTextStaysInsideTheBuffer)
{
    for (const char* text : {"=", "==", "A", "AB=", "@@@@", "A=B=", "Zg=", "***===="}) {
        SCOPED_TRACE(text);
        dec(text, 5);
    }
    EXPECT_EQ(dec("Zm@v", 0), "f`/"); // "@" reads as value 0
}

TEST(Base64, BasicCredentials)
{
    char out[64];
    Base64Encode(out, "user", "pass");
    EXPECT_STREQ(out, "dXNlcjpwYXNz");
    Base64Encode(out, "user", "");
    EXPECT_STREQ(out, "dXNlcjo=");
}
