// The result bar's arithmetic: steps from hit to hit, zoom, the columns of
// the graph.
#include "smartsearch/SectionNav.h"

#include <gtest/gtest.h>

namespace {

using mrv::smartsearch::BarArea;
using mrv::smartsearch::BarView;
using mrv::smartsearch::SectionNav;

// Frames count from 1 here, the view's bounds from 0. A step forward lands on the first frame of
// the next section, a step back on the last frame of the earlier one: from frame 7, inside the
// second section, back leads to 3, not 2. A start outside the recording gives no step.
TEST(SectionNav, StepsFromSectionToSectionInsideTheView)
{
    // Frames 2-3 and 6-8 are hits (indexes 1-2 and 5-7).
    const std::vector<float> r{0, 12, 12, 0, 0, 15, 15, 15};
    const BarView all{0, 7, 1};
    struct Case {
        const char* what;
        bool next;
        int from;
        BarView view;
        std::optional<int> to;
    } cases[] = {
        {"next from a hit", true, 3, all, 6},
        {"previous from a hit", false, 7, all, 3},
        {"no section after the last", true, 6, all, std::nullopt},
        {"no section before the first", false, 2, all, std::nullopt},
        {"next from no hit", true, 4, all, 6},
        {"previous from no hit", false, 5, all, 3},
        {"from the first frame", true, 1, all, 2},
        {"the last frame has a result too", false, 8, all, 3},
        {"the next section is outside the zoomed view", true, 3, {0, 4, 1}, std::nullopt},
        {"the earlier section is outside the zoomed view", false, 7, {4, 7, 1}, std::nullopt},
        {"outside the recording", true, 9, all, std::nullopt},
        {"before it", false, 0, all, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto to = c.next ? SectionNav::NextSection(r, 10, c.from, c.view) : SectionNav::PrevSection(r, 10, c.from, c.view);
        EXPECT_EQ(to, c.to) << c.what;
    }
}

TEST(SectionNav, ZoomSpreadsTheSelectionOverTheBar)
{
    const BarArea area{16, 1002, 16, 113};
    const BarView view{0, 499, 2};
    // A selection from A + 101 to A + 201 at 2 pixels an index.
    const auto z = SectionNav::ZoomIn(view, area, area.left + 101, 100, 500);
    ASSERT_TRUE(z.has_value());
    // The graph lies one pixel inside the bar, so x 117 is index (117 - 17) / 2 = 50 and the
    // selection's end, x 217, is index 100. Both ends belong to the view, which puts 51 indexes on
    // the 1000 inner pixels.
    EXPECT_EQ(z->view.first, 50);
    EXPECT_EQ(z->view.last, 100);
    EXPECT_DOUBLE_EQ(z->view.pixelsPerIndex, 1000.0 / 51);
    // The play range counts frames from 1, so its bounds are one above the indexes of the view.
    EXPECT_EQ(z->playFirst, 51);
    EXPECT_EQ(z->playLast, 101);
    // Zooming out shows the whole recording again.
    const BarView out = SectionNav::ZoomOut(area, 500);
    EXPECT_EQ(out.first, 0);
    EXPECT_EQ(out.last, 499);
    EXPECT_DOUBLE_EQ(out.pixelsPerIndex, 2.0);
    // A selection left of the bar holds nothing of the recording.
    EXPECT_FALSE(SectionNav::ZoomIn(view, area, 0, 5, 500).has_value());

    // 16 + 1 + 10 * 2 = 37; the two conversions must stay exact inverses.
    EXPECT_DOUBLE_EQ(SectionNav::XOfIndex(view, area, 10), 37);
    EXPECT_DOUBLE_EQ(SectionNav::IndexAtX(view, area, 37), 10);
}

TEST(SectionNav, AColumnShowsTheHighestResultUnderIt)
{
    std::vector<float> r(1000, 0);
    r[501] = 20;
    r[998] = 4;
    const BarArea area{16, 102, 16, 52};
    const BarView v{0, 999, SectionNav::PixelsPerIndex(area, 0, 999)};
    float best = 0;
    int column = -1;
    for (int x = 17; x <= 116; ++x)
        if (SectionNav::ColumnResult(r, v, area, x) > best) {
            best = SectionNav::ColumnResult(r, v, area, x);
            column = x;
        }
    EXPECT_EQ(best, 20) << "a lone hit among ten frames a column stays in view";
    // 1000 indexes on 100 inner pixels make ten a column: index 501 falls in column 50, counted
    // from x 17.
    EXPECT_EQ(column, 67);
    EXPECT_EQ(SectionNav::ColumnResult(r, v, area, 116), 4) << "the last column reaches the last frame";
    // The threshold line's ends: just below 25 at the top, 0 at the bottom.
    EXPECT_DOUBLE_EQ(SectionNav::ThresholdAtY(area, area.top + 1), 25.0 * 49 / 50);
    // The scale of 25 spans 50 inner pixels: the top line is 25, one pixel below it 24.5, fifty
    // below it 0.
    EXPECT_DOUBLE_EQ(SectionNav::ThresholdAtY(area, area.top + area.height - 2), 0);
    EXPECT_DOUBLE_EQ(SectionNav::YOfResult(area, 25), area.top);
}

} // namespace
