#pragma once
// Windows time values: FILETIME (100 ns ticks since 1601-01-01 UTC) and the
// OLE automation date (days since 1899-12-30 as a double, local wall-clock).
#include <chrono>
#include <cstdint>

namespace mrv::platform {

inline constexpr std::int64_t kFileTimeUnixEpoch = 116444736000000000LL; // 1970-01-01 in FILETIME ticks
inline constexpr double kOleDateUnixEpoch = 25569.0;                    // 1970-01-01 as an OLE date

using SystemTime = std::chrono::system_clock::time_point;

// The FILETIME of a moment given as ticks since 1970-01-01 (negative before):
// 0 for a moment before 1601-01-01, which has none.
inline constexpr std::int64_t fileTimeSinceUnixEpoch(std::int64_t ticks)
{
    return ticks < -kFileTimeUnixEpoch ? 0 : kFileTimeUnixEpoch + ticks;
}

std::int64_t toFileTime(SystemTime t);
// system_clock covers roughly 1678..2262; ticks outside give min()/max().
SystemTime fromFileTime(std::int64_t ticks);
std::int64_t fileTimeNow();

// OLE dates carry no zone: these treat them as wall-clock values in UTC.
// Before 1899-12-30 the fraction keeps its meaning as the time of day:
// -1.25 is 1899-12-29 06:00.
double unixSecondsToOleDate(double unixSeconds);
double oleDateToUnixSeconds(double oleDate);

// Broken-down date/time (like SYSTEMTIME) <-> OLE date, no zone involved.
struct DateTimeParts {
    int year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0, millisecond = 0;
};
// Fields out of range carry over (month 13 is January of the next year).
double toOleDate(const DateTimeParts& parts);
// Rounded to the millisecond; a date outside years 100..9999 (or not a
// number) gives the default parts, 1899-12-30 00:00.
DateTimeParts fromOleDate(double oleDate);

// The platform's millisecond tick count (monotonic, wraps at 2^32).
std::uint32_t tickCount();

} // namespace mrv::platform
