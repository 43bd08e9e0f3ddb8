// Tone changes of decoded frames: equalisation at its strengths and the
// black / white / gamma curve with its cache.
#include "imageproc/modEqualizer.h"
#include "mrvdib/CMRVM4Dib.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace mrv::player::modEqualizer;

namespace {

// A frame of 3- or 4-byte pixels whose rows carry `pad` spare bytes, which
// no operation may touch.
struct Frame {
    Frame(int w, int h, int bpp, int pad) : width(w), height(h), bytesPerPixel(bpp), line(w * bpp + pad)
    {
        bytes.assign(static_cast<std::size_t>(line * h), 0xEE);
    }
    void fill(const std::function<int(int x, int y)>& value)
    {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 3; ++c)
                    at(x, y)[c] = static_cast<std::uint8_t>(value(x, y));
    }
    std::uint8_t* at(int x, int y) { return bytes.data() + y * line + x * bytesPerPixel; }
    FramePixels pixels() { return {bytes.data(), width, height, bytesPerPixel, line}; }
    int width, height, bytesPerPixel, line;
    std::vector<std::uint8_t> bytes;
};

TEST(Equalizer, Equalization)
{
    struct Case {
        const char* name;
        int width, height;
        int grey;          // flat frame of this value; -1: a horizontal ramp
        double level;
        double levelAfter;
        int expectAtZero;  // what pixel (0,0) becomes
        int expectAtRight; // what the last pixel of row 0 becomes
    };
    const Case cases[] = {
        {"level 0 keeps the frame", 640, 480, -1, 0, 0, 0, 255},
        {"flat grey turns white", 640, 480, 100, 0.5, 0.5, 255, 255},
        {"above 1 is taken as 1", 640, 480, 100, 1.5, 1, 255, 255},
        // Narrower than 160 pixels: still sampled, still a map.
        {"narrow frame", 100, 30, 60, 0.5, 0.5, 255, 255},
        // A quarter strength blends the identity and the equalisation.
        {"quarter strength", 640, 480, 100, 0.25, 0.25, 178, 178},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Frame f(c.width, c.height, 4, 4);
        f.fill([&](int x, int) { return c.grey >= 0 ? c.grey : x * 255 / (c.width - 1); });
        double level = c.level;
        EqualizeImage(f.pixels(), level);
        EXPECT_EQ(level, c.levelAfter);
        EXPECT_EQ(f.at(0, 0)[0], c.expectAtZero);
        EXPECT_EQ(f.at(c.width - 1, 0)[2], c.expectAtRight);
        // The fourth byte and the row padding stay.
        EXPECT_EQ(f.at(0, 0)[3], 0xEE);
        EXPECT_EQ(f.bytes[static_cast<std::size_t>(f.line - 1)], 0xEE);
    }
}

TEST(Equalizer, SampleWeightsCoverTheFrame)
{
    // 640 x 480: step 8, 80 x 60 samples of weight 64 add up to the frame,
    // so the map of a ramp ends at 255 and rises monotonically.
    Frame f(640, 480, 3, 0);
    f.fill([](int x, int y) { return (x + y) % 256; });
    const ToneMap map = EqualizationMap(f.pixels(), 0.5);
    EXPECT_EQ(map[255], 255);
    for (std::size_t i = 1; i < 256; ++i)
        EXPECT_GE(map[i], map[i - 1]) << i;
}

TEST(Equalizer, LevelsAndTheirCache)
{
    LevelCache cache;
    Frame f(4, 2, 3, 0);
    const int values[] = {0, 19, 20, 110, 199, 200, 255, 128};
    f.fill([&](int x, int y) { return values[y * 4 + x]; });
    cache.AdjustLevels(f.pixels(), 20, 200, 2);
    const int expected[] = {0, 0, 0, 180, 254, 255, 255, 198};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(f.at(i % 4, i / 4)[1], expected[i]) << values[i];
    EXPECT_EQ(cache.builds(), 1);

    // The same settings again reuse the map; all zero leave the frame.
    cache.AdjustLevels(f.pixels(), 20, 200, 2);
    EXPECT_EQ(cache.builds(), 1);
    EXPECT_EQ(f.at(3, 0)[1], 240);
    const std::vector<std::uint8_t> before = f.bytes;
    cache.AdjustLevels(f.pixels(), 0, 0, 0);
    EXPECT_EQ(f.bytes, before);

    // Black 0, white 255, gamma 1 is the identity; black not below white
    // keeps the map it had.
    cache.AdjustLevels(f.pixels(), 0, 255, 1);
    EXPECT_EQ(f.bytes, before);
    cache.AdjustLevels(f.pixels(), 200, 100, 1);
    EXPECT_EQ(f.bytes, before);
    EXPECT_EQ(cache.builds(), 2);
}

TEST(Equalizer, FrameObject)
{
    // A 5 x 2 picture (rows of 15 bytes, held padded to 16) through the
    // frame object's own pixels.
    QByteArray bytes(40 + 30, '\0');
    mrv::client::BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = 5;
    h.biHeight = -2;
    h.biPlanes = 1;
    h.biBitCount = 24;
    h.biSizeImage = 30;
    std::memcpy(bytes.data(), &h, 40);
    for (int i = 0; i < 30; ++i)
        bytes[40 + i] = static_cast<char>(110);
    mrv::client::CMRVM4Dib dib;
    ASSERT_FALSE(dib.CreateDIB(bytes).isValid());
    AdjustLevels(dib, 20, 200, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 15; ++x)
            EXPECT_EQ(dib.ImagePtr()[y * dib.BytesPerLine() + x], 180) << x << "," << y;
}

} // namespace
