#pragma once
// Where a playback window and its thumbnail strip stand: the window's outer
// size for its picture, its first place on the screen, the strip's place
// beside it, and the picture pixel its zoom window centres on. Sizes and
// places are in screen pixels; "outer" counts the window manager's frame,
// whose widths the caller gives.
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

namespace mrv::player {

class PlaybackGeometry {
public:
    // The outer size that shows a picture of `image` with `controls` pixels
    // of keys and time line under and over it: a small picture doubled until
    // it is 320 wide (240 when `upright`), a picture more than twice as wide
    // as high shown twice as high, one more than twice as high as wide twice
    // as wide. Halves round to even.
    static QSize windowSize(QSize image, bool upright, int controls, QSize frame);
    // The window's first geometry (without its frame) for the outer size
    // `want`: centred on `desk`, shrunk with its shape kept to 90 % of it.
    static QRect firstPlace(QSize want, QRect desk, QSize frame);
    // The strip's top left for the window's outer rectangle `window` and the
    // strip's `strip`: under the window, centred on it, as long as the work
    // area has room there; else over it, else as low as the area lets it
    // go; kept inside the area's sides. Without an area, under the window.
    static QPoint stripPlace(QRect window, QRect strip, std::optional<QRect> area);
    // The picture pixel a zoom window of a region `zoomArea` big centres on
    // for the pointer at `at` over a picture of `image` pixels shown in
    // `shown` (its rectangle counting both edges): the pixel under the
    // pointer, the region stopping at the picture's edges rather than leave
    // it; nothing with the pointer off the picture.
    static std::optional<QPoint> zoomCentre(QPoint at, QRect shown, QSize image, QSize zoomArea);
    // Where a picture of `image` shows inside `area` with its shape kept:
    // as large as fits, centred, the rest of the area left as bars above and
    // below or at the sides. The whole area while the picture's size is not
    // known.
    static QRect letterbox(QSize image, QRect area);
};

} // namespace mrv::player
