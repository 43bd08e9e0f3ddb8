#pragma once
// The relay's base64 texts (standard alphabet, '=' padding) as a codec
// object that keeps the encoded text and the decoded bytes.
#include <cstddef>
#include <string>
#include <string_view>

namespace mrv::relay {

class CBase64Codec {
public:
    void SetEncoded(std::string_view text) { encoded_.assign(text); }
    void SetDecoded(const void* data, std::size_t length)
    {
        decoded_.assign(static_cast<const char*>(data), length);
    }
    // Text to bytes; the decoded length, 0 when nothing usable (an empty
    // text, or a character outside the alphabet).
    int Decode();
    // Bytes to text; the text length.
    int Encode();
    int DecodedLength() const { return static_cast<int>(decoded_.size()); }
    const std::string& Decoded() const { return decoded_; }
    const std::string& Encoded() const { return encoded_; }
    // Copies into a caller's buffer of *size bytes: -1 (empty buffer, size
    // 0) when it does not fit, else the length. The text copy is
    // zero-terminated, the byte copy is not.
    int CopyDecoded(char* buffer, int* size) const;
    int CopyEncoded(char* buffer, int* size) const;

private:
    std::string encoded_;
    std::string decoded_;
};

} // namespace mrv::relay
