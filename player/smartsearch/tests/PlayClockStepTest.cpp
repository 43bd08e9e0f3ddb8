// The smart search's play clock: its steps per timer tick.
#include "smartsearch/PlayClockStep.h"

#include <gtest/gtest.h>

namespace {

using mrv::smartsearch::PlayClockStep;

TEST(PlayClockStep, CarriesWhatATickLeavesOfAMillisecond)
{
    PlayClockStep fast;
    EXPECT_EQ(fast.Advance(3, 10, 2), 60);
    PlayClockStep slow;
    int total = 0;
    // Each tick is worth 10/32 = 0.3125 ms, so the total reaches 10 only if fractions carry over
    // between calls.
    for (int i = 0; i < 32; ++i)
        total += slow.Advance(1, 10, 1.0 / 32);
    EXPECT_EQ(total, 10) << "X1/32 moves 10 ms in 32 ticks";
    PlayClockStep sixteenth;
    total = 0;
    for (int i = 0; i < 160; ++i)
        total += sixteenth.Advance(1, 10, 1.0 / 16);
    EXPECT_EQ(total, 100) << "X1/16 keeps a sixteenth of real time";
    // Playing backward gives negative steps; -20 is whole, so no remainder leaks into the speed 0
    // call, which must stand still.
    PlayClockStep back;
    EXPECT_EQ(back.Advance(1, 10, -2), -20);
    EXPECT_EQ(back.Advance(5, 10, 0), 0);
}

} // namespace
