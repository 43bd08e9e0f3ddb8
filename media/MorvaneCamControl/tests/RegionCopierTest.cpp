// A region of a picture buffer as the host reads it out, for each colour code
// the decoder writes, without a pipeline.
#include "MorvaneCamControl/RegionCopier.h"

#include "mrv/pesgrove/Pesgrove.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

using mrv::camctrl::Region;
using mrv::camctrl::RegionCopier;
namespace pes = mrv::pesgrove;

namespace {

pes::FrameHeader pictureOf(int colour, int width, int height)
{
    pes::FrameHeader h;
    h.biWidth = width;
    h.biHeight = -height; // top-down, as the renderers keep it
    h.biCompression = static_cast<std::uint32_t>(colour);
    h.biBitCount = 16;
    return h;
}

// A buffer of the colour code holding one colour, its lines `pitch` apart,
// with the padding after each line in another value.
struct Buffer {
    std::vector<std::uint8_t> bytes;
    int pitch = 0;
};

Buffer filled(int colour, int width, int height, int padding)
{
    Buffer b;
    b.pitch = pes::DefaultPitch(colour, width) + padding;
    b.bytes.assign(pes::ImageSize(colour, b.pitch, height), 0x7F);
    auto row = [&](int y) { return b.bytes.data() + static_cast<std::size_t>(y) * b.pitch; };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            switch (colour) {
            case pes::kColourRGB: std::memcpy(row(y) + x * 3, "\x10\x20\xF0", 3); break;
            case pes::kColourRGB32: std::memcpy(row(y) + x * 4, "\x10\x20\xF0\x00", 4); break;
            case pes::kColourGray: row(y)[x] = 0x55; break;
            case pes::kColourYUY2: std::memcpy(row(y) + (x / 2) * 4, "\x51\x5A\x51\xF0", 4); break;
            default: break;
            }
        }
    if (colour == pes::kColourYV12) {
        // Red: Y 81, then V 240 and U 90 at half pitch, (height + 1) / 2 lines.
        const int cp = b.pitch / 2, rows = (height + 1) / 2;
        std::uint8_t* v = b.bytes.data() + static_cast<std::size_t>(b.pitch) * height;
        for (int y = 0; y < height; ++y)
            std::memset(row(y), 81, static_cast<std::size_t>(width));
        for (int y = 0; y < rows; ++y) {
            std::memset(v + static_cast<std::size_t>(y) * cp, 240, static_cast<std::size_t>(cp));
            std::memset(v + static_cast<std::size_t>(rows + y) * cp, 90, static_cast<std::size_t>(cp));
        }
    }
    return b;
}

TEST(RegionCopier, EachColourCodeGivesItsPixelsAtTheBuffersPitch)
{
    struct Case {
        const char* name;
        int colour, width, height, padding;
        std::uint8_t want[3];
        int tolerance;
    };
    // Red as the bitmap convention stores it: B, G, R.
    const Case cases[] = {
        {"24-bit", pes::kColourRGB, 64, 40, 12, {0x10, 0x20, 0xF0}, 0},
        {"32-bit", pes::kColourRGB32, 64, 40, 16, {0x10, 0x20, 0xF0}, 0},
        {"grey", pes::kColourGray, 64, 40, 8, {0x55, 0x55, 0x55}, 0},
        {"YUY2", pes::kColourYUY2, 64, 40, 16, {0, 0, 255}, 24},
        {"YV12", pes::kColourYV12, 64, 40, 16, {0, 0, 255}, 24},
        // Chroma planes of (height + 1) / 2 lines each, as the decoder writes.
        {"YV12, odd height", pes::kColourYV12, 64, 41, 0, {0, 0, 255}, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Buffer b = filled(c.colour, c.width, c.height, c.padding);
        const RegionCopier copier(pictureOf(c.colour, c.width, c.height));
        const Region r = copier.region(-1, -1, -1, -1); // the whole picture
        ASSERT_EQ(r.width, c.width);
        ASSERT_EQ(r.height, c.height);
        std::vector<std::uint8_t> out(static_cast<std::size_t>(r.width) * r.height * 3, 0xEE);
        copier.copy(b.bytes.data(), b.pitch, r, out.data());
        if (c.tolerance == 0) {
            EXPECT_EQ(std::count(out.begin(), out.end(), 0x7F), 0) << "no padding byte among the pixels";
        }
        for (int y : {0, c.height / 2, c.height - 1})
            for (int x : {0, c.width - 1}) {
                const std::uint8_t* p = out.data() + (static_cast<std::size_t>(y) * r.width + x) * 3;
                for (int i = 0; i < 3; ++i)
                    EXPECT_NEAR(p[i], c.want[i], c.tolerance) << "x " << x << " y " << y << " byte " << i;
            }
    }
}

TEST(RegionCopier, TheHeaderAndWhatIsLeftAlone)
{
    const RegionCopier copier(pictureOf(pes::kColourRGB, 704, 576));
    const Region r = copier.region(-1, -1, 100, 50);
    EXPECT_EQ(r.left, 302);
    EXPECT_EQ(r.top, 262);
    EXPECT_EQ(r.width, 96);
    const QByteArray blank = copier.blank(r);
    ASSERT_EQ(blank.size(), RegionCopier::kHeaderBytes + 96 * 50 * 3);
    pes::FrameHeader h;
    std::memcpy(&h, blank.constData(), sizeof h);
    EXPECT_EQ(h.biWidth, 96);
    EXPECT_EQ(h.biHeight, 50) << "top line first, told by a positive height";
    EXPECT_EQ(h.biBitCount, 24);
    EXPECT_EQ(h.biCompression, 0u);
    EXPECT_EQ(h.biSizeImage, 96u * 50 * 3);

    // The intermediate renderer keeps its 32-bit and grey pictures unreadable.
    for (int colour = 0; colour < pes::kColourUnsupported; ++colour) {
        const RegionCopier c(pictureOf(colour, 64, 40));
        EXPECT_TRUE(c.readable(false)) << colour;
        const bool unreadable =
            colour == pes::kColourRGB32 || colour == pes::kColourBGR32 || colour == pes::kColourGray;
        EXPECT_EQ(c.readable(true), !unreadable) << colour;
    }

    // Out of the picture, a pitch too short for a line, no buffer, a colour
    // code it does not read: nothing is written.
    const Buffer b = filled(pes::kColourRGB, 64, 40, 0);
    const struct {
        const std::uint8_t* buffer;
        int pitch;
        Region r;
        int colour;
    } refused[] = {
        {b.bytes.data(), b.pitch, {8, 0, 64, 8}, pes::kColourRGB},
        {b.bytes.data(), b.pitch, {0, 36, 8, 8}, pes::kColourRGB},
        {b.bytes.data(), b.pitch, {-2, 0, 8, 8}, pes::kColourRGB},
        {b.bytes.data(), 64 * 3 - 1, {0, 0, 8, 8}, pes::kColourRGB},
        {nullptr, b.pitch, {0, 0, 8, 8}, pes::kColourRGB},
        {b.bytes.data(), b.pitch, {0, 0, 8, 8}, pes::kColourUnsupported},
    };
    for (const auto& c : refused) {
        std::vector<std::uint8_t> out(64 * 40 * 3, 0xEE);
        RegionCopier(pictureOf(c.colour, 64, 40)).copy(c.buffer, c.pitch, c.r, out.data());
        EXPECT_EQ(std::count(out.begin(), out.end(), 0xEE), static_cast<long>(out.size()));
    }
}

} // namespace
