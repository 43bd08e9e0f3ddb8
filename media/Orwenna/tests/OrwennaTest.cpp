#include "mrv/orwenna/HalvedBgra.h"
#include "mrv/orwenna/HalvingTaps.h"
#include "mrv/orwenna/Orwenna.h"
#include "mrv/orwenna/OrwennaSoftware.h"

#include <gtest/gtest.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <utility>

using namespace mrv::orwenna;

namespace {

struct RendererDeleter {
    void operator()(MRV_Orwenna* r) const { DeleteRender(r); }
};
using Renderer = std::unique_ptr<MRV_Orwenna, RendererDeleter>;

FrameHeader header(int w, int h, int colour)
{
    FrameHeader f;
    f.biWidth = w;
    f.biHeight = h;
    f.biCompression = static_cast<std::uint32_t>(colour);
    return f;
}

class FakeWindow : public OrwennaWindow {
public:
    void ClientSize(int& w, int& h) override
    {
        w = width;
        h = height;
    }
    void Present(const std::uint8_t* rgb32, int w, int h, int pitch) override
    {
        image.assign(rgb32, rgb32 + static_cast<std::size_t>(pitch) * h);
        shownW = w;
        shownH = h;
    }
    int width = 200, height = 100;
    std::vector<std::uint8_t> image;
    int shownW = 0, shownH = 0;
};

std::vector<int> formats(MRV_Orwenna& r)
{
    std::vector<int> out;
    for (const int* f = r.GetFormatList(); *f != 7; ++f)
        out.push_back(*f);
    return out;
}

} // namespace

TEST(OrwennaTest, KindsAndTheirFormats)
{
    const struct {
        int type;
        std::vector<int> formats;
        std::vector<int> refused;
    } cases[] = {
        {0, {1, 0, 2}, {4, 5}},
        {1, {5, 4}, {1}},
        {3, {1, 0}, {2, 4, 5}},
        {4, {5, 4}, {0, 1, 2}},
        {5, {5, 4}, {0, 2}},
        {6, {5, 4, 1, 0, 2}, {6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        Renderer r(CreateRender(c.type, nullptr));
        ASSERT_TRUE(r);
        EXPECT_EQ(formats(*r), c.formats);
        for (int f : c.formats) {
            const FrameHeader h = header(64, 48, f);
            EXPECT_EQ(r->Initialize(&h, 0), 0) << f;
        }
        for (int f : c.refused) {
            const FrameHeader h = header(64, 48, f);
            EXPECT_EQ(r->Initialize(&h, 0), 2) << f;
        }
    }
    for (int type : {2, 7, -1})
        EXPECT_EQ(CreateRender(type, nullptr), nullptr);
}

TEST(OrwennaTest, BufferGeometry)
{
    Renderer n(CreateRender(6, nullptr));
    FrameHeader h = header(320, 240, 2);
    ASSERT_EQ(n->Initialize(&h, 0), 0);
    EXPECT_EQ(n->GetPitch(), 1280);
    EXPECT_EQ(static_cast<OrwennaSoftware&>(*n).BufferSize(), 307200u);
    EXPECT_EQ(static_cast<OrwennaSoftware&>(*n).Header().biHeight, -240);
    Renderer d(CreateRender(4, nullptr));
    h = header(1280, 720, 5);
    ASSERT_EQ(d->Initialize(&h, 0), 0);
    EXPECT_EQ(d->GetPitch(), 1280);
    EXPECT_EQ(static_cast<OrwennaSoftware&>(*d).BufferSize(), 1280u * 720 * 3 / 2);
}

// A picture of an odd size gets the buffer the decoder writes it into: its
// lines at the decoder's pitch and, for YV12, chroma planes of (height + 1)
// / 2 lines each, drawn in the right colours down to its last line.
TEST(OrwennaTest, APictureOfOddSizeHasTheBufferTheDecoderWrites)
{
    namespace pes = mrv::pesgrove;
    const struct {
        int colour, width, height;
    } cases[] = {{5, 64, 41}, {5, 65, 40}, {5, 65, 41}, {4, 65, 41}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.colour) + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
        FakeWindow window;
        window.width = c.width;
        window.height = c.height;
        Renderer r(CreateRender(4, &window));
        const FrameHeader h = header(c.width, c.height, c.colour);
        ASSERT_EQ(r->Initialize(&h, 0), 0);
        const int pitch = r->GetPitch();
        ASSERT_GE(pitch, pes::DefaultPitch(c.colour, c.width));
        const std::size_t size = pes::ImageSize(c.colour, pitch, c.height);
        ASSERT_GE(static_cast<OrwennaSoftware&>(*r).BufferSize(), size);
        auto* p = static_cast<std::uint8_t*>(r->GetPTR());
        ASSERT_NE(p, nullptr);
        // Pure red in limited-range BT.601: Y 81, U 90, V 240.
        if (c.colour == 5) {
            const std::size_t luma = static_cast<std::size_t>(pitch) * c.height;
            const std::size_t chroma = static_cast<std::size_t>(pitch / 2) * ((c.height + 1) / 2);
            std::memset(p, 81, luma);
            std::memset(p + luma, 240, chroma);
            std::memset(p + luma + chroma, 90, chroma);
        } else {
            for (std::size_t i = 0; i + 4 <= size; i += 4)
                std::memcpy(p + i, "\x51\x5A\x51\xF0", 4);
        }
        r->ReleasePTR();
        ASSERT_EQ(r->UpdateView(), 0);
        ASSERT_EQ(window.shownW, c.width);
        for (int y : {0, c.height / 2, c.height - 1})
            for (int x : {0, c.width / 2, c.width - 2}) {
                const std::uint8_t* px = window.image.data() + (static_cast<std::size_t>(y) * c.width + x) * 4;
                EXPECT_LT(px[0], 40) << x << "," << y; // B
                EXPECT_LT(px[1], 40) << x << "," << y; // G
                EXPECT_GT(px[2], 210) << x << "," << y; // R
            }
    }
}

// A YV12 picture (its V plane before its U plane) drawn into a window of
// another size comes out scaled and in the right colours.
TEST(OrwennaTest, DrawsScaledIntoTheWindow)
{
    FakeWindow window;
    Renderer r(CreateRender(4, &window));
    const FrameHeader h = header(64, 48, 5);
    ASSERT_EQ(r->Initialize(&h, 0), 0);
    auto* p = static_cast<std::uint8_t*>(r->GetPTR());
    ASSERT_NE(p, nullptr);
    // Pure red in limited-range BT.601: Y 81, U 90, V 240.
    std::memset(p, 81, 64 * 48);
    std::memset(p + 64 * 48, 240, 32 * 24);
    std::memset(p + 64 * 48 + 32 * 24, 90, 32 * 24);
    r->ReleasePTR();
    ASSERT_EQ(r->UpdateView(), 0);
    ASSERT_EQ(window.shownW, 200);
    ASSERT_EQ(window.shownH, 100);
    const std::size_t mid = (50 * 200 + 100) * 4;
    EXPECT_LT(window.image[mid + 0], 20);  // B
    EXPECT_LT(window.image[mid + 1], 20);  // G
    EXPECT_GT(window.image[mid + 2], 230); // R
    window.width = 0; // minimised
    EXPECT_EQ(r->UpdateView(), 0);
}

// A window that lends its own image (with lines longer than the picture's)
// gets the picture drawn straight into it, the same pixels as a window that
// lends none, and Present hands that very image back.
TEST(OrwennaTest, DrawsStraightIntoTheWindowsCanvas)
{
    struct CanvasWindow : FakeWindow {
        std::uint8_t* Canvas(int w, int h, int& pitch) override
        {
            pitch = w * 4 + 64;
            canvas.assign(static_cast<std::size_t>(pitch) * h, 0);
            return canvas.data();
        }
        void Present(const std::uint8_t* rgb32, int w, int h, int pitch) override
        {
            presented = rgb32;
            presentedPitch = pitch;
            FakeWindow::Present(rgb32, w, h, pitch);
        }
        std::vector<std::uint8_t> canvas;
        const std::uint8_t* presented = nullptr;
        int presentedPitch = 0;
    };
    const FrameHeader h = header(64, 48, 5);
    auto draw = [&](FakeWindow& window) {
        Renderer r(CreateRender(1, &window));
        ASSERT_EQ(r->Initialize(&h, 0), 0);
        auto* p = static_cast<std::uint8_t*>(r->GetPTR());
        for (int i = 0; i < 64 * 48 * 3 / 2; ++i)
            p[i] = static_cast<std::uint8_t>(i * 7 + i / 64);
        r->ReleasePTR();
        ASSERT_EQ(r->UpdateView(), 0);
    };
    FakeWindow plain;
    CanvasWindow lending;
    lending.width = plain.width = 150;
    lending.height = plain.height = 90;
    draw(plain);
    draw(lending);
    ASSERT_EQ(lending.presented, lending.canvas.data());
    ASSERT_EQ(lending.presentedPitch, 150 * 4 + 64);
    for (int y = 0; y < 90; ++y) {
        const auto* mine = plain.image.data() + static_cast<std::size_t>(y) * 150 * 4;
        const auto* lent = lending.canvas.data() + static_cast<std::size_t>(y) * (150 * 4 + 64);
        ASSERT_TRUE(std::equal(mine, mine + 150 * 4, lent)) << "line " << y;
    }
}

// A YV12 picture held elsewhere, in planes with lines of their own length
// (the decoder's), is shown exactly as the same picture written into the
// renderer's buffer, by every kind that takes YV12; the buffer is left alone.
TEST(OrwennaTest, APictureHeldElsewhereIsShownAsFromTheBuffer)
{
    const int w = 176, h = 144;
    std::vector<std::uint8_t> yv12(w * h * 3 / 2);
    for (std::size_t i = 0; i < yv12.size(); ++i)
        yv12[i] = static_cast<std::uint8_t>(i * 13 + i / w * 7);
    // The same picture as Y, U, V planes with padded lines.
    const int strides[3] = {w + 40, w / 2 + 24, w / 2 + 24};
    std::vector<std::uint8_t> held[3];
    const std::uint8_t* from[3] = {yv12.data(), yv12.data() + w * h + w * h / 4, yv12.data() + w * h};
    for (int p = 0; p < 3; ++p) {
        const int pw = p ? w / 2 : w, ph = p ? h / 2 : h;
        held[p].assign(static_cast<std::size_t>(strides[p]) * ph + 3, 0x5A);
        for (int y = 0; y < ph; ++y)
            std::memcpy(held[p].data() + 3 + y * strides[p], from[p] + y * pw, static_cast<std::size_t>(pw));
    }
    const std::uint8_t* planes[3] = {held[0].data() + 3, held[1].data() + 3, held[2].data() + 3};
    for (int type : {1, 4, 5}) {
        SCOPED_TRACE(type);
        FakeWindow fromBuffer, fromPlanes;
        fromBuffer.width = fromPlanes.width = 300;
        fromBuffer.height = fromPlanes.height = 170;
        const FrameHeader hd = header(w, h, 5);
        Renderer a(CreateRender(type, &fromBuffer));
        Renderer b(CreateRender(type, &fromPlanes));
        ASSERT_EQ(a->Initialize(&hd, 0), 0);
        ASSERT_EQ(b->Initialize(&hd, 0), 0);
        std::memcpy(a->GetPTR(), yv12.data(), yv12.size());
        a->ReleasePTR();
        ASSERT_EQ(a->UpdateView(), 0);
        ASSERT_EQ(b->UpdateViewFrom(planes, strides), 0);
        EXPECT_TRUE(fromPlanes.image == fromBuffer.image);
        const auto* buffer = static_cast<std::uint8_t*>(b->GetPTR());
        EXPECT_TRUE(std::all_of(buffer, buffer + yv12.size(), [](auto v) { return v == 0; }));
        b->ReleasePTR();
    }
}

// A picture shown at exactly half its size by the fast bilinear kind is what
// libswscale's own scaling of it gives, within rounding: every channel within
// a few levels away from colour edges (blue takes chroma at twice its gain, so
// half a level of 8-bit chroma is a level of blue) and within a level on the
// mean. The picture: gradients, noise, and sharp-edged coloured blocks, in
// planes with padded lines, at an even and an odd view height.
TEST(OrwennaTest, HalfSizeViewMatchesTheScalersPicture)
{
    for (const int h : {360, 362}) {
        SCOPED_TRACE(h);
        const int w = 640, dw = w / 2, dh = h / 2;
        const int strides[3] = {w + 32, w / 2 + 16, w / 2 + 16};
        std::vector<std::uint8_t> plane[3];
        std::mt19937 noise(7);
        auto block = [](int x, int y) { return (x / 48 + y / 40) % 3; }; // coloured blocks, by luma coordinates
        for (int p = 0; p < 3; ++p) {
            const int pw = p ? w / 2 : w, ph = p ? h / 2 : h, scale = p ? 2 : 1;
            plane[p].assign(static_cast<std::size_t>(strides[p]) * ph, 0);
            for (int y = 0; y < ph; ++y)
                for (int x = 0; x < pw; ++x) {
                    const int b = block(x * scale, y * scale);
                    int v = p == 0 ? 30 + (x * 180 / pw) + (y * 20 / ph) + b * 10
                                   : (b == 0 ? 128 : b == 1 ? (p == 1 ? 60 : 220) : (p == 1 ? 200 : 70)) + (y - ph / 2) / 8;
                    v += static_cast<int>(noise() % 25) - 12;
                    plane[p][static_cast<std::size_t>(y) * strides[p] + x] = static_cast<std::uint8_t>(std::clamp(v, 16, 235));
                }
        }
        const std::uint8_t* planes[3] = {plane[0].data(), plane[1].data(), plane[2].data()};

        FakeWindow window;
        window.width = dw;
        window.height = dh;
        Renderer r(CreateRender(1, &window));
        const FrameHeader hd = header(w, h, 5);
        ASSERT_EQ(r->Initialize(&hd, 0), 0);
        ASSERT_EQ(r->UpdateViewFrom(planes, strides), 0);
        ASSERT_EQ(window.shownW, dw);
        ASSERT_EQ(window.shownH, dh);

        std::vector<std::uint8_t> scaled(static_cast<std::size_t>(dw) * dh * 4);
        SwsContext* sws = sws_getContext(w, h, AV_PIX_FMT_YUV420P, dw, dh, AV_PIX_FMT_BGR0, SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
        ASSERT_NE(sws, nullptr);
        std::uint8_t* dst[4] = {scaled.data(), nullptr, nullptr, nullptr};
        const int dstStrides[4] = {dw * 4, 0, 0, 0};
        sws_scale(sws, planes, strides, 0, h, dst, dstStrides);
        sws_freeContext(sws);

        ASSERT_EQ(window.image.size(), scaled.size());
        int worst = 0;
        long total = 0;
        for (int y = 0; y < dh; ++y)
            for (int x = 0; x < dw; ++x) {
                // Two view pixels either way of a block's edge take chroma from both sides.
                bool nearEdge = false;
                for (int ey = -2; ey <= 2; ++ey)
                    for (int ex = -2; ex <= 2; ++ex)
                        nearEdge = nearEdge || block(std::clamp(2 * (x + ex), 0, w - 1), std::clamp(2 * (y + ey), 0, h - 1)) != block(2 * x, 2 * y);
                for (int c = 0; c < 4; ++c) {
                    const std::size_t i = (static_cast<std::size_t>(y) * dw + x) * 4 + c;
                    const int d = std::abs(window.image[i] - scaled[i]);
                    total += d;
                    if (c == 3)
                        ASSERT_EQ(d, 0) << x << "," << y;
                    else if (!nearEdge)
                        worst = std::max(worst, d);
                }
            }
        EXPECT_LE(worst, 4);
        EXPECT_LT(static_cast<double>(total) / (dw * dh * 3), 1.0) << "worst " << worst;
    }
}

// The halving loops give every pixel exactly its two taps' blend, sixteen at
// a time and in the odd pixels a run ends with, at the sizes views take; noise
// reaching both ends of the byte range, so a lane that wraps shows. Chroma
// of two 255s rounds up to 256 and stays 255.
TEST(OrwennaTest, HalvingLoopsBlendEveryPixelsTaps)
{
    std::mt19937 noise(11);
    for (const auto& [sw, dw] : {std::pair{1920, 960}, std::pair{1280, 640}, std::pair{960, 480}, std::pair{100, 50}, std::pair{70, 34}}) {
        SCOPED_TRACE(sw);
        HalvingTaps taps;
        taps.plan(sw, dw);
        const int lines = 6, stride = sw + 24;
        std::vector<std::uint8_t> src(static_cast<std::size_t>(stride) * lines * 2);
        for (auto& v : src)
            v = noise() % 4 == 0 ? 255 : noise() % 3 == 0 ? 0 : static_cast<std::uint8_t>(noise());
        std::vector<std::uint8_t> luma(static_cast<std::size_t>(dw) * lines), chroma(luma.size());
        halveLuma(taps, src.data(), stride, luma.data(), dw, lines);
        halveChroma(taps, src.data(), stride, chroma.data(), dw, lines);
        for (const auto& run : taps.runs)
            for (int i = run.begin; i < run.end; ++i) {
                const int w = taps.weight[static_cast<std::size_t>(i)], at = 2 * i + run.offset;
                for (int y = 0; y < lines; ++y) {
                    const std::uint8_t* a = src.data() + static_cast<std::ptrdiff_t>(2 * y) * stride + at;
                    const std::uint8_t* c = src.data() + static_cast<std::ptrdiff_t>(y) * stride + at;
                    const int left = a[0] + a[stride], right = a[1] + a[stride + 1];
                    ASSERT_EQ(luma[static_cast<std::size_t>(y) * dw + i], (left * (128 - w) + right * w + 128) >> 8) << i << "," << y;
                    ASSERT_EQ(chroma[static_cast<std::size_t>(y) * dw + i],
                              std::min(255, (c[0] * (128 - w) + c[1] * w + 128) >> 7))
                        << i << "," << y;
                }
            }
        std::vector<std::uint8_t> white(static_cast<std::size_t>(sw), 255), out(static_cast<std::size_t>(dw));
        halveChroma(taps, white.data(), sw, out.data(), dw, 1);
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](auto v) { return v == 255; }));
    }
}

// The half-size view drawn in one pass has the bytes of halving the picture
// and then converting it with libswscale's unscaled YUV 4:2:2 to BGRA code, at
// view widths of whole sixteen-pixel steps and with a few pixels over (88, 50),
// on noise reaching both ends of the byte range in every plane, with padded
// lines; line by line and, where the processor has AVX2, in its blocks. It writes its width and nothing after it: libswscale's conversion
// runs on to a multiple of 8 or 16 pixels, past the end of a tight canvas.
// (At odd view heights libswscale takes its general path, which interpolates
// chroma, so there the two differ by design.)
TEST(OrwennaTest, HalvedViewInOnePassEqualsHalvingThenConverting)
{
    std::mt19937 noise(5);
    for (const auto& [w, h] : {std::pair{1920, 1080}, std::pair{1280, 720}, std::pair{64, 36}, std::pair{176, 144},
                               std::pair{100, 56}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        const int dw = w / 2, dh = h / 2, cw = dw / 2;
        const int strides[3] = {w + 40, w / 2 + 24, w / 2 + 24};
        std::vector<std::uint8_t> plane[3];
        for (int p = 0; p < 3; ++p) {
            plane[p].resize(static_cast<std::size_t>(strides[p]) * (p ? h / 2 : h));
            for (auto& v : plane[p])
                v = noise() % 5 == 0 ? 255 : noise() % 4 == 0 ? 0 : static_cast<std::uint8_t>(noise());
        }
        const std::uint8_t* planes[3] = {plane[0].data(), plane[1].data(), plane[2].data()};

        // Halved to 4:2:2, then libswscale; its lines have room for its overrun.
        HalvingTaps lumaTaps, chromaTaps;
        lumaTaps.plan(w, dw);
        chromaTaps.plan(w / 2, cw);
        std::vector<std::uint8_t> half(static_cast<std::size_t>(dw) * dh * 2 + 64);
        std::uint8_t* u = half.data() + static_cast<std::size_t>(dw) * dh;
        std::uint8_t* v = u + static_cast<std::size_t>(cw) * dh;
        halveLuma(lumaTaps, planes[0], strides[0], half.data(), dw, dh);
        halveChroma(chromaTaps, planes[1], strides[1], u, cw, dh);
        halveChroma(chromaTaps, planes[2], strides[2], v, cw, dh);
        const int refPitch = dw * 4 + 64;
        std::vector<std::uint8_t> ref(static_cast<std::size_t>(refPitch) * dh);
        SwsContext* sws = sws_getContext(dw, dh, AV_PIX_FMT_YUV422P, dw, dh, AV_PIX_FMT_BGRA, SWS_FAST_BILINEAR, nullptr,
                                         nullptr, nullptr);
        ASSERT_NE(sws, nullptr);
        const std::uint8_t* src[4] = {half.data(), u, v, nullptr};
        const int srcStrides[4] = {dw, cw, cw, 0};
        std::uint8_t* dst[4] = {ref.data(), nullptr, nullptr, nullptr};
        const int dstStrides[4] = {refPitch, 0, 0, 0};
        sws_scale(sws, src, srcStrides, 0, dh, dst, dstStrides);
        sws_freeContext(sws);

        for (const auto simd : {HalvedBgra::Simd::Baseline, HalvedBgra::Simd::Avx2}) {
            SCOPED_TRACE("instruction set " + std::to_string(static_cast<int>(simd)));
            const int pitch = dw * 4 + 48;
            std::vector<std::uint8_t> canvas(static_cast<std::size_t>(pitch) * dh, 0xA5);
            HalvedBgra view;
            view.plan(w, dw, simd);
            view.draw(planes, strides, canvas.data(), pitch, dh);
            for (int y = 0; y < dh; ++y) {
                const std::uint8_t* ours = canvas.data() + static_cast<std::ptrdiff_t>(y) * pitch;
                const std::uint8_t* theirs = ref.data() + static_cast<std::ptrdiff_t>(y) * refPitch;
                for (int i = 0; i < dw * 4; ++i)
                    ASSERT_EQ(ours[i], theirs[i]) << "pixel " << i / 4 << "," << y << " channel " << i % 4;
                ASSERT_TRUE(std::all_of(ours + dw * 4, ours + pitch, [](auto b) { return b == 0xA5; })) << "line " << y;
            }
        }
    }
}
