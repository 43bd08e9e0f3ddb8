/*
 * Spreads the brightness levels of each frame by histogram equalisation, in place. Transform goes
 * over the picture twice: the first pass counts levels into _hist, buildTables turns the counts
 * into _table, and the second pass replaces each byte through it. Packed 24-bit pictures use one
 * table per channel; in YUY2 and YV12 only luma is changed. Initialize must come first, as it sets
 * the scale _k from the picture size.
 */
#include "mrv/fennimore/MRV_FIEqualizer.h"

#include "Luma.h"

#include <cstring>

namespace mrv::fennimore {

int MRV_FIEqualizer::Initialize(const FrameHeader* header)
{
    if (header == nullptr || !IsSupportedColour(static_cast<int>(header->biCompression)))
        return 1;
    BaseVideoFilter::Initialize(header);
    const double pixels = static_cast<double>(width()) * height();
    _k = pixels > 0 ? 255.0 / pixels : 0.0;
    return 0;
}

int MRV_FIEqualizer::SetFilterProps(const void* props, int size)
{
    double strength = 0.5;
    // With no usable block the strength falls back to 0.5, replacing an earlier value.
    if (props != nullptr && size >= 8)
        std::memcpy(&strength, props, sizeof strength);
    _strength = strength;
    return 0;
}

void MRV_FIEqualizer::buildTables(int channels)
{
    const double a = _strength;
    for (int ch = 0; ch < channels; ++ch) {
        double c = 0;
        for (int i = 0; i < 256; ++i) {
            c += _hist[ch][i];
            // Strength 0 keeps the level, 0.5 takes the equalised one. For 510 pixels _k is 0.5;
            // with 102 of them at or below level 101, strength 0.5 maps 101 to 51 and strength
            // 0.25 maps it to 76.
            if (a <= 0.5)
                _table[ch][i] = static_cast<int>(2 * a * c * _k + i * (1 - 2 * a));
            else
                _table[ch][i] = static_cast<int>(c * _k);
        }
    }
    auto meanFirst = [&](int i) {
        _table[0][i] = static_cast<int>((_table[1][i] + _table[0][i] + _table[2][i]) * 0.33333);
    };
    if (a > 0.5) {
        const double beta = (a - 0.5) * 2;
        for (int i = 0; i < 256; ++i) {
            for (int ch = 0; ch < channels; ++ch) {
                const int t = _table[ch][i] & 0xFF;
                _table[ch][i] = static_cast<int>(beta * _table[ch][t] + (1 - beta) * _table[ch][i]);
            }
            if (channels == 3)
                meanFirst(i);
        }
    } else if (channels == 3) {
        for (int i = 0; i < 256; ++i)
            meanFirst(i);
    }
    // The strength is not limited on entry, so a blend can leave 0..255; the clamp keeps the byte
    // casts in Transform from wrapping.
    for (int ch = 0; ch < channels; ++ch)
        for (int& v : _table[ch])
            v = v < 0 ? 0 : (v > 255 ? 255 : v);
}

int MRV_FIEqualizer::Transform()
{
    if (_dest == nullptr || _k == 0.0)
        return 0;
    std::memset(_hist, 0, sizeof _hist);
    const int w = width();
    const int h = height();
    if (colour() == IVD_COLOR_RGB || colour() == IVD_COLOR_BGR) {
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* line = _dest + static_cast<std::ptrdiff_t>(y) * _pitch;
            for (int x = 0; x < w; ++x)
                for (int ch = 0; ch < 3; ++ch)
                    ++_hist[ch][line[3 * x + ch]];
        }
        buildTables(3);
        for (int y = 0; y < h; ++y) {
            std::uint8_t* line = _dest + static_cast<std::ptrdiff_t>(y) * _pitch;
            for (int x = 0; x < w; ++x)
                for (int ch = 0; ch < 3; ++ch)
                    line[3 * x + ch] = static_cast<std::uint8_t>(_table[ch][line[3 * x + ch]]);
        }
        return 0;
    }
    detail::forEachLuma(_dest, _pitch, w, h, colour(), [&](std::uint8_t& v) { ++_hist[0][v]; });
    buildTables(1);
    detail::forEachLuma(_dest, _pitch, w, h, colour(),
                        [&](std::uint8_t& v) { v = static_cast<std::uint8_t>(_table[0][v]); });
    return 0;
}

} // namespace mrv::fennimore
