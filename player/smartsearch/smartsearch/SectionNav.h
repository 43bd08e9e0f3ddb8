#pragma once
// The result bar's arithmetic without the bar: the steps from hit to hit,
// the zoom onto a selected stretch, the places of frames on the bar and the
// highest result under each of its pixel columns.
//
// Results and the bar's view are kept by index from 0: index i is frame
// i + 1, wherever it is read or drawn.
#include <cstdint>
#include <optional>
#include <vector>

namespace mrv::smartsearch {

// The range of indexes the bar shows and its pixels per index.
struct BarView {
    std::int32_t first = 0, last = 0;
    double pixelsPerIndex = 1;
};

// The bar's active area: left edge and width, top and height, in pixels.
struct BarArea {
    double left = 0, width = 0, top = 0, height = 0;
};

class SectionNav {
public:
    // A hit is a result at or above the threshold; a section a run of hits.
    static bool Hit(const std::vector<float>& results, float threshold, std::int32_t index);

    // The frame to go to from `currentFrame` (from 1): the last frame of the
    // nearest earlier section, or the first of the next one, inside the
    // view; none when there is none.
    static std::optional<std::int32_t> PrevSection(const std::vector<float>& results, float threshold,
                                                   std::int32_t currentFrame, const BarView& view);
    static std::optional<std::int32_t> NextSection(const std::vector<float>& results, float threshold,
                                                   std::int32_t currentFrame, const BarView& view);

    // x of index i, and the index (not rounded) at x.
    static double XOfIndex(const BarView& view, const BarArea& area, double index);
    static double IndexAtX(const BarView& view, const BarArea& area, double x);
    static double PixelsPerIndex(const BarArea& area, std::int32_t first, std::int32_t last);

    // The view after zooming onto the selection from x = selLeft, selWidth
    // wide; none when it holds no index. The play range that goes with it
    // (frames from 1) comes with it.
    struct Zoom {
        BarView view;
        std::int32_t playFirst = 1, playLast = 1;
    };
    static std::optional<Zoom> ZoomIn(const BarView& view, const BarArea& area, double selLeft, double selWidth,
                                      std::int32_t totalFrames);
    static BarView ZoomOut(const BarArea& area, std::int32_t totalFrames);

    // One pixel column of the graph: the highest result of the indexes under
    // column x, at least 0.
    static float ColumnResult(const std::vector<float>& results, const BarView& view, const BarArea& area,
                              std::int32_t x);
    // y of a result (0 to 25) on the area, and the threshold of a y.
    static double YOfResult(const BarArea& area, double result);
    static double ThresholdAtY(const BarArea& area, double y);
};

} // namespace mrv::smartsearch
