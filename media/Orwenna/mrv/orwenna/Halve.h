#pragma once
// A 4:2:0 picture at half its size both ways, the way libswscale's fast
// bilinear scaler makes it, sixteen pixels at a time with SSE2 (elsewhere in
// loops the compiler vectorises at -O3). That scaler averages row pairs exactly, but across it
// interpolates two neighbours at positions that step by a little more than
// two pixels (on x86 it maps the first and the last but one pixel onto each
// other), so the picture is not quite a 2x2 average; the taps here follow it.
#include <cstdint>
#include <vector>

namespace mrv::orwenna {

class HalvingTaps {
public:
    // Taps of a line `srcWidth` wide scaled to `dstWidth` (about half).
    void plan(int srcWidth, int dstWidth);
    int srcWidth() const { return src_; }
    int dstWidth() const { return dst_; }

    // dst pixel i, for i in [begin, end), interpolates src[2i + offset] and
    // src[2i + offset + 1], the latter weighing weight[i] / 128.
    struct Run {
        int begin, end, offset;
    };
    std::vector<Run> runs;
    std::vector<std::uint8_t> weight;

private:
    int src_ = 0, dst_ = 0;
};

// Luma: each line pair of src averaged, then taken across by `taps`;
// `height` is dst's.
void halveLuma(const HalvingTaps& taps, const std::uint8_t* src, int srcStride, std::uint8_t* dst, int dstStride,
               int height);
// Chroma for packed RGB: taken across by `taps`, every line kept.
void halveChroma(const HalvingTaps& taps, const std::uint8_t* src, int srcStride, std::uint8_t* dst, int dstStride,
                 int height);

// A 4:2:0 picture at half its size straight into 32-bit BGRA (fourth byte
// 255) in one pass. With AVX2, 32 pixels at a time are halved in registers
// and converted there; otherwise (SSE2 on x86-64, plain C++ elsewhere) each
// view line is halved into buffers that stay in the first-level cache and
// converted from there. Either way no halved picture goes through memory.
// The halving is halveLuma's and halveChroma's; the conversion is
// libswscale's unscaled YUV 4:2:2 to RGB32 arithmetic on x86 (BT.601,
// limited range, as its contexts take by default), so a view shows the same
// bytes as halving and then converting with libswscale.
class HalvedBgra {
public:
    // The instruction sets the pass takes: the baseline (SSE2 on x86-64),
    // AVX2.
    enum class Simd { Baseline, Avx2 };
    // The widest this processor runs.
    static Simd widest();

    // Pictures `srcWidth` wide shown `dstWidth` wide (even, about half), with
    // `simd` where this processor runs it, else the baseline.
    void plan(int srcWidth, int dstWidth, Simd simd = widest());
    int srcWidth() const { return luma_.srcWidth(); }
    int dstWidth() const { return luma_.dstWidth(); }
    // `height` view lines from the Y, U and V planes into dst, `dstPitch`
    // bytes a line; exactly dstWidth() pixels of each line are written.
    void draw(const std::uint8_t* const planes[3], const int strides[3], std::uint8_t* dst, int dstPitch,
              int height);

    // 32 view pixels taken together (AVX2): the source positions
    // of their taps less twice the pixel's index in the block; copy where the
    // block would read past the end of its lines; simd false where they are
    // taken one by one.
    struct Block {
        int luma[2], chroma[2];
        bool copy, simd;
    };

private:
    Simd simd_ = Simd::Baseline;
    HalvingTaps luma_, chroma_;
    // Per view pixel (per chroma sample): where its taps start in the source
    // line and their weights as (128 - w, w) byte pairs; whether its block
    // takes it from the block's second position (all ones) or its first.
    std::vector<int> lumaAt_, chromaAt_;
    std::vector<std::uint8_t> lumaPairs_, chromaPairs_;
    std::vector<std::int16_t> lumaSecond_, chromaSecond_;
    std::vector<Block> blocks_;
    std::uint8_t ends_[4][160] = {}; // the lines' ends for the blocks that copy them
    std::vector<std::uint8_t> line_; // one view line, Y then U then V, without AVX2
};

} // namespace mrv::orwenna
