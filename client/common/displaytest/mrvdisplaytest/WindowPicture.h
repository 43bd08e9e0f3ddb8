#pragma once
// Pictures of windows on the test display and what the tests look for in
// them.
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRect>

namespace mrv::displaytest {

// An X window dump (xwd's format, true colour, 32 bits per pixel) as an
// image; null for anything else.
QImage fromXwd(const QByteArray& dump);

// The pictures (icons) within `area` of `image`: patches of ink, unlike the
// area's most common colour, at least `smallest` pixels wide and high and at
// most `largest` in either direction. Letters of captions stay below the
// smallest size, frames and lines across the area above the largest.
int countPictures(const QImage& image, const QRect& area, int smallest = 16, int largest = 64);

// The columns of `area` with ink, in groups apart by at least `gap` columns
// without: the keys of a toolbar, from left to right (x and width).
QList<QRect> inkGroups(const QImage& image, const QRect& area, int gap = 6);

} // namespace mrv::displaytest
