#include "mrv/orwenna/HalvingTaps.h"

#include <cstddef>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace mrv::orwenna {

namespace {

#if defined(__SSE2__)
// halfLuma's and halfChroma's blend on eight 16-bit lanes, shifted by
// `Shift`: the products wrap in 16 bits only where the exact sum does not, so
// the lanes carry the exact results (a saturating pack keeps 256 at 255).
template <int Shift>
inline __m128i blend8(__m128i left, __m128i right, __m128i w)
{
    const __m128i full = _mm_set1_epi16(128);
    return _mm_srli_epi16(
        _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(left, _mm_sub_epi16(full, w)), _mm_mullo_epi16(right, w)), full),
        Shift);
}
// Sixteen pixels of a line from the 32 source bytes at `at`: each pair's left
// and right bytes on 16-bit lanes, eight pixels to a register.
inline void pairs16(const std::uint8_t* at, __m128i (&left)[2], __m128i (&right)[2])
{
    const __m128i low = _mm_set1_epi16(0x00FF);
    for (int k = 0; k < 2; ++k) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * k));
        left[k] = _mm_and_si128(bytes, low);
        right[k] = _mm_srli_epi16(bytes, 8);
    }
}
// Sixteen weights, eight to a register.
inline void weights16(const std::uint8_t* at, __m128i (&w)[2])
{
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), zero = _mm_setzero_si128();
    w[0] = _mm_unpacklo_epi8(bytes, zero);
    w[1] = _mm_unpackhi_epi8(bytes, zero);
}
#endif

} // namespace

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
            int i = begin;
#if defined(__SSE2__)
            for (; i + 16 <= end; i += 16) {
                __m128i la[2], ra[2], lb[2], rb[2], w[2];
                pairs16(a0 + 2 * i, la, ra);
                pairs16(b0 + 2 * i, lb, rb);
                weights16(weight + i, w);
                const __m128i r1 = blend8<8>(_mm_add_epi16(la[0], lb[0]), _mm_add_epi16(ra[0], rb[0]), w[0]);
                const __m128i r2 = blend8<8>(_mm_add_epi16(la[1], lb[1]), _mm_add_epi16(ra[1], rb[1]), w[1]);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_packus_epi16(r1, r2));
            }
#endif
            for (; i < end; ++i)
                d[i] = static_cast<std::uint8_t>(HalvingTaps::halfLuma(a0, b0, 2 * i, weight[i]));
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
            int i = begin;
#if defined(__SSE2__)
            for (; i + 16 <= end; i += 16) {
                __m128i l[2], r[2], w[2];
                pairs16(a0 + 2 * i, l, r);
                weights16(weight + i, w);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i),
                                 _mm_packus_epi16(blend8<7>(l[0], r[0], w[0]), blend8<7>(l[1], r[1], w[1])));
            }
#endif
            for (; i < end; ++i)
                d[i] = static_cast<std::uint8_t>(HalvingTaps::halfChroma(a0, 2 * i, weight[i]));
        }
    }
}

} // namespace mrv::orwenna
