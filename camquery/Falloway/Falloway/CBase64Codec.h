#pragma once
// Standard Base64 (RFC 4648 alphabet, '=' padding, no line breaks) for the
// relay requests.
#include <cstddef>
#include <string>
#include <string_view>

namespace mrv::falloway {

class CBase64Codec {
public:
    virtual ~CBase64Codec() = default;

    void setInput(std::string_view bytes) { m_input.assign(bytes); }
    // Encodes the input; the text is then available through output().
    void encode();
    const std::string& output() const { return m_output; }
    // Copies the output into `buffer` (room for `capacity` characters and a
    // terminating zero). Returns the output length, or -1 with an empty
    // buffer when the text is longer than `capacity`.
    int copyOutput(char* buffer, size_t capacity) const;

    static std::string encode(std::string_view bytes);
    // Decodes standard Base64; returns false on a character outside the
    // alphabet or a bad length.
    static bool decode(std::string_view text, std::string& bytes);

private:
    std::string m_input;
    std::string m_output;
};

} // namespace mrv::falloway
