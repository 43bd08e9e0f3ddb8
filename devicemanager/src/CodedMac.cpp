#include "kestrani/CodedMac.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace mrv::kestrani {

std::string MacText(double coded)
{
    static_assert(std::endian::native == std::endian::little, "the columns hold the little-endian image");
    unsigned char bytes[sizeof coded];
    std::memcpy(bytes, &coded, sizeof coded);
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (int i = 0; i < 6; ++i) {
        if (i > 0)
            out.push_back(':');
        out.push_back(kHex[bytes[i] >> 4]);
        out.push_back(kHex[bytes[i] & 15]);
    }
    return out;
}

} // namespace mrv::kestrani
