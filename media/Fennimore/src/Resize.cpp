/*
 * Scales a rectangle of interleaved 8-bit samples by picking, by linear blending or by a cubic
 * filter. The first two share a table of source positions for each axis, built once by taps, while
 * the cubic path works out its positions and weights as it goes. Source and destination must not
 * overlap, since source lines are read again after output has been written.
 */
#include "Resize.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace mrv::fennimore::detail {
namespace {

inline std::uint8_t clampByte(double v)
{
    // Needed for the cubic path, whose negative weights can overshoot 0..255 next to sharp edges.
    return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

// Catmull-Rom weights for the four neighbours at fraction t.
inline void cubicWeights(double t, double w[4])
{
    const double t2 = t * t;
    const double t3 = t2 * t;
    // The weights add up to 1, so flat areas keep their value. At t = 0 only w[1] counts; at t =
    // 0.5 they are -0.0625, 0.5625, 0.5625 and -0.0625.
    w[0] = -0.5 * t3 + t2 - 0.5 * t;
    w[1] = 1.5 * t3 - 2.5 * t2 + 1.0;
    w[2] = -1.5 * t3 + 2.0 * t2 + 0.5 * t;
    w[3] = 0.5 * t3 - 0.5 * t2;
}

// Source position of each destination column or line: the sample before it,
// the one after it (edges repeat) and the weight of the second in 1/256.
struct Tap {
    int i0, i1, w1;
};

std::vector<Tap> taps(int dst, int src)
{
    std::vector<Tap> out(static_cast<std::size_t>(dst));
    const double f = static_cast<double>(src) / dst;
    for (int d = 0; d < dst; ++d) {
        const double s = d * f;
        const int i0 = std::min(static_cast<int>(std::floor(s)), src - 1);
        // Scaling 2 samples to 4 gives d = 1 the position 0.5, hence {0, 1, 128}. For d = 3 the
        // position is 1.5 and both indices are 1, so the edge repeats.
        out[static_cast<std::size_t>(d)] = {i0, std::min(i0 + 1, src - 1), static_cast<int>(std::lround((s - i0) * 256))};
    }
    return out;
}

} // namespace

void resizeRect(const std::uint8_t* src, int srcPitch, int channels, int sw, int sh, std::uint8_t* dst,
                int dstPitch, int dw, int dh, int interpolation)
{
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0)
        return;
    if (interpolation != kCubic) {
        const std::vector<Tap> xs = taps(dw, sw);
        const std::vector<Tap> ys = taps(dh, sh);
        for (int yd = 0; yd < dh; ++yd) {
            const Tap ty = ys[static_cast<std::size_t>(yd)];
            const std::uint8_t* r0 = src + static_cast<std::ptrdiff_t>(ty.i0) * srcPitch;
            const std::uint8_t* r1 = src + static_cast<std::ptrdiff_t>(ty.i1) * srcPitch;
            std::uint8_t* out = dst + static_cast<std::ptrdiff_t>(yd) * dstPitch;
            if (interpolation != kLinear) {
                // Takes the sample at or before the position rather than the closer one: 2 samples
                // scaled to 4 give 0, 0, 1, 1.
                for (int xd = 0; xd < dw; ++xd)
                    for (int c = 0; c < channels; ++c)
                        out[xd * channels + c] = r0[xs[static_cast<std::size_t>(xd)].i0 * channels + c];
                continue;
            }
            const int wy1 = ty.w1, wy0 = 256 - wy1;
            for (int xd = 0; xd < dw; ++xd) {
                const Tap tx = xs[static_cast<std::size_t>(xd)];
                const int wx1 = tx.w1, wx0 = 256 - wx1;
                const int a = tx.i0 * channels, b = tx.i1 * channels;
                for (int c = 0; c < channels; ++c) {
                    const int top = r0[a + c] * wx0 + r0[b + c] * wx1;
                    const int bottom = r1[a + c] * wx0 + r1[b + c] * wx1;
                    // Each axis has weights adding up to 256, so the sum is scaled by 65536, and
                    // 32768 rounds it. The result stays between the four inputs, which is why no
                    // clamp is needed.
                    out[xd * channels + c] = static_cast<std::uint8_t>((top * wy0 + bottom * wy1 + 32768) >> 16);
                }
            }
        }
        return;
    }
    const double fx = static_cast<double>(sw) / dw;
    const double fy = static_cast<double>(sh) / dh;
    auto at = [&](int x, int y, int c) {
        // The four taps start one sample before the position, so the first column asks for x = -1
        // and the last ones for samples past the edge.
        x = std::clamp(x, 0, sw - 1);
        y = std::clamp(y, 0, sh - 1);
        return static_cast<double>(src[static_cast<std::ptrdiff_t>(y) * srcPitch + x * channels + c]);
    };
    for (int yd = 0; yd < dh; ++yd) {
        const double ys = yd * fy;
        const int y0 = static_cast<int>(std::floor(ys));
        double wy[4];
        cubicWeights(ys - y0, wy);
        std::uint8_t* out = dst + static_cast<std::ptrdiff_t>(yd) * dstPitch;
        for (int xd = 0; xd < dw; ++xd) {
            const double xs = xd * fx;
            const int x0 = static_cast<int>(std::floor(xs));
            double wx[4];
            cubicWeights(xs - x0, wx);
            for (int c = 0; c < channels; ++c) {
                double v = 0;
                for (int j = 0; j < 4; ++j) {
                    double row = 0;
                    for (int i = 0; i < 4; ++i)
                        row += wx[i] * at(x0 - 1 + i, y0 - 1 + j, c);
                    v += wy[j] * row;
                }
                out[xd * channels + c] = clampByte(v);
            }
        }
    }
}

} // namespace mrv::fennimore::detail
