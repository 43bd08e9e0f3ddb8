// base64 with a shifted alphabet: every 6-bit value v is written as the
// character at position (v + offset) mod 64, padding "=" is never shifted.
// Offset 0 is plain RFC 4648 base64, the platform's codec.
#include "wyq11.h"

#include <mrv/platform/Base64.h>

#include <cstring>
#include <string>

namespace {

// Offsets outside 0..63 are a caller error; folding them keeps the codec
// inside its table instead of reading past it.
unsigned normOffset(int32_t offset)
{
    return static_cast<unsigned>(((offset % 64) + 64) % 64);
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
    const std::string plain = mrv::platform::base64Encode(source, static_cast<std::size_t>(length));
    for (std::size_t i = 0; i < plain.size(); ++i) {
        const int v = mrv::platform::base64Value(plain[i]);
        destination[i] = v < 0 ? plain[i] : mrv::platform::kBase64Alphabet[(static_cast<unsigned>(v) + shift) % 64];
    }
    destination[plain.size()] = '\0';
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
        const int v = mrv::platform::base64Value(source[pos]);
        return v < 0 ? 0 : (static_cast<unsigned>(v) + 64 - shift) % 64;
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
