#pragma once
// Text boxes written into the picture. Each box (TextRegion) is a rectangle
// of the frame (in thousandths of its size) with its own text, font, size,
// style and colours. Text is rasterised only when props or the format change,
// into a box image with a mask; each frame then copies the masked pixels.
#include "mrv/fennimore/IVideoFilter.h"
#include "mrv/fennimore/TextRegion.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace mrv::fennimore {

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
