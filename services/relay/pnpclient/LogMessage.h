#pragma once
// The tunnel client service's log "logs/PnPClient.log" in the installation
// folder: one line per message ("MM/DD/YY HH:MM:SS", a tab, the text, CR LF),
// written by every thread of the service under one lock, emptied when it has
// reached 1024000 bytes. Each line also goes to syslog at debug level.
#include <filesystem>

namespace mrv::pnpclient {

// Fixes the path (logs/ under the installation folder, created when
// missing) and starts using the lock. Before it, LogMessage writes nothing.
void OpenLog();
// Stops using the lock; later lines are still written.
void CloseLog();
std::filesystem::path LogPath();

// Writes one line from a printf-style format; every text of the service ends
// with "\n", written as CR LF. Returns the length of the formatted text, or
// -1 when the file could not be opened.
int LogMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A line to the debugger output only (syslog at debug level).
void DebugMessage(const char* text);

} // namespace mrv::pnpclient
