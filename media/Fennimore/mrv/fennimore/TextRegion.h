#pragma once
// One text box of the text overlay filter (MRV_FITextOverlay): a rectangle
// of the frame with its own text, font, size, style and colours, rasterised
// when its text is set into a 24-bit box image with a mask, and into the
// frame's own layout (YUY2 or YV12) with its mask where the frame has one.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace mrv::fennimore {

// Windows-style colour value 0x00BBGGRR.
using COLORREF = std::uint32_t;

class TextRegion {
public:
    // Pixels of the box image that carry nothing have this colour.
    static constexpr COLORREF kKeyColour = 0x010101;

    TextRegion();
    TextRegion(long width, long height);
    ~TextRegion();
    TextRegion(const TextRegion&) = delete;
    TextRegion& operator=(const TextRegion&) = delete;

    void Create(long width, long height);
    void SetText(const char* text);
    void ReDraw();

    int x = 0, y = 0;          // top-left corner in frame pixels
    int width = 0, height = 0; // pixels
    int stride = 0;            // of the box image: 3 x width rounded up to 4
    int fontSize = 0;          // points
    char face[32] = {};
    std::uint8_t bold = 0, italic = 0;
    COLORREF textColour = 0xFFFFFF;
    COLORREF background = kKeyColour;
    int colour = 0; // of the frame
    std::vector<std::uint8_t> image; // 24-bit top-down box image, bytes B, G, R
    std::vector<std::uint8_t> mask;  // width x height, 255 where the box shows
    std::vector<std::uint8_t> yuy2, yuy2Mask; // YUY2 frames
    std::vector<std::uint8_t> yv12, yv12Mask; // YV12 frames (planar, luma then chroma)
    std::string text;

private:
    struct Font;
    void CreateFontA();
    void Draw();
    void CreateMask();
    // Size of the text block at the current font (width, height).
    void measure(int& w, int& h);

    std::unique_ptr<Font> _font;
};

} // namespace mrv::fennimore
