#include "mrv/fennimore/MRV_FIMirror.h"

#include "Luma.h"

#include <algorithm>
#include <cstring>

namespace mrv::fennimore {
namespace {

void flipLines(std::uint8_t* plane, int pitch, int lineBytes, int lines, std::vector<std::uint8_t>& scratch)
{
    scratch.resize(static_cast<std::size_t>(lineBytes));
    for (int top = 0, bottom = lines - 1; top < bottom; ++top, --bottom) {
        std::uint8_t* a = plane + static_cast<std::ptrdiff_t>(top) * pitch;
        std::uint8_t* b = plane + static_cast<std::ptrdiff_t>(bottom) * pitch;
        std::memcpy(scratch.data(), a, static_cast<std::size_t>(lineBytes));
        std::memcpy(a, b, static_cast<std::size_t>(lineBytes));
        std::memcpy(b, scratch.data(), static_cast<std::size_t>(lineBytes));
    }
}

// Reverses units of `unit` bytes within each line.
void mirrorLines(std::uint8_t* plane, int pitch, int units, int unit, int lines)
{
    for (int y = 0; y < lines; ++y) {
        std::uint8_t* line = plane + static_cast<std::ptrdiff_t>(y) * pitch;
        for (int l = 0, r = units - 1; l < r; ++l, --r)
            std::swap_ranges(line + l * unit, line + (l + 1) * unit, line + r * unit);
    }
}

} // namespace

int MRV_FIMirror::Initialize(const FrameHeader* header)
{
    if (header == nullptr || !IsSupportedColour(static_cast<int>(header->biCompression)))
        return 1;
    return BaseVideoFilter::Initialize(header);
}

void MRV_FIMirror::GetBitmapInfo(FrameHeader* header)
{
    if (header == nullptr)
        return;
    *header = _bih;
    header->biClrUsed = _mode == 1 ? 1 : 0;
}

int MRV_FIMirror::SetFilterProps(const void* props, int size)
{
    if (props == nullptr || size < 2)
        return 1;
    std::int16_t mode = 0;
    std::memcpy(&mode, props, sizeof mode);
    if (mode < 0 || mode > 2)
        return 1;
    if (mode != _mode) {
        _mode = mode;
        sendEvent(FI_EVENT_FORMAT_CHANGED, nullptr, 0);
    }
    return 0;
}

int MRV_FIMirror::Transform()
{
    if (_dest == nullptr)
        return 0;
    const int w = width();
    const int h = height();
    const bool leftRight = _mode == 1 || _mode == 2;
    const bool upDown = _mode == 0 || _mode == 2;
    switch (colour()) {
    case IVD_COLOR_RGB:
    case IVD_COLOR_BGR:
        if (leftRight)
            mirrorLines(_dest, _pitch, w, 3, h);
        if (upDown)
            flipLines(_dest, _pitch, 3 * w, h, _line);
        break;
    case IVD_COLOR_YUY2:
        if (leftRight) {
            // Pixel pairs reverse; within a pair the two luma samples swap and
            // the chroma stays with the pair.
            mirrorLines(_dest, _pitch, w / 2, 4, h);
            for (int y = 0; y < h; ++y) {
                std::uint8_t* line = _dest + static_cast<std::ptrdiff_t>(y) * _pitch;
                for (int j = 0; j < w / 2; ++j)
                    std::swap(line[4 * j], line[4 * j + 2]);
            }
        }
        if (upDown)
            flipLines(_dest, _pitch, 2 * w, h, _line);
        break;
    case IVD_COLOR_YV12: {
        std::uint8_t* planes[3] = {_dest, detail::yv12Chroma1(_dest, _pitch, h), detail::yv12Chroma2(_dest, _pitch, h)};
        for (int p = 0; p < 3; ++p) {
            const int pw = p == 0 ? w : w / 2;
            const int ph = p == 0 ? h : h / 2;
            const int pitch = p == 0 ? _pitch : _pitch / 2;
            if (leftRight)
                mirrorLines(planes[p], pitch, pw, 1, ph);
            if (upDown)
                flipLines(planes[p], pitch, pw, ph, _line);
        }
        break;
    }
    default:
        break;
    }
    return 0;
}

} // namespace mrv::fennimore
