#pragma once
// Standard base64 (RFC 4648: alphabet with '+' and '/', '=' padding, no line
// breaks): the one codec of the suite. Relay requests, the RTSP HTTP tunnel,
// the offset codec of wyq11 and the redaction of wrapped logins all use it.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace mrv::platform {

inline constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The 6-bit value of an alphabet character; -1 for any other character, '='
// included.
int base64Value(char c);

// Length of the encoded form of `length` bytes.
constexpr std::size_t base64EncodedLength(std::size_t length) { return (length + 2) / 3 * 4; }

std::string base64Encode(const void* data, std::size_t length);
inline std::string base64Encode(std::string_view bytes) { return base64Encode(bytes.data(), bytes.size()); }

// White space is skipped and padding is optional; any other character outside
// the alphabet, or one after padding, gives nullopt. Bits of a last group too
// short for a byte are dropped.
std::optional<std::string> base64Decode(std::string_view text);

} // namespace mrv::platform
