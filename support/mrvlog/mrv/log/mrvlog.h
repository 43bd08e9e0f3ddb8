#pragma once
// The one diagnostic log of the native libraries (camera query, network
// classes, stream clients, parsers, filters, renderers ...). Nothing reads
// these lines back; they are off unless the environment variable
// MORVANE_DIAGLOG is "stderr" or a file path, and every line passes through
// the redaction of credentials. Memory dumps of network traffic additionally
// need MORVANE_DIAGLOG_MEM=1 and never show credentials or cookies.
// Write a line for an event (a connection, a failure, a discarded packet),
// never one per frame: with 25 pictures a second per camera such lines only
// grow the file.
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

// True when lines are being written (a caller may skip building a costly
// line otherwise).
bool ilog_enabled();
// For tests: true when memory dumps are being written.
bool ilog_memdumps_enabled();
// Reads MORVANE_DIAGLOG and MORVANE_DIAGLOG_MEM again (they are read at the
// first line otherwise); for tests and hosts that switch the log on later.
void ilog_reopen();
// Masks the values of credential and cookie header lines (Authorization,
// Proxy-Authorization, Cookie, Set-Cookie, x-sessioncookie) in place; the
// memory dumps also pass through the suite's redaction of passwords.
void ilog_scrub(char* text, std::int32_t length);

} // namespace mrv::log
