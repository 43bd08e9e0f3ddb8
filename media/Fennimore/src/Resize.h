#pragma once
// Resizing of one rectangle of an 8-bit plane (1 or 3 interleaved channels).
// Destination pixel (xd, yd) samples the source at (xd x sw / dw, yd x sh / dh)
// inside the rectangle; neighbours beyond its edge repeat the edge.
#include <cstdint>

namespace mrv::fennimore::detail {

enum Interpolation : int {
    kNearest = 1,
    kLinear = 2,
    kCubic = 4,
};

void resizeRect(const std::uint8_t* src, int srcPitch, int channels, int sw, int sh, std::uint8_t* dst,
                int dstPitch, int dw, int dh, int interpolation);

} // namespace mrv::fennimore::detail
