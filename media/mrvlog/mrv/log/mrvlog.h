#pragma once
// Developer diagnostics of the media libraries. Nothing reads these lines
// back; they are off unless the environment variable MORVANE_DIAGLOG is
// "stderr" or a file path. Memory dumps of network traffic additionally need
// MORVANE_DIAGLOG_MEM=1 and never show credentials or cookies.
#include <cstdint>

namespace mrv::log {

// A progress or failure note (printf-style).
void ilog_info(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A failure text, written as given.
void ilog_error(const char* text);
// Logs a failed system call by its error number; returns non-zero exactly
// when `code` is not 0. `value` is passed through.
int ilog_win32apierror(int code, int value);
// A dump of bytes sent or received (`value` is passed through).
void ilog_infomem(const void* data, std::int32_t length, int value);

// For tests: true when memory dumps are being written.
bool ilog_memdumps_enabled();
// Masks the values of credential and cookie header lines (Authorization,
// Proxy-Authorization, Cookie, Set-Cookie, x-sessioncookie) in place; the
// memory dumps also pass through the suite's redaction of passwords.
void ilog_scrub(char* text, std::int32_t length);

} // namespace mrv::log
