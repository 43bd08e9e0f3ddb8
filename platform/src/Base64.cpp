/*
 * Converts bytes to Base64 text and back; encoding indexes kBase64Alphabet directly, while
 * decoding goes through base64Value and a reverse table built from that same alphabet at compile
 * time.
 */
#include "mrv/platform/Base64.h"

#include <array>

namespace mrv::platform {
namespace {

constexpr std::array<signed char, 256> makeReverse()
{
    std::array<signed char, 256> r{};
    // Zero is the value of the alphabet's first character, so characters outside it need -1.
    for (auto& v : r)
        v = -1;
    for (int i = 0; i < 64; ++i)
        r[static_cast<unsigned char>(kBase64Alphabet[i])] = static_cast<signed char>(i);
    return r;
}
constexpr auto kReverse = makeReverse();

} // namespace

int base64Value(char c)
{
    // The cast keeps bytes above 127 from becoming negative indexes where char is signed.
    return kReverse[static_cast<unsigned char>(c)];
}

std::string base64Encode(const void* data, std::size_t length)
{
    const auto* p = static_cast<const unsigned char*>(data);
    std::string out;
    out.reserve(base64EncodedLength(length));
    std::size_t i = 0;
    for (; i + 3 <= length; i += 3) {
        const unsigned v = (p[i] << 16) | (p[i + 1] << 8) | p[i + 2];
        out += kBase64Alphabet[(v >> 18) & 63];
        out += kBase64Alphabet[(v >> 12) & 63];
        out += kBase64Alphabet[(v >> 6) & 63];
        out += kBase64Alphabet[v & 63];
    }
    // One leftover byte 0x4D gives indexes 19 and 16, then two '='; two leftover bytes give three
    // characters and one '='.
    if (const std::size_t rest = length - i; rest > 0) {
        unsigned v = p[i] << 16;
        if (rest == 2)
            v |= p[i + 1] << 8;
        out += kBase64Alphabet[(v >> 18) & 63];
        out += kBase64Alphabet[(v >> 12) & 63];
        out += rest == 2 ? kBase64Alphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::optional<std::string> base64Decode(std::string_view text)
{
    std::string out;
    out.reserve(text.size() / 4 * 3 + 3);
    unsigned acc = 0;
    int bits = 0;
    bool padding = false;
    for (const char c : text) {
        if (c == ' ' || c == '\r' || c == '\n' || c == '\t')
            continue;
        if (c == '=') {
            padding = true;
            continue;
        }
        const int v = base64Value(c);
        // After the first '=' only whitespace or more '=' may follow.
        if (v < 0 || padding)
            return std::nullopt;
        // Bits already written out stay in acc until they shift off the top; the mask below picks
        // just the current byte.
        acc = (acc << 6) | static_cast<unsigned>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((acc >> bits) & 0xFF);
        }
    }
    return out;
}

} // namespace mrv::platform
