#pragma once
// Where a window of the client may open: inside the work area, so that its
// caption, its close box and what it shows stay where the operator can
// reach them. A docked window's work area is the main window's area (its
// viewport, in area coordinates); a floating window's is the available
// geometry (without panels and docks) of the screen it is on.
#include <QRect>

class QWidget;

namespace mrv::windows {

// `outer` moved into `available`, and first shrunk to it where it is wider
// or taller.
QRect FitRect(const QRect& outer, const QRect& available);

// The work area of `frame` (a top-level window or a docked sub-window): the
// sub-window's area, else the screen under the frame's middle (the
// primary screen when it is on none).
QRect WorkAreaOf(const QWidget* frame);

// Moves `frame` (shrinking it where it must) so that its outer rectangle
// lies inside its work area; a frame already inside stays as it is.
void FitIntoWorkArea(QWidget* frame);
// The same for a window about to be shown, and once more when the window
// manager has framed it: until then its frame reads as none, and a window
// fitted by its inside alone would stick out by its borders.
void FitIntoWorkAreaOnceFramed(QWidget* window);

// Where a window of outer size `size` opens beside `clear` without covering
// it, inside `available`: to its right, else to its left, below, above (the
// first of those that fits), level with its top or left edge. A null
// rectangle where none fits.
QRect PlaceClearOf(QSize size, const QRect& clear, const QRect& available);

} // namespace mrv::windows
