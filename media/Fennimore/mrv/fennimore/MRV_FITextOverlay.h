#pragma once
// Text boxes written into the picture. Each box is a rectangle of the frame
// (in thousandths of its size) with its own text, font, size, style and
// colours. Text is rasterised only when props or the format change, into a
// box image with a mask; each frame then copies the masked pixels.
#include "mrv/fennimore/IVideoFilter.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace mrv::fennimore {

// Windows-style colour value 0x00BBGGRR.
using COLORREF = std::uint32_t;

#pragma pack(push, 1)
struct TextBoxProps {
    std::uint16_t left;   // thousandths of the frame width
    std::uint16_t top;    // thousandths of the frame height
    std::uint16_t width;  // thousandths of the frame width
    std::uint16_t height; // thousandths of the frame height
    char face[128];       // NUL-terminated; at most 31 characters are used
    std::uint16_t size;   // points; 0 = the largest size that fits the box
    std::uint8_t bold;
    std::uint8_t italic;
    std::uint32_t textColour;
    std::int32_t background; // -1 = none (the key colour)
    char text[256];          // NUL-terminated; line breaks start new lines
};
#pragma pack(pop)
static_assert(sizeof(TextBoxProps) == 404);

class MRV_FITextOverlay : public BaseVideoFilter {
public:
    // Pixels of the box image that carry nothing have this colour.
    static constexpr COLORREF kKeyColour = 0x010101;

    class TextRegion {
    public:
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

    MRV_FITextOverlay();
    ~MRV_FITextOverlay() override;
    MRV_FITextOverlay(const MRV_FITextOverlay& other);
    MRV_FITextOverlay& operator=(const MRV_FITextOverlay& other);

    int Initialize(const FrameHeader* header) override;
    int Transform() override;
    // The block: int32 n, then n TextBoxProps. Size 0 is ignored. Boxes beyond
    // the block's size are not read; boxes are clipped to the frame.
    int SetFilterProps(const void* props, int size) override;

    int boxCount() const { return static_cast<int>(_boxes.size()); }
    const TextRegion& box(int i) const { return *_boxes[static_cast<std::size_t>(i)]; }

private:
    void InitFilter();

    int _w = 0, _h = 0, _colour = 0;
    std::vector<std::uint8_t> _props;
    bool _initialised = false;
    std::vector<std::unique_ptr<TextRegion>> _boxes;
};

} // namespace mrv::fennimore
