// base64 with a shifted alphabet: every 6-bit value v is written as the
// character at position (v + offset) mod 64, padding "=" is never shifted.
// Offset 0 is plain RFC 4648 base64.
#include "wyq11.h"

#include <cstring>
#include <string>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Offsets outside 0..63 are a caller error; folding them keeps the codec
// inside its table instead of reading past it.
unsigned normOffset(int32_t offset)
{
    return static_cast<unsigned>(((offset % 64) + 64) % 64);
}

unsigned valueOf(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return 64; // not in the alphabet
}

} // namespace

extern "C" void encode(const void* source, char* destination, int32_t offset, int32_t length)
{
    if (!destination)
        return;
    if (length < 1 || !source) {
        destination[0] = '\0';
        return;
    }
    const unsigned shift = normOffset(offset);
    const auto* src = static_cast<const unsigned char*>(source);
    const int64_t n = 4 * ((static_cast<int64_t>(length) + 2) / 3);
    const int32_t padding = (3 - length % 3) % 3;
    int64_t out = 0;
    for (int32_t i = 0; i < length; i += 3) {
        // A short last group reads zero bytes.
        const unsigned b0 = src[i];
        const unsigned b1 = i + 1 < length ? src[i + 1] : 0;
        const unsigned b2 = i + 2 < length ? src[i + 2] : 0;
        const unsigned values[4] = {b0 >> 2, ((b0 & 3) << 4) | (b1 >> 4), ((b1 & 15) << 2) | (b2 >> 6), b2 & 63};
        for (unsigned v : values)
            destination[out++] = kAlphabet[(v + shift) % 64];
    }
    for (int32_t p = 0; p < padding; ++p)
        destination[n - 1 - p] = '=';
    destination[n] = '\0';
}

extern "C" void strencode(const char* source, char* destination, int32_t offset)
{
    encode(source, destination, offset, source ? static_cast<int32_t>(std::strlen(source)) : 0);
}

extern "C" void decode(const char* source, void* destination, int32_t offset)
{
    if (!destination)
        return;
    auto* dst = static_cast<unsigned char*>(destination);
    const size_t length = source ? std::strlen(source) : 0;
    if (length == 0) {
        dst[0] = 0;
        return;
    }
    const unsigned shift = normOffset(offset);
    // Only the last two positions can be padding.
    size_t padding = 0;
    if (source[length - 1] == '=') {
        padding = 1;
        if (length >= 2 && source[length - 2] == '=')
            padding = 2;
    }
    auto value = [&](size_t pos) -> unsigned {
        if (pos >= length - padding)
            return 0;
        const unsigned v = valueOf(static_cast<unsigned char>(source[pos]));
        return v == 64 ? 0 : (v + 64 - shift) % 64;
    };
    const size_t m = 3 * length / 4;
    for (size_t i = 0; i < m; ++i) {
        const size_t g = 4 * (i / 3);
        switch (i % 3) {
        case 0: dst[i] = static_cast<unsigned char>((value(g) << 2) | (value(g + 1) >> 4)); break;
        case 1: dst[i] = static_cast<unsigned char>(((value(g + 1) & 15) << 4) | (value(g + 2) >> 2)); break;
        default: dst[i] = static_cast<unsigned char>(((value(g + 2) & 3) << 6) | value(g + 3)); break;
        }
    }
    // A text made only of padding would put the terminator before the buffer.
    dst[m >= padding ? m - padding : 0] = 0;
}

extern "C" void Base64Encode(char* destination, const char* user, const char* password)
{
    std::string joined = std::string(user ? user : "") + ":" + (password ? password : "");
    strencode(joined.c_str(), destination, 0);
}
