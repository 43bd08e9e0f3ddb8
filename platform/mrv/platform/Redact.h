#pragma once
// The one redaction helper for every log line: secrets never reach a log.
#include <string>
#include <string_view>

namespace mrv::platform {

// Replaces user-info passwords in URLs ("rtsp://user:pw@host" ->
// "rtsp://user:***@host"), "\\user:pw@server" share paths, and the values of
// password-like parameters ("password=", "pwd=", "passwd=", "pass=", "key=",
// "Authorization: ..." headers) with "***".
std::string redact(std::string_view text);

} // namespace mrv::platform
