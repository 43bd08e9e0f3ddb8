#pragma once
// Pictures of windows on the test display and what the tests look for in
// them.
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRect>

namespace mrv::displaytest {

// An X window dump (xwd's format, true or direct colour, 32 or 24 bits per pixel) as an
// image; null for anything else.
QImage fromXwd(const QByteArray& dump);

// The columns of `area` with ink, in groups apart by at least `gap` columns
// without: the keys of a toolbar, from left to right (x and width).
QList<QRect> inkGroups(const QImage& image, const QRect& area, int gap = 6);

// The toolbar at the top of a main window's picture: its rows, from the top
// down to the first row that differs from the toolbar's empty right end (a
// frame line, a list, the dark window area), and its keys in them, from left
// to right (ink groups; separators, thinner than a caption, are left out).
struct ToolbarKeys {
    QRect band;
    QList<QRect> keys;
};
ToolbarKeys toolbarKeys(const QImage& picture);

// Whether a toolbar key (as toolbarKeys finds it) shows a picture over its
// caption: above the caption's rows of ink, ink at least `smallest` pixels
// high and wide (a 24-pixel picture of a wide thing, a camera, is some 14
// high; a caption's letters stay below 12).
bool showsPicture(const QImage& picture, const QRect& key, int smallest = 12);
// The keys of `keys`, numbered from 1, that show no picture.
QList<int> keysWithoutPicture(const QImage& picture, const ToolbarKeys& keys);

// The smallest rectangle holding every pixel of `colour` (alpha left out):
// where a picture of a known ground or a frame of a known colour lies; null
// where no pixel has it.
QRect colourBox(const QImage& picture, QRgb colour);

// Yellow, cyan and magenta in large areas, as a test pattern's colour bars:
// each in at least `samples` of the pixels looked at (every second one of
// every second row).
bool showsColourBars(const QImage& picture, int samples = 2000);

} // namespace mrv::displaytest
