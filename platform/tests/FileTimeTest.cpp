/*
 * Checks the conversions between the system clock, 100 ns ticks since 1601, OLE day numbers and
 * Unix seconds, plus the millisecond tick counter. Tables of known pairs are run in both
 * directions, and single checks cover rounding, saturation and bad input.
 */
#include "mrv/platform/FileTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>
#include <tuple>

using namespace mrv::platform;
using namespace std::chrono;

TEST(FileTime, TicksSince1601)
{
    struct Case {
        std::int64_t unixSeconds;
        std::int64_t fileTime;
    } cases[] = {
        {0, 116444736000000000LL},
        {946684800, 125911584000000000LL},  // 2000-01-01
        {-86400, 116443872000000000LL},     // 1969-12-31
        {4102444800, 157469184000000000LL}, // 2100-01-01
    };
    for (const auto& c : cases) {
        // The second row works out as 946684800 s * 10,000,000 ticks + 116444736000000000 =
        // 125911584000000000.
        const SystemTime t{seconds(c.unixSeconds)};
        EXPECT_EQ(toFileTime(t), c.fileTime) << c.unixSeconds;
        EXPECT_EQ(fromFileTime(c.fileTime), t) << c.unixSeconds;
    }
    // Below a tick, times round down, also before 1970.
    EXPECT_EQ(toFileTime(SystemTime{nanoseconds(150)}), kFileTimeUnixEpoch + 1);
    // -50 ns is half a tick before the epoch; rounding down gives -1, where truncation would give
    // 0.
    EXPECT_EQ(toFileTime(SystemTime{nanoseconds(-50)}), kFileTimeUnixEpoch - 1);
    // Outside what the clock can hold: saturated, not wrapped.
    EXPECT_EQ(fromFileTime(0), SystemTime::min());
    EXPECT_EQ(fromFileTime(std::numeric_limits<std::int64_t>::max()), SystemTime::max());
    const std::int64_t now = fileTimeNow();
    // The two clock readings are taken one after the other, so they differ a little; 1e8 ticks
    // allow 10 seconds.
    EXPECT_NEAR(static_cast<double>(now - toFileTime(system_clock::now())), 0.0, 1e8);
}

TEST(FileTime, OleDates)
{
    // The whole part of an OLE date counts days from 1899-12-30, and the fraction is the time of
    // day without regard to sign. So -1.25 is one day back, 1899-12-29, plus a quarter of a day:
    // 06:00.
    struct Case {
        DateTimeParts parts;
        double ole;
    } cases[] = {
        {{1899, 12, 30, 0, 0, 0, 0}, 0.0},
        {{1899, 12, 30, 12, 0, 0, 0}, 0.5},
        {{1899, 12, 29, 6, 0, 0, 0}, -1.25}, // the fraction keeps its sign
        {{1899, 12, 28, 18, 0, 0, 0}, -2.75},
        {{1900, 1, 1, 0, 0, 0, 0}, 2.0},
        {{1970, 1, 1, 0, 0, 0, 0}, 25569.0},
        {{2000, 2, 29, 18, 0, 0, 0}, 36585.75},
        {{9999, 12, 31, 0, 0, 0, 0}, 2958465.0},
        {{100, 1, 1, 0, 0, 0, 0}, -657434.0},
    };
    for (const auto& c : cases) {
        const auto& p = c.parts;
        const std::string label = std::to_string(p.year) + "-" + std::to_string(p.month) + "-" + std::to_string(p.day);
        EXPECT_DOUBLE_EQ(toOleDate(p), c.ole) << label;
        const DateTimeParts back = fromOleDate(c.ole);
        EXPECT_EQ(std::tie(back.year, back.month, back.day, back.hour, back.minute, back.second, back.millisecond),
                  std::tie(p.year, p.month, p.day, p.hour, p.minute, p.second, p.millisecond))
            << label;
    }
    // Milliseconds survive a round trip.
    const DateTimeParts p{2026, 12, 16, 21, 30, 15, 123};
    const DateTimeParts back = fromOleDate(toOleDate(p));
    EXPECT_EQ(std::tie(back.hour, back.minute, back.second, back.millisecond), std::tie(p.hour, p.minute, p.second, p.millisecond));
    // Month 13 carries into the next year; -0.5 is the same moment as 0.5.
    EXPECT_DOUBLE_EQ(toOleDate({1999, 13, 1, 0, 0, 0, 0}), 36526.0);
    EXPECT_EQ(fromOleDate(-0.5).hour, 12);
    // Out of range or not a number: the default date.
    for (double bad : {1e12, -1e12, std::nan("")})
        EXPECT_EQ(fromOleDate(bad).year, 1899) << bad;
}

TEST(FileTime, OleDatesFromUnixSeconds)
{
    // Before day 0 a plain shift by 25569 days is not enough. -2209226400 s is -25569.75 days,
    // which shifts to -0.75; that is day -1 plus 0.25, written -1.25.
    struct Case {
        double unixSeconds;
        double ole;
    } cases[] = {
        {0, 25569.0}, {946728000, 36526.5}, {-2209075200.0, 1.0}, {-2209226400.0, -1.25}, {-2209183200.0, -1.75},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(unixSecondsToOleDate(c.unixSeconds), c.ole) << c.unixSeconds;
        // Near day 36526 a double resolves to under a microsecond, so a millisecond of tolerance
        // absorbs the rounding.
        EXPECT_NEAR(oleDateToUnixSeconds(c.ole), c.unixSeconds, 1e-3) << c.ole;
    }
}

TEST(FileTime, TickCountAdvancesInMilliseconds)
{
    const std::uint32_t start = tickCount();
    std::this_thread::sleep_for(milliseconds(30));
    // With a start of 4294967290 and a later count of 24, the subtraction still gives 30.
    const std::uint32_t elapsed = tickCount() - start; // unsigned: right across the wrap too
    EXPECT_GE(elapsed, 30u);
    EXPECT_LT(elapsed, 60'000u);
}
