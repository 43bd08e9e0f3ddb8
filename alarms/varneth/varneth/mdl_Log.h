#pragma once
// The console's error log, log/varneth<yyyymmdd>.log: "yyyy/mm/dd
// hh:mm:ss", TAB, the text of a message number with its markers %1, %2 ...
// filled from the TAB-separated arguments (those without a marker follow
// after a TAB), CR LF. Lines are appended; a file that a
// line would take past 2 GiB is moved aside (.1, .2 ...) first.
#include <QString>

#include <cstdint>

namespace mrv::varneth::mdl_Log {

// The line's text: every argument kept.
QString FormatLine(std::int32_t number, const QString& arguments);
void WriteLog(std::int32_t number, const QString& arguments);
QString LogFile();
// The size at which a file is moved aside (tests make it small).
void setMaxFileSize(qint64 bytes);

} // namespace mrv::varneth::mdl_Log
