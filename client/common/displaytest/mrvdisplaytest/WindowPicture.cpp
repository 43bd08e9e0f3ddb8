/*
 * Turns xwd dumps into images and finds keys, pictures and colours in them. fromXwd checks the
 * whole header before it touches a pixel; the other functions work on the finished image and keep
 * no state. backgroundOf and isInk split an area into ground and ink: inkGroups applies that to
 * columns, showsPicture to the rows of one key. toolbarKeys must run first to give
 * keysWithoutPicture its rectangles.
 */
#include "mrvdisplaytest/WindowPicture.h"

#include <QHash>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>

namespace mrv::displaytest {
namespace {

// The dump's header: 25 unsigned 32-bit fields, most significant byte first.
enum Field {
    HeaderSize,
    FileVersion,
    PixmapFormat,
    PixmapDepth,
    PixmapWidth,
    PixmapHeight,
    XOffset,
    ByteOrder,
    BitmapUnit,
    BitmapBitOrder,
    BitmapPad,
    BitsPerPixel,
    BytesPerLine,
    VisualClass,
    RedMask,
    GreenMask,
    BlueMask,
    BitsPerRgb,
    ColormapEntries,
    NColors,
    // NColors is field 19; the five fields after it are not used here but belong to the header's
    // 100 bytes.
    FieldCount = 25
};

std::uint32_t bigEndian(const unsigned char* p)
{
    // Each byte is widened before its shift: left as a signed int, a byte of 0x80 or more shifted
    // by 24 would overflow.
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// Scales the bits under the mask to 0..255. With mask 0xF800 the shift is 11 and max is 31, so a
// field of 16 gives 16 * 255 / 31 = 131 and a field of 31 gives 255. A zero mask has to return
// early, since max would be 0 and is divided by.
int channel(std::uint32_t pixel, std::uint32_t mask)
{
    if (!mask)
        return 0;
    const int shift = std::countr_zero(mask);
    const std::uint32_t max = mask >> shift;
    return static_cast<int>(((pixel & mask) >> shift) * 255 / max);
}

} // namespace

QImage fromXwd(const QByteArray& dump)
{
    constexpr qsizetype kHeader = FieldCount * 4;
    constexpr qsizetype kColour = 12;
    if (dump.size() < kHeader)
        return QImage();
    const auto* bytes = reinterpret_cast<const unsigned char*>(dump.constData());
    std::uint32_t h[FieldCount];
    for (int i = 0; i < FieldCount; ++i)
        h[i] = bigEndian(bytes + 4 * i);
    constexpr std::uint32_t kZPixmap = 2, kTrueColour = 4, kDirectColour = 5;
    // Pixels of 32 bits, or of 24 (a whole screen's dump, its lines padded).
    const std::uint32_t step = h[BitsPerPixel] == 32 ? 4 : h[BitsPerPixel] == 24 ? 3 : 0;
    // These limits bound what the code below computes with: the width and height fit an int, width
    // times step stays within 32 bits, and a line holds all its pixels (100 pixels of 3 bytes need
    // at least 300).
    if (h[FileVersion] != 7 || h[PixmapFormat] != kZPixmap || step == 0 ||
        (h[VisualClass] != kTrueColour && h[VisualClass] != kDirectColour) || h[PixmapWidth] == 0 ||
        h[PixmapHeight] == 0 || h[PixmapWidth] > 16384 || h[PixmapHeight] > 16384 ||
        h[BytesPerLine] < h[PixmapWidth] * step || h[HeaderSize] < kHeader || h[NColors] > 65536)
        return QImage();
    // The pixels follow the header, whose stated size may exceed 100 bytes, and the colour table.
    // A header of 110 bytes and 256 colours put them at 110 + 256 * 12 = 3182.
    const qsizetype start = qsizetype(h[HeaderSize]) + qsizetype(h[NColors]) * kColour;
    const qsizetype line = h[BytesPerLine];
    const int width = static_cast<int>(h[PixmapWidth]);
    const int height = static_cast<int>(h[PixmapHeight]);
    if (dump.size() < start + line * height)
        return QImage();
    const bool lsbFirst = h[ByteOrder] == 0;
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        // Rows are stepped by the dump's own line length, not by width * step, because lines may
        // be padded.
        const unsigned char* row = bytes + start + line * y;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const unsigned char* p = row + step * x;
            const std::uint32_t pixel = step == 3 ? (lsbFirst ? std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0]
                                                              : std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2])
                                        : lsbFirst ? std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 |
                                                         std::uint32_t(p[1]) << 8 | p[0]
                                                   : bigEndian(p);
            out[x] = qRgb(channel(pixel, h[RedMask]), channel(pixel, h[GreenMask]), channel(pixel, h[BlueMask]));
        }
    }
    return image;
}

namespace {

// The area's most common colour.
QRgb backgroundOf(const QImage& image, const QRect& r)
{
    QHash<QRgb, int> counts;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb background = 0;
    int most = -1;
    // When two colours are equally common, the one the hash yields first wins, and that order is
    // not fixed.
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    return background;
}

// The channel that differs most decides. On a ground of 240, 240, 240 a pixel of 200, 240, 240 is
// still ground (40), one of 199, 240, 240 is ink (41).
bool isInk(QRgb c, QRgb background)
{
    return std::max({std::abs(qRed(c) - qRed(background)), std::abs(qGreen(c) - qGreen(background)),
                     std::abs(qBlue(c) - qBlue(background))}) > 40;
}

} // namespace

QList<QRect> inkGroups(const QImage& image, const QRect& area, int gap)
{
    const QRect r = area.intersected(image.rect());
    QList<QRect> groups;
    if (r.isEmpty())
        return groups;
    const QRgb background = backgroundOf(image, r);
    // Starting at gap lets the first inked column open a group. With gap 6 and ink in columns 10
    // to 12, 16 and 30, the three blanks before 16 join it to the first group (10 to 16), while
    // the 13 before 30 start a second.
    int blank = gap;
    for (int x = r.left(); x <= r.right(); ++x) {
        bool ink = false;
        for (int y = r.top(); y <= r.bottom() && !ink; ++y)
            ink = isInk(image.pixel(x, y), background);
        if (!ink) {
            ++blank;
            continue;
        }
        if (blank >= gap || groups.isEmpty())
            groups << QRect(x, r.top(), 1, r.height());
        else
            groups.last().setRight(x);
        blank = 0;
    }
    return groups;
}

ToolbarKeys toolbarKeys(const QImage& picture)
{
    ToolbarKeys t;
    if (picture.width() < 8 || picture.height() < 8)
        return t;
    // The toolbar's own colour: its right end, clear of the keys and of a
    // border along its top.
    const int right = picture.width() - 3;
    const QRgb toolbar = picture.pixel(right, 4);
    int bottom = 4;
    // If the first differing row is 52, bottom stops at 51 and the band is 52 rows high. Without
    // such a row the band is the whole picture.
    while (bottom + 1 < picture.height() && !isInk(picture.pixel(right, bottom + 1), toolbar))
        ++bottom;
    t.band = QRect(0, 0, picture.width(), bottom + 1);
    // A key is at least as wide as a short caption; a separator is a line.
    for (const QRect& group : inkGroups(picture, t.band))
        if (group.width() >= 8)
            t.keys << group;
    return t;
}

bool showsPicture(const QImage& picture, const QRect& key, int smallest)
{
    const QRect r = key.intersected(picture.rect());
    if (r.isEmpty())
        return false;
    const QRgb background = backgroundOf(picture, r);
    // The key's rows of ink, in runs apart by at least two rows without.
    struct Run {
        int top, bottom, left, right;
    };
    QList<Run> runs;
    // Starts at the run distance, so the first inked row opens a run. One blank row does not split
    // a run, which keeps the dot of an i with its caption.
    int blank = 2;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        int left = -1, rightmost = -1;
        for (int x = r.left(); x <= r.right(); ++x)
            if (isInk(picture.pixel(x, y), background)) {
                if (left < 0)
                    left = x;
                rightmost = x;
            }
        if (left < 0) {
            ++blank;
            continue;
        }
        if (blank >= 2 || runs.isEmpty()) {
            runs.append({y, y, left, rightmost});
        } else {
            Run& run = runs.last();
            run.bottom = y;
            run.left = std::min(run.left, left);
            run.right = std::max(run.right, rightmost);
        }
        blank = 0;
    }
    if (runs.isEmpty())
        return false;
    // The last run is the caption; a picture that touches it makes one run
    // as high as both.
    if (runs.size() == 1)
        return runs[0].bottom - runs[0].top + 1 >= 2 * smallest;
    // All runs but the last are merged, blank rows between them included, so a picture drawn in
    // separate parts is measured as one.
    Run above = runs[0];
    for (qsizetype i = 1; i + 1 < runs.size(); ++i) {
        above.bottom = runs[i].bottom;
        above.left = std::min(above.left, runs[i].left);
        above.right = std::max(above.right, runs[i].right);
    }
    return above.bottom - above.top + 1 >= smallest && above.right - above.left + 1 >= smallest;
}

QList<int> keysWithoutPicture(const QImage& picture, const ToolbarKeys& keys)
{
    QList<int> bare;
    for (qsizetype i = 0; i < keys.keys.size(); ++i)
        if (!showsPicture(picture, keys.keys[i]))
            bare << static_cast<int>(i + 1);
    return bare;
}

QRect colourBox(const QImage& picture, QRgb colour)
{
    const QRgb wanted = colour | 0xFF000000u;
    QRect box;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if ((picture.pixel(x, y) | 0xFF000000u) == wanted)
                box |= QRect(x, y, 1, 1);
    return box;
}

bool showsColourBars(const QImage& picture, int samples)
{
    int yellow = 0, cyan = 0, magenta = 0;
    // Each pixel looked at stands for four, so 2000 samples are some 8000 pixels of one colour.
    for (int y = 0; y < picture.height(); y += 2)
        for (int x = 0; x < picture.width(); x += 2) {
            const QRgb p = picture.pixel(x, y);
            const int r = qRed(p), g = qGreen(p), b = qBlue(p);
            yellow += r > 150 && g > 150 && b < 80;
            cyan += r < 80 && g > 150 && b > 150;
            magenta += r > 150 && g < 80 && b > 150;
        }
    return yellow > samples && cyan > samples && magenta > samples;
}

} // namespace mrv::displaytest
