#pragma once
// A 4:2:0 picture at half its size straight into 32-bit BGRA (fourth byte
// 255) in one pass. With AVX2, 32 pixels at a time are halved in registers
// and converted there; otherwise (SSE2 on x86-64, plain C++ elsewhere) each
// view line is halved into buffers that stay in the first-level cache and
// converted from there. Either way no halved picture goes through memory.
// The halving is halveLuma's and halveChroma's (HalvingTaps); the conversion
// is libswscale's unscaled YUV 4:2:2 to RGB32 arithmetic on x86 (BT.601,
// limited range, as its contexts take by default), so a view shows the same
// bytes as halving and then converting with libswscale.
#include "mrv/orwenna/HalvingTaps.h"

#include <cstdint>
#include <vector>

namespace mrv::orwenna {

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
