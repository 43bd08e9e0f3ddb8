/*
 * Keeps an encoded and a decoded buffer and converts one into the other, each conversion replacing
 * the whole target buffer.
 */
#include "CBase64Codec.h"

#include "mrv/net/Base64.h"

#include <cstring>

namespace mrv::relay {

int CBase64Codec::Decode()
{
    auto bytes = net::MRV_Base64Decode(encoded_);
    // A failed decode clears the bytes of an earlier one.
    decoded_ = bytes ? std::move(*bytes) : std::string();
    return DecodedLength();
}

int CBase64Codec::Encode()
{
    encoded_ = net::MRV_Base64Encode(decoded_);
    return static_cast<int>(encoded_.size());
}

int CBase64Codec::CopyDecoded(char* buffer, int* size) const
{
    if (*size < DecodedLength()) {
        if (*size > 0)
            buffer[0] = 0;
        *size = 0;
        return -1;
    }
    std::memcpy(buffer, decoded_.data(), decoded_.size());
    *size = DecodedLength();
    return *size;
}

int CBase64Codec::CopyEncoded(char* buffer, int* size) const
{
    const int length = static_cast<int>(encoded_.size());
    // One more byte is needed for the terminator: four characters take a *size of 5, yet 4 is
    // reported back.
    if (*size < length + 1) {
        if (*size > 0)
            buffer[0] = 0;
        *size = 0;
        return -1;
    }
    std::memcpy(buffer, encoded_.data(), encoded_.size());
    buffer[length] = 0;
    *size = length;
    return length;
}

} // namespace mrv::relay
