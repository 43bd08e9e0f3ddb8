#include "mrv/orwenna/Halve.h"

#include <cstddef>

namespace mrv::orwenna {

void HalvingTaps::plan(int srcWidth, int dstWidth)
{
    src_ = srcWidth;
    dst_ = dstWidth;
    runs.clear();
    weight.assign(static_cast<std::size_t>(dstWidth), 0);
    // The scaler's step in 16.16 fixed point and its first position (pixel
    // centres aligned, so half a step less half a pixel).
#if defined(__x86_64__) || defined(__i386__)
    const std::int64_t step = (static_cast<std::int64_t>(srcWidth - 2) << 16) / (dstWidth - 2) - 20;
#else
    const std::int64_t step = ((static_cast<std::int64_t>(srcWidth) << 16) + dstWidth / 2) / dstWidth;
#endif
    std::int64_t at = ((128 * step) >> 8) - 0x8000;
    for (int i = 0; i < dstWidth; ++i, at += step) {
        int left = static_cast<int>(at >> 16);
        int w = static_cast<int>(((at & 0xFFFF) + 256) >> 9);
        if (w == 128) {
            ++left;
            w = 0;
        }
        if (left >= srcWidth - 1) { // past the edge: the last pixel
            left = srcWidth - 2;
            w = 128;
        }
        weight[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(w);
        const int offset = left - 2 * i;
        if (runs.empty() || runs.back().offset != offset)
            runs.push_back({i, i + 1, offset});
        else
            runs.back().end = i + 1;
    }
}

void halveLuma(const HalvingTaps& taps, const std::uint8_t* src, int srcStride, std::uint8_t* dst, int dstStride,
               int height)
{
    const std::uint8_t* __restrict weight = taps.weight.data();
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* __restrict a = src + static_cast<std::ptrdiff_t>(2 * y) * srcStride;
        const std::uint8_t* __restrict b = a + srcStride;
        std::uint8_t* __restrict d = dst + static_cast<std::ptrdiff_t>(y) * dstStride;
        for (const auto& run : taps.runs) {
            // Locals: a store through d could alias the run's fields.
            const int begin = run.begin, end = run.end;
            const std::uint8_t* __restrict a0 = a + run.offset;
            const std::uint8_t* __restrict b0 = b + run.offset;
            for (int i = begin; i < end; ++i) {
                // Sums of two lines (up to 510) times 7-bit weights fit 16 bits.
                const std::uint16_t left = static_cast<std::uint16_t>(a0[2 * i] + b0[2 * i]);
                const std::uint16_t right = static_cast<std::uint16_t>(a0[2 * i + 1] + b0[2 * i + 1]);
                const std::uint16_t w = weight[i];
                d[i] = static_cast<std::uint8_t>(
                    static_cast<std::uint16_t>(left * (128 - w) + right * w + 128) >> 8);
            }
        }
    }
}

void halveChroma(const HalvingTaps& taps, const std::uint8_t* src, int srcStride, std::uint8_t* dst, int dstStride,
                 int height)
{
    const std::uint8_t* __restrict weight = taps.weight.data();
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* __restrict a = src + static_cast<std::ptrdiff_t>(y) * srcStride;
        std::uint8_t* __restrict d = dst + static_cast<std::ptrdiff_t>(y) * dstStride;
        for (const auto& run : taps.runs) {
            const int begin = run.begin, end = run.end;
            const std::uint8_t* __restrict a0 = a + run.offset;
            for (int i = begin; i < end; ++i) {
                const std::uint16_t w = weight[i];
                // Rounded half a level up: the scaler carries chroma at 15
                // bits into its RGB conversion, which the unscaled 8-bit
                // conversion after this truncates.
                d[i] = static_cast<std::uint8_t>(
                    static_cast<std::uint16_t>(a0[2 * i] * (128 - w) + a0[2 * i + 1] * w + 128) >> 7);
            }
        }
    }
}

} // namespace mrv::orwenna
