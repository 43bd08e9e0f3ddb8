#pragma once
// The user action log: one binary file per calendar month, log/<yyyymm> in
// the installation folder, shared by every program that records what its
// operators do.
//
//   offset 0      day index: D little-endian int32 slots (D = days of the
//                 month); slot d holds the 1-based position of the first
//                 entry written on day d, 0 while there is none
//   offset 4 * D  entries, in the order they were appended:
//                   8 bytes  time stamp, double, OLE date of local time
//                   4 bytes  stored id, int32: the event id negated (a
//                            positive value is an entry of an older version)
//                   1 byte   text length n (0 to 255)
//                   n bytes  text, Windows-1252: source TAB user TAB args...
//
// Writers change a file only while holding the month's named mutex
// ("Global\UserLogMtx" + file name); readers read without it and stop at the
// end of the file.
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace mrv::userlog {

inline constexpr int kEntryHeadSize = 13;
inline constexpr int kMaxTextBytes = 255;
// How long a writer waits for the month's mutex.
inline constexpr int kLockWaitMs = 2000;
// An end date's time of day: 23:59:59 as a fraction of a day.
inline constexpr double kEndOfDay = 0.999988425925926;

struct UserLogEntry {
    double time = 0;             // OLE date, local time
    std::int32_t storedId = 0;   // as stored: negative event id, or a legacy id
    QByteArray text;             // Windows-1252
    qint64 position = 0;         // 1-based position of the entry in its file

    std::int32_t eventId() const { return storedId <= 0 ? -storedId : storedId; }
    bool legacy() const { return storedId > 0; }
    // The text in UTF-8 and its TAB fields.
    QString textUtf8() const;
    QStringList fields() const;
};

// Days of a month (28 to 31).
int DaysInMonth(int year, int month);
// "yyyymm" of a date.
QString MonthFileName(const QDate& date);
// log/<yyyymm> in the installation folder.
QString MonthFilePath(const QDate& date);
QString LogFolder();
// The mutex name of a month file name.
QString MutexName(const QString& monthFileName);

// The head and text of one entry.
QByteArray encodeEntry(double time, std::int32_t storedId, const QByteArray& text);

// Reads the day index of a month file of D days; nullopt when the file is
// shorter than the index or cannot be read.
std::optional<QList<std::int32_t>> ReadDayIndex(const QString& path, int days);

// The months a date range covers and the time it ends: when the end lies
// before the start only the start date's month and day count.
struct LogRange {
    QDate start;          // the first day read
    QDate lastDay;        // the last day (the start date when end < start)
    QList<QDate> months;  // the 1st of each month, in order
    double endTime = 0;   // OLE date: lastDay + 23:59:59
};
LogRange RangeOf(const QDate& start, const QDate& end);

// Reads the entries of one month of a range: from the first non-zero day
// slot at or after `fromDay` (fromDay 0: from the first entry after the
// index), up to the end of the file or the first entry later than endTime.
// A missing file gives no entries and true; false with *error when the file
// cannot be read or an entry runs past the end of the file (the entries
// before it are kept).
bool ReadMonth(const QString& path, int days, int fromDay, double endTime, QList<UserLogEntry>& entries,
               QString* error = nullptr);

// Every entry of a range, month by month (what the viewer and the export show).
bool ReadRange(const LogRange& range, QList<UserLogEntry>& entries, QString* error = nullptr);

// Removes the entries of a range from the month files, each month under its
// mutex (a month whose mutex is not had within 2 s is left as it is): the
// day slots of the removed days are cleared, later entries move down and
// their slots follow. A whole month becomes its zeroed day index (the file
// stays: writers hold it open). False with *error when a file operation
// failed (the months before it are done).
bool RemoveRange(const LogRange& range, QString* error = nullptr);

} // namespace mrv::userlog
