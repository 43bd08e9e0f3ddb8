// The write rate over windows of the test's own clock.
#include "WriteRate.h"

#include <gtest/gtest.h>

using mrv::recording::WriteRate;

TEST(WriteRate, MeasuredOnceAWindowIsFullAndKeptAcrossARestart)
{
    WriteRate rate;
    rate.note(1000, 100);
    rate.note(1000, 100 + WriteRate::kWindowMs - 1);
    EXPECT_EQ(rate.bytesPerSecond(), 0);
    rate.note(8000, 100 + WriteRate::kWindowMs);
    EXPECT_DOUBLE_EQ(rate.bytesPerSecond(), 10000.0 * 1000 / WriteRate::kWindowMs);

    // What was noted before a restart does not count in the next window.
    rate.note(50'000, 200 + WriteRate::kWindowMs);
    rate.restart();
    EXPECT_DOUBLE_EQ(rate.bytesPerSecond(), 2000);
    rate.note(500, 1'000'000);
    rate.note(500, 1'000'000 + 2 * WriteRate::kWindowMs);
    EXPECT_DOUBLE_EQ(rate.bytesPerSecond(), 1000.0 * 1000 / (2 * WriteRate::kWindowMs));
}
