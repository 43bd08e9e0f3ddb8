#pragma once
// Standard base64 (alphabet with '+' and '/', '=' padding, no line breaks),
// the form relay requests and the RTSP HTTP tunnel use; the codec is the
// platform's (mrv/platform/Base64.h).
#include <mrv/platform/Base64.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace mrv::net {

inline std::string MRV_Base64Encode(const void* data, std::size_t length) { return platform::base64Encode(data, length); }
inline std::string MRV_Base64Encode(std::string_view text) { return platform::base64Encode(text); }

// Length of the encoded form of `length` bytes.
constexpr std::size_t MRV_Base64EncodedLength(std::size_t length) { return platform::base64EncodedLength(length); }

// Decodes standard base64; white space is skipped, padding is optional.
// Any other character outside the alphabet gives nullopt.
inline std::optional<std::string> MRV_Base64Decode(std::string_view text) { return platform::base64Decode(text); }

} // namespace mrv::net
