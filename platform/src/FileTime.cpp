/*
 * Converts between the system clock, 100-nanosecond file times, Unix seconds, OLE dates and
 * calendar parts. The OLE conversions go through a plain linear count of days or milliseconds,
 * because the fraction of an OLE date before 1899-12-30 runs away from zero. Calendar work rests
 * on the pair daysFromCivil() and civilFromDays(), which count days from 1970-01-01.
 */
#include "mrv/platform/FileTime.h"

#include <time.h>

#include <cmath>
#include <limits>

namespace mrv::platform {

namespace {

using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
constexpr std::int64_t kMsPerDay = 86'400'000;
// OLE dates from year 100 to 9999, the range the automation types accept.
constexpr double kOleMin = -657434.0;
constexpr double kOleMax = 2958465.99999999;

// Days since 1970-01-01 of a proleptic Gregorian date (valid for any month
// and day counts once the month is brought into 1..12).
std::int64_t daysFromCivil(std::int64_t y, std::int64_t m, std::int64_t d)
{
    // Month 13 of 2023 becomes month 1 of 2024, and month 0 becomes month 12 of 2022; there are
    // two branches because integer division rounds toward zero.
    y += (m > 0 ? (m - 1) / 12 : (m - 12) / 12);
    m = ((m - 1) % 12 + 12) % 12 + 1;
    // Years are counted from March, so that the leap day is the last day of its year and the month
    // lengths follow one formula.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civilFromDays(std::int64_t z, int& year, int& month, int& day)
{
    // Moves the origin from 1970-01-01 to 0000-03-01, where a 400-year era of 146097 days begins.
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

const std::int64_t kOleEpochDays = daysFromCivil(1899, 12, 30);

std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    // C++ division rounds toward zero; -1 ms divided by a day must give day -1, not 0.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// An OLE date counts whole days from 1899-12-30 and adds the time of day as
// a fraction that keeps its sign: -1.25 is 1899-12-29 06:00, not 18:00. These
// convert between that form and a plain linear day count.
double linearToOle(double linear)
{
    const double day = std::floor(linear);
    const double frac = linear - day;
    // A linear -0.75 has day -1 and fraction 0.25, which gives -1.25.
    return day >= 0 ? linear : day - frac;
}

double oleToLinear(double ole)
{
    const double day = std::trunc(ole);
    return day + std::fabs(ole - day);
}

} // namespace

std::int64_t toFileTime(SystemTime t)
{
    // Floored rather than cast, so that times before 1970 also round to the earlier tick.
    return std::chrono::floor<Ticks>(t.time_since_epoch()).count() + kFileTimeUnixEpoch;
}

SystemTime fromFileTime(std::int64_t ticks)
{
    // system_clock spans only a few centuries around 1970: saturate beyond.
    using Duration = SystemTime::duration;
    constexpr auto kPerTick = std::chrono::duration_cast<Duration>(Ticks(1)).count();
    const std::int64_t since = ticks - kFileTimeUnixEpoch; // cannot overflow for ticks >= 0
    // The limits are compared before multiplying, so that since * kPerTick cannot overflow.
    if (ticks < 0 || since > std::numeric_limits<Duration::rep>::max() / kPerTick)
        return ticks < 0 ? SystemTime::min() : SystemTime::max();
    if (since < std::numeric_limits<Duration::rep>::min() / kPerTick)
        return SystemTime::min();
    return SystemTime(Duration(since * kPerTick));
}

std::int64_t fileTimeNow()
{
    return toFileTime(std::chrono::system_clock::now());
}

double unixSecondsToOleDate(double unixSeconds)
{
    return linearToOle(unixSeconds / 86400.0 + kOleDateUnixEpoch);
}

double oleDateToUnixSeconds(double oleDate)
{
    return (oleToLinear(oleDate) - kOleDateUnixEpoch) * 86400.0;
}

double toOleDate(const DateTimeParts& p)
{
    const std::int64_t days = daysFromCivil(p.year, p.month, p.day) - kOleEpochDays;
    // Summing in milliseconds lets parts beyond their range carry: hour 25 is 01:00 on the next
    // day. For 1899-12-29 06:00 the sum is -64800000, day is -1, frac is 0.25 and the result is
    // -1.25.
    const std::int64_t totalMs = days * kMsPerDay + ((p.hour * 60LL + p.minute) * 60 + p.second) * 1000 + p.millisecond;
    const std::int64_t day = floorDiv(totalMs, kMsPerDay);
    const double frac = static_cast<double>(totalMs - day * kMsPerDay) / kMsPerDay;
    return day >= 0 ? static_cast<double>(day) + frac : static_cast<double>(day) - frac;
}

DateTimeParts fromOleDate(double oleDate)
{
    DateTimeParts parts;
    if (!std::isfinite(oleDate) || oleDate < kOleMin || oleDate > kOleMax)
        return parts;
    const double day = std::trunc(oleDate);
    // Rounding can yield a full 86400000 ms; adding it to the total before splitting carries it
    // into the next day instead of showing hour 24.
    const std::int64_t ms = std::llround(std::fabs(oleDate - day) * kMsPerDay);
    const std::int64_t totalMs = static_cast<std::int64_t>(day) * kMsPerDay + ms;
    const std::int64_t days = floorDiv(totalMs, kMsPerDay);
    std::int64_t rest = totalMs - days * kMsPerDay;
    civilFromDays(days + kOleEpochDays, parts.year, parts.month, parts.day);
    parts.hour = static_cast<int>(rest / 3'600'000);
    rest %= 3'600'000;
    parts.minute = static_cast<int>(rest / 60'000);
    rest %= 60'000;
    parts.second = static_cast<int>(rest / 1000);
    parts.millisecond = static_cast<int>(rest % 1000);
    return parts;
}

std::uint32_t tickCount()
{
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    const auto ms = static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1'000'000u;
    // Wraps to 0 after 2^32 ms, about 49.7 days, so two counts are to be compared by unsigned
    // subtraction.
    return static_cast<std::uint32_t>(ms);
}

} // namespace mrv::platform
