/*
 * Renders a text box into a BGR image and a mask that tells which of its pixels count, and keeps
 * copies of both in YUY2 or YV12 if the frame uses such a layout. SetText runs the whole path:
 * CreateFontA chooses and sizes the face, Draw paints and converts the image, and CreateMask
 * derives the masks from it. The link between the last two is the key colour (1, 1, 1), which
 * fills the image before drawing and means transparent. The box size, the colours and the layout
 * must therefore be set before the text is drawn.
 */
#include "mrv/fennimore/TextRegion.h"

#include "mrv/fennimore/IVideoFilter.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>
#include <mutex>

namespace mrv::fennimore {
namespace {

constexpr int kPixelsPerInch = 96; // logical pixels per inch of the box image
// Size in points at which CreateFontA first measures the text when it has to find a fitting size.
constexpr int kFitStartPoints = 200;

// The font file that best matches a face name and style, through fontconfig;
// falls back to the system's default sans face.
std::string fontFileFor(const char* face, bool bold, bool italic)
{
    static std::mutex lock; // fontconfig's default configuration is shared
    // The lock is held for the whole lookup. An empty result means that no file was found, and
    // CreateFontA then goes without a face.
    std::lock_guard guard(lock);
    std::string file;
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr)
        return file;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(face[0] != 0 ? face : "sans-serif"));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    if (match != nullptr) {
        FcChar8* path = nullptr;
        // The path belongs to match, so it is copied into file before match is destroyed.
        if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path != nullptr)
            file = reinterpret_cast<const char*>(path);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return file;
}

void bgrOf(COLORREF c, std::uint8_t out[3])
{
    // A COLORREF has red in its low byte, so 0x0000FF becomes the bytes 0, 0, 255.
    out[0] = static_cast<std::uint8_t>((c >> 16) & 0xFF);
    out[1] = static_cast<std::uint8_t>((c >> 8) & 0xFF);
    out[2] = static_cast<std::uint8_t>(c & 0xFF);
}

std::uint8_t clampByte(int v)
{
    return static_cast<std::uint8_t>(std::clamp(v, 0, 255));
}

// Studio-range YCbCr of a pixel in bytes B, G, R.
void ycbcr(const std::uint8_t* bgr, int& y, int& cb, int& cr)
{
    const int b = bgr[0], g = bgr[1], r = bgr[2];
    y = (66 * r + 129 * g + 25 * b + 128) / 256 + 16;
    cb = (-38 * r - 74 * g + 112 * b + 128) / 256 + 128;
    cr = (112 * r - 94 * g - 18 * b + 128) / 256 + 128;
}

} // namespace

// Owns one FreeType library and the face opened from it. The face has to be released first,
// because closing the library also destroys the faces that belong to it.
struct TextRegion::Font {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    int lineHeight = 0;
    int ascent = 0;
    ~Font()
    {
        if (face != nullptr)
            FT_Done_Face(face);
        if (library != nullptr)
            FT_Done_FreeType(library);
    }
};

TextRegion::TextRegion() = default;

TextRegion::TextRegion(long w, long h)
{
    Create(w, h);
}

// Defined here, after Font, so that destroying _font sees the complete type.
TextRegion::~TextRegion() = default;

void TextRegion::Create(long w, long h)
{
    width = static_cast<int>(std::max(0L, w));
    height = static_cast<int>(std::max(0L, h));
    // Lines are padded to a multiple of 4 bytes: a width of 5 needs 15 and gets 16. The mask has
    // no padding, so the two need different index sums.
    stride = (3 * width + 3) & ~3;
    image.assign(static_cast<std::size_t>(stride) * height, 1);
    mask.assign(static_cast<std::size_t>(width) * height, 0);
}

void TextRegion::SetText(const char* t)
{
    // Null counts as empty text, and anything after 1023 bytes is cut off.
    text = t != nullptr ? std::string(t).substr(0, 1023) : std::string();
    CreateFontA();
    Draw();
    CreateMask();
}

void TextRegion::ReDraw()
{
    // Keeps the present font, so it suits a change of colours; a new face or size takes effect
    // only through CreateFontA.
    Draw();
    CreateMask();
}

void TextRegion::measure(int& w, int& h)
{
    w = 0;
    h = 0;
    if (!_font || _font->face == nullptr)
        return;
    int lines = 1;
    int line = 0;
    // Each byte is one character. The unsigned type keeps bytes above 127 from becoming negative
    // character codes.
    for (unsigned char c : text) {
        if (c == '\n') {
            w = std::max(w, line);
            line = 0;
            ++lines;
            continue;
        }
        if (c == '\r')
            continue;
        // Uses the same monochrome target as Draw, so that the measured width agrees with the
        // drawn one. Advances are in 1/64 pixel: 640 means 10 pixels. A glyph that fails to load
        // adds nothing.
        if (FT_Load_Char(_font->face, c, FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) == 0)
            line += static_cast<int>(_font->face->glyph->advance.x >> 6);
    }
    w = std::max(w, line);
    h = lines * _font->lineHeight;
}

void TextRegion::CreateFontA()
{
    auto make = [&](int points) {
        // Each size gets a new Font, which releases the one before. If a step fails the face stays
        // null; measure then gives 0 x 0 and Draw leaves the box transparent.
        _font = std::make_unique<Font>();
        if (FT_Init_FreeType(&_font->library) != 0)
            return;
        const std::string file = fontFileFor(face, bold != 0, italic != 0);
        if (file.empty() || FT_New_Face(_font->library, file.c_str(), 0, &_font->face) != 0) {
            _font->face = nullptr;
            return;
        }
        // Converts points to pixels with rounding: 12 points give 1188 / 72 = 16 and 200 points
        // give 267.
        const int pixels = std::max(1, (points * kPixelsPerInch + 36) / 72);
        FT_Set_Pixel_Sizes(_font->face, 0, static_cast<FT_UInt>(pixels));
        _font->ascent = static_cast<int>(_font->face->size->metrics.ascender >> 6);
        // The descender is negative below the baseline, so subtracting it adds its depth.
        _font->lineHeight = static_cast<int>((_font->face->size->metrics.ascender - _font->face->size->metrics.descender) >> 6);
    };
    if (fontSize > 0) {
        make(fontSize);
        return;
    }
    // Largest size that fits: scale from a big size, then step down.
    make(kFitStartPoints);
    int tw = 0, th = 0;
    measure(tw, th);
    // Empty text has no width and ends here with fontSize unchanged, so the next text can still be
    // fitted.
    if (width <= 0 || height <= 0 || tw <= 0 || th <= 0)
        return;
    const double rw = static_cast<double>(tw + 1) / width;
    const double rh = static_cast<double>(th + 1) / height;
    // Text 399 pixels wide at 200 points in a box 100 wide gives rw = 4 and a first guess of 50.
    // Widths do not scale exactly with the size, because of hinting and whole pixels, so the loop
    // measures again and steps down.
    int s = static_cast<int>(kFitStartPoints / std::max(rw, rh));
    for (;;) {
        if (s <= 2)
            break;
        make(s);
        measure(tw, th);
        if (tw + 1 <= width && th + 1 <= height)
            break;
        --s;
    }
    // The size found is stored, so later calls take the fixed-size path above until fontSize is
    // set to 0 again.
    fontSize = s;
}

void TextRegion::Draw()
{
    std::fill(image.begin(), image.end(), 1);
    if (_font && _font->face != nullptr && width > 0 && height > 0) {
        std::uint8_t fg[3], bg[3];
        bgrOf(textColour, fg);
        bgrOf(background, bg);
        // Clips to the box, so text that is too long or too high is cut off instead of writing
        // past the image.
        auto put = [&](int px, int py, const std::uint8_t* c) {
            if (px >= 0 && py >= 0 && px < width && py < height)
                std::memcpy(&image[static_cast<std::size_t>(py) * stride + 3 * px], c, 3);
        };
        std::size_t start = 0;
        int lineTop = 0;
        // The bound includes text.size(), so empty text and a final line break each give one more
        // empty line. Setting start to end + 1 then ends the loop.
        while (start <= text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            std::string line = text.substr(start, end - start);
            line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
            // Opaque text cells: the line's extent in the background colour.
            int lineWidth = 0;
            for (unsigned char c : line)
                if (FT_Load_Char(_font->face, c, FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) == 0)
                    lineWidth += static_cast<int>(_font->face->glyph->advance.x >> 6);
            // The cells are painted before the glyphs, which would otherwise be covered. Pixels
            // beyond the line's extent keep the key colour and stay transparent.
            for (int py = lineTop; py < lineTop + _font->lineHeight; ++py)
                for (int px = 0; px < lineWidth; ++px)
                    put(px, py, bg);
            int penX = 0;
            for (unsigned char c : line) {
                if (FT_Load_Char(_font->face, c, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0)
                    continue;
                const FT_GlyphSlot g = _font->face->glyph;
                const FT_Bitmap& bm = g->bitmap;
                for (unsigned r = 0; r < bm.rows; ++r)
                    for (unsigned col = 0; col < bm.width; ++col) {
                        const std::uint8_t byte = bm.buffer[static_cast<std::ptrdiff_t>(r) * bm.pitch + col / 8];
                        // Monochrome rows hold 8 pixels per byte with the leftmost in the top bit:
                        // column 10 is bit 5 of byte 1. Other bitmaps have a byte per pixel and
                        // are cut at half intensity, so no blended edge pixels arise.
                        const bool on = bm.pixel_mode == FT_PIXEL_MODE_MONO ? ((byte >> (7 - col % 8)) & 1) != 0
                                                                              : bm.buffer[static_cast<std::ptrdiff_t>(r) * bm.pitch + col] >= 128;
                        if (on)
                            put(penX + g->bitmap_left + static_cast<int>(col),
                                lineTop + _font->ascent - g->bitmap_top + static_cast<int>(r), fg);
                    }
                // Moves by the advance, not by the bitmap width, so characters without any pixels,
                // such as a space, still take up room.
                penX += static_cast<int>(g->advance.x >> 6);
            }
            lineTop += _font->lineHeight;
            start = end + 1;
        }
    }
    // The box image in the frame's own layout.
    if (colour == IVD_COLOR_YUY2) {
        yuy2.assign(static_cast<std::size_t>(width) * height * 2, 0);
        for (int py = 0; py < height; ++py)
            for (int px = 0; px + 1 < width; px += 2) {
                const std::uint8_t* p0 = &image[static_cast<std::size_t>(py) * stride + 3 * px];
                int y0, u0, v0, y1, u1, v1;
                ycbcr(p0, y0, u0, v0);
                ycbcr(p0 + 3, y1, u1, v1);
                std::uint8_t* out = &yuy2[static_cast<std::size_t>(py) * width * 2 + 2 * px];
                out[0] = clampByte(y0);
                // Two neighbouring pixels share the rounded mean of their chroma. With an odd
                // width the last column stays 0.
                out[1] = clampByte((u0 + u1 + 1) / 2);
                out[2] = clampByte(y1);
                out[3] = clampByte((v0 + v1 + 1) / 2);
            }
    } else if (colour == IVD_COLOR_YV12) {
        // Halves are rounded down, so an odd last column or line has luma but no chroma of its
        // own.
        const int cw = width / 2;
        const int ch = height / 2;
        yv12.assign(static_cast<std::size_t>(width) * height + 2 * static_cast<std::size_t>(cw) * ch, 0);
        // Chroma in the frame's order: V (Cr) first, then U (Cb).
        std::uint8_t* v = yv12.data() + static_cast<std::size_t>(width) * height;
        std::uint8_t* u = v + static_cast<std::size_t>(cw) * ch;
        for (int py = 0; py < height; ++py)
            for (int px = 0; px < width; ++px) {
                int yy, cb, cr;
                ycbcr(&image[static_cast<std::size_t>(py) * stride + 3 * px], yy, cb, cr);
                yv12[static_cast<std::size_t>(py) * width + px] = clampByte(yy);
            }
        for (int py = 0; py < ch; ++py)
            for (int px = 0; px < cw; ++px) {
                int sumU = 0, sumV = 0;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx) {
                        int yy, cb, cr;
                        ycbcr(&image[static_cast<std::size_t>(2 * py + dy) * stride + 3 * (2 * px + dx)], yy, cb, cr);
                        sumU += cb;
                        sumV += cr;
                    }
                // Mean of the four pixels in the block, with 2 added for rounding: a sum of 514
                // gives 129.
                u[static_cast<std::size_t>(py) * cw + px] = clampByte((sumU + 2) / 4);
                v[static_cast<std::size_t>(py) * cw + px] = clampByte((sumV + 2) / 4);
            }
    }
}

void TextRegion::CreateMask()
{
    for (int py = 0; py < height; ++py)
        for (int px = 0; px < width; ++px) {
            const std::uint8_t* p = &image[static_cast<std::size_t>(py) * stride + 3 * px];
            // A pixel is transparent only if all three bytes are 1. A text or background colour of
            // exactly that value would vanish as well.
            mask[static_cast<std::size_t>(py) * width + px] = (p[0] == 1 && p[1] == 1 && p[2] == 1) ? 0 : 255;
        }
    if (colour == IVD_COLOR_YUY2) {
        yuy2Mask.assign(static_cast<std::size_t>(width) * height * 2, 0);
        for (std::size_t i = 0; i < yuy2Mask.size(); ++i) {
            const std::size_t line = i / (static_cast<std::size_t>(width) * 2);
            const std::size_t col = i % (static_cast<std::size_t>(width) * 2);
            yuy2Mask[i] = mask[line * width + col / 2];
        }
    } else if (colour == IVD_COLOR_YV12) {
        const int cw = width / 2;
        const int ch = height / 2;
        // The size comes from yv12, so Draw must have run with the same layout and box size before
        // this.
        yv12Mask.assign(yv12.size(), 0);
        std::copy(mask.begin(), mask.end(), yv12Mask.begin());
        std::uint8_t* c1 = yv12Mask.data() + static_cast<std::size_t>(width) * height;
        // Chroma follows the mask of the top left pixel in each 2 x 2 block. Both planes need the
        // same mask, so the second is a copy of the first.
        for (int py = 0; py < ch; ++py)
            for (int px = 0; px < cw; ++px)
                c1[static_cast<std::size_t>(py) * cw + px] = mask[static_cast<std::size_t>(2 * py) * width + 2 * px];
        std::copy(c1, c1 + static_cast<std::size_t>(cw) * ch, c1 + static_cast<std::size_t>(cw) * ch);
    }
}

} // namespace mrv::fennimore
