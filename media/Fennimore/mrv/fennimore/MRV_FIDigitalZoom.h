#pragma once
// Digital zoom: enlarges one rectangle of the picture to the whole frame.
#include "mrv/fennimore/IVideoFilter.h"

#include <vector>

namespace mrv::fennimore {

#pragma pack(push, 1)
struct ZoomProps {
    std::int32_t x;      // pixels
    std::int32_t y;
    std::int32_t width;  // rounded down to a multiple of 4
    std::int32_t height; // rounded down to a multiple of 2
    std::int32_t mode;   // 0 off, 1 nearest neighbour, 2 linear, 3 cubic
};
#pragma pack(pop)

class MRV_FIDigitalZoom : public BaseVideoFilter {
public:
    int Initialize(const FrameHeader* header) override;
    int Transform() override;
    // Exactly 20 bytes (ZoomProps), else ignored (0). Negative fields and
    // modes other than 0..3 are refused with 1. A rectangle that does not
    // fit the frame leaves the frame unchanged until props bring it inside.
    int SetFilterProps(const void* props, int size) override;

    ZoomProps props() const { return _zoom; }

private:
    ZoomProps _zoom{0, 0, 0, 0, 0};
    std::vector<std::uint8_t> _scratch;
};

} // namespace mrv::fennimore
