// Fisheye dewarp: grid figures and where the centre of each view looks.
#include "FilterTestUtil.h"

#include "mrv/fennimore/MRV_FIHemispheric.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace mrv::fennimore;
using namespace fennimore_test;

namespace {

// A 640 x 480 24-bit picture that encodes each pixel's position: bytes
// x / 2.5, y / 1.875 and 7.
void positionPicture(std::vector<std::uint8_t>& frame)
{
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            std::uint8_t* p = &frame[static_cast<std::size_t>((y * 640 + x) * 3)];
            p[0] = static_cast<std::uint8_t>(std::lround(x / 2.5));
            p[1] = static_cast<std::uint8_t>(std::lround(y / 1.875));
            p[2] = 7;
        }
}

// The source position an output pixel shows.
std::pair<double, double> sourceAt(const std::vector<std::uint8_t>& frame, int x, int y)
{
    const std::uint8_t* p = &frame[static_cast<std::size_t>((y * 640 + x) * 3)];
    return {p[0] * 2.5, p[1] * 1.875};
}

} // namespace

TEST(Dewarp, OffOrWithoutFieldOfViewChangesNothing)
{
    const HemisphericProps cases[] = {{0, 0, 45, 60, 45, 1}, {1, 0, 45, 0, 0, 1}};
    for (const auto& props : cases) {
        MRV_FIHemispheric dewarp;
        ASSERT_EQ(dewarp.SetFilterProps(&props, sizeof props), 0);
        OneFilter f(dewarp, 640, 480, IVD_COLOR_RGB);
        positionPicture(f.frame);
        const auto before = f.frame;
        ASSERT_EQ(f.chain.Transform(), 0);
        EXPECT_EQ(f.frame, before) << props.mode;
    }
}

TEST(Dewarp, GridFiguresAndDerivedFieldOfView)
{
    MRV_FIHemispheric dewarp;
    const HemisphericProps props{1, 0, 45, 0, 45, 1};
    ASSERT_EQ(dewarp.SetFilterProps(&props, sizeof props), 0);
    OneFilter f(dewarp, 640, 480, IVD_COLOR_YUY2);
    ASSERT_EQ(f.chain.Transform(), 0);
    EXPECT_EQ(dewarp.gridColumns(), 160);
    EXPECT_EQ(dewarp.gridRows(), 120);
    EXPECT_EQ(dewarp.insetWidth(), 120);
    EXPECT_EQ(dewarp.insetHeight(), 120);
    EXPECT_FLOAT_EQ(dewarp.builtHfov(), 60.0f);
    EXPECT_FLOAT_EQ(dewarp.builtVfov(), 45.0f);
}

TEST(Dewarp, EachViewCentreLooksAtTheTiltAngleInItsDirection)
{
    // Pan 0, tilt 45: the centre of view v looks 45 degrees off the axis, at
    // azimuth 90 - 90v degrees, which an equidistant circle of diameter 480
    // puts 120 pixels from the centre: above, right, below, left.
    struct Case {
        int mode;
        int outX, outY; // centre pixel of the view's quadrant
        double srcX, srcY;
    } cases[] = {
        {1, 160, 120, 320, 120}, {1, 480, 120, 440, 240}, {1, 480, 360, 320, 360}, {1, 160, 360, 200, 240},
        // Turned by 180 degrees: the same grid point lands mirrored through the
        // quadrant's centre, at (S - 1 - c, G - 1 - r) of the grid.
        {2, 158, 118, 320, 120},
    };
    for (const auto& c : cases) {
        MRV_FIHemispheric dewarp;
        const HemisphericProps props{c.mode, 0, 45, 60, 0, 1};
        ASSERT_EQ(dewarp.SetFilterProps(&props, sizeof props), 0);
        OneFilter f(dewarp, 640, 480, IVD_COLOR_RGB);
        positionPicture(f.frame);
        ASSERT_EQ(f.chain.Transform(), 0);
        const auto [x, y] = sourceAt(f.frame, c.outX, c.outY);
        EXPECT_NEAR(x, c.srcX, 3.0) << "mode " << c.mode << " at " << c.outX << "," << c.outY;
        EXPECT_NEAR(y, c.srcY, 3.0) << "mode " << c.mode << " at " << c.outX << "," << c.outY;
    }
}

TEST(Dewarp, RebuildsAfterTheChainIsInitialisedAgain)
{
    MRV_FIHemispheric dewarp;
    const HemisphericProps props{1, 0, 45, 60, 0, 1};
    ASSERT_EQ(dewarp.SetFilterProps(&props, sizeof props), 0);
    OneFilter f(dewarp, 640, 480, IVD_COLOR_RGB);
    positionPicture(f.frame);
    ASSERT_EQ(f.chain.Transform(), 0);
    const auto first = f.frame;
    const FrameHeader h = header(640, 480, IVD_COLOR_RGB);
    ASSERT_EQ(f.chain.Initialize(&h), 0);
    positionPicture(f.frame);
    ASSERT_EQ(f.chain.Transform(), 0);
    EXPECT_EQ(f.frame, first);
}

TEST(Dewarp, RefusesGeometryThatCannotWork)
{
    MRV_FIHemispheric dewarp;
    const HemisphericProps bad[] = {
        {1, 0, 45, 60, 0, 0},          // circle scale 0
        {1, 0, 45, 60, 0, -1},         // negative scale
        {1, 0, 45, -60, 0, 1},         // negative field of view
        {1, 0, 45, 180, 0, 1},         // a field of view of 180 degrees has no tangent
        {3, 0, 45, 60, 0, 1},          // unknown mode
        {1, 0, NAN, 60, 0, 1},         // tilt not a number
    };
    for (const auto& p : bad)
        EXPECT_EQ(dewarp.SetFilterProps(&p, sizeof p), 1);
    std::uint8_t twenty[20] = {};
    EXPECT_EQ(dewarp.SetFilterProps(twenty, 20), 0);
    // A frame narrower than 320 pixels has no grid: left alone.
    const HemisphericProps ok{1, 0, 45, 60, 0, 1};
    ASSERT_EQ(dewarp.SetFilterProps(&ok, sizeof ok), 0);
    OneFilter f(dewarp, 300, 200, IVD_COLOR_YV12);
    for (std::size_t i = 0; i < f.frame.size(); ++i)
        f.frame[i] = static_cast<std::uint8_t>(i);
    const auto before = f.frame;
    ASSERT_EQ(f.chain.Transform(), 0);
    EXPECT_EQ(f.frame, before);
}
