#pragma once
// The one redaction helper for every log line: secrets never reach a log.
#include <string>
#include <string_view>

namespace mrv::platform {

// Replaces user-info passwords in URLs ("rtsp://user:pw@host" ->
// "rtsp://user:***@host"), "\\user:pw@server" share paths, and the values of
// password-like parameters ("password=", "pwd=", "passwd=", "pass=", "key=",
// "Authorization: ..." headers) with "***".
// Names match without case; "password"/"passwd" also end longer names
// ("DBPassword="), and "password", "passwd", "pwd" take ':' as well as '='.
// A quoted value is masked up to its closing quote; an unquoted one up to
// '&', ';', a line end, a quote, '<', '>' or the next "name=" (so passwords
// with blanks are masked whole). An Authorization header keeps its scheme
// word ("Authorization: Basic ***"). The text of XML elements named like a
// password ("<wsse:Password ...>") is masked as well.
// Base64 texts that decode to such secrets (relay requests, tunnelled RTSP
// requests with their Authorization header or URL login) become "***" too,
// also when a dump cut them off.
std::string redact(std::string_view text);

// The bytes of the whole 4-character groups at the start of a base64 text,
// up to the first character outside the alphabet (padding included) or a
// cut-off group.
std::string decodeBase64Groups(std::string_view text);

} // namespace mrv::platform
