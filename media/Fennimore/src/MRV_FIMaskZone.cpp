#include "mrv/fennimore/MRV_FIMaskZone.h"

#include "Luma.h"

#include <cstring>

namespace mrv::fennimore {
namespace {

void fill(std::uint8_t* plane, int pitch, int x0, int y0, int bytes, int lines, std::uint8_t value, int step = 1)
{
    for (int y = y0; y < y0 + lines; ++y) {
        std::uint8_t* line = plane + static_cast<std::ptrdiff_t>(y) * pitch;
        for (int x = x0; x < x0 + bytes; ++x)
            line[x * step] = value;
    }
}

} // namespace

int MRV_FIMaskZone::SetFilterProps(const void* props, int size)
{
    if (props == nullptr || size != static_cast<int>(sizeof(ZoneProps)))
        return 0;
    ZoneProps z;
    std::memcpy(&z, props, sizeof z);
    auto inRange = [](std::int32_t v) { return v >= 0 && v <= 1000; };
    if (!inRange(z.left) || !inRange(z.top) || !inRange(z.right) || !inRange(z.bottom) || z.right < z.left ||
        z.bottom < z.top)
        return 1;
    _zone = z;
    return 0;
}

int MRV_FIMaskZone::Initialize(const FrameHeader* header)
{
    if (header == nullptr || !IsSupportedColour(static_cast<int>(header->biCompression)))
        return 1;
    BaseVideoFilter::Initialize(header);
    const long long W = width();
    const long long H = height();
    const ZoneProps& z = _zone;
    _luma.y0 = static_cast<int>(z.top * H / 1000);
    _luma.height = static_cast<int>((z.bottom - z.top) * H / 1000);
    _chroma = {};
    switch (colour()) {
    case IVD_COLOR_RGB:
    case IVD_COLOR_BGR:
        _luma.x0 = static_cast<int>((W * z.left / 1000) * 3);
        _luma.width = static_cast<int>((z.right - z.left) * W / 1000 * 3);
        break;
    case IVD_COLOR_YUY2:
        _luma.x0 = static_cast<int>(W * z.left / 1000);
        _luma.width = static_cast<int>((z.right - z.left) * W / 1000);
        _chroma = {static_cast<int>((W / 2) * z.left / 1000), _luma.y0,
                   static_cast<int>((W / 2) * (z.right - z.left) / 1000), _luma.height};
        break;
    case IVD_COLOR_YV12:
        _luma.x0 = static_cast<int>(W * z.left / 1000);
        _luma.width = static_cast<int>((z.right - z.left) * W / 1000);
        _chroma = {static_cast<int>((W / 2) * z.left / 1000), static_cast<int>((H / 2) * z.top / 1000),
                   static_cast<int>((W / 2) * (z.right - z.left) / 1000),
                   static_cast<int>((z.bottom - z.top) * (H / 2) / 1000)};
        break;
    default:
        break;
    }
    return 0;
}

int MRV_FIMaskZone::Transform()
{
    if (_dest == nullptr || _luma.width <= 0 || _luma.height <= 0)
        return 0;
    const int h = height();
    switch (colour()) {
    case IVD_COLOR_RGB:
    case IVD_COLOR_BGR:
        fill(_dest, _pitch, _luma.x0, _luma.y0, _luma.width, _luma.height, 0);
        break;
    case IVD_COLOR_YUY2:
        // Luma bytes at 2x; U and V of pixel pair j at 4j + 1 and 4j + 3.
        fill(_dest, _pitch, _luma.x0, _luma.y0, _luma.width, _luma.height, 0, 2);
        fill(_dest + 1, _pitch, _chroma.x0, _chroma.y0, _chroma.width, _chroma.height, 128, 4);
        fill(_dest + 3, _pitch, _chroma.x0, _chroma.y0, _chroma.width, _chroma.height, 128, 4);
        break;
    case IVD_COLOR_YV12:
        fill(_dest, _pitch, _luma.x0, _luma.y0, _luma.width, _luma.height, 0);
        fill(detail::yv12Chroma1(_dest, _pitch, h), _pitch / 2, _chroma.x0, _chroma.y0, _chroma.width, _chroma.height,
             128);
        fill(detail::yv12Chroma2(_dest, _pitch, h), _pitch / 2, _chroma.x0, _chroma.y0, _chroma.width, _chroma.height,
             128);
        break;
    default:
        break;
    }
    return 0;
}

} // namespace mrv::fennimore
