#pragma once
// The console's error log: log/ombrisk<yyyymmdd>.log of the installation,
// one line per call: "yyyy/mm/dd hh:mm:ss", TAB, the text of a message number
// with %1 ... %5 filled from TAB-separated arguments ("Error: " in front when
// flagged), CR LF. A file never grows past 2 GiB: before a line would pass
// it, the full file is moved aside (.1, .2 ...), never written over.
#include <QString>

#include <cstdint>

namespace mrv::ombrisk::mdl_Log {

// The text of the line (without time stamp and line end); a null text when
// the arguments are more than five (the call then writes nothing).
QString FormatLine(std::int32_t number, const QString& arguments, std::uint8_t errorFlag);

// Appends the line; never fails towards its caller.
void WriteLog(std::int32_t number, const QString& arguments, std::uint8_t errorFlag);

// The file today's lines go to.
QString LogFile();

} // namespace mrv::ombrisk::mdl_Log
