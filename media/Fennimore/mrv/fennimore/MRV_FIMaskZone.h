#pragma once
// Privacy mask: blanks one rectangle of the picture (black; neutral chroma in
// YUY2 and YV12). The pixel rectangle is derived at Initialize from the props
// held then.
#include "mrv/fennimore/IVideoFilter.h"

namespace mrv::fennimore {

// Rectangle in thousandths of the frame width (left, right) and height.
#pragma pack(push, 1)
struct ZoneProps {
    std::int32_t left;
    std::int32_t top;
    std::int32_t right;
    std::int32_t bottom;
};
#pragma pack(pop)

class MRV_FIMaskZone : public BaseVideoFilter {
public:
    int Initialize(const FrameHeader* header) override;
    int Transform() override;
    // Exactly 16 bytes (ZoneProps), else ignored (0). A rectangle outside
    // 0..1000 or with right < left or bottom < top is refused with 1.
    int SetFilterProps(const void* props, int size) override;

private:
    struct Area {
        int x0 = 0, y0 = 0, width = 0, height = 0;
    };
    ZoneProps _zone{0, 0, 0, 0};
    Area _luma;   // bytes for packed 24-bit, pixels otherwise
    Area _chroma; // in the chroma planes (YUY2: pixel pairs)
};

} // namespace mrv::fennimore
