// The password-to-key derivation of recording watermarks. The same password
// must give the same key in every program, on every machine and in every
// release, because recordings are checked by deriving the key again; the
// alphabet below and the value of characters outside it are therefore fixed
// for good. Never change them.
#include "wyq11.h"

#include <cstdint>
#include <cstring>

namespace {

// 64 distinct characters; a character's value is its position (0 to 63).
constexpr char kKeyAlphabet[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ._";
static_assert(sizeof(kKeyAlphabet) == 65);

// Every character outside the alphabet (including the terminating zero of an
// empty password) has the value 64, the alphabet's length.
constexpr std::uint32_t kOutsideValue = 64;

std::uint32_t keyValue(char c)
{
    if (c != '\0')
        if (const char* p = std::strchr(kKeyAlphabet, c))
            return static_cast<std::uint32_t>(p - kKeyAlphabet);
    return kOutsideValue;
}

} // namespace

extern "C" int32_t GetKey(const char* password)
{
    if (!password)
        password = "";
    std::uint32_t key = 0;
    // Only the first eight characters count; positions behind a shorter
    // password are empty and add nothing.
    for (int i = 0; i < 8 && password[i] != '\0'; ++i) {
        const std::uint64_t shifted = static_cast<std::uint64_t>(keyValue(password[i])) << (28 - 4 * i);
        key ^= static_cast<std::uint32_t>(shifted);
    }
    key ^= keyValue(password[0]) >> 4;
    return static_cast<int32_t>(key);
}
