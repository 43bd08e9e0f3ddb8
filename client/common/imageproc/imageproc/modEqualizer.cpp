#include "imageproc/modEqualizer.h"

#include <algorithm>
#include <cmath>

namespace mrv::player::modEqualizer {
namespace {

// Nearest byte, halves to even; what lies outside 0..255 is held at its end
// (samples that stand for more rows or columns than the frame has can count
// past the frame's size).
std::uint8_t toByte(double v)
{
    const double r = std::nearbyint(v);
    return static_cast<std::uint8_t>(std::clamp(r, 0.0, 255.0));
}

void applyMap(const FramePixels& frame, const ToneMap& map)
{
    if (!frame.pixels || frame.width <= 0 || frame.height <= 0)
        return;
    for (std::int32_t y = 0; y < frame.height; ++y) {
        std::uint8_t* p = frame.pixels + y * frame.bytesPerLine;
        for (std::int32_t x = 0; x < frame.width; ++x, p += frame.bytesPerPixel) {
            p[0] = map[p[0]];
            p[1] = map[p[1]];
            p[2] = map[p[2]];
        }
    }
}

} // namespace

ToneMap EqualizationMap(const FramePixels& frame, double level)
{
    ToneMap merged{};
    for (int i = 0; i < 256; ++i)
        merged[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    if (!frame.pixels || frame.width <= 0 || frame.height <= 0 || level <= 0)
        return merged;
    level = std::min(level, 1.0);
    // A sample every (width / 80) pixels each way; frames narrower than 160
    // pixels still step by 2, never by 0.
    const std::int32_t step = std::max(frame.width / 160 * 2, 2);
    // Every other sampled row is shifted by 2 pixels (a quarter of the step
    // at 640 pixels); a step of 2 shifts by half of it instead, so that those
    // rows keep all their samples.
    const std::int32_t shift = step > 2 ? 2 : 1;
    const double weight = double(step) * step;
    const double f = 255.0 / (double(frame.width) * frame.height);
    std::array<std::array<double, 256>, 3> counts{};
    int row = 0;
    for (std::int32_t y = 0; y < frame.height; y += step, ++row) {
        const std::uint8_t* line = frame.pixels + y * frame.bytesPerLine;
        for (std::int32_t x = row % 2 == 0 ? 0 : shift; x < frame.width; x += step) {
            const std::uint8_t* p = line + std::ptrdiff_t{x} * frame.bytesPerPixel;
            for (int c = 0; c < 3; ++c)
                counts[static_cast<std::size_t>(c)][p[c]] += weight;
        }
    }
    std::array<ToneMap, 3> maps{};
    for (std::size_t c = 0; c < 3; ++c) {
        double sum = 0;
        for (std::size_t i = 0; i < 256; ++i) {
            sum += counts[c][i];
            const double equalized = f * sum;
            maps[c][i] = toByte(level >= 0.5 ? equalized : (1 - 2 * level) * double(i) + 2 * level * equalized);
        }
        if (level >= 0.5) {
            // Beyond a plain equalisation the map is folded into itself; an
            // entry below j reads its already folded value.
            const double w = 2 * (level - 0.5);
            for (std::size_t j = 0; j < 256; ++j) {
                const std::uint8_t t = toByte((1 - w) * maps[c][j]);
                maps[c][j] = toByte(w * maps[c][maps[c][j]] + t);
            }
        }
    }
    for (std::size_t j = 0; j < 256; ++j)
        merged[j] = toByte(0.33333 * maps[0][j] + 0.33333 * maps[1][j] + 0.33333 * maps[2][j]);
    return merged;
}

void EqualizeImage(const FramePixels& frame, double& level)
{
    if (level > 1)
        level = 1;
    if (level <= 0)
        return;
    applyMap(frame, EqualizationMap(frame, level));
}

void LevelCache::AdjustLevels(const FramePixels& frame, std::uint8_t black, std::uint8_t white, double gamma)
{
    if (black == 0 && white == 0 && gamma == 0)
        return;
    if (black != black_ || white != white_ || gamma != gamma_) {
        black_ = black;
        white_ = white;
        gamma_ = gamma;
        if (black < white) {
            for (int i = 0; i < 256; ++i) {
                double v = 0;
                if (i >= white)
                    v = 255;
                else if (i >= black)
                    v = std::pow(double(i - black) / double(white - black), 1 / gamma) * 255;
                map_[static_cast<std::size_t>(i)] = toByte(v);
            }
            ++builds_;
        }
    }
    applyMap(frame, map_);
}

void AdjustLevels(const FramePixels& frame, std::uint8_t black, std::uint8_t white, double gamma)
{
    static LevelCache cache;
    cache.AdjustLevels(frame, black, white, gamma);
}

} // namespace mrv::player::modEqualizer
