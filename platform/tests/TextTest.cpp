#include "mrv/platform/Text.h"

#include <gtest/gtest.h>

using namespace mrv::platform;

TEST(Text, EveryCp1252ByteRoundTripsThroughUtf8)
{
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    bool lossless = false;
    EXPECT_EQ(utf8ToCp1252(cp1252ToUtf8(all), &lossless), all);
    EXPECT_TRUE(lossless);
}

TEST(Text, Cp1252MapsToTheRightCharacters)
{
    struct Case {
        const char* cp1252;
        const char* utf8;
    } cases[] = {
        {"\x80", "\u20AC"},        // euro sign
        {"\x81", "\xC2\x81"},      // unassigned bytes keep their C1 code point
        {"\x8D\x8F\x90\x9D", "\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},
        {"\x8A\x9A\x9F", "\u0160\u0161\u0178"},
        {"\x92\x96\x99", "\u2019\u2013\u2122"},
        {"\xA0\xE9\xFF", "\u00A0\u00E9\u00FF"},
        {"plain", "plain"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cp1252ToUtf8(c.cp1252), c.utf8) << c.utf8;
        EXPECT_EQ(utf8ToCp1252(c.utf8), c.cp1252) << c.utf8;
    }
}

TEST(Text, CharactersOutsideCp1252BecomeQuestionMarks)
{
    struct Case {
        const char* utf8;
        const char* cp1252;
    } cases[] = {
        {"\u65E5\u672C", "??"},       // no Windows-1252 form
        {"a\xC2\x80z", "a?z"},        // C1 control that 0x80 does not carry
        {"x\xFFy", "x?y"},            // not UTF-8 at all
        {"\xE2\x82", "??"},           // truncated sequence
        {"\xC0\xAF", "??"},           // overlong '/'
        {"\xF0\x9F\x98\x80!", "?!"},  // outside the basic plane
    };
    for (const auto& c : cases) {
        bool lossless = true;
        EXPECT_EQ(utf8ToCp1252(c.utf8, &lossless), c.cp1252) << c.utf8;
        EXPECT_FALSE(lossless) << c.utf8;
    }
}

TEST(Text, Latin1CarriesEveryByteUnchanged)
{
    std::string all;
    for (int b = 255; b >= 0; --b)
        all += static_cast<char>(b);
    const std::string carried = bytesToLatin1Utf8(all);
    EXPECT_EQ(latin1Utf8ToBytes(carried), all);
    // 0x80 is carried as U+0080, not as the euro sign of Windows-1252.
    EXPECT_EQ(bytesToLatin1Utf8("\x80"), "\xC2\x80");
    EXPECT_EQ(latin1Utf8ToBytes("\u20AC"), "?");
}

TEST(Text, CompareWithoutCaseCoversAccentedLatinLetters)
{
    struct Case {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"Caldrix", "CALDRIX", 0},
        {"\u00C0\u00C9\u00CE\u00D5\u00DC\u00C7\u00D8\u00DE", "\u00E0\u00E9\u00EE\u00F5\u00FC\u00E7\u00F8\u00FE", 0},
        {"\u0178", "\u00FF", 0},                   // Y with diaeresis: upper in Extended-A, lower in Latin-1
        {"\u0152UVRE", "\u0153uvre", 0},           // OE ligature
        {"\u0160\u017D\u0141\u0150\u0139\u0179", "\u0161\u017E\u0142\u0151\u013A\u017A", 0},
        {"\u0130", "i", 0},                        // dotted capital I
        {"caf\xE9", "CAF\xC9", 0},                 // Windows-1252 bytes in an INI file
        {"caf\xE9", "CAF\u00C9", 0},               // either encoding meets the other
        {"\u00E9", "e", 1},                        // an accent is not case
        {"\u00D7", "\u00F7", -1},                  // multiplication and division signs have no case
        {"apple", "BANANA", -1},
        {"abc", "ABCD", -1},
        {"ZEBRA", "apple", 1},
        {"", "", 0},
    };
    for (const auto& c : cases) {
        const int r = compareNoCase(c.a, c.b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
        EXPECT_EQ(equalsNoCase(c.a, c.b), c.sign == 0) << c.a << " vs " << c.b;
        const int back = compareNoCase(c.b, c.a);
        EXPECT_EQ((back > 0) - (back < 0), -c.sign) << c.b << " vs " << c.a;
    }
}

TEST(Text, UpperAndLowerCase)
{
    EXPECT_EQ(toUpper("stra\u00DFe \u00E9\u0177 \u00FF \u0151 \u0131"), "STRA\u00DFE \u00C9\u0176 \u0178 \u0150 I");
    EXPECT_EQ(toLower("STRA\u00DFE \u00C9\u0176 \u0178 \u0150 \u00D7"), "stra\u00DFe \u00E9\u0177 \u00FF \u0151 \u00D7");
    // Bytes that are not UTF-8 are left as they are.
    EXPECT_EQ(toUpper("a\xE9z"), "A\xE9Z");
}
