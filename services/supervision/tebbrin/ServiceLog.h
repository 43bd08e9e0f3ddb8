#pragma once
// The supervision service's own log: its lines go into the daily file the
// health monitors write ("log/supproc<yyyymmdd>.log", SupprocLog), under the
// same day mutex, without a program name in front. A line is built from a
// message number, TAB-separated arguments and an error flag:
//  - message 1049: "ERROR %1" with each %k replaced by the k-th argument;
//  - any other number: the arguments, each followed by one blank;
//  - error flag: the byte 0x01 in front of the text.
// A line that cannot be written (the mutex not obtained within 10 s, the file
// not opened) is dropped. The first line of a new day calls the day-change
// handler first (the report positions name items of the previous day's files).
//
// Log retention: the day files of log/ ("yyyymmdd.sph", "yyyymmdd.sup" and
// "supproc<yyyymmdd>.log" with its ".1") dated more than the retention
// period back are deleted, each file judged by the date in its own name; a
// name without a valid date is left alone.
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

namespace mrv::tebbrin {

namespace mdl_Log {

inline constexpr int kErrorMessage = 1049;

void WriteLog(int messageNumber, const QString& arguments, quint8 errorFlag);
// Nothing for a blank text; else an error line.
void LogError(int messageNumber, const QString& text);
// An information line (message 0) and an error line (message 1049).
inline void Info(const QString& text) { WriteLog(0, text, 0); }
inline void Error(const QString& text) { LogError(kErrorMessage, text); }
// The text of a line as built (without time stamp and line end).
QString LineText(int messageNumber, const QString& arguments, quint8 errorFlag);

void setDayChangeHandler(std::function<void()> handler);
// Creates log/ of the installation when missing; 0, or -1.
int PrepareLogFolder();
// Drops the day's mutex (clean-up).
void CloseLog();
// Bytes a log file may hold before it moves to ".1" (tests).
void setLimit(qint64 bytes);

} // namespace mdl_Log

// Deletes the day files of log/ older than `keepDays` days before `now`;
// logs "Log Deletion: <name>" per file and "CheckLogDeletion". The names
// deleted.
QStringList CheckLogDeletion(int keepDays, const QDateTime& now);

} // namespace mrv::tebbrin
