#pragma once
// Date-time values of the shared database are day numbers: days since
// 1899-12-30 00:00 with the time of day as the fraction, taken from the local
// wall-clock time of the value. A negative number marks a moment in UTC; the
// programs compare absolute values.
#include <QDateTime>

namespace mrv::brennix {

double toDayNumber(const QDateTime& wallClock);
// The wall-clock date-time of a non-negative day number (local time); an
// invalid one for a number no date can hold (NaN, beyond 10^15 days).
QDateTime fromDayNumber(double days);

} // namespace mrv::brennix
