#pragma once
// Tone changes of one decoded frame in place, for windows that decode their
// frames themselves rather than letting a camera control draw them (the
// player's smart search): histogram equalisation at a strength, and a black
// point / white point / gamma curve. Both build one 256-entry map and pass
// the blue, green and red byte of every pixel through it; a fourth byte of
// a pixel is left as it is.
#include <array>
#include <cstddef>
#include <cstdint>

namespace mrv::player::modEqualizer {

// Pixels as a frame holds them: rows `bytesPerLine` apart, 3 (B, G, R) or
// 4 (B, G, R, unused) bytes per pixel.
struct FramePixels {
    std::uint8_t* pixels = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t bytesPerPixel = 3;
    std::ptrdiff_t bytesPerLine = 0;
};

// A frame object's pixels (CMRVM4Dib and the like).
template <class Frame>
FramePixels pixelsOf(Frame& frame)
{
    return {frame.ImagePtr(), frame.Width(), frame.Height(), 3, frame.BytesPerLine()};
}

using ToneMap = std::array<std::uint8_t, 256>;

// The equalisation map of a level from 0 (identity) through 0.5 (a plain
// equalisation) to 1 (a double one), from a grid of samples that stand for
// the pixels around them.
ToneMap EqualizationMap(const FramePixels& frame, double level);

// Level 0 leaves the frame as it is; a level above 1 is taken as 1 and the
// caller's variable becomes 1.
void EqualizeImage(const FramePixels& frame, double& level);

// The last level settings and their map: a frame shown after another with
// the same settings costs only the pass over its pixels.
class LevelCache {
public:
    // Black, white and gamma all 0 leave the frame as it is. A black point
    // not below the white point keeps the previous map.
    void AdjustLevels(const FramePixels& frame, std::uint8_t black, std::uint8_t white, double gamma);
    const ToneMap& map() const { return map_; }
    // How often the map was built (the cache's tests).
    int builds() const { return builds_; }

private:
    std::uint8_t white_ = 0;
    std::uint8_t black_ = 0;
    double gamma_ = 0;
    ToneMap map_{};
    int builds_ = 0;
};

// Through the program's one cache.
void AdjustLevels(const FramePixels& frame, std::uint8_t black, std::uint8_t white, double gamma);

template <class Frame>
void EqualizeImage(Frame& frame, double& level)
{
    EqualizeImage(pixelsOf(frame), level);
}

template <class Frame>
void AdjustLevels(Frame& frame, std::uint8_t black, std::uint8_t white, double gamma)
{
    AdjustLevels(pixelsOf(frame), black, white, gamma);
}

} // namespace mrv::player::modEqualizer
