#pragma once
// What every log writer of the suite does to a text before it writes it:
// secrets masked (redact) and control characters shown as escapes, so that
// no outside text (a path, a URL, an answer of a camera) can end a log line
// early, write a line of its own or hide part of one from a terminal.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace mrv::platform {

// Control characters as escapes: TAB, CR and LF as "\t", "\r" and "\n",
// the other C0 characters and DEL as "\xHH", and in UTF-8 texts the C1
// characters and the line and paragraph separators as "\uHHHH". Every other
// byte stays as it is (texts that are no UTF-8 too).
std::string escapeControls(std::string_view text);

// redact(), then escapeControls(): the text of a log line.
std::string logText(std::string_view text);
// As logText, for a text whose length comes from outside (a camera's
// answer, a peer's message): at most `maxBytes` of it (never half an escape
// or half a UTF-8 character), then " [N bytes in all]" when it was longer.
std::string logText(std::string_view text, std::size_t maxBytes);

// As logText, for a whole line a program formatted itself (a printf
// format ending in "\n"): the line's own end goes, since the writer ends
// the line, and an escaped one would read as a literal "\n".
std::string logLineText(std::string_view formatted);

// Appends one whole line to a log file (its folder made when missing, a new
// file 0660), opened as openSiteFile opens a file every member writes (never
// through a link). A file that the line would take past `maxSize` bytes is
// moved aside first (<name>.1, .2 ... the first free one), never written
// over; one another member began is copied there and emptied instead.
// False when the line could not be written to the file; it then goes to
// standard error, so that what the program tells is never lost.
bool appendLogLine(const std::filesystem::path& file, std::string_view line, std::uintmax_t maxSize = 0x7FFFFFFF);

} // namespace mrv::platform
