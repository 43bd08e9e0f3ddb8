// Frame times from camera stamps against a clock the test moves.
#include "FrameStamps.h"

#include <gtest/gtest.h>

using mrv::recording::FrameStamps;

namespace {

constexpr std::int64_t kTick = FrameStamps::kTicksPerMs;

struct FrameStampsTest : ::testing::Test {
    std::int64_t now = 1'000'000 * kTick;
    // The lambda reads now through this, so a test moves the clock by changing now, without
    // rebuilding stamps.
    FrameStamps stamps{[this] { return now; }};
};

TEST_F(FrameStampsTest, FirstFrameIsDatedWhenItCameLessTheCameraDelay)
{
    EXPECT_EQ(stamps.timeOf(40'000, 120), now - (120 + FrameStamps::kDelayMs) * kTick);
}

TEST_F(FrameStampsTest, LaterFramesKeepTheCameraSpacingWhateverTheClockDoes)
{
    const std::int64_t first = stamps.timeOf(1000, 0);
    now += 60'000 * kTick; // a busy thread: the clock ran on
    EXPECT_EQ(stamps.timeOf(1040, 0), first + 40 * kTick);
}

TEST_F(FrameStampsTest, NewBaseForAStreamThatRestartsGoesBackOrHasNoStamps)
{
    struct Case {
        const char* name;
        std::function<void(FrameStamps&)> before;
        std::uint32_t stamp;
    };
    // Every case follows a frame stamped 1000. Stamp 2000 alone would carry on from the old base
    // at one second later, so only restart() can date it by the clock, which has moved ten
    // seconds.
    const Case cases[] = {
        {"restart", [](FrameStamps& s) { s.restart(); }, 2000},
        {"stamps went back", [](FrameStamps&) {}, 500},
        {"no stamp", [](FrameStamps&) {}, 0},
    };
    for (const Case& c : cases) {
        FrameStamps s{[this] { return now; }};
        s.timeOf(1000, 0);
        now += 10'000 * kTick;
        c.before(s);
        EXPECT_EQ(s.timeOf(c.stamp, 0), now - FrameStamps::kDelayMs * kTick) << c.name;
        // Puts the clock back so that each case starts from the same time.
        now -= 10'000 * kTick;
    }
}

TEST_F(FrameStampsTest, DriftBeyondHalfASecondIsMovedBackAtTheCheck)
{
    // The stamps start at 1 because 0 counts as no stamp and would set a new base.
    stamps.timeOf(1, 0);
    bool synchronized = true;
    // The camera's clock runs fast: 1000 frames 40 ms apart on its stamps
    // while the recording clock moves 39 ms each.
    std::int64_t time = 0;
    for (std::uint32_t i = 1; i <= FrameStamps::kCheckEvery; ++i) {
        now += 39 * kTick;
        time = stamps.timeOf(1 + i * 40, 0, &synchronized);
        // The drift grows by 1 ms a frame and passes half a second near frame 501, yet nothing may
        // move before the check at frame kCheckEvery.
        if (i < static_cast<std::uint32_t>(FrameStamps::kCheckEvery)) {
            ASSERT_FALSE(synchronized) << i;
        }
    }
    EXPECT_TRUE(synchronized);
    // On the old base this frame would be 40,000 ms after the first; the clock has moved only
    // 39,000 ms, so the time goes back by a second.
    EXPECT_EQ(time, now - FrameStamps::kDelayMs * kTick);
    // The next frame goes on from the moved base.
    now += 39 * kTick;
    EXPECT_EQ(stamps.timeOf(1 + 1001 * 40, 0, &synchronized), time + 40 * kTick);
    EXPECT_FALSE(synchronized);
}

TEST_F(FrameStampsTest, DriftWithinHalfASecondIsLeft)
{
    const std::int64_t first = stamps.timeOf(1, 0);
    // Starts as true so that the last check proves the call itself cleared it.
    bool synchronized = true;
    std::int64_t time = 0;
    for (std::uint32_t i = 1; i <= FrameStamps::kCheckEvery; ++i) {
        now += 40 * kTick;
        time = stamps.timeOf(1 + i * 40, 0, &synchronized);
    }
    EXPECT_FALSE(synchronized);
    EXPECT_EQ(time, first + FrameStamps::kCheckEvery * 40 * kTick);
}

} // namespace
