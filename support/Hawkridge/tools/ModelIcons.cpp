/*
 * Draws the model type pictures from a table of simple shapes and encodes them as BMP files in
 * memory. drawModelBitmap looks up a type's shapes, samples them at the pixel centres into a
 * top-down pixel array, collects a palette if the depth is 8, and then writes headers, palette and
 * rows. The type list is derived from the same table, so a type cannot be listed without having a
 * picture. The tables are built on first use and do not change afterwards, and a call to draw
 * keeps no state.
 */
#include "ModelIcons.h"

#include <algorithm>
#include <tuple>
#include <array>
#include <map>

namespace mrv::hawkridge::icons {
namespace {

// The ordering has no visual meaning; it lets a colour be the key of the palette map.
struct Rgb {
    std::uint8_t r, g, b;
    bool operator<(const Rgb& o) const { return std::tie(r, g, b) < std::tie(o.r, o.g, o.b); }
    bool operator==(const Rgb& o) const = default;
};

// The background is the image lists' key colour: hosts make it transparent.
constexpr Rgb kKey{255, 0, 255};
// Together with kKey the pictures draw on eight colours, so a palette index always fits in one
// byte.
constexpr Rgb kBody{150, 158, 170};
constexpr Rgb kDark{70, 76, 88};
constexpr Rgb kLens{24, 26, 34};
constexpr Rgb kGlass{90, 140, 210};
constexpr Rgb kLight{235, 238, 242};
constexpr Rgb kAccent{220, 120, 40};
constexpr Rgb kScreen{60, 150, 90};

// A shape in a 32 x 32 unit square; pictures of other sizes sample it at
// their pixel centres.
struct Shape {
    enum Kind { Rect, Ellipse, LowerHalfEllipse } kind;
    float a, b, c, d; // Rect: x0, y0, x1, y1; ellipses: centre x, y, radius x, y
    Rgb colour;

    // Tests a point given in units of the 32 x 32 square, with y growing downwards.
    bool covers(float x, float y) const
    {
        switch (kind) {
        case Rect:
            // Left and top edges belong to the rectangle, right and bottom edges do not, so
            // neighbours sharing an edge never both cover a point: x = 24 lies in a rectangle from
            // 24 to 29, not in one from 4 to 24.
            return x >= a && x < c && y >= b && y < d;
        case LowerHalfEllipse:
            // Smaller y is higher up, so this cuts away the half above the centre; the rest is
            // tested as a full ellipse.
            if (y < b)
                return false;
            [[fallthrough]];
        case Ellipse: {
            // Both radii must be non-zero. For disc(27, 15, 2.5) the point (28.5, 15.5) gives 0.36
            // + 0.04 and is inside, while (29.5, 15.5) gives 1 + 0.04 and is outside.
            const float dx = (x - a) / c, dy = (y - b) / d;
            return dx * dx + dy * dy <= 1.0f;
        }
        }
        return false;
    }
};

Shape rect(float x0, float y0, float x1, float y1, Rgb c) { return {Shape::Rect, x0, y0, x1, y1, c}; }
Shape disc(float cx, float cy, float r, Rgb c) { return {Shape::Ellipse, cx, cy, r, r, c}; }
// The centre lies on the flat top edge: dome(16, 10, 11, 13) reaches from x 5 to 27 and from y 10
// down to 23.
Shape dome(float cx, float cy, float rx, float ry, Rgb c) { return {Shape::LowerHalfEllipse, cx, cy, rx, ry, c}; }

struct TypePicture {
    ModelType type;
    std::vector<Shape> shapes; // painted in order
};

// The one table behind modelTypes() and drawModelBitmap(). A new type goes at the end with the
// next number, and its shapes run from back to front, since later ones cover earlier ones.
const std::vector<TypePicture>& pictures()
{
    static const std::vector<TypePicture> list{
        {{1, "box"},
         {rect(4, 9, 24, 21, kBody), rect(4, 9, 24, 11, kDark), rect(24, 11, 29, 19, kDark), disc(27, 15, 2.5f, kGlass),
          rect(13, 21, 17, 26, kDark), rect(8, 26, 22, 29, kDark)}},
        {{2, "camera"},
         {rect(4, 8, 28, 25, kBody), rect(8, 5, 14, 8, kDark), disc(16, 16.5f, 7, kDark), disc(16, 16.5f, 5, kLens),
          disc(14.5f, 15, 1.5f, kGlass), rect(22, 10, 26, 12, kAccent)}},
        {{3, "dome"},
         {rect(3, 6, 29, 10, kDark), dome(16, 10, 11, 13, kBody), dome(16, 14, 6, 7, kLens), disc(16, 16, 2, kGlass)}},
        {{4, "PTZ dome"},
         {rect(14, 2, 18, 7, kDark), rect(7, 7, 25, 12, kBody), dome(16, 12, 9, 13, kLight), disc(16, 18, 3.5f, kLens),
          disc(16, 18, 1.5f, kGlass), rect(3, 16, 6, 20, kAccent), rect(26, 16, 29, 20, kAccent)}},
        {{5, "bullet"},
         {rect(3, 10, 27, 12, kDark), rect(4, 12, 25, 20, kBody), disc(25, 16, 4, kBody), disc(26, 16, 2.5f, kLens),
          rect(11, 20, 14, 26, kDark), rect(6, 26, 19, 29, kDark)}},
        {{6, "video encoder"},
         {rect(3, 9, 29, 23, kBody), rect(3, 9, 29, 11, kDark), disc(9, 17, 3, kDark), disc(16, 17, 3, kDark),
          disc(23, 17, 3, kDark), disc(9, 17, 1.2f, kLight), disc(16, 17, 1.2f, kLight), disc(23, 17, 1.2f, kLight),
          rect(5, 23, 9, 25, kDark), rect(23, 23, 27, 25, kDark)}},
        {{7, "multi-sensor"},
         {disc(16, 16, 13, kBody), disc(16, 16, 4, kDark), disc(10, 10, 3.5f, kLens), disc(22, 10, 3.5f, kLens),
          disc(10, 22, 3.5f, kLens), disc(22, 22, 3.5f, kLens)}},
        {{8, "virtual camera"},
         {rect(3, 5, 29, 23, kDark), rect(5, 7, 27, 21, kScreen), disc(16, 14, 4.5f, kLight), disc(16, 14, 2.5f, kLens),
          rect(14, 23, 18, 26, kDark), rect(9, 26, 23, 28, kDark)}},
        {{9, "compact"},
         {rect(9, 6, 23, 26, kBody), rect(9, 26, 23, 28, kDark), disc(16, 14, 5, kDark), disc(16, 14, 3, kLens),
          disc(16, 22, 1.2f, kAccent)}},
    };
    return list;
}

void put16(std::string& out, std::uint16_t v)
{
    out += static_cast<char>(v & 0xff);
    out += static_cast<char>(v >> 8);
}

// Low byte first, as BMP requires whatever the machine's own byte order: 2835 (0x0B13) becomes 13
// 0B 00 00.
void put32(std::string& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xff);
}

} // namespace

// Its size is also the upper limit that the build step accepts for IconNumber.
const std::vector<ModelType>& modelTypes()
{
    static const std::vector<ModelType> list = [] {
        std::vector<ModelType> types;
        for (const auto& p : pictures())
            types.push_back(p.type);
        return types;
    }();
    return list;
}

std::string drawModelBitmap(int number, int size, int bitsPerPixel)
{
    const auto it = std::find_if(pictures().begin(), pictures().end(),
                                 [number](const TypePicture& p) { return p.type.number == number; });
    // Refusing a size of zero or less here also protects the division and the allocation below.
    if (it == pictures().end() || size <= 0 || (bitsPerPixel != 8 && bitsPerPixel != 24))
        return {};

    // Top-down pixels first.
    std::vector<Rgb> pixels(static_cast<std::size_t>(size) * size, kKey);
    // At size 16 the scale is 2 and the centres fall on 1, 3, 5 and so on, so a bar from y 9 to 11
    // is hit only at 9 and becomes one row. At size 32 they fall on 0.5, 1.5 and so on.
    const float scale = 32.0f / static_cast<float>(size);
    // The shape loop does not stop at the first hit, because the last shape covering a pixel
    // decides its colour.
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            for (const Shape& s : it->shapes)
                if (s.covers((static_cast<float>(x) + 0.5f) * scale, (static_cast<float>(y) + 0.5f) * scale))
                    pixels[static_cast<std::size_t>(y) * size + x] = s.colour;

    std::vector<Rgb> palette;
    std::map<Rgb, std::uint8_t> index;
    // Colours are numbered in order of first appearance. emplace leaves a known colour's number
    // alone, and only a new one is added to the palette, so index and palette stay in step. At 24
    // bits both stay empty.
    if (bitsPerPixel == 8) {
        for (const Rgb& p : pixels)
            if (index.emplace(p, static_cast<std::uint8_t>(palette.size())).second)
                palette.push_back(p);
    }
    // Rounds the row length up to a multiple of 4 bytes: 10 pixels at 24 bits take 30 bytes and
    // are stored as 32.
    const std::uint32_t stride = (static_cast<std::uint32_t>(size) * bitsPerPixel / 8 + 3) & ~3u;
    const std::uint32_t imageBytes = stride * static_cast<std::uint32_t>(size);
    // File header, info header and 4 bytes per palette entry. The 8-bit box picture at size 32
    // uses four colours, so its pixels start at 70 and the file has 70 + 1024 = 1094 bytes.
    const std::uint32_t offset = 14 + 40 + static_cast<std::uint32_t>(palette.size()) * 4;

    std::string out;
    out += "BM";
    put32(out, offset + imageBytes);
    put32(out, 0); // reserved
    put32(out, offset);
    put32(out, 40); // BITMAPINFOHEADER
    put32(out, static_cast<std::uint32_t>(size));
    put32(out, static_cast<std::uint32_t>(size)); // positive: bottom-up rows
    put16(out, 1);
    put16(out, static_cast<std::uint16_t>(bitsPerPixel));
    put32(out, 0); // BI_RGB
    put32(out, imageBytes);
    put32(out, 2835); // 72 dpi
    put32(out, 2835);
    // Zero at 24 bits, where no palette follows the headers.
    put32(out, static_cast<std::uint32_t>(palette.size()));
    put32(out, 0);
    // Palette entries are stored blue, green, red, and a fourth byte that stays zero.
    for (const Rgb& p : palette) {
        out += static_cast<char>(p.b);
        out += static_cast<char>(p.g);
        out += static_cast<char>(p.r);
        out += '\0';
    }
    // The pixel array is top-down, so the rows are written from the last to the first to match the
    // positive height.
    for (int y = size - 1; y >= 0; --y) {
        std::string row;
        for (int x = 0; x < size; ++x) {
            const Rgb& p = pixels[static_cast<std::size_t>(y) * size + x];
            if (bitsPerPixel == 8) {
                // at() always finds the colour, since every pixel went through the palette loop
                // above.
                row += static_cast<char>(index.at(p));
            } else {
                row += static_cast<char>(p.b);
                row += static_cast<char>(p.g);
                row += static_cast<char>(p.r);
            }
        }
        // Fills the row up to the stride that the sizes in the headers were calculated with.
        row.resize(stride, '\0');
        out += row;
    }
    return out;
}

} // namespace mrv::hawkridge::icons
