/*
 * Turns results, a view and the bar's area into frames, pixels and thresholds, with no state of
 * its own. Results and views count from index 0, while the section steps and the play range give
 * frames from 1. ZoomIn and ZoomOut build a view, whose scale XOfIndex, IndexAtX and ColumnResult
 * then use; a pixel at either side of the area stays out of that scale.
 */
#include "smartsearch/SectionNav.h"

#include <algorithm>
#include <cmath>

namespace mrv::smartsearch {
namespace {

// Halves go to the even neighbour.
std::int64_t nearest(double x)
{
    return static_cast<std::int64_t>(std::nearbyint(x));
}

} // namespace

bool SectionNav::Hit(const std::vector<float>& results, float threshold, std::int32_t index)
{
    return index >= 0 && static_cast<std::size_t>(index) < results.size() &&
           results[static_cast<std::size_t>(index)] >= threshold;
}

std::optional<std::int32_t> SectionNav::PrevSection(const std::vector<float>& results, float threshold,
                                                    std::int32_t currentFrame, const BarView& view)
{
    std::int32_t i = currentFrame - 1;
    if (i < 0 || static_cast<std::size_t>(i) >= results.size())
        return std::nullopt;
    // Leaves the section under the frame first, then crosses the gap before it. With hits at
    // indexes 2 to 4 and 8 to 9, frame 10 is index 9, the walks stop at 7 and then 4, and the
    // answer is frame 5.
    while (i >= view.first && Hit(results, threshold, i))
        --i;
    if (i <= view.first)
        return std::nullopt;
    while (i >= view.first && !Hit(results, threshold, i))
        --i;
    if (i < view.first)
        return std::nullopt;
    return i + 1;
}

std::optional<std::int32_t> SectionNav::NextSection(const std::vector<float>& results, float threshold,
                                                    std::int32_t currentFrame, const BarView& view)
{
    std::int32_t i = currentFrame - 1;
    if (i < 0 || static_cast<std::size_t>(i) >= results.size())
        return std::nullopt;
    // A view may reach past the results; the shorter end bounds both walks.
    const std::int32_t last = std::min<std::int32_t>(view.last, static_cast<std::int32_t>(results.size()) - 1);
    while (i <= last && Hit(results, threshold, i))
        ++i;
    if (i >= last)
        return std::nullopt;
    while (i <= last && !Hit(results, threshold, i))
        ++i;
    if (i > last)
        return std::nullopt;
    return i + 1;
}

double SectionNav::XOfIndex(const BarView& view, const BarArea& area, double index)
{
    return view.pixelsPerIndex * (index - view.first) + area.left + 1;
}

double SectionNav::IndexAtX(const BarView& view, const BarArea& area, double x)
{
    return (x - area.left - 1) / view.pixelsPerIndex + view.first;
}

double SectionNav::PixelsPerIndex(const BarArea& area, std::int32_t first, std::int32_t last)
{
    const std::int32_t count = last - first + 1;
    // An empty range gives 1, which spares IndexAtX a division by zero.
    return count > 0 ? (area.width - 2) / count : 1;
}

std::optional<SectionNav::Zoom> SectionNav::ZoomIn(const BarView& view, const BarArea& area, double selLeft,
                                                   double selWidth, std::int32_t totalFrames)
{
    if (view.pixelsPerIndex <= 0 || totalFrames <= 0)
        return std::nullopt;
    Zoom z;
    z.view.last = static_cast<std::int32_t>(nearest((selLeft + selWidth - area.left - 1) / view.pixelsPerIndex + view.first));
    z.view.first = static_cast<std::int32_t>(nearest((selLeft - area.left - 1) / view.pixelsPerIndex + view.first));
    z.view.first = std::max(z.view.first, 0);
    z.view.last = std::min(z.view.last, totalFrames - 1);
    if (z.view.last < z.view.first)
        return std::nullopt;
    // Take a 102 pixel area at left 0 showing indexes 0 to 99 at scale 1: a selection at 11, 20
    // wide, gives indexes 10 to 30, scale 100 / 21 and play frames 11 to 31.
    z.view.pixelsPerIndex = PixelsPerIndex(area, z.view.first, z.view.last);
    // Playback keeps to the frames under the bar's first and last pixel.
    z.playFirst = static_cast<std::int32_t>(nearest(IndexAtX(z.view, area, nearest(area.left + 1)))) + 1;
    z.playLast = static_cast<std::int32_t>(nearest(IndexAtX(z.view, area, nearest(area.left + area.width - 2)))) + 1;
    // The last pixel reaches into the index after the view: playback ends
    // with the view's last frame.
    z.playLast = std::clamp(z.playLast, z.playFirst, std::min(totalFrames, z.view.last + 1));
    return z;
}

BarView SectionNav::ZoomOut(const BarArea& area, std::int32_t totalFrames)
{
    BarView v;
    v.first = 0;
    v.last = std::max(totalFrames - 1, 0);
    v.pixelsPerIndex = PixelsPerIndex(area, v.first, v.last);
    return v;
}

float SectionNav::ColumnResult(const std::vector<float>& results, const BarView& view, const BarArea& area,
                               std::int32_t x)
{
    if (results.empty())
        return 0;
    // Below one pixel per index a column covers several: at 0.5 the first holds indexes 0 and 1.
    // Above one, b may fall below a and is raised to it, so neighbouring columns repeat an index.
    std::int64_t a = nearest(IndexAtX(view, area, x));
    std::int64_t b = nearest(IndexAtX(view, area, x + 1) - 1);
    if (b < a)
        b = a;
    const auto upper = static_cast<std::int64_t>(results.size()) - 1;
    b = std::min(b, upper);
    a = std::max<std::int64_t>(a, 0);
    float r = 0;
    for (std::int64_t i = a; i <= b; ++i)
        r = std::max(r, results[static_cast<std::size_t>(i)]);
    return r;
}

double SectionNav::YOfResult(const BarArea& area, double result)
{
    return area.top + (area.height - 2) * (1 - result / 25);
}

// Inverse of YOfResult: in an area 102 high, result 10 lies 60 below the top, and 60 below the top
// gives 10 again. Nothing is clamped here.
double SectionNav::ThresholdAtY(const BarArea& area, double y)
{
    return (area.height - 2 - (y - area.top)) * 25 / (area.height - 2);
}

} // namespace mrv::smartsearch
