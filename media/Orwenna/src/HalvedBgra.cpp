#include "mrv/orwenna/HalvedBgra.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace mrv::orwenna {

namespace {

// The colour conversion: BT.601 limited range (the 16.16 coefficients of the
// default table, luma stretched by 255/219) in libswscale's unscaled x86
// form. Samples are taken times 8 less their offsets, times coefficients with
// 13 fractional bits (rounded), keeping each product's high 16 bits (rounded
// down); the sums are clamped to a byte. Nothing overflows 16 bits on the way.
constexpr int coefficient(std::int64_t fixed16) { return static_cast<int>((fixed16 * 8192 + 32768) >> 16); }
constexpr int kLuma = coefficient((std::int64_t{1} << 16) * 255 / 219);
constexpr int kRedV = coefficient(104597), kBlueU = coefficient(132201);
constexpr int kGreenU = coefficient(-25675), kGreenV = coefficient(-53279);
constexpr int kLumaOffset = 16 * 8, kChromaOffset = 128 * 8;
static_assert(kLuma == 9539 && kRedV == 13075 && kBlueU == 16525 && kGreenU == -3209 && kGreenV == -6660);

inline int highHalf(int sample, int coeff) { return (sample * coeff) >> 16; }
inline std::uint8_t toByte(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

inline void toBgra(int y, int u, int v, std::uint8_t* p)
{
    const int lum = highHalf(y * 8 - kLumaOffset, kLuma);
    const int cu = u * 8 - kChromaOffset, cv = v * 8 - kChromaOffset;
    p[0] = toByte(lum + highHalf(cu, kBlueU));
    p[1] = toByte(lum + highHalf(cu, kGreenU) + highHalf(cv, kGreenV));
    p[2] = toByte(lum + highHalf(cv, kRedV));
    p[3] = 255;
}

// One line of 4:2:2 (chroma at half the width) to BGRA, `width` pixels.
void lineToBgra(const std::uint8_t* __restrict y, const std::uint8_t* __restrict u, const std::uint8_t* __restrict v,
                std::uint8_t* __restrict d, int width)
{
    int x = 0;
#if defined(__SSE2__)
    const __m128i low = _mm_set1_epi16(0x00FF), zero = _mm_setzero_si128(), opaque = _mm_set1_epi8(-1);
    const __m128i lumaOffset = _mm_set1_epi16(kLumaOffset), chromaOffset = _mm_set1_epi16(kChromaOffset);
    const __m128i luma = _mm_set1_epi16(kLuma), redV = _mm_set1_epi16(kRedV), blueU = _mm_set1_epi16(kBlueU);
    const __m128i greenU = _mm_set1_epi16(kGreenU), greenV = _mm_set1_epi16(kGreenV);
    for (; x + 16 <= width; x += 16) {
        // Even and odd pixels apart: each pair shares one chroma sample.
        const __m128i ys = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + x));
        const __m128i ye = _mm_mulhi_epi16(_mm_sub_epi16(_mm_slli_epi16(_mm_and_si128(ys, low), 3), lumaOffset), luma);
        const __m128i yo = _mm_mulhi_epi16(_mm_sub_epi16(_mm_slli_epi16(_mm_srli_epi16(ys, 8), 3), lumaOffset), luma);
        const __m128i us = _mm_sub_epi16(
            _mm_slli_epi16(_mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(u + x / 2)), zero), 3),
            chromaOffset);
        const __m128i vs = _mm_sub_epi16(
            _mm_slli_epi16(_mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(v + x / 2)), zero), 3),
            chromaOffset);
        const __m128i blue = _mm_mulhi_epi16(us, blueU), red = _mm_mulhi_epi16(vs, redV);
        const __m128i green = _mm_adds_epi16(_mm_mulhi_epi16(us, greenU), _mm_mulhi_epi16(vs, greenV));
        // Even B | even R, odd B | odd R, even G | odd G; then in pixel order.
        const __m128i brEven = _mm_packus_epi16(_mm_adds_epi16(ye, blue), _mm_adds_epi16(ye, red));
        const __m128i brOdd = _mm_packus_epi16(_mm_adds_epi16(yo, blue), _mm_adds_epi16(yo, red));
        const __m128i gs = _mm_packus_epi16(_mm_adds_epi16(ye, green), _mm_adds_epi16(yo, green));
        const __m128i b = _mm_unpacklo_epi8(brEven, brOdd), r = _mm_unpackhi_epi8(brEven, brOdd);
        const __m128i g = _mm_unpacklo_epi8(gs, _mm_srli_si128(gs, 8));
        const __m128i bgLow = _mm_unpacklo_epi8(b, g), bgHigh = _mm_unpackhi_epi8(b, g);
        const __m128i raLow = _mm_unpacklo_epi8(r, opaque), raHigh = _mm_unpackhi_epi8(r, opaque);
        __m128i* out = reinterpret_cast<__m128i*>(d + 4 * x);
        _mm_storeu_si128(out, _mm_unpacklo_epi16(bgLow, raLow));
        _mm_storeu_si128(out + 1, _mm_unpackhi_epi16(bgLow, raLow));
        _mm_storeu_si128(out + 2, _mm_unpacklo_epi16(bgHigh, raHigh));
        _mm_storeu_si128(out + 3, _mm_unpackhi_epi16(bgHigh, raHigh));
    }
#endif
    for (; x < width; ++x)
        toBgra(y[x], u[x / 2], v[x / 2], d + 4 * x);
}

// Where a block of view pixels takes its taps: each pixel's two taps start
// at one of two source positions plus twice its index in the block (the
// step of a little over two pixels moves a tap on by one now and then), at
// `first` unless `second` (all ones) says so; likewise for the block's chroma.
struct Taps {
    const std::uint8_t *a[2], *b[2], *u[2], *v[2];
    const std::uint8_t* lumaPairs;   // (128 - w, w) per pixel
    const std::uint8_t* chromaPairs; // per chroma sample
    const std::int16_t* lumaSecond;
    const std::int16_t* chromaSecond;
    bool twoLuma, twoChroma;
};

#if defined(__SSE2__)
// AVX2 (where the processor has it): 32 view pixels. The taps are blended by
// multiplying (128 - w, w) byte pairs with samples less 128 as signed bytes:
// each line's blend less 128 * 128, exact in 16 bits.
[[gnu::target("avx2")]] inline __m256i load256(const void* p)
{
    return _mm256_loadu_si256(static_cast<const __m256i*>(p));
}

// Sixteen halved luma samples (words).
[[gnu::target("avx2")]] inline __m256i lumaHalf256(const std::uint8_t* a, const std::uint8_t* b, __m256i pairs)
{
    const __m256i flip = _mm256_set1_epi8(-128);
    const __m256i sum = _mm256_add_epi16(_mm256_maddubs_epi16(pairs, _mm256_xor_si256(load256(a), flip)),
                                         _mm256_maddubs_epi16(pairs, _mm256_xor_si256(load256(b), flip)));
    // Back up by 2 * 128 * 128, plus 128 to round: 0x8080 modulo 2^16.
    return _mm256_srli_epi16(_mm256_add_epi16(sum, _mm256_set1_epi16(static_cast<short>(0x8080))), 8);
}

// Sixteen halved chroma samples (words).
[[gnu::target("avx2")]] inline __m256i chromaHalf256(const std::uint8_t* c, __m256i pairs)
{
    const __m256i sum = _mm256_maddubs_epi16(pairs, _mm256_xor_si256(load256(c), _mm256_set1_epi8(-128)));
    return _mm256_min_epi16(_mm256_srli_epi16(_mm256_add_epi16(sum, _mm256_set1_epi16(128 * 128 + 128)), 7),
                            _mm256_set1_epi16(255));
}

[[gnu::target("avx2")]] inline void blockAvx2(const Taps& t, std::uint8_t* d)
{
    // Luma of pixels 0-15 and 16-31, in order.
    const __m256i p1 = load256(t.lumaPairs), p2 = load256(t.lumaPairs + 32);
    __m256i y1 = lumaHalf256(t.a[0], t.b[0], p1), y2 = lumaHalf256(t.a[0] + 32, t.b[0] + 32, p2);
    if (t.twoLuma) {
        y1 = _mm256_blendv_epi8(y1, lumaHalf256(t.a[1], t.b[1], p1), load256(t.lumaSecond));
        y2 = _mm256_blendv_epi8(y2, lumaHalf256(t.a[1] + 32, t.b[1] + 32, p2), load256(t.lumaSecond + 16));
    }
    // Chroma 0-7 (pixels 0-15) in the low lane, 8-15 (pixels 16-31) in the high.
    const __m256i pc = load256(t.chromaPairs);
    __m256i u = chromaHalf256(t.u[0], pc), v = chromaHalf256(t.v[0], pc);
    if (t.twoChroma) {
        const __m256i second = load256(t.chromaSecond);
        u = _mm256_blendv_epi8(u, chromaHalf256(t.u[1], pc), second);
        v = _mm256_blendv_epi8(v, chromaHalf256(t.v[1], pc), second);
    }
    // Luma lanes to match: pixels 0-7 and 16-23, then 8-15 and 24-31.
    __m256i ya = _mm256_permute2x128_si256(y1, y2, 0x20), yb = _mm256_permute2x128_si256(y1, y2, 0x31);

    const __m256i lumaOffset = _mm256_set1_epi16(kLumaOffset), chromaOffset = _mm256_set1_epi16(kChromaOffset);
    ya = _mm256_mulhi_epi16(_mm256_sub_epi16(_mm256_slli_epi16(ya, 3), lumaOffset), _mm256_set1_epi16(kLuma));
    yb = _mm256_mulhi_epi16(_mm256_sub_epi16(_mm256_slli_epi16(yb, 3), lumaOffset), _mm256_set1_epi16(kLuma));
    u = _mm256_sub_epi16(_mm256_slli_epi16(u, 3), chromaOffset);
    v = _mm256_sub_epi16(_mm256_slli_epi16(v, 3), chromaOffset);
    const __m256i blue = _mm256_mulhi_epi16(u, _mm256_set1_epi16(kBlueU));
    const __m256i red = _mm256_mulhi_epi16(v, _mm256_set1_epi16(kRedV));
    const __m256i green = _mm256_adds_epi16(_mm256_mulhi_epi16(u, _mm256_set1_epi16(kGreenU)),
                                            _mm256_mulhi_epi16(v, _mm256_set1_epi16(kGreenV)));
    const __m256i b = _mm256_packus_epi16(_mm256_adds_epi16(ya, _mm256_unpacklo_epi16(blue, blue)),
                                          _mm256_adds_epi16(yb, _mm256_unpackhi_epi16(blue, blue)));
    const __m256i g = _mm256_packus_epi16(_mm256_adds_epi16(ya, _mm256_unpacklo_epi16(green, green)),
                                          _mm256_adds_epi16(yb, _mm256_unpackhi_epi16(green, green)));
    const __m256i r = _mm256_packus_epi16(_mm256_adds_epi16(ya, _mm256_unpacklo_epi16(red, red)),
                                          _mm256_adds_epi16(yb, _mm256_unpackhi_epi16(red, red)));
    // Pixels 0-15 in the low lane, 16-31 in the high; out in order.
    const __m256i opaque = _mm256_set1_epi8(-1);
    const __m256i bgLow = _mm256_unpacklo_epi8(b, g), bgHigh = _mm256_unpackhi_epi8(b, g);
    const __m256i raLow = _mm256_unpacklo_epi8(r, opaque), raHigh = _mm256_unpackhi_epi8(r, opaque);
    const __m256i o0 = _mm256_unpacklo_epi16(bgLow, raLow), o1 = _mm256_unpackhi_epi16(bgLow, raLow);
    const __m256i o2 = _mm256_unpacklo_epi16(bgHigh, raHigh), o3 = _mm256_unpackhi_epi16(bgHigh, raHigh);
    __m256i* out = reinterpret_cast<__m256i*>(d);
    _mm256_storeu_si256(out, _mm256_permute2x128_si256(o0, o1, 0x20));
    _mm256_storeu_si256(out + 1, _mm256_permute2x128_si256(o2, o3, 0x20));
    _mm256_storeu_si256(out + 2, _mm256_permute2x128_si256(o0, o1, 0x31));
    _mm256_storeu_si256(out + 3, _mm256_permute2x128_si256(o2, o3, 0x31));
}
#endif

// A view's taps as its blocks read them, and one view line's source lines.
struct View {
    int srcWidth, dstWidth;
    const HalvedBgra::Block* blocks;
    std::size_t blockCount;
    const int *lumaAt, *chromaAt;
    const std::uint8_t *lumaPairs, *chromaPairs;
    const std::int16_t *lumaSecond, *chromaSecond;
    std::uint8_t (*ends)[4][160];
};
struct Lines {
    const std::uint8_t *a, *b, *u, *v;
    std::uint8_t* d;
};

inline Lines linesOf(const std::uint8_t* const planes[3], const int strides[3], std::uint8_t* dst, int dstPitch, int row)
{
    const std::uint8_t* a = planes[0] + static_cast<std::ptrdiff_t>(2 * row) * strides[0];
    return {a, a + strides[0], planes[1] + static_cast<std::ptrdiff_t>(row) * strides[1],
            planes[2] + static_cast<std::ptrdiff_t>(row) * strides[2], dst + static_cast<std::ptrdiff_t>(row) * dstPitch};
}

// View pixels [from, to) one by one.
inline void pixels(const View& view, const Lines& l, int from, int to)
{
    for (int x = from; x < to; ++x) {
        const auto i = static_cast<std::size_t>(x), j = i / 2;
        const int cw = view.chromaPairs[2 * j + 1];
        toBgra(HalvingTaps::halfLuma(l.a, l.b, view.lumaAt[i], view.lumaPairs[2 * i + 1]),
               HalvingTaps::halfChroma(l.u, view.chromaAt[j], cw), HalvingTaps::halfChroma(l.v, view.chromaAt[j], cw),
               l.d + 4 * i);
    }
}

#if defined(__SSE2__)
// The taps of the block of view pixels from x. A block at the end of the
// lines reads copies of their ends in `ends`, where what follows them is
// left from other lines (all read there is weighed 0 or not chosen).
inline Taps blockTaps(const View& view, const Lines& l, const HalvedBgra::Block& k, int x, std::uint8_t (&ends)[4][160])
{
    const std::uint8_t *a = l.a, *b = l.b, *u = l.u, *v = l.v;
    int lumaFrom = 0, chromaFrom = 0;
    if (k.copy) {
        lumaFrom = std::min(k.luma[0], k.luma[1]);
        chromaFrom = std::min(k.chroma[0], k.chroma[1]);
        const auto lumaLeft = static_cast<std::size_t>(view.srcWidth - lumaFrom);
        const auto chromaLeft = static_cast<std::size_t>(view.srcWidth / 2 - chromaFrom);
        std::memcpy(ends[0], a + lumaFrom, lumaLeft);
        std::memcpy(ends[1], b + lumaFrom, lumaLeft);
        std::memcpy(ends[2], u + chromaFrom, chromaLeft);
        std::memcpy(ends[3], v + chromaFrom, chromaLeft);
        a = ends[0];
        b = ends[1];
        u = ends[2];
        v = ends[3];
    }
    const int l0 = k.luma[0] - lumaFrom, l1 = k.luma[1] - lumaFrom;
    const int c0 = k.chroma[0] - chromaFrom, c1 = k.chroma[1] - chromaFrom;
    return {{a + l0, a + l1},
            {b + l0, b + l1},
            {u + c0, u + c1},
            {v + c0, v + c1},
            view.lumaPairs + 2 * x,
            view.chromaPairs + x,
            view.lumaSecond + x,
            view.chromaSecond + x / 2,
            l0 != l1,
            c0 != c1};
}

// Whole lines, a block at a time; the blocks' own taps where they have them.
[[gnu::target("avx2")]] void drawAvx2(const View& view, const std::uint8_t* const planes[3], const int strides[3],
                                      std::uint8_t* dst, int dstPitch, int height)
{
    for (int row = 0; row < height; ++row) {
        const Lines l = linesOf(planes, strides, dst, dstPitch, row);
        int x = 0;
        for (std::size_t n = 0; n < view.blockCount; ++n, x += 32) {
            const HalvedBgra::Block& k = view.blocks[n];
            if (k.simd)
                blockAvx2(blockTaps(view, l, k, x, *view.ends), l.d + 4 * x);
            else
                pixels(view, l, x, x + 32);
        }
        pixels(view, l, x, view.dstWidth);
    }
}
#endif

} // namespace

HalvedBgra::Simd HalvedBgra::widest()
{
#if defined(__SSE2__)
    return __builtin_cpu_supports("avx2") ? Simd::Avx2 : Simd::Baseline;
#else
    return Simd::Baseline;
#endif
}

void HalvedBgra::plan(int srcWidth, int dstWidth, Simd simd)
{
    simd_ = simd == Simd::Avx2 && widest() == Simd::Avx2 ? Simd::Avx2 : Simd::Baseline;
    line_.assign(static_cast<std::size_t>(dstWidth) * 2, 0);
    luma_.plan(srcWidth, dstWidth);
    chroma_.plan(srcWidth / 2, dstWidth / 2);
    auto taps = [](const HalvingTaps& t, std::vector<int>& at, std::vector<std::uint8_t>& pairs) {
        at.assign(static_cast<std::size_t>(t.dstWidth()), 0);
        pairs.assign(at.size() * 2, 0);
        for (const auto& run : t.runs)
            for (int i = run.begin; i < run.end; ++i) {
                const auto k = static_cast<std::size_t>(i);
                at[k] = 2 * i + run.offset;
                pairs[2 * k] = static_cast<std::uint8_t>(128 - t.weight[k]);
                pairs[2 * k + 1] = t.weight[k];
            }
    };
    taps(luma_, lumaAt_, lumaPairs_);
    taps(chroma_, chromaAt_, chromaPairs_);
    // With AVX2, blocks of 32 view pixels taken together, their taps at one
    // or two source positions from twice their index; one that would read
    // past its line's end reads a copy of the line's end.
    const int size = simd_ == Simd::Avx2 ? 32 : 0;
    blocks_.clear();
    lumaSecond_.assign(lumaAt_.size(), 0);
    chromaSecond_.assign(chromaAt_.size(), 0);
    auto place = [](const std::vector<int>& at, std::vector<std::int16_t>& second, int first, int count, int width,
                    int base[2], bool& copy) {
        base[0] = at[static_cast<std::size_t>(first)];
        base[1] = at[static_cast<std::size_t>(first + count - 1)] - 2 * (count - 1);
        for (int k = 0; k < count; ++k) {
            const int tap = at[static_cast<std::size_t>(first + k)] - 2 * k;
            if (tap != base[0] && tap != base[1])
                return false;
            second[static_cast<std::size_t>(first + k)] = static_cast<std::int16_t>(tap == base[0] ? 0 : -1);
        }
        copy = copy || std::max(base[0], base[1]) + 2 * count > width;
        return std::min(base[0], base[1]) >= 0;
    };
    for (int x = 0; size && x + size <= dstWidth; x += size) {
        Block b{};
        b.simd = place(lumaAt_, lumaSecond_, x, size, srcWidth, b.luma, b.copy) &&
                 place(chromaAt_, chromaSecond_, x / 2, size / 2, srcWidth / 2, b.chroma, b.copy);
        // (The copies hold 160 bytes.)
        b.simd = b.simd && (!b.copy || (srcWidth - std::min(b.luma[0], b.luma[1]) <= 96 &&
                                        srcWidth / 2 - std::min(b.chroma[0], b.chroma[1]) <= 96));
        blocks_.push_back(b);
    }
}

void HalvedBgra::draw(const std::uint8_t* const planes[3], const int strides[3], std::uint8_t* dst, int dstPitch,
                      int height)
{
#if defined(__SSE2__)
    if (simd_ == Simd::Avx2) {
        const View view{srcWidth(),         dstWidth(),          blocks_.data(),      blocks_.size(),
                        lumaAt_.data(),     chromaAt_.data(),    lumaPairs_.data(),   chromaPairs_.data(),
                        lumaSecond_.data(), chromaSecond_.data(), &ends_};
        return drawAvx2(view, planes, strides, dst, dstPitch, height);
    }
#endif
    // Otherwise a line at a time through buffers that stay in the first-level cache.
    const int dw = dstWidth(), cw = dw / 2;
    std::uint8_t* y = line_.data();
    std::uint8_t* u = y + dw;
    std::uint8_t* v = u + cw;
    for (int row = 0; row < height; ++row) {
        const Lines l = linesOf(planes, strides, dst, dstPitch, row);
        halveLuma(luma_, l.a, strides[0], y, dw, 1);
        halveChroma(chroma_, l.u, strides[1], u, cw, 1);
        halveChroma(chroma_, l.v, strides[2], v, cw, 1);
        lineToBgra(y, u, v, l.d, dw);
    }
}

} // namespace mrv::orwenna
