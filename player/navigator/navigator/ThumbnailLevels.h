#pragma once
// Which frames the cells of a navigator level show, the span a cell stands
// for, and where the cells stand in the window.
#include <QRect>
#include <QSize>

#include <cstdint>
#include <vector>

namespace mrv::navigator {

struct LevelPlan {
    std::int32_t step = 1;
    std::vector<std::int32_t> frames; // cell by cell; fewer than the cells when the level is short
};

// Frames first, first + step ... (at most `cells` of them, none past last):
// the step is 1 when the level has fewer frames than cells, else the frames
// divided by the cells.
LevelPlan PlanLevel(std::int32_t first, std::int32_t last, int cells);

// The span of cell k of a level shown with `frames` (one per visible cell):
// from its frame to the next visible cell's frame, else to the level's end.
// first + 1 >= last means a single frame, which is not zoomed.
struct Span {
    std::int32_t first = 0, last = 0;
    bool zoomable() const { return first + 1 < last; }
};
Span CellSpan(const std::vector<std::int32_t>& frames, int k, std::int32_t levelLast);

// The grid of cells on a screen: at most 15 columns and 10 rows of cells
// of the thumbnail's size plus its frame and date label, centred in the
// area right of the description panel.
struct CellGrid {
    int cols = 0, rows = 0;
    int left = 0, top = 0;
    QSize cell;
    QSize thumb;
    QRect image(int i) const;
    QRect label(int i) const;
    int count() const { return cols * rows; }
};
constexpr int kLabelHeight = 39;
// `screen`: the screen's size; `frame`: what the window's frame takes
// (window size less client size); `toolbar`: its height; `panel`: the
// description panel's width; `portrait`: pictures taller than wide.
CellGrid LayoutCells(QSize screen, QSize frame, int toolbar, int panel, bool portrait);

} // namespace mrv::navigator
