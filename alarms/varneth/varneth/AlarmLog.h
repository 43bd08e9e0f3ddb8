#pragma once
// The acknowledgement of an alarm in its day's alarm log
// (log/yyyymmdd.alm, 125-byte records): the time it was attended and by
// whom, bytes 109 to 124 of its record. The console only ever writes there,
// into a record that exists: a position that is not the acknowledgement
// area of a whole record, or a log that is not there, is left alone.
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

namespace mrv::varneth {

inline constexpr int kAlmRecord = 125;

// The day's alarm log of an alarm time (OLE date), in `logDir`.
QString AlarmLogFile(const QString& logDir, double alarmTime);

// Writes the acknowledgement at `position` (byte 109 of a record, counted
// from 1). True only once all 16 bytes are in the file; false with *error
// when nothing was written (a negative position is no failure: it writes
// nothing and returns true).
bool WriteAcknowledgementAt(const QString& file, std::int32_t position, const QDateTime& when, const QString& user,
                            QString* error = nullptr);

// Whether the record whose acknowledgement area is at `position` was
// attended (its area is not all zero); nothing when the log holds no such
// record (not logged, or the log is gone).
std::optional<bool> ReadAcknowledged(const QString& file, std::int32_t position);

} // namespace mrv::varneth
