#include "Falloway/CBase64Codec.h"

#include <mrv/platform/Base64.h>

#include <cstring>

namespace mrv::falloway {

std::string CBase64Codec::encode(std::string_view bytes)
{
    return platform::base64Encode(bytes);
}

// Only the strict form is taken: whole groups of four, padding only at the end
// of the last one. The bytes then come from the platform's codec.
bool CBase64Codec::decode(std::string_view text, std::string& bytes)
{
    bytes.clear();
    if (text.size() % 4 != 0)
        return false;
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        if (text[i] == '=') {
            // Padding: the last character, or the last two.
            if (i + 2 < n || (i + 2 == n && text[n - 1] != '='))
                return false;
            continue;
        }
        if (platform::base64Value(text[i]) < 0)
            return false;
    }
    auto decoded = platform::base64Decode(text);
    if (!decoded)
        return false;
    bytes = std::move(*decoded);
    return true;
}

void CBase64Codec::encode()
{
    m_output = encode(m_input);
}

int CBase64Codec::copyOutput(char* buffer, size_t capacity) const
{
    if (m_output.size() > capacity) {
        if (buffer)
            buffer[0] = '\0';
        return -1;
    }
    std::memcpy(buffer, m_output.c_str(), m_output.size() + 1);
    return static_cast<int>(m_output.size());
}

} // namespace mrv::falloway
