// The position slider's time line, without a window.
#include "playback/PlaybackTimeLine.h"

#include <gtest/gtest.h>

using mrv::player::PlaybackTimeLine;

namespace {

constexpr std::int64_t kLineSecond = PlaybackTimeLine::kTicksPerSecond;
constexpr std::int64_t kLineMs = kLineSecond / 1000;

TEST(PlaybackTimeLine, TheSpanIsInWholeSecondsTheHalfRoundedToEven)
{
    // The first frame stands 300 ms into its second, so the test tells a span of exact times from
    // one counted between whole seconds: 1500 ms later is 1001.8, one second number on, yet the
    // span is 2.
    const PlaybackTimeLine line(1000 * kLineSecond + 300 * kLineMs);
    const struct {
        std::int64_t after;
        int span;
    } cases[] = {{0, 0}, {499 * kLineMs, 0}, {500 * kLineMs, 0}, {1500 * kLineMs, 2}, {2500 * kLineMs, 2},
                 {2500 * kLineMs + 9999, 2}, {2501 * kLineMs, 3}, {79 * kLineSecond + 900 * kLineMs, 80}};
    // Ties go to the even second: 500 ms gives 0, and 1500 ms and 2500 ms both give 2. A further
    // 9999 ticks leave the tie as it is, a whole millisecond more gives 3.
    for (const auto& c : cases)
        EXPECT_EQ(line.span(line.first() + c.after), c.span) << c.after;
}

TEST(PlaybackTimeLine, AValueIsTheSecondFromTheFirstFramesSecondCountedFromOne)
{
    const PlaybackTimeLine line(1000 * kLineSecond + 700 * kLineMs);
    // The first frame's second is 1, whatever its milliseconds.
    EXPECT_EQ(line.valueAt(line.first()), 1);
    EXPECT_EQ(line.valueAt(1000 * kLineSecond + 999 * kLineMs), 1);
    EXPECT_EQ(line.valueAt(1001 * kLineSecond), 2);
    // Second 1010 less second 1000, plus one, is 11, though only 9.4 s have passed since the first
    // frame.
    EXPECT_EQ(line.valueAt(1010 * kLineSecond + 100 * kLineMs), 11);
    // A value stands for the first frame's time that many seconds on.
    EXPECT_EQ(line.timeAt(1), line.first());
    EXPECT_EQ(line.timeAt(11), line.first() + 10 * kLineSecond);
    EXPECT_EQ(line.valueAt(line.timeAt(11)), 11);
}

TEST(PlaybackTimeLine, TheSecondOfATime)
{
    EXPECT_EQ(PlaybackTimeLine::secondOf(1000 * kLineSecond + 999 * kLineMs), 1000 * kLineSecond);
    EXPECT_EQ(PlaybackTimeLine::secondOf(1000 * kLineSecond), 1000 * kLineSecond);
}

} // namespace
