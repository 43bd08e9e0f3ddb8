#pragma once
// Standard base64 (alphabet with '+' and '/', '=' padding, no line breaks),
// the form relay requests and the RTSP HTTP tunnel use.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace mrv::net {

std::string MRV_Base64Encode(const void* data, std::size_t length);
inline std::string MRV_Base64Encode(std::string_view text) { return MRV_Base64Encode(text.data(), text.size()); }

// Length of the encoded form of `length` bytes.
constexpr std::size_t MRV_Base64EncodedLength(std::size_t length) { return (length + 2) / 3 * 4; }

// Decodes standard base64; white space is skipped, padding is optional.
// Any other character outside the alphabet gives nullopt.
std::optional<std::string> MRV_Base64Decode(std::string_view text);

} // namespace mrv::net
