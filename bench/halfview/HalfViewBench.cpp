// halfview_bench [FRAMES]: time per 1920x1080 4:2:0 picture shown at 960x540
// in BGRA, two ways taking turns seven times (each figure the median of its
// tries): halving into a 4:2:2 picture and converting that with libswscale's
// unscaled conversion (two passes over the view), and the renderer's one pass
// (HalvedBgra) with the widest instructions the processor has and with the
// baseline's (SSE2).
// Prints name=value lines, the time saved and the ratio one-pass / two-pass.
#include "mrv/orwenna/HalvedBgra.h"
#include "mrv/orwenna/HalvingTaps.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

template <typename Draw>
double msPerFrame(int frames, Draw&& draw)
{
    const auto t0 = Clock::now();
    for (int i = 0; i < frames; ++i)
        draw();
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / frames;
}

} // namespace

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 300;
    const int w = 1920, h = 1080, dw = w / 2, dh = h / 2, cw = dw / 2;
    // Decoder-like planes: lines padded to 32 bytes more, smooth content with noise.
    const int strides[3] = {w + 32, w / 2 + 32, w / 2 + 32};
    std::vector<std::uint8_t> plane[3];
    std::mt19937 noise(1);
    for (int p = 0; p < 3; ++p) {
        const int pw = p ? w / 2 : w, ph = p ? h / 2 : h;
        plane[p].resize(static_cast<std::size_t>(strides[p]) * ph);
        for (int y = 0; y < ph; ++y)
            for (int x = 0; x < pw; ++x)
                plane[p][static_cast<std::size_t>(y) * strides[p] + x] =
                    static_cast<std::uint8_t>(std::clamp(16 + (x * 200 / pw + y * 30 / ph) + static_cast<int>(noise() % 9) - 4, 0, 255));
    }
    const std::uint8_t* planes[3] = {plane[0].data(), plane[1].data(), plane[2].data()};
    std::vector<std::uint8_t> canvas(static_cast<std::size_t>(dw) * dh * 4);

    // Two passes, as the renderer drew before: halved picture, then libswscale.
    mrv::orwenna::HalvingTaps lumaTaps, chromaTaps;
    lumaTaps.plan(w, dw);
    chromaTaps.plan(w / 2, cw);
    std::vector<std::uint8_t> half(static_cast<std::size_t>(dw) * dh * 2);
    SwsContext* sws =
        sws_getContext(dw, dh, AV_PIX_FMT_YUV422P, dw, dh, AV_PIX_FMT_BGRA, SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
    if (!sws) {
        std::fprintf(stderr, "libswscale has no YUV 4:2:2 to BGRA conversion\n");
        return 1;
    }
    auto twoPass = [&] {
        std::uint8_t* u = half.data() + static_cast<std::size_t>(dw) * dh;
        std::uint8_t* v = u + static_cast<std::size_t>(cw) * dh;
        mrv::orwenna::halveLuma(lumaTaps, planes[0], strides[0], half.data(), dw, dh);
        mrv::orwenna::halveChroma(chromaTaps, planes[1], strides[1], u, cw, dh);
        mrv::orwenna::halveChroma(chromaTaps, planes[2], strides[2], v, cw, dh);
        const std::uint8_t* src[4] = {half.data(), u, v, nullptr};
        const int srcStrides[4] = {dw, cw, cw, 0};
        std::uint8_t* dst[4] = {canvas.data(), nullptr, nullptr, nullptr};
        const int dstStrides[4] = {dw * 4, 0, 0, 0};
        sws_scale(sws, src, srcStrides, 0, dh, dst, dstStrides);
    };
    mrv::orwenna::HalvedBgra onePass, onePassBaseline;
    onePass.plan(w, dw);
    onePassBaseline.plan(w, dw, mrv::orwenna::HalvedBgra::Simd::Baseline);
    auto fused = [&] { onePass.draw(planes, strides, canvas.data(), dw * 4, dh); };
    auto fusedBaseline = [&] { onePassBaseline.draw(planes, strides, canvas.data(), dw * 4, dh); };

    std::vector<double> twoTries, oneTries, baselineTries;
    msPerFrame(frames / 10, twoPass); // warm-up
    msPerFrame(frames / 10, fused);
    for (int round = 0; round < 7; ++round) {
        twoTries.push_back(msPerFrame(frames, twoPass));
        oneTries.push_back(msPerFrame(frames, fused));
        baselineTries.push_back(msPerFrame(frames, fusedBaseline));
    }
    sws_freeContext(sws);
    const double two = median(twoTries), one = median(oneTries), baseline = median(baselineTries);
    std::printf("picture=1920x1080 view=960x540 frames=%d tries=7\n", frames);
    std::printf("two_pass_ms_per_frame=%.3f\n", two);
    std::printf("one_pass_ms_per_frame=%.3f (%s)\n", one,
                mrv::orwenna::HalvedBgra::widest() == mrv::orwenna::HalvedBgra::Simd::Avx2 ? "avx2" : "baseline");
    std::printf("one_pass_baseline_ms_per_frame=%.3f\n", baseline);
    std::printf("saved_ms_per_frame=%.3f\n", two - one);
    std::printf("ratio_one_to_two=%.2f\n", one / two);
    return 0;
}
