// Text overlay: where boxes land, what their mask lets through, and the
// limits on the props block.
#include "FilterTestUtil.h"

#include "mrv/fennimore/MRV_FITextOverlay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace mrv::fennimore;
using namespace fennimore_test;

namespace {

// Positions and sizes are in thousandths of the frame, so left 500 is expected at x 100 in a frame
// 200 pixels wide. Colours carry red in the low byte: 0x0000FF comes out as bytes 0, 0, 255. A
// background of -1 means none, and size 0 asks for a font size fitted to the box.
TextBoxProps box(int left, int top, int width, int height, const char* text, std::uint32_t colour,
                 std::int32_t background, int size = 0)
{
    TextBoxProps p{};
    p.left = static_cast<std::uint16_t>(left);
    p.top = static_cast<std::uint16_t>(top);
    p.width = static_cast<std::uint16_t>(width);
    p.height = static_cast<std::uint16_t>(height);
    std::strcpy(p.face, "DejaVu Sans");
    p.size = static_cast<std::uint16_t>(size);
    p.textColour = colour;
    p.background = background;
    // The struct starts zeroed and the copy stops one byte short, so a text that is too long is
    // cut and still ends in a zero.
    std::strncpy(p.text, text, sizeof p.text - 1);
    return p;
}

// Lays out an int32 count followed by the boxes back to back. A `claimed` of 0 or more replaces
// the count without touching the data, so block({}, 3) is four bytes that announce three boxes.
std::vector<std::uint8_t> block(const std::vector<TextBoxProps>& boxes, int claimed = -1)
{
    std::vector<std::uint8_t> b(4 + boxes.size() * sizeof(TextBoxProps));
    const std::int32_t n = claimed >= 0 ? claimed : static_cast<std::int32_t>(boxes.size());
    std::memcpy(b.data(), &n, 4);
    // An empty vector may give a null data(), which memcpy must not get even for zero bytes.
    if (!boxes.empty())
        std::memcpy(b.data() + 4, boxes.data(), boxes.size() * sizeof(TextBoxProps));
    return b;
}

// Bounding box of the pixels that differ from `fill` in a 24-bit frame.
struct Changed {
    // The limits start inside out, so the first differing pixel sets all four. With no difference,
    // count stays 0 and x1 and y1 stay -1.
    int count = 0, x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
};
// Expects rows of exactly w * 3 bytes with no padding. A pixel counts once however many of its
// bytes differ, and one drawn in the fill value itself goes unnoticed, so the tests draw in
// colours unlike their fill.
Changed changed(const std::vector<std::uint8_t>& frame, int w, int h, std::uint8_t fill)
{
    Changed c;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* p = &frame[static_cast<std::size_t>((y * w + x) * 3)];
            if (p[0] != fill || p[1] != fill || p[2] != fill) {
                ++c.count;
                c.x0 = std::min(c.x0, x);
                c.y0 = std::min(c.y0, y);
                c.x1 = std::max(c.x1, x);
                c.y1 = std::max(c.y1, y);
            }
        }
    return c;
}

} // namespace

TEST(TextOverlay, GlyphsOnlyWithoutBackgroundInsideTheBox)
{
    MRV_FITextOverlay overlay;
    const auto props = block({box(500, 500, 500, 500, "Hi %d", 0x0000FF, -1, 12)});
    ASSERT_EQ(overlay.SetFilterProps(props.data(), static_cast<int>(props.size())), 0);
    OneFilter f(overlay, 200, 100, IVD_COLOR_RGB);
    ASSERT_EQ(f.init, 0);
    ASSERT_EQ(overlay.boxCount(), 1);
    EXPECT_EQ(overlay.box(0).x, 100);
    EXPECT_EQ(overlay.box(0).y, 50);
    std::fill(f.frame.begin(), f.frame.end(), 40);
    ASSERT_EQ(f.chain.Transform(), 0);
    const Changed c = changed(f.frame, 200, 100, 40);
    // Without some changed pixels the colour loop below would pass with nothing to look at.
    ASSERT_GT(c.count, 20);
    EXPECT_GE(c.x0, 100);
    EXPECT_GE(c.y0, 50);
    // Every changed pixel is exactly the text colour (bytes B, G, R).
    for (std::size_t i = 0; i < f.frame.size(); i += 3)
        if (f.frame[i] != 40 || f.frame[i + 1] != 40 || f.frame[i + 2] != 40) {
            // Exact values rule out blended glyph edges: a pixel halfway between 40 and 255 would
            // fail here.
            ASSERT_EQ(f.frame[i], 0);
            ASSERT_EQ(f.frame[i + 1], 0);
            ASSERT_EQ(f.frame[i + 2], 255);
        }
}

TEST(TextOverlay, BackgroundPaintsTheTextCellsNotTheBox)
{
    MRV_FITextOverlay overlay;
    const auto props = block({box(0, 0, 1000, 1000, "ab", 0xFFFFFF, 0x00FF00, 10)});
    ASSERT_EQ(overlay.SetFilterProps(props.data(), static_cast<int>(props.size())), 0);
    OneFilter f(overlay, 200, 100, IVD_COLOR_RGB);
    std::fill(f.frame.begin(), f.frame.end(), 40);
    ASSERT_EQ(f.chain.Transform(), 0);
    const Changed c = changed(f.frame, 200, 100, 40);
    // One filled cell from the corner, far smaller than the box.
    EXPECT_EQ(c.x0, 0);
    EXPECT_EQ(c.y0, 0);
    EXPECT_LT(c.x1, 60);
    EXPECT_LT(c.y1, 30);
    // With the corner at (0, 0), the count equals the area only if no pixel in the rectangle kept
    // the fill. An x1 of 19 and a y1 of 11 would need 240 changed pixels.
    EXPECT_EQ(c.count, (c.x1 + 1) * (c.y1 + 1));
    // The corner belongs to the cell but not to a glyph, so it shows the green background.
    const std::uint8_t* corner = &f.frame[0];
    EXPECT_EQ(corner[0], 0);
    EXPECT_EQ(corner[1], 255);
    EXPECT_EQ(corner[2], 0);
}

TEST(TextOverlay, FitSizeFillsTheBoxWithoutLeavingIt)
{
    MRV_FITextOverlay overlay;
    // Height 100 of a 480-line frame is 48 lines, so the last line that may change is 47.
    const auto props = block({box(0, 0, 1000, 100, "CAMERA 12", 0xFFFFFF, 0x000080, 0)});
    ASSERT_EQ(overlay.SetFilterProps(props.data(), static_cast<int>(props.size())), 0);
    OneFilter f(overlay, 640, 480, IVD_COLOR_RGB);
    std::fill(f.frame.begin(), f.frame.end(), 40);
    ASSERT_EQ(f.chain.Transform(), 0);
    const int size = overlay.box(0).fontSize;
    EXPECT_GT(size, 10);
    EXPECT_LT(size, 200);
    const Changed c = changed(f.frame, 640, 480, 40);
    EXPECT_LT(c.y1, 48) << "inside the box's 10 % of the height";
    EXPECT_GT(c.y1, 30) << "close to filling it";
}

TEST(TextOverlay, KeyColourTextAndEmptyOrShortBlocksDrawNothing)
{
    struct Case {
        const char* what;
        std::vector<std::uint8_t> props;
        int boxes;
    } cases[] = {
        {"text in the key colour", block({box(0, 0, 1000, 1000, "Hidden", 0x010101, -1, 20)}), 1},
        {"no boxes", block({}), 0},
        {"block claims more boxes than it holds", block({}, 3), 0},
    };
    for (const auto& c : cases) {
        MRV_FITextOverlay overlay;
        // Even the block that claims too much is accepted with 0; that its boxes were dropped
        // shows in boxCount. Text in the key colour still counts as a box and just leaves no
        // pixels.
        ASSERT_EQ(overlay.SetFilterProps(c.props.data(), static_cast<int>(c.props.size())), 0);
        OneFilter f(overlay, 120, 60, IVD_COLOR_RGB);
        EXPECT_EQ(overlay.boxCount(), c.boxes) << c.what;
        std::fill(f.frame.begin(), f.frame.end(), 40);
        ASSERT_EQ(f.chain.Transform(), 0);
        EXPECT_EQ(changed(f.frame, 120, 60, 40).count, 0) << c.what;
    }
}

TEST(TextOverlay, BoxesAreClippedToTheFrame)
{
    MRV_FITextOverlay overlay;
    // The corner is at 90 of 100 and 45 of 50. The asked size would be 100 x 50, of which 10 x 5
    // pixels remain inside the frame.
    const auto props = block({box(900, 900, 1000, 1000, "WWWW", 0xFFFFFF, 0xFF0000, 30)});
    ASSERT_EQ(overlay.SetFilterProps(props.data(), static_cast<int>(props.size())), 0);
    OneFilter f(overlay, 100, 50, IVD_COLOR_RGB);
    EXPECT_EQ(overlay.box(0).width, 10);
    EXPECT_EQ(overlay.box(0).height, 5);
    std::fill(f.frame.begin(), f.frame.end(), 40);
    ASSERT_EQ(f.chain.Transform(), 0);
    const Changed c = changed(f.frame, 100, 50, 40);
    // The background starts right at the box corner, so the first changed column is exact. A row
    // written past the right edge would continue at column 0 of the next line and pull x0 below
    // 90.
    EXPECT_EQ(c.x0, 90);
    EXPECT_EQ(c.y0, 45);
}

TEST(TextOverlay, Yv12BoxAtOddPositionLandsAtHalfInChroma)
{
    // 20 x 10 frame, box at x 5, y 3 (250, 300): chroma column 2, line 1.
    MRV_FITextOverlay overlay;
    const auto props = block({box(250, 300, 500, 700, "MM", 0xFFFFFF, 0x0000FF, 40)});
    ASSERT_EQ(overlay.SetFilterProps(props.data(), static_cast<int>(props.size())), 0);
    OneFilter f(overlay, 20, 10, IVD_COLOR_YV12);
    ASSERT_EQ(overlay.box(0).x, 5);
    ASSERT_EQ(overlay.box(0).y, 3);
    // 128 is neutral chroma, so a shift either way can be seen in V and U.
    std::fill(f.frame.begin(), f.frame.end(), 128);
    ASSERT_EQ(f.chain.Transform(), 0);
    // Luma changes start at (5, 3); the first chroma plane (10 x 5) at (2, 1).
    EXPECT_NE(f.frame[3 * 20 + 5], 128);
    EXPECT_EQ(f.frame[3 * 20 + 4], 128);
    // A red background: V (first plane) well above neutral, U below.
    const std::uint8_t* v = f.frame.data() + 200;
    // The luma plane takes 20 * 10 = 200 bytes and each chroma plane 10 * 5 = 50, V before U.
    const std::uint8_t* u = v + 50;
    EXPECT_GT(v[1 * 10 + 2], 200);
    EXPECT_LT(u[1 * 10 + 2], 128);
    // Halving rounds down, 5 to 2 and 3 to 1, so the chroma column to the left and the line above
    // must keep their fill.
    EXPECT_EQ(v[1 * 10 + 1], 128);
    EXPECT_EQ(v[0 * 10 + 2], 128);
}
