/*
 * Halving is split into a table and its use: plan works out, for one pair of widths, which two
 * neighbouring source pixels each output pixel blends and how heavily, and the two halving
 * functions apply that to line after line. Output pixels are grouped into runs within which the
 * source advances by exactly two bytes a pixel, so fixed blocks can be loaded. plan therefore has
 * to come first, with the widths of the plane being halved. The vector loops and the scalar loops
 * after them do the same arithmetic, so where a run passes from one to the other does not show.
 */
#include "mrv/orwenna/Halve.h"

#include <algorithm>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace mrv::orwenna {

void HalvingTaps::plan(int srcWidth, int dstWidth)
{
    src_ = srcWidth;
    dst_ = dstWidth;
    // Emptied so that planning again for other widths does not append to the old runs.
    runs.clear();
    weight.assign(static_cast<std::size_t>(dstWidth), 0);
    // The scaler's step in 16.16 fixed point and its first position (pixel
    // centres aligned, so half a step less half a pixel).
#if defined(__x86_64__) || defined(__i386__)
    const std::int64_t step = (static_cast<std::int64_t>(srcWidth - 2) << 16) / (dstWidth - 2) - 20;
#else
    // Rounded to the nearest step: 1920 to 960 gives exactly 2.0, so each weight is 64 and one run
    // covers the line.
    const std::int64_t step = ((static_cast<std::int64_t>(srcWidth) << 16) + dstWidth / 2) / dstWidth;
#endif
    // On x86, 1920 to 960 has step 131188 and starts at 65594 - 32768 = 32826, just over half a
    // pixel: source pixels 0 and 1, weight 64.
    std::int64_t at = ((128 * step) >> 8) - 0x8000;
    for (int i = 0; i < dstWidth; ++i, at += step) {
        int left = static_cast<int>(at >> 16);
        // The 16-bit fraction rounded to 128ths; from 0xFF00 up it rounds to 128, a whole pixel,
        // which is carried into the position below.
        int w = static_cast<int>(((at & 0xFFFF) + 256) >> 9);
        if (w == 128) {
            ++left;
            w = 0;
        }
        // Tested after the carry, which may itself have moved the position onto the last pixel. It
        // keeps the right-hand tap inside the line, and makes 128 a possible weight.
        if (left >= srcWidth - 1) { // past the edge: the last pixel
            left = srcWidth - 2;
            w = 128;
        }
        weight[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(w);
        const int offset = left - 2 * i;
        // A new run starts wherever the offset changes. For 1920 to 960 on x86 it becomes 1 at
        // pixel 280 and 2 at pixel 845, and the edge case takes it back to 0 at pixel 959: four
        // runs.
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
        // Each output line consumes two source lines, so src must hold twice `height` lines.
        const std::uint8_t* __restrict a = src + static_cast<std::ptrdiff_t>(2 * y) * srcStride;
        const std::uint8_t* __restrict b = a + srcStride;
        std::uint8_t* __restrict d = dst + static_cast<std::ptrdiff_t>(y) * dstStride;
        for (const auto& run : taps.runs) {
            // Locals: a store through d could alias the run's fields.
            const int begin = run.begin, end = run.end;
            const std::uint8_t* __restrict a0 = a + run.offset;
            const std::uint8_t* __restrict b0 = b + run.offset;
            int i = begin;
#if defined(__SSE2__)
            const __m128i low = _mm_set1_epi16(0x00FF), full = _mm_set1_epi16(128), zero = _mm_setzero_si128();
            // Sixteen pixels read 32 source bytes, the last being the right-hand tap of the
            // sixteenth, so a block reads nothing beyond its run's own taps.
            for (; i + 16 <= end; i += 16) {
                const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a0 + 2 * i));
                const __m128i a2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a0 + 2 * i + 16));
                const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b0 + 2 * i));
                const __m128i b2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b0 + 2 * i + 16));
                // Even bytes are left-hand taps and odd bytes right-hand ones; masking and
                // shifting widen them to words without a shuffle.
                const __m128i left1 = _mm_add_epi16(_mm_and_si128(a1, low), _mm_and_si128(b1, low));
                const __m128i left2 = _mm_add_epi16(_mm_and_si128(a2, low), _mm_and_si128(b2, low));
                const __m128i right1 = _mm_add_epi16(_mm_srli_epi16(a1, 8), _mm_srli_epi16(b1, 8));
                const __m128i right2 = _mm_add_epi16(_mm_srli_epi16(a2, 8), _mm_srli_epi16(b2, 8));
                const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weight + i));
                const __m128i w1 = _mm_unpacklo_epi8(w, zero), w2 = _mm_unpackhi_epi8(w, zero);
                // At most 510 * 128 + 128 = 65408, which fits only as unsigned, hence the logical
                // shift. Shifting by 8 divides by the weights' 128 and the two lines: sums 210 and
                // 250 at weight 64 give 29568 >> 8 = 115.
                const __m128i r1 = _mm_srli_epi16(
                    _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(left1, _mm_sub_epi16(full, w1)), _mm_mullo_epi16(right1, w1)),
                                  full),
                    8);
                const __m128i r2 = _mm_srli_epi16(
                    _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(left2, _mm_sub_epi16(full, w2)), _mm_mullo_epi16(right2, w2)),
                                  full),
                    8);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_packus_epi16(r1, r2));
            }
#endif
            // Takes the run's last pixels, fewer than sixteen, or the whole run without SSE2.
            for (; i < end; ++i) {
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
        // One source line per output line, as 4:2:0 chroma already has half the luma's height;
        // hence also the shift by 7, not 8, below.
        const std::uint8_t* __restrict a = src + static_cast<std::ptrdiff_t>(y) * srcStride;
        std::uint8_t* __restrict d = dst + static_cast<std::ptrdiff_t>(y) * dstStride;
        for (const auto& run : taps.runs) {
            const int begin = run.begin, end = run.end;
            const std::uint8_t* __restrict a0 = a + run.offset;
            int i = begin;
#if defined(__SSE2__)
            const __m128i low = _mm_set1_epi16(0x00FF), full = _mm_set1_epi16(128), zero = _mm_setzero_si128();
            for (; i + 16 <= end; i += 16) {
                const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a0 + 2 * i));
                const __m128i a2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a0 + 2 * i + 16));
                const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weight + i));
                const __m128i w1 = _mm_unpacklo_epi8(w, zero), w2 = _mm_unpackhi_epi8(w, zero);
                // The peak, 255 * 128 + 128 = 32768, sets the top bit of the word, so an
                // arithmetic shift would turn it negative; the logical one gives 256 for the pack
                // to limit.
                const __m128i r1 = _mm_srli_epi16(
                    _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(a1, low), _mm_sub_epi16(full, w1)),
                                                _mm_mullo_epi16(_mm_srli_epi16(a1, 8), w1)),
                                  full),
                    7);
                const __m128i r2 = _mm_srli_epi16(
                    _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(a2, low), _mm_sub_epi16(full, w2)),
                                                _mm_mullo_epi16(_mm_srli_epi16(a2, 8), w2)),
                                  full),
                    7);
                // Saturating pack: two 255s give 256.
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_packus_epi16(r1, r2));
            }
#endif
            // Must match the vector loop to the bit, or columns would differ at run ends: two
            // samples of 100 give 12928 >> 7 = 101 in both.
            for (; i < end; ++i) {
                const int w = weight[i];
                // Rounded half a level up: the scaler carries chroma at 15
                // bits into its RGB conversion, which the unscaled 8-bit
                // conversion after this truncates. Two 255s give 256, kept
                // at 255 (not wrapped round to 0).
                d[i] = static_cast<std::uint8_t>(std::min(255, (a0[2 * i] * (128 - w) + a0[2 * i + 1] * w + 128) >> 7));
            }
        }
    }
}

} // namespace mrv::orwenna
