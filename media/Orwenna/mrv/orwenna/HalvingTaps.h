#pragma once
// A 4:2:0 picture at half its size both ways, the way libswscale's fast
// bilinear scaler makes it, sixteen pixels at a time with SSE2 (elsewhere in
// loops the compiler vectorises at -O3). That scaler averages row pairs exactly, but across it
// interpolates two neighbours at positions that step by a little more than
// two pixels (on x86 it maps the first and the last but one pixel onto each
// other), so the picture is not quite a 2x2 average; the taps here follow it.
#include <algorithm>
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

    // A halved luma sample: the line pair's sums at `at` and `at` + 1 blended,
    // the latter weighing w / 128. Chroma alike from one line, at 15 bits into
    // the conversion as the scaler carries it (so rounded at half a level), two
    // 255s giving 255.
    static int halfLuma(const std::uint8_t* a, const std::uint8_t* b, int at, int w)
    {
        return ((a[at] + b[at]) * (128 - w) + (a[at + 1] + b[at + 1]) * w + 128) >> 8;
    }
    static int halfChroma(const std::uint8_t* c, int at, int w)
    {
        return std::min(255, (c[at] * (128 - w) + c[at + 1] * w + 128) >> 7);
    }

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

} // namespace mrv::orwenna
