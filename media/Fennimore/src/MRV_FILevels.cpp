#include "mrv/fennimore/MRV_FILevels.h"

#include "Luma.h"

#include <cmath>
#include <cstring>

namespace mrv::fennimore {

MRV_FILevels::MRV_FILevels()
{
    for (int i = 0; i < 256; ++i)
        _table[i] = i;
}

int MRV_FILevels::Initialize(const FrameHeader* header)
{
    if (header == nullptr || !IsSupportedColour(static_cast<int>(header->biCompression)))
        return 1;
    return BaseVideoFilter::Initialize(header);
}

int MRV_FILevels::SetFilterProps(const void* props, int size)
{
    if (props == nullptr || size < static_cast<int>(sizeof(LevelsProps)))
        return 1;
    LevelsProps p;
    std::memcpy(&p, props, sizeof p);
    const int b = p.black;
    const int w = p.white;
    const double g = p.gamma;
    // The table has 256 entries and the curve divides by w - b and by gamma.
    if (b < 0 || b > 255 || w < 1 || w > 256 || !std::isfinite(g) || g <= 0.0)
        return 1;
    for (int i = 0; i < 256; ++i) {
        if (b >= w)
            _table[i] = i < w ? 0 : 255;
        else if (i < b)
            _table[i] = 0;
        else if (i >= w)
            _table[i] = 255;
        else
            _table[i] = static_cast<int>(255.0 * std::pow(static_cast<double>(i - b) / (w - b), 1.0 / g));
    }
    return 0;
}

int MRV_FILevels::Transform()
{
    if (_dest == nullptr)
        return 0;
    detail::forEachLuma(_dest, _pitch, width(), height(), colour(),
                        [&](std::uint8_t& v) { v = static_cast<std::uint8_t>(_table[v]); });
    return 0;
}

} // namespace mrv::fennimore
