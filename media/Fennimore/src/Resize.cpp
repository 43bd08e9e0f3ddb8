#include "Resize.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace mrv::fennimore::detail {
namespace {

inline std::uint8_t clampByte(double v)
{
    return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

// Catmull-Rom weights for the four neighbours at fraction t.
inline void cubicWeights(double t, double w[4])
{
    const double t2 = t * t;
    const double t3 = t2 * t;
    w[0] = -0.5 * t3 + t2 - 0.5 * t;
    w[1] = 1.5 * t3 - 2.5 * t2 + 1.0;
    w[2] = -1.5 * t3 + 2.0 * t2 + 0.5 * t;
    w[3] = 0.5 * t3 - 0.5 * t2;
}

} // namespace

void resizeRect(const std::uint8_t* src, int srcPitch, int channels, int sw, int sh, std::uint8_t* dst,
                int dstPitch, int dw, int dh, int interpolation)
{
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0)
        return;
    const double fx = static_cast<double>(sw) / dw;
    const double fy = static_cast<double>(sh) / dh;
    auto at = [&](int x, int y, int c) {
        x = std::clamp(x, 0, sw - 1);
        y = std::clamp(y, 0, sh - 1);
        return static_cast<double>(src[static_cast<std::ptrdiff_t>(y) * srcPitch + x * channels + c]);
    };
    for (int yd = 0; yd < dh; ++yd) {
        const double ys = yd * fy;
        const int y0 = static_cast<int>(std::floor(ys));
        const double ty = ys - y0;
        std::uint8_t* out = dst + static_cast<std::ptrdiff_t>(yd) * dstPitch;
        for (int xd = 0; xd < dw; ++xd) {
            const double xs = xd * fx;
            const int x0 = static_cast<int>(std::floor(xs));
            const double tx = xs - x0;
            for (int c = 0; c < channels; ++c) {
                double v;
                if (interpolation == kLinear) {
                    const double top = at(x0, y0, c) * (1 - tx) + at(x0 + 1, y0, c) * tx;
                    const double bottom = at(x0, y0 + 1, c) * (1 - tx) + at(x0 + 1, y0 + 1, c) * tx;
                    v = top * (1 - ty) + bottom * ty;
                } else if (interpolation == kCubic) {
                    double wx[4];
                    double wy[4];
                    cubicWeights(tx, wx);
                    cubicWeights(ty, wy);
                    v = 0;
                    for (int j = 0; j < 4; ++j) {
                        double row = 0;
                        for (int i = 0; i < 4; ++i)
                            row += wx[i] * at(x0 - 1 + i, y0 - 1 + j, c);
                        v += wy[j] * row;
                    }
                } else {
                    v = at(x0, y0, c);
                }
                out[xd * channels + c] = clampByte(v);
            }
        }
    }
}

} // namespace mrv::fennimore::detail
