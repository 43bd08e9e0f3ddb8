/*
 * Computes places and sizes from plain rectangles, without state or access to any window.
 * windowSize adds the window manager's frame to get an outer size, and firstPlace takes such an
 * outer size and subtracts the frame again.
 */
#include "playback/PlaybackGeometry.h"

#include <algorithm>
#include <cmath>

namespace mrv::player {
namespace {

int roundEven(double v)
{
    return static_cast<int>(std::nearbyint(v));
}

} // namespace

QSize PlaybackGeometry::windowSize(QSize image, bool upright, int controls, QSize frame)
{
    double w = image.width(), h = image.height();
    const double limit = upright ? 240 : 320;
    // The test for w > 0 keeps an empty image from looping forever. A 176 x 144 picture is doubled
    // once, to 352 x 288.
    while (w > 0 && w < limit) {
        w *= 2;
        h *= 2;
    }
    // Both ratios use the size after doubling: 640 x 200 has ratio 3.2 and gets 400 pixels of
    // height. For a 0 x 0 image they are NaN, which compares false, leaving just controls and
    // frame.
    const double wh = (w / h > 2 ? 2 * h : h) + controls + frame.height();
    const double ww = (h / w > 2 ? 2 * w : w) + frame.width();
    return {roundEven(ww), roundEven(wh)};
}

QRect PlaybackGeometry::firstPlace(QSize want, QRect desk, QSize frame)
{
    double width = want.width(), height = want.height();
    const double wl = std::round(desk.width() * 0.9), hl = std::round(desk.height() * 0.9);
    // The side that exceeds its limit more sets the scale for both. On a 1000 x 1000 desk, 2000 x
    // 1000 has rw 2.22 and rh 1.11, so it becomes 900 x 450, placed at 50, 275 from the desk's
    // corner.
    const double rh = height / hl, rw = width / wl;
    if (rh > rw && rh > 1) {
        height = hl;
        width = std::round(width / rh);
    } else if (rw >= rh && rw > 1) {
        width = wl;
        height = std::round(height / rw);
    }
    const int left = roundEven((desk.width() - width) / 2), top = roundEven((desk.height() - height) / 2);
    return {left + desk.left(), top + desk.top(), static_cast<int>(width) - frame.width(),
            static_cast<int>(height) - frame.height()};
}

QPoint PlaybackGeometry::stripPlace(QRect window, QRect strip, std::optional<QRect> area)
{
    const QRect& me = window;
    // QRect::bottom() is the last row inside the window, so the strip starts one below it.
    QRect to(QPoint(me.left() - roundEven((strip.width() - me.width()) / 2.0), me.bottom() + 1), strip.size());
    if (area) {
        if (to.bottom() > area->bottom()) {
            const QRect above = to.translated(0, me.top() - to.height() - to.top());
            to = above.top() >= area->top() ? above : to.translated(0, area->bottom() - to.bottom());
        }
        if (to.right() > area->right())
            to.moveRight(area->right());
        // Checked after the right side, so a strip wider than the area keeps its left end in view.
        if (to.left() < area->left())
            to.moveLeft(area->left());
    }
    return to.topLeft();
}

std::optional<QPoint> PlaybackGeometry::zoomCentre(QPoint at, QRect shown, QSize image, QSize zoomArea)
{
    const QRect& r = shown;
    if (!r.contains(at))
        return std::nullopt;
    // right() and bottom() are inclusive, hence the + 1 for the full extent.
    const double px = static_cast<double>(at.x() - r.left()) * image.width() / (r.right() - r.left() + 1);
    const double py = static_cast<double>(at.y() - r.top()) * image.height() / (r.bottom() - r.top() + 1);
    const int w = zoomArea.width(), h = zoomArea.height();
    // Half the region is kept free on either side: 100 wide in a 640 wide picture holds x between
    // 50 and 590.
    const int x = std::min(std::max(static_cast<int>(std::nearbyint(px)), w / 2), image.width() - w / 2);
    const int y = std::min(std::max(static_cast<int>(std::nearbyint(py)), h / 2), image.height() - h / 2);
    return QPoint(x, y);
}

QRect PlaybackGeometry::letterbox(QSize image, QRect area)
{
    if (image.width() <= 0 || image.height() <= 0 || area.isEmpty())
        return area;
    // A 1920 x 1080 image in an 800 x 600 area becomes 800 x 450, with bars of 75 above and below.
    const QSize fitted = image.scaled(area.size(), Qt::KeepAspectRatio);
    return QRect(area.left() + (area.width() - fitted.width()) / 2, area.top() + (area.height() - fitted.height()) / 2,
                 fitted.width(), fitted.height());
}

} // namespace mrv::player
