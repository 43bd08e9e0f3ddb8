#include "mrv/platform/Text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>

namespace mrv::platform {

namespace {

// 0x80..0x9F of Windows-1252. The five bytes with no assigned character keep
// their C1 control code point so that every byte has a character.
constexpr std::array<char32_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

constexpr char32_t kInvalid = 0xFFFFFFFF;

void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Decodes one UTF-8 sequence at s[i]; advances i. A malformed sequence
// (overlong, surrogate, truncated, out of range) yields kInvalid and consumes
// exactly one byte, so callers can fall back to treating that byte on its own.
char32_t decodeUtf8(std::string_view s, std::size_t& i)
{
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int len = 0;
    char32_t c = 0;
    char32_t min = 0;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2, c = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, c = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, c = b0 & 0x07, min = 0x10000;
    } else {
        ++i;
        return kInvalid;
    }
    if (i + len > s.size()) {
        ++i;
        return kInvalid;
    }
    for (int k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return kInvalid;
        }
        c = (c << 6) | (b & 0x3F);
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++i;
        return kInvalid;
    }
    i += len;
    return c;
}

char32_t cp1252Char(unsigned char b)
{
    return (b >= 0x80 && b < 0xA0) ? kHigh[b - 0x80] : b;
}

// Simple one-to-one case mappings for the Latin, Greek and Cyrillic letters.
char32_t upperOf(char32_t c)
{
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') ? c - 32 : c;
    if (c < 0x100) {
        if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
            return c - 32;
        if (c == 0xFF)
            return 0x178;
        if (c == 0xB5)
            return 0x39C; // micro sign
        return c;
    }
    if (c < 0x180) {
        if (c == 0x131)
            return 'I';
        if (c == 0x17F)
            return 'S';
        if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
            return c & ~char32_t{1};
        if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
            return (c % 2 == 0) ? c - 1 : c;
        return c;
    }
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2)
        return c - 32;
    if (c == 0x3C2)
        return 0x3A3; // final sigma
    if (c >= 0x430 && c <= 0x44F)
        return c - 32;
    if (c >= 0x450 && c <= 0x45F)
        return c - 80;
    return c;
}

char32_t lowerOf(char32_t c)
{
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    if (c < 0x100)
        return (c >= 0xC0 && c <= 0xDE && c != 0xD7) ? c + 32 : c;
    if (c < 0x180) {
        if (c == 0x130)
            return 'i';
        if (c == 0x178)
            return 0xFF;
        if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
            return c | 1;
        if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
            return (c % 2 == 1) ? c + 1 : c;
        return c;
    }
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2)
        return c + 32;
    if (c >= 0x410 && c <= 0x42F)
        return c + 32;
    if (c >= 0x400 && c <= 0x40F)
        return c + 80;
    return c;
}

// The form two characters are compared in: lower case of the upper case, so
// that dotless i, long s, final sigma and micro sign meet their usual letters.
char32_t foldOf(char32_t c)
{
    return lowerOf(upperOf(c));
}

// Reads the next character for comparing. Bytes that are not valid UTF-8 are
// taken as Windows-1252, so INI files in either encoding compare sensibly.
char32_t nextLenient(std::string_view s, std::size_t& i)
{
    const std::size_t start = i;
    char32_t c = decodeUtf8(s, i);
    if (c == kInvalid)
        c = cp1252Char(static_cast<unsigned char>(s[start]));
    return c;
}

template <typename Map>
std::string mapCase(std::string_view utf8, Map map)
{
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t start = i;
        const char32_t c = decodeUtf8(utf8, i);
        if (c == kInvalid)
            out += utf8[start]; // not ours to change
        else
            appendUtf8(out, map(c));
    }
    return out;
}

} // namespace

namespace {

// The length of the run of ASCII bytes that text starts with, looked at a
// word at a time.
std::size_t asciiRun(std::string_view text)
{
    std::size_t n = 0;
    for (; n + 8 <= text.size(); n += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + n, 8);
        if (word & 0x8080808080808080ull)
            break;
    }
    while (n < text.size() && static_cast<unsigned char>(text[n]) < 0x80)
        ++n;
    return n;
}

} // namespace

bool isAscii(std::string_view text) { return asciiRun(text) == text.size(); }

std::string cp1252ToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 4);
    // Runs of ASCII are the same in both forms: taken over whole.
    for (std::size_t i = 0; i < bytes.size();) {
        std::size_t ascii = i + asciiRun(bytes.substr(i));
        out.append(bytes.data() + i, ascii - i);
        if (ascii < bytes.size())
            appendUtf8(out, cp1252Char(static_cast<unsigned char>(bytes[ascii++])));
        i = ascii;
    }
    return out;
}

std::string utf8ToCp1252(std::string_view utf8, bool* lossless)
{
    std::string out;
    out.reserve(utf8.size());
    bool exact = true;
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t ascii = i + asciiRun(utf8.substr(i));
        if (ascii != i) {
            out.append(utf8.data() + i, ascii - i);
            i = ascii;
            continue;
        }
        const char32_t c = decodeUtf8(utf8, i);
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out += static_cast<char>(c);
            continue;
        }
        const auto it = std::find(kHigh.begin(), kHigh.end(), c);
        if (it != kHigh.end()) {
            out += static_cast<char>(0x80 + (it - kHigh.begin()));
            continue;
        }
        out += '?';
        exact = false;
    }
    if (lossless)
        *lossless = exact;
    return out;
}

std::string bytesToLatin1Utf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char ch : bytes)
        appendUtf8(out, static_cast<unsigned char>(ch));
    return out;
}

std::string latin1Utf8ToBytes(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t start = i;
        const char32_t c = decodeUtf8(utf8, i);
        if (c == kInvalid)
            out += utf8[start]; // a raw byte that was never converted
        else
            out += c <= 0xFF ? static_cast<char>(c) : '?';
    }
    return out;
}

int compareNoCase(std::string_view a, std::string_view b)
{
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const char32_t ca = foldOf(nextLenient(a, i));
        const char32_t cb = foldOf(nextLenient(b, j));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

bool equalsNoCase(std::string_view a, std::string_view b)
{
    return compareNoCase(a, b) == 0;
}

std::string toUpper(std::string_view utf8)
{
    return mapCase(utf8, upperOf);
}

std::string toLower(std::string_view utf8)
{
    return mapCase(utf8, lowerOf);
}

std::string fixedNumberText(double value, int decimals)
{
    char text[512];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return ec == std::errc() ? std::string(text, end) : std::string();
}

std::optional<double> readNumberText(std::string_view text)
{
    if (text.size() > 1 && text.front() == '+' && text[1] != '-')
        text.remove_prefix(1);
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace mrv::platform
