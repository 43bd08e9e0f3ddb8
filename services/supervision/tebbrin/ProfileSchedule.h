#pragma once
// Supervision profiles and the schedule they make. A profile text is four
// fields joined by "#": minutes (0-59), hours (0-23), weekdays (1-7, Sunday
// 1) and days of the month (1-31); each a list of items separated by ","; an
// item is "*", a number, or a range "a-b" with a <= b. The expanded profile
// keeps the four fields, each now a list of single values joined by "$"
// ("*" and single numbers as written, ranges as all their numbers).
//
// A schedule entry starts its monitor in every minute whose minute, hour,
// weekday and day each match a value of its field: "*", or a number equal
// in value to the current one ("05" and " 5" match 5).
#include <QDateTime>
#include <QList>
#include <QString>

namespace mrv::tebbrin {

struct ScheduleEntry {
    qint32 monitor = -1;
    QString profile;
    QString expanded;
};

// Checks `profile` and sets entry.expanded (empty when the profile is empty
// or invalid). 0 when valid or empty, -1 when invalid, after the error line
// "CheckProfFormat - Error in format." (or "CheckProfFormat<number> :
// <description>" for a range with a "*" end and a number too large to read).
int CheckProfFormat(const QString& profile, ScheduleEntry& entry);

// Whether an expanded profile matches the minute of `when`.
bool ProfileMatches(const QString& expanded, const QDateTime& when);

// The monitors of `schedule` due in the minute of `when`, in table order.
QList<int> DueMonitors(const QList<ScheduleEntry>& schedule, const QDateTime& when);

} // namespace mrv::tebbrin
