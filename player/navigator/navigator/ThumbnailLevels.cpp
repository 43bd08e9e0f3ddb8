/*
 * Does the arithmetic of a level without touching the recording: which frames fill the cells,
 * which span a cell covers and where each cell is drawn.
 */
#include "navigator/ThumbnailLevels.h"

#include <algorithm>
#include <cmath>

namespace mrv::navigator {

namespace {
int nearest(double v)
{
    // With the default rounding mode halves go to the even number: 2.5 gives 2, 3.5 gives 4.
    return static_cast<int>(std::nearbyint(v));
}
} // namespace

LevelPlan PlanLevel(std::int32_t first, std::int32_t last, int cells)
{
    LevelPlan plan;
    if (cells <= 0 || last < first)
        return plan;
    const std::int64_t n = static_cast<std::int64_t>(last) - first + 1;
    plan.step = n < cells ? 1 : static_cast<std::int32_t>(n / cells);
    // The division rounds down, so the cell limit ends the loop: 105 frames on 10 cells give step
    // 10 and frames 1, 11 to 91. The 64-bit counter cannot overflow near the largest frame number.
    for (std::int64_t i = first; i <= last && static_cast<int>(plan.frames.size()) < cells; i += plan.step)
        plan.frames.push_back(static_cast<std::int32_t>(i));
    return plan;
}

Span CellSpan(const std::vector<std::int32_t>& frames, int k, std::int32_t levelLast)
{
    if (k < 0 || k >= static_cast<int>(frames.size()))
        return {};
    const std::int32_t last = k + 1 < static_cast<int>(frames.size()) ? frames[static_cast<std::size_t>(k) + 1] : levelLast;
    return {frames[static_cast<std::size_t>(k)], last};
}

QRect CellGrid::image(int i) const
{
    return QRect(left + 3 + (i % cols) * cell.width(), top + 3 + (i / cols) * cell.height(), thumb.width(),
                 thumb.height());
}

QRect CellGrid::label(int i) const
{
    const QRect img = image(i);
    // QRect's bottom is its last row, so 1 reaches the row below the picture and 5 is the gap.
    return QRect(img.left(), img.bottom() + 1 + 5, img.width(), kLabelHeight);
}

CellGrid LayoutCells(QSize screen, QSize frame, int toolbar, int panel, bool portrait)
{
    CellGrid g;
    g.thumb = portrait ? QSize(75, 100) : QSize(100, 75);
    const int W = nearest(screen.width() - frame.width() / 2.0);
    const int H = nearest(screen.height() - frame.height() - toolbar - 32);
    g.cell = QSize(g.thumb.width() + 6, g.thumb.height() + 5 + kLabelHeight + 6);
    // With landscape cells 106 wide, 1000 free pixels give 9 columns; too little room gives 0 and
    // thus no cells.
    g.cols = std::clamp((W - panel) / g.cell.width(), 0, 15);
    g.rows = std::clamp(H / g.cell.height(), 0, 10);
    g.top = nearest((H - g.cell.height() * g.rows) / 2.0);
    g.left = nearest((W - panel - g.cell.width() * g.cols) / 2.0 + panel);
    return g;
}

} // namespace mrv::navigator
