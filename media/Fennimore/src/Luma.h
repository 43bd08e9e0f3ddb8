#pragma once
// Walks the bytes a luma-only or all-bytes table applies to.
#include "mrv/fennimore/IVideoFilter.h"

#include <cstdint>

namespace mrv::fennimore::detail {

// Calls f(byte&) for every luma byte of a YUY2 or YV12 picture, or for every
// byte of the used line of a packed 24-bit picture.
template <typename F>
void forEachLuma(std::uint8_t* frame, int pitch, int width, int height, int colour, F&& f)
{
    for (int y = 0; y < height; ++y) {
        std::uint8_t* line = frame + static_cast<std::ptrdiff_t>(y) * pitch;
        if (colour == IVD_COLOR_YUY2) {
            for (int x = 0; x < width; ++x)
                f(line[2 * x]);
        } else if (colour == IVD_COLOR_YV12) {
            for (int x = 0; x < width; ++x)
                f(line[x]);
        } else {
            for (int x = 0; x < 3 * width; ++x)
                f(line[x]);
        }
    }
}

// Chroma planes of a YV12 picture whose luma plane has `pitch` bytes per line.
inline std::uint8_t* yv12Chroma1(std::uint8_t* frame, int pitch, int height)
{
    return frame + static_cast<std::ptrdiff_t>(pitch) * height;
}
inline std::uint8_t* yv12Chroma2(std::uint8_t* frame, int pitch, int height)
{
    return frame + static_cast<std::ptrdiff_t>(pitch) * height + static_cast<std::ptrdiff_t>(pitch / 2) * (height / 2);
}

} // namespace mrv::fennimore::detail
