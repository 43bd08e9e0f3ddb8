// Privacy mask, digital zoom and video delay.
#include "FilterTestUtil.h"

#include "mrv/fennimore/MRV_FIDigitalZoom.h"
#include "mrv/fennimore/MRV_FIMaskZone.h"
#include "mrv/fennimore/MRV_FIVideoDelay.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace mrv::fennimore;
using namespace fennimore_test;

TEST(MaskZone, WholeFrameIsBlackWithNeutralChroma)
{
    struct Case {
        int colour;
        std::vector<std::uint8_t> expected; // 2 x 2 picture
    } cases[] = {
        {IVD_COLOR_RGB, std::vector<std::uint8_t>(12, 0)},
        {IVD_COLOR_YUY2, {0, 128, 0, 128, 0, 128, 0, 128}},
        {IVD_COLOR_YV12, {0, 0, 0, 0, 128, 128}},
    };
    for (const auto& c : cases) {
        MRV_FIMaskZone mask;
        // Edges are in thousandths of the frame, in the order left, top, right, bottom.
        const ZoneProps z{0, 0, 1000, 1000};
        // Set before OneFilter is built, because its constructor runs the Initialize that picks
        // the rectangle up.
        ASSERT_EQ(mask.SetFilterProps(&z, sizeof z), 0);
        OneFilter f(mask, 2, 2, c.colour);
        // 200 is neither 0 nor 128, so a byte the mask missed would show.
        std::fill(f.frame.begin(), f.frame.end(), 200);
        ASSERT_EQ(f.chain.Transform(), 0);
        EXPECT_EQ(f.frame, c.expected) << c.colour;
    }
}

TEST(MaskZone, PartRectangleInYv12)
{
    // 8 x 4: the middle half of the width and the top half of the height;
    // chroma planes 4 x 2: columns 1..2 of line 0.
    MRV_FIMaskZone mask;
    const ZoneProps z{250, 0, 750, 500};
    ASSERT_EQ(mask.SetFilterProps(&z, sizeof z), 0);
    OneFilter f(mask, 8, 4, IVD_COLOR_YV12);
    std::fill(f.frame.begin(), f.frame.end(), 200);
    ASSERT_EQ(f.chain.Transform(), 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(f.frame[static_cast<std::size_t>(y * 8 + x)], (y < 2 && x >= 2 && x < 6) ? 0 : 200) << x << "," << y;
    // The chroma planes follow the 32 luma bytes, 4 x 2 = 8 bytes each, so they start at 32 and
    // 40.
    for (int p = 0; p < 2; ++p)
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(f.frame[static_cast<std::size_t>(32 + p * 8 + y * 4 + x)], (y == 0 && x >= 1 && x < 3) ? 128 : 200)
                    << "plane " << p << " " << x << "," << y;
}

TEST(MaskZone, PropsApplyAtTheNextInitializeAndBadOnesAreIgnored)
{
    MRV_FIMaskZone mask;
    OneFilter f(mask, 2, 2, IVD_COLOR_RGB);
    const ZoneProps all{0, 0, 1000, 1000};
    ASSERT_EQ(mask.SetFilterProps(&all, sizeof all), 0);
    std::fill(f.frame.begin(), f.frame.end(), 200);
    ASSERT_EQ(f.chain.Transform(), 0);
    EXPECT_EQ(f.frame, std::vector<std::uint8_t>(12, 200)) << "not before the next Initialize";

    std::uint8_t twelve[12] = {};
    std::uint8_t twenty[20] = {};
    // Blocks of another length are answered with 0 yet not stored; the last check would fail if
    // their zeros had replaced the full rectangle.
    EXPECT_EQ(mask.SetFilterProps(twelve, 12), 0);
    EXPECT_EQ(mask.SetFilterProps(twenty, 20), 0);
    // In turn: an edge below 0, an edge above 1000, left beyond right, and top beyond bottom.
    const ZoneProps bad[] = {{-1, 0, 1000, 1000}, {0, 0, 1001, 1000}, {600, 0, 500, 1000}, {0, 700, 1000, 600}};
    for (const auto& z : bad)
        EXPECT_EQ(mask.SetFilterProps(&z, sizeof z), 1);
    const FrameHeader h = header(2, 2, IVD_COLOR_RGB);
    ASSERT_EQ(f.chain.Initialize(&h), 0);
    ASSERT_EQ(f.chain.Transform(), 0);
    EXPECT_EQ(f.frame, std::vector<std::uint8_t>(12, 0)) << "the last good rectangle";
}

TEST(DigitalZoom, LinearZoomOfTheTopLeftQuarter)
{
    MRV_FIDigitalZoom zoom;
    const ZoomProps z{0, 0, 322, 241, 2};
    ASSERT_EQ(zoom.SetFilterProps(&z, sizeof z), 0);
    // The size is rounded down, 322 to 320 and 241 to 240, which makes the scale exactly 2 in both
    // directions. The phase table below depends on that.
    EXPECT_EQ(zoom.props().width, 320);
    EXPECT_EQ(zoom.props().height, 240);
    OneFilter f(zoom, 640, 480, IVD_COLOR_RGB);
    // First byte alternates 100/200 by column, second by line.
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            // One byte varies only across, one only down and one not at all, so an error in one
            // direction or a mix of channels shows separately.
            std::uint8_t* p = &f.frame[static_cast<std::size_t>((y * 640 + x) * 3)];
            p[0] = x % 2 ? 200 : 100;
            p[1] = y % 2 ? 200 : 100;
            p[2] = 33;
        }
    ASSERT_EQ(f.chain.Transform(), 0);
    // Enlarged by 2: even outputs hit a source pixel, odd ones lie halfway.
    const int byPhase[4] = {100, 150, 200, 150};
    // Steps of 7 and 5 share no factor with the period of 4, so all phases are visited. Output x =
    // 5 reads source 2.5, halfway between 100 and 200, hence 150. The last lines and columns are
    // left out.
    for (int y = 0; y < 476; y += 7)
        for (int x = 0; x < 636; x += 5) {
            const std::uint8_t* p = &f.frame[static_cast<std::size_t>((y * 640 + x) * 3)];
            ASSERT_EQ(p[0], byPhase[x % 4]) << x << "," << y;
            ASSERT_EQ(p[1], byPhase[y % 4]) << x << "," << y;
            ASSERT_EQ(p[2], 33);
        }
}

TEST(DigitalZoom, NearestZoomInYuy2KeepsChromaWithItsPixels)
{
    // 4 x 2, zoom the left half (4 x 2 after rounding is the whole width, so
    // take x 0 width 4 of an 8-wide picture).
    MRV_FIDigitalZoom zoom;
    // Mode 1 takes the nearest pixel where mode 2 interpolates. Four of eight columns are doubled
    // in width, while both lines are kept.
    const ZoomProps z{0, 0, 4, 2, 1};
    ASSERT_EQ(zoom.SetFilterProps(&z, sizeof z), 0);
    OneFilter f(zoom, 8, 2, IVD_COLOR_YUY2);
    for (int y = 0; y < 2; ++y)
        for (int j = 0; j < 4; ++j) {
            std::uint8_t* p = &f.frame[static_cast<std::size_t>(y * 16 + 4 * j)];
            p[0] = static_cast<std::uint8_t>(10 * (2 * j) + y);
            p[1] = static_cast<std::uint8_t>(100 + j);
            p[2] = static_cast<std::uint8_t>(10 * (2 * j + 1) + y);
            p[3] = static_cast<std::uint8_t>(150 + j);
        }
    ASSERT_EQ(f.chain.Transform(), 0);
    // Output pixel x shows source pixel x/2; chroma pair j shows pair j/2.
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(f.frame[static_cast<std::size_t>(2 * x)], 10 * (x / 2)) << x;
    // Output pair 3 shows source pair 1, so 101 and 151.
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(f.frame[static_cast<std::size_t>(4 * j + 1)], 100 + j / 2) << j;
        EXPECT_EQ(f.frame[static_cast<std::size_t>(4 * j + 3)], 150 + j / 2) << j;
    }
}

TEST(DigitalZoom, RectangleOutsideTheFrameOrOffChangesNothing)
{
    const ZoomProps cases[] = {
        {324, 0, 320, 240, 2}, // x + width beyond 640
        {0, 242, 320, 240, 2}, // y + height beyond 480
        {0, 0, 320, 240, 0},   // off
        {0, 0, 2, 240, 1},     // width rounds to 0
    };
    for (const auto& z : cases) {
        MRV_FIDigitalZoom zoom;
        // The block is accepted because the frame size is not known yet; whether the rectangle
        // fits can only be judged against the 640 x 480 frame.
        ASSERT_EQ(zoom.SetFilterProps(&z, sizeof z), 0);
        OneFilter f(zoom, 640, 480, IVD_COLOR_YV12);
        // Multiplying by 7 gives a pattern that repeats only after 256 bytes, so even a small
        // shift of the picture would be noticed.
        for (std::size_t i = 0; i < f.frame.size(); ++i)
            f.frame[i] = static_cast<std::uint8_t>(i * 7);
        const auto before = f.frame;
        ASSERT_EQ(f.chain.Transform(), 0);
        EXPECT_EQ(f.frame, before) << z.x << "," << z.y << " mode " << z.mode;
    }
    MRV_FIDigitalZoom zoom;
    const ZoomProps bad[] = {{-4, 0, 320, 240, 2}, {0, 0, -320, 240, 2}, {0, 0, 320, 240, 4}};
    for (const auto& z : bad)
        EXPECT_EQ(zoom.SetFilterProps(&z, sizeof z), 1);
    // A refused block leaves the earlier settings, here the initial mode 0.
    EXPECT_EQ(zoom.props().mode, 0);
}

namespace {

// Runs the delay filter on a clock moved by hand, so the tests need no real waiting. The clock
// lambda holds the rig's address, so the rig must stay where it was built. The filter is declared
// before the chain that points to it and is therefore destroyed after it.
struct DelayRig {
    MRV_FIVideoDelay delay;
    std::int64_t now = 1'000'000'000;
    std::unique_ptr<OneFilter> f;
    explicit DelayRig(std::int32_t ms)
    {
        delay.setClock([this] { return now; });
        EXPECT_EQ(delay.SetFilterProps(&ms, sizeof ms), 0);
        f = std::make_unique<OneFilter>(delay, 2, 2, IVD_COLOR_RGB);
    }
    // Feeds a frame filled with `value` after `ms` and returns what is shown.
    int frame(int value, int ms)
    {
        // The clock counts in units of 100 ns, 10,000 to the millisecond.
        now += static_cast<std::int64_t>(ms) * 10000;
        std::fill(f->frame.begin(), f->frame.end(), static_cast<std::uint8_t>(value));
        EXPECT_EQ(f->chain.Transform(), 0);
        return f->frame[0];
    }
};

} // namespace

TEST(VideoDelay, ZeroDelayRunsOneFrameBehind)
{
    DelayRig rig(0);
    // Nothing older exists yet, so the first frame shows itself. From then on a frame must be
    // older than the delay, and one that has just arrived has age 0.
    EXPECT_EQ(rig.frame(1, 0), 1);
    EXPECT_EQ(rig.frame(2, 100), 1);
    EXPECT_EQ(rig.frame(3, 100), 2);
    EXPECT_EQ(rig.frame(4, 100), 3);
}

TEST(VideoDelay, TwoSecondsAtTenFramesPerSecond)
{
    DelayRig rig(2000);
    // Frame i arrives at i x 100 ms and carries the value i + 1. Until more
    // than 2 s have passed the first frame stays.
    for (int i = 0; i <= 21; ++i)
        EXPECT_EQ(rig.frame(i + 1, i == 0 ? 0 : 100), 1) << "frame " << i;
    // Then the newest frame older than 2 s: frame i - 21.
    for (int i = 22; i < 60; ++i)
        EXPECT_EQ(rig.frame(i + 1, 100), i - 20) << "frame " << i;
    // At frame i, frame i - 21 is 2100 ms old and shown, while frame i - 20 is exactly 2000 ms old
    // and must wait. Keeping i - 21 to i makes 22 frames.
    EXPECT_EQ(rig.delay.storedFrames(), 22u);
}

TEST(VideoDelay, LongDelaysAndTheStoreCap)
{
    MRV_FIVideoDelay delay;
    const std::int32_t fiveMinutes = 300000; // beyond 32 bits in 100 ns units
    ASSERT_EQ(delay.SetFilterProps(&fiveMinutes, 4), 0);
    // 300,000 x 10,000 is above 2,147,483,647, the largest signed 32-bit value, so the product has
    // to be formed in 64 bits.
    EXPECT_EQ(delay.delay100ns(), 3'000'000'000LL);
    const std::int32_t negative = -5;
    EXPECT_EQ(delay.SetFilterProps(&negative, 4), 1);
    EXPECT_EQ(delay.SetFilterProps(&fiveMinutes, 3), 1);
    // Neither the negative delay nor the 3-byte block has changed the stored value.
    EXPECT_EQ(delay.delay100ns(), 3'000'000'000LL);

    DelayRig rig(10000);
    // A 2 x 2 RGB frame takes 12 bytes. The cap is reached long before 10 s have passed, so it
    // alone decides what is kept.
    rig.delay.setMaxStoreBytes(12 * 5); // five 2 x 2 frames
    for (int i = 0; i < 20; ++i)
        rig.frame(i + 1, 100);
    EXPECT_EQ(rig.delay.storedFrames(), 5u);
    // The store held 16 to 20; adding 99 pushes out 16, which leaves 17 as the oldest.
    EXPECT_EQ(rig.frame(99, 100), 17) << "the oldest kept frame";
}
