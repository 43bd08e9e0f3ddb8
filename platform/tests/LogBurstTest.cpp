#include "mrv/platform/LogBurst.h"

#include <gtest/gtest.h>

using mrv::platform::LogBurst;
using namespace std::chrono_literals;

TEST(LogBurst, OneLineWhenABurstBeginsAndOneCountWhenItEnds)
{
    LogBurst burst(10s);
    const auto t0 = LogBurst::Clock::now();
    EXPECT_TRUE(burst.note(1, t0));
    // Events closer than the quiet time belong to one burst, however long.
    for (int i = 1; i < 1000; ++i)
        EXPECT_FALSE(burst.note(1, t0 + i * 100ms));
    const auto last = t0 + 999 * 100ms;
    // Another kind has a burst of its own.
    EXPECT_TRUE(burst.note(2, last + 5s));
    EXPECT_EQ(burst.nextEnd(), last + 10s);
    EXPECT_TRUE(burst.ended(last + 9s).empty());
    const auto over = burst.ended(last + 10s);
    ASSERT_EQ(over.size(), 1u);
    EXPECT_EQ(over[0].kind, 1);
    EXPECT_EQ(over[0].count, 1000);
    EXPECT_EQ(over[0].began, t0);
    EXPECT_EQ(over[0].last, last);
    // Reported once; the next event begins a new burst.
    EXPECT_TRUE(burst.ended(last + 11s).empty());
    EXPECT_TRUE(burst.note(1, last + 20s));
}
