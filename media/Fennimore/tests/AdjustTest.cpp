// Equalizer, levels, mirror and deinterlace on small pictures with values
// worked out by hand.
#include "FilterTestUtil.h"

#include "mrv/fennimore/MRV_FIDeinterlace.h"
#include "mrv/fennimore/MRV_FIEqualizer.h"
#include "mrv/fennimore/MRV_FILevels.h"
#include "mrv/fennimore/MRV_FIMirror.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace mrv::fennimore;
using namespace fennimore_test;

namespace {

// Runs tiny pictures through four picture filters and compares the resulting bytes with
// hand-worked ones. The usual path is props first, then a chain initialised for a size and colour
// format, then bytes written into its frame, then Transform, which edits that frame in place. The
// levels table is also read directly, without a picture. The deinterlacer reads from a buffer
// separate from its output, so its tests build the chain themselves and ask it for pitch and
// pointer. A return of 0 means success and 1 means the props were refused.
void setStrength(MRV_FIEqualizer& eq, double a)
{
    ASSERT_EQ(eq.SetFilterProps(&a, sizeof a), 0);
}

// Takes plain ints so that a case can ask for -1 or 257; both fit in 16 bits and reach the
// filter's own range check unchanged.
LevelsProps levels(int b, int w, double g)
{
    LevelsProps p{};
    p.black = static_cast<std::int16_t>(b);
    p.white = static_cast<std::int16_t>(w);
    p.gamma = g;
    return p;
}

} // namespace

TEST(Equalizer, StrengthZeroOnlyTouchesTheFirstByteOfPackedPixels)
{
    MRV_FIEqualizer eq;
    setStrength(eq, 0.0);
    OneFilter f(eq, 4, 2, IVD_COLOR_RGB);
    ASSERT_EQ(f.init, 0);
    const std::uint8_t values[8] = {0, 1, 2, 50, 100, 200, 254, 255};
    for (int i = 0; i < 8; ++i)
        for (int c = 0; c < 3; ++c)
            f.frame[static_cast<std::size_t>(3 * i + c)] = static_cast<std::uint8_t>(values[i] + c * 0); // equal channels
    ASSERT_EQ(f.chain.Transform(), 0);
    for (int i = 0; i < 8; ++i) {
        // The first byte gets trunc(3v x 0.33333): v - 1, and 0 stays 0.
        EXPECT_EQ(f.frame[static_cast<std::size_t>(3 * i)], values[i] == 0 ? 0 : values[i] - 1) << i;
        // The other two bytes keep the input value exactly: a pixel of 200, 200, 200 ends as 199,
        // 200, 200.
        EXPECT_EQ(f.frame[static_cast<std::size_t>(3 * i + 1)], values[i]) << i;
        EXPECT_EQ(f.frame[static_cast<std::size_t>(3 * i + 2)], values[i]) << i;
    }
}

TEST(Equalizer, StrengthZeroLeavesLumaFormatsAlone)
{
    for (int colour : {IVD_COLOR_YUY2, IVD_COLOR_YV12}) {
        MRV_FIEqualizer eq;
        setStrength(eq, 0.0);
        OneFilter f(eq, 4, 2, colour);
        // Multiples of 13 stay below 256 for the 16 bytes of YUY2 and the 12 of YV12, so no two
        // bytes are equal and a swap would show as well as a change.
        for (std::size_t i = 0; i < f.frame.size(); ++i)
            f.frame[i] = static_cast<std::uint8_t>(i * 13);
        const auto before = f.frame;
        ASSERT_EQ(f.chain.Transform(), 0);
        EXPECT_EQ(f.frame, before) << colour;
    }
}

TEST(Equalizer, FullStrengthMapsToTheCumulativeShare)
{
    // 8 luma values on YV12: v -> trunc(255 x (pixels <= v) / 8).
    MRV_FIEqualizer eq; // default strength 0.5
    OneFilter f(eq, 4, 2, IVD_COLOR_YV12);
    const std::uint8_t luma[8] = {10, 10, 20, 30, 40, 40, 40, 200};
    // Value 10 is reached by 2 of 8 pixels: 255 x 2 / 8 = 63.75, cut to 63. Value 40 is reached by
    // 7 of 8: 223.1, cut to 223. The highest value present counts all eight and becomes 255.
    const std::uint8_t expected[8] = {63, 63, 95, 127, 223, 223, 223, 255};
    std::memcpy(f.frame.data(), luma, 8);
    // Index 8 is the first byte after the 4 x 2 luma plane. It must not be counted in the shares
    // either, or the divisor of 8 would no longer hold.
    f.frame[8] = 77; // chroma stays
    ASSERT_EQ(f.chain.Transform(), 0);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(f.frame[static_cast<std::size_t>(i)], expected[i]) << i;
    EXPECT_EQ(f.frame[8], 77);
}

TEST(Levels, TableFollowsBlackWhiteAndGamma)
{
    MRV_FILevels lv;
    const LevelsProps p = levels(16, 235, 1.0);
    ASSERT_EQ(lv.SetFilterProps(&p, sizeof p), 0);
    // Between black and white the result is 255 x (in - 16) / 219, cut to a whole number: 125
    // gives 126.9, so 126, and 234 gives 253.8, so 253. White itself already gives 255.
    const std::pair<int, int> cases[] = {{0, 0}, {15, 0}, {16, 0}, {125, 126}, {234, 253}, {235, 255}, {255, 255}};
    for (auto [in, out] : cases)
        EXPECT_EQ(lv.table(in), out) << in;

    // White may be 256, one past the largest byte; 257 is refused in the next test.
    const LevelsProps g2 = levels(0, 256, 2.0); // square root curve
    ASSERT_EQ(lv.SetFilterProps(&g2, sizeof g2), 0);
    EXPECT_EQ(lv.table(64), 127); // 255 x sqrt(0.25)
    // Black above white is accepted and turns the table into a hard step at white. The white side
    // wins where both limits apply: 150 lies below black 200 but still gives 255.
    const LevelsProps step = levels(200, 100, 1.0);
    ASSERT_EQ(lv.SetFilterProps(&step, sizeof step), 0);
    EXPECT_EQ(lv.table(99), 0);
    EXPECT_EQ(lv.table(100), 255);
    EXPECT_EQ(lv.table(150), 255);
}

TEST(Levels, RefusesPropsThatWouldBreakTheTable)
{
    MRV_FILevels lv;
    // Valid props go in first, so there is a known table that a refused call could damage.
    const LevelsProps good = levels(16, 235, 1.0);
    ASSERT_EQ(lv.SetFilterProps(&good, sizeof good), 0);
    struct Case {
        const char* what;
        LevelsProps props;
        int size;
    } cases[] = {
        {"short block", good, 15},
        {"gamma 0", levels(16, 235, 0.0), 16},
        {"negative gamma", levels(16, 235, -1.0), 16},
        {"gamma not a number", levels(16, 235, std::nan("")), 16},
        {"negative black", levels(-1, 235, 1.0), 16},
        {"white beyond the table", levels(16, 257, 1.0), 16},
        {"white 0", levels(0, 0, 1.0), 16},
    };
    for (const auto& c : cases) {
        // A refused call must leave the earlier table whole, so 125 still maps to 126.
        // Not-a-number needs its own case because it compares false with everything, and a plain
        // "gamma <= 0" test would let it pass.
        EXPECT_EQ(lv.SetFilterProps(&c.props, c.size), 1) << c.what;
        EXPECT_EQ(lv.table(125), 126) << c.what;
    }
}

TEST(Levels, ChangesNothingBeforeTheFirstProps)
{
    // No props are set here on purpose: until they arrive the filter has to act as an identity.
    MRV_FILevels lv;
    OneFilter f(lv, 4, 2, IVD_COLOR_RGB);
    for (std::size_t i = 0; i < f.frame.size(); ++i)
        f.frame[i] = static_cast<std::uint8_t>(i * 10);
    const auto before = f.frame;
    ASSERT_EQ(f.chain.Transform(), 0);
    EXPECT_EQ(f.frame, before);
}

TEST(Levels, AppliesToLumaOnlyInYuy2)
{
    MRV_FILevels lv;
    const LevelsProps p = levels(16, 235, 1.0);
    ASSERT_EQ(lv.SetFilterProps(&p, sizeof p), 0);
    OneFilter f(lv, 2, 1, IVD_COLOR_YUY2);
    // The byte order is luma, chroma, luma, chroma. The chroma values are picked to expose a
    // mistake: the table would turn 16 into 0 and 240 into 255.
    const std::uint8_t in[4] = {125, 16, 235, 240};
    std::memcpy(f.frame.data(), in, 4);
    ASSERT_EQ(f.chain.Transform(), 0);
    EXPECT_EQ(f.frame, (std::vector<std::uint8_t>{126, 16, 255, 240}));
}

TEST(Mirror, FlipsEachFormat)
{
    struct Case {
        const char* what;
        int colour;
        int width, height;
        std::int16_t mode;
        std::vector<std::uint8_t> in, out;
    } cases[] = {
        // 24-bit 2 x 2: pixels P(x,y) = bytes (x, y, 9).
        {"rgb left-right", IVD_COLOR_RGB, 2, 2, 1, {0, 0, 9, 1, 0, 9, 0, 1, 9, 1, 1, 9}, {1, 0, 9, 0, 0, 9, 1, 1, 9, 0, 1, 9}},
        {"rgb upside-down", IVD_COLOR_BGR, 2, 2, 0, {0, 0, 9, 1, 0, 9, 0, 1, 9, 1, 1, 9}, {0, 1, 9, 1, 1, 9, 0, 0, 9, 1, 0, 9}},
        {"rgb both", IVD_COLOR_RGB, 2, 2, 2, {0, 0, 9, 1, 0, 9, 0, 1, 9, 1, 1, 9}, {1, 1, 9, 0, 1, 9, 1, 0, 9, 0, 0, 9}},
        // YUY2 4 x 2: two pixel pairs per line; chroma stays with its pair.
        {"yuy2 left-right keeps colours", IVD_COLOR_YUY2, 4, 1, 1, {1, 50, 2, 60, 3, 70, 4, 80}, {4, 70, 3, 80, 2, 50, 1, 60}},
        {"yuy2 upside-down", IVD_COLOR_YUY2, 2, 2, 0, {1, 50, 2, 60, 3, 70, 4, 80}, {3, 70, 4, 80, 1, 50, 2, 60}},
        // YV12 2 x 2: luma 1..4, chroma 5 and 6.
        {"yv12 left-right", IVD_COLOR_YV12, 2, 2, 1, {1, 2, 3, 4, 5, 6}, {2, 1, 4, 3, 5, 6}},
    };
    for (const auto& c : cases) {
        MRV_FIMirror mirror;
        ASSERT_EQ(mirror.SetFilterProps(&c.mode, 2), 0);
        OneFilter f(mirror, c.width, c.height, c.colour);
        ASSERT_EQ(f.init, 0);
        f.frame = c.in;
        // Assigning a vector may move its storage, so the chain is given the data pointer again
        // before Transform.
        f.chain.SetDestination(f.frame.data());
        ASSERT_EQ(f.chain.Transform(), 0);
        EXPECT_EQ(f.frame, c.out) << c.what;
    }
    MRV_FIMirror mirror;
    const std::int16_t bad = 3;
    EXPECT_EQ(mirror.SetFilterProps(&bad, 2), 1);
    // The mode is a 16-bit value, so a one-byte block is too short whatever it holds.
    EXPECT_EQ(mirror.SetFilterProps(&bad, 1), 1);
}

TEST(Deinterlace, InterleavesTheFieldsAndSmooths)
{
    // 2 x 4 YUY2: first field (top half) all 100, second all 200.
    MRV_FIDeinterlace di;
    MRV_Fennimore chain;
    chain.AddFilter(&di);
    const FrameHeader h = header(2, 4, IVD_COLOR_YUY2);
    ASSERT_EQ(chain.Initialize(&h), 0);
    std::vector<std::uint8_t> out(4 * 4, 0);
    chain.SetDestination(out.data());
    // A line holds 2 x 2 = 4 bytes, yet the pitch is 8. Input lines must be written 8 bytes apart,
    // while the output lines are packed 4 bytes apart.
    ASSERT_EQ(chain.GetPitch(), 8);
    std::uint8_t* in = chain.GetPTR();
    ASSERT_NE(in, out.data());
    // The fields arrive stacked, 100, 100, 200, 200, and are woven into alternate lines before
    // smoothing. The first line then gives (100 + 2 x 100 + 200) / 4 = 125 and the last (100 + 2 x
    // 200 + 200) / 4 = 175.
    for (int line = 0; line < 4; ++line)
        std::memset(in + line * 8, line < 2 ? 100 : 200, 4);
    ASSERT_EQ(chain.Transform(), 0);
    // Lines 100, 200, 100, 200 smoothed with 1/4, 1/2, 1/4 (edges repeat).
    const int expected[4] = {125, 150, 150, 175};
    for (int line = 0; line < 4; ++line)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(out[static_cast<std::size_t>(line * 4 + x)], expected[line]) << line;
}

TEST(Deinterlace, FullSizeYuy2PitchAndDisabledFilter)
{
    MRV_FIDeinterlace di;
    MRV_Fennimore chain;
    chain.AddFilter(&di);
    const FrameHeader h = header(704, 576, IVD_COLOR_YUY2);
    ASSERT_EQ(chain.Initialize(&h), 0);
    std::vector<std::uint8_t> out(1408 * 576, 7);
    chain.SetDestination(out.data());
    EXPECT_EQ(chain.GetPitch(), 2816);
    std::memset(chain.GetPTR(), 90, 2816 * 576);
    // Disabling takes effect without a new Initialize. Transform still succeeds but leaves the
    // destination at 7.
    di.setEnabled(false);
    ASSERT_EQ(chain.Transform(), 0);
    EXPECT_EQ(out, std::vector<std::uint8_t>(1408 * 576, 7));
    di.setEnabled(true);
    // The input is not written again: the 90s from before the disabled pass must still be there,
    // and smoothing a flat picture leaves it flat.
    ASSERT_EQ(chain.Transform(), 0);
    EXPECT_EQ(out, std::vector<std::uint8_t>(1408 * 576, 90));
}
