// The client's bitmaps: the bottom-up section and its JPEG decoding (checked
// against djpeg), resampling, drawing and the clipboard; the decoded-frame
// bitmap and the sizes it refuses.
#include "mrvdib/CMRVM4Dib.h"
#include "mrvdib/cDIBSection.h"
#include "mrvdib/mIntelJPEGLibrary.h"
#include "mrvdib/modMPEG4Dec.h"

#include "CMorvaneVideoDec.h"
#include "MediaClips.h"
#include "desktoptest/DesktopTest.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <cstring>
#include <set>

using namespace mrv::client;
namespace clips = mrv::testclips;

namespace {

QByteArray qbytes(const clips::Bytes& b)
{
    return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
}

// The bytes of the stored (bottom-up) row `row`, pixel `x`: B, G, R.
const std::uint8_t* storedPixel(const cDIBSection& dib, int row, int x)
{
    return dib.DIBSectionBitsPtr() + static_cast<std::ptrdiff_t>(row) * dib.BytesPerScanLine() + 3 * x;
}

// A PNM file as djpeg writes it: magic, width, height, maximum, pixels.
struct Pnm {
    int channels = 0, width = 0, height = 0;
    clips::Bytes pixels;
};

bool readPnm(const std::string& path, Pnm& out)
{
    const clips::Bytes file = clips::readFile(path);
    std::string text(file.begin(), file.begin() + std::min<std::size_t>(file.size(), 64));
    int maximum = 0, consumed = 0;
    char magic[3] = {};
    if (std::sscanf(text.c_str(), "%2s %d %d %d%n", magic, &out.width, &out.height, &maximum, &consumed) != 4)
        return false;
    out.channels = std::string(magic) == "P6" ? 3 : 1;
    out.pixels.assign(file.begin() + consumed + 1, file.end());
    return out.pixels.size() == static_cast<std::size_t>(out.width) * out.height * out.channels;
}

cDIBSection& filled(cDIBSection& dib, int w, int h)
{
    EXPECT_TRUE(dib.Create(w, h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            auto* p = const_cast<std::uint8_t*>(storedPixel(dib, y, x));
            p[0] = static_cast<std::uint8_t>(x * 16 + y);
            p[1] = static_cast<std::uint8_t>(200 - x);
            p[2] = static_cast<std::uint8_t>(y * 9);
        }
    return dib;
}

// A 24-bit array as the pipeline hands pictures over: header, pixels.
QByteArray bitmapBytes(int headerLength, std::int32_t width, std::int32_t height, std::uint32_t sizeImage,
                       qsizetype pixelBytes, std::uint16_t bits = 24)
{
    BITMAPINFOHEADER h;
    h.biWidth = width;
    h.biHeight = height;
    h.biBitCount = bits;
    h.biSizeImage = sizeImage;
    QByteArray out(headerLength, '\0');
    std::memcpy(out.data(), static_cast<const void*>(&h), 40);
    for (qsizetype i = 0; i < pixelBytes; ++i)
        out.append(static_cast<char>(i % 251));
    return out;
}

} // namespace

// Rows are padded to 4 bytes; sizes below a pixel make nothing.
TEST(cDIBSectionTest, CreateAndStride)
{
    struct Case {
        int width, height;
        bool made;
        int stride;
    } cases[] = {{1, 1, true, 4}, {2, 3, true, 8}, {3, 2, true, 12}, {4, 5, true, 12}, {5, 1, true, 16},
                 {0, 4, false, 0}, {4, 0, false, 0}, {-3, 2, false, 0}, {2, -2, false, 0},
                 {8193, 4096, false, 0}, {100000, 100000, false, 0}};
    for (const Case& c : cases) {
        cDIBSection dib;
        ASSERT_EQ(dib.Create(c.width, c.height), c.made) << c.width << "x" << c.height;
        if (!c.made) {
            EXPECT_EQ(dib.DIBSectionBitsPtr(), nullptr);
            EXPECT_EQ(dib.hDib(), nullptr);
            dib.ClearUp(); // nothing to release
            continue;
        }
        EXPECT_EQ(dib.BytesPerScanLine(), c.stride) << c.width;
        const BITMAPINFOHEADER* h = dib.BitmapInfoHeaderOff();
        EXPECT_EQ(h->biSize, 40u);
        EXPECT_EQ(h->biWidth, c.width);
        EXPECT_EQ(h->biHeight, c.height);
        EXPECT_EQ(h->biBitCount, 24);
        EXPECT_EQ(h->biSizeImage, static_cast<std::uint32_t>(c.stride * c.height));
        EXPECT_EQ(dib.hDib()->bytesPerLine(), c.stride);
    }
    // A failed Create leaves the object empty, not the last section.
    cDIBSection dib;
    ASSERT_TRUE(dib.Create(8, 8));
    EXPECT_FALSE(dib.Create(0, 8));
    EXPECT_EQ(dib.Width(), 0);
    EXPECT_EQ(dib.DIBSectionBitsPtr(), nullptr);
}

// Colour and grey pictures of odd widths (padded rows) decode into the
// section exactly as djpeg decodes them, the last row stored first.
TEST(cDIBSectionTest, DecodeJPEGBufferMatchesDjpeg)
{
    clips::TempDir dir;
    struct Case {
        const char* name;
        const char* encode;
    } cases[] = {{"colour.jpg", "-pix_fmt yuvj420p"}, {"grey.jpg", "-pix_fmt gray"}, {"full.jpg", "-pix_fmt yuvj444p"}};
    for (const Case& c : cases) {
        const std::string jpg = dir.file(c.name), pnm = jpg + ".pnm";
        ASSERT_TRUE(clips::makeClip("testsrc=size=37x21:duration=0.04",
                                    std::string("-frames:v 1 ") + c.encode + " -q:v 3 " + jpg)) << c.name;
        ASSERT_TRUE(clips::run("djpeg -pnm -outfile " + pnm + " " + jpg)) << c.name;
        Pnm oracle;
        ASSERT_TRUE(readPnm(pnm, oracle)) << c.name;
        const clips::Bytes bytes = clips::readFile(jpg);
        cDIBSection dib;
        ASSERT_TRUE(mIntelJPEGLibrary::DecodeJPEGBuffer(dib, bytes.data(), static_cast<std::int32_t>(bytes.size())))
            << c.name;
        ASSERT_EQ(dib.Width(), oracle.width);
        ASSERT_EQ(dib.Height(), oracle.height);
        int differing = 0;
        for (int y = 0; y < oracle.height; ++y)
            for (int x = 0; x < oracle.width; ++x) {
                const std::uint8_t* want = &oracle.pixels[(static_cast<std::size_t>(y) * oracle.width + x) * oracle.channels];
                const std::uint8_t* got = storedPixel(dib, oracle.height - 1 - y, x);
                const std::uint8_t r = want[0], g = want[oracle.channels == 3 ? 1 : 0], b = want[oracle.channels == 3 ? 2 : 0];
                differing += got[0] != b || got[1] != g || got[2] != r;
            }
        EXPECT_EQ(differing, 0) << c.name;
    }
    // Bad input is refused quietly: no box.
    mrv::desktoptest::ScriptedBoxes boxes;
    const std::uint8_t junk[] = {0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3, 4, 5, 6, 7, 8};
    cDIBSection dib;
    EXPECT_FALSE(mIntelJPEGLibrary::DecodeJPEGBuffer(dib, junk, sizeof junk));
    EXPECT_FALSE(mIntelJPEGLibrary::DecodeJPEGBuffer(dib, nullptr, 0));
    EXPECT_TRUE(boxes.shown.isEmpty());
}

// A decoder that cannot start is told in a warning box with its status; the
// picture is not touched.
TEST(cDIBSectionTest, DecoderThatCannotStartIsReported)
{
    clips::TempDir dir;
    const std::string jpg = dir.file("one.jpg");
    ASSERT_TRUE(clips::makeClip("testsrc=size=16x8:duration=0.04", "-frames:v 1 -q:v 3 " + jpg));
    const clips::Bytes bytes = clips::readFile(jpg);
    mrv::desktoptest::ScriptedBoxes boxes;
    struct Restore {
        ~Restore() { mIntelJPEGLibrary::setDecoderStart({}); }
    } restore;
    mIntelJPEGLibrary::setDecoderStart([] { return std::int32_t(-7); });
    cDIBSection dib;
    EXPECT_FALSE(mIntelJPEGLibrary::DecodeJPEGBuffer(dib, bytes.data(), static_cast<std::int32_t>(bytes.size())));
    EXPECT_EQ(boxes.messages, QStringList{"Failed to initialise the JPEG decoder: -7"});
    EXPECT_EQ(dib.Width(), 0);
    EXPECT_EQ(dib.DIBSectionBitsPtr(), nullptr);

    // The library's own check: the decoder starts and the picture decodes.
    mIntelJPEGLibrary::setDecoderStart({});
    boxes.messages.clear();
    EXPECT_TRUE(mIntelJPEGLibrary::DecodeJPEGBuffer(dib, bytes.data(), static_cast<std::int32_t>(bytes.size())));
    EXPECT_TRUE(boxes.messages.isEmpty());
    EXPECT_EQ(dib.Width(), 16);
}

// The same size is a copy; other sizes interpolate each colour byte, the
// halves rounded to even; sources of one column or row stay inside.
TEST(cDIBSectionTest, Resample)
{
    cDIBSection source;
    filled(source, 5, 4);
    auto copy = source.Resample(4, 5);
    ASSERT_TRUE(copy);
    EXPECT_EQ(std::memcmp(copy->DIBSectionBitsPtr(), source.DIBSectionBitsPtr(), 4 * 16), 0);

    // 3 x 3 to 2 x 2: ratios of 1, the corners come from pixels (0, 0),
    // (1, 0), (0, 1) and (1, 1) of the memory rows.
    cDIBSection three;
    filled(three, 3, 3);
    auto two = three.Resample(2, 2);
    ASSERT_TRUE(two);
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 2; ++col)
            EXPECT_EQ(std::memcmp(storedPixel(*two, row, col), storedPixel(three, row, col), 3), 0) << row << col;

    struct Case {
        int sw, sh, dw, dh;
        std::vector<std::uint8_t> source; // blue of each source pixel, memory order
        std::vector<std::uint8_t> want;   // blue of each new pixel
    } cases[] = {
        // x = 0, 0.25, 0.5, 0.75 of the way from 0 to 255: 63.75, 127.5 (to
        // even: 128) and 191.25.
        {2, 1, 4, 1, {0, 255}, {0, 64, 128, 191}},
        {1, 1, 3, 2, {77}, {77, 77, 77, 77, 77, 77}},
        {1, 2, 2, 4, {10, 30}, {10, 10, 15, 15, 20, 20, 25, 25}},
    };
    for (const Case& c : cases) {
        cDIBSection s;
        ASSERT_TRUE(s.Create(c.sw, c.sh));
        for (int i = 0; i < c.sw * c.sh; ++i)
            const_cast<std::uint8_t*>(storedPixel(s, i / c.sw, i % c.sw))[0] = c.source[static_cast<std::size_t>(i)];
        auto d = s.Resample(c.dh, c.dw);
        ASSERT_TRUE(d);
        std::vector<std::uint8_t> got;
        for (int i = 0; i < c.dw * c.dh; ++i)
            got.push_back(storedPixel(*d, i / c.dw, i % c.dw)[0]);
        EXPECT_EQ(got, c.want) << c.sw << "x" << c.sh << " to " << c.dw << "x" << c.dh;
    }
    EXPECT_FALSE(source.Resample(0, 3));
    EXPECT_FALSE(cDIBSection().Resample(2, 2));
}

// Pictures go in and out upright although the rows are stored bottom-up;
// the clipboard takes a bitmap, never a DIB.
TEST(cDIBSectionTest, PicturesDrawingAndClipboard)
{
    mrv::desktoptest::ensureApp();
    QImage picture(6, 4, QImage::Format_RGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            picture.setPixel(x, y, qRgb(x * 40, y * 60, 7));
    cDIBSection dib;
    dib.CreateFromPicture(picture);
    ASSERT_EQ(dib.Width(), 6);
    ASSERT_EQ(dib.Height(), 4);
    const std::uint8_t* bottomLeft = storedPixel(dib, 0, 0);
    EXPECT_EQ(bottomLeft[0], 7);
    EXPECT_EQ(bottomLeft[1], 180); // green of row 3
    EXPECT_EQ(bottomLeft[2], 0);
    EXPECT_EQ(dib.Picture(), picture.convertToFormat(QImage::Format_BGR888));

    // 3 x 2 pixels from (2, 1) of the section land at (1, 1) of a canvas.
    QImage canvas(8, 8, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    {
        QPainter p(&canvas);
        dib.PaintPicture(p, 1, 1, 3, 2, 2, 1);
    }
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool inside = x >= 1 && x < 4 && y >= 1 && y < 3;
            EXPECT_EQ(canvas.pixel(x, y), inside ? picture.pixel(x + 1, y) : qRgb(0, 0, 0)) << x << "," << y;
        }
    // And back: the part of a picture from (1, 2) fills the section's top
    // left corner.
    cDIBSection part;
    ASSERT_TRUE(part.Create(3, 2));
    part.LoadPictureBlt(picture, 1, 2);
    EXPECT_EQ(part.Picture(), picture.copy(1, 2, 3, 2).convertToFormat(QImage::Format_BGR888));

    mrv::desktoptest::ScriptedBoxes boxes;
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    EXPECT_FALSE(dib.CopyToClipboard(true));
    EXPECT_EQ(boxes.messages, QStringList{"I don't know how to put a DIB on the clipboard! Copy as bitmap instead!!!"});
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
    EXPECT_TRUE(dib.CopyToClipboard(false));
    EXPECT_EQ(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32), picture);
}

TEST(cDIBSectionTest, RandomiseBits)
{
    for (bool grey : {true, false}) {
        cDIBSection dib;
        ASSERT_TRUE(dib.Create(9, 7));
        std::memset(dib.DIBSectionBitsPtr(), 0xAB, static_cast<std::size_t>(dib.BytesPerScanLine()) * 7);
        dib.RandomiseBits(grey);
        std::set<int> values;
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 9; ++x) {
                const std::uint8_t* p = storedPixel(dib, y, x);
                if (grey) {
                    EXPECT_TRUE(p[0] == p[1] && p[1] == p[2]);
                } else {
                    EXPECT_EQ(p[0], 0);
                }
                values.insert(p[1]);
            }
        EXPECT_GT(values.size(), 8u) << grey;
    }
}

// What CreateDIB takes: a 40- or 44-byte header and 24-bit rows whose
// image size is their distance (packed or padded to 4) times the height.
TEST(CMRVM4DibTest, CreateDIBSizes)
{
    struct Case {
        const char* what;
        QByteArray bytes;
        bool taken;
        int width, height;
    } cases[] = {
        {"positive height, size 0", bitmapBytes(40, 320, 240, 0, 320 * 240 * 3), true, 320, 240},
        {"negative height", bitmapBytes(40, 320, -240, 0, 320 * 240 * 3), true, 320, 240},
        {"two bytes more", bitmapBytes(40, 320, 240, 0, 320 * 240 * 3 + 2), false, 0, 0},
        {"44-byte header, size given", bitmapBytes(44, 320, 240, 320 * 240 * 3, 320 * 240 * 3), true, 320, 240},
        {"packed rows", bitmapBytes(44, 5, 3, 45, 45), true, 5, 3},
        {"padded rows", bitmapBytes(44, 5, 3, 48, 48), true, 5, 3},
        {"size no row distance gives", bitmapBytes(44, 5, 3, 46, 46), false, 0, 0},
        {"size larger than the bytes", bitmapBytes(44, 5, 3, 4000, 45), false, 0, 0},
        {"32 bits a pixel", bitmapBytes(44, 5, 3, 60, 60, 32), false, 0, 0},
        {"no width", bitmapBytes(40, 0, 3, 0, 0), false, 0, 0},
        {"no height", bitmapBytes(40, 5, 0, 0, 0), false, 0, 0},
        {"shorter than a header", QByteArray(20, '\0'), false, 0, 0},
    };
    for (const Case& c : cases) {
        CMRVM4Dib dib;
        dib.CreateDC();
        EXPECT_EQ(CMRVM4Dib::Accepts(c.bytes), c.taken) << c.what;
        const QVariant result = dib.CreateDIB(c.bytes);
        if (!c.taken) {
            EXPECT_EQ(result, QVariant(-1)) << c.what;
            ASSERT_NE(dib.hDC(), nullptr) << c.what; // the surface stays
            EXPECT_TRUE(dib.hDC()->isNull()) << c.what;
            EXPECT_EQ(dib.ImagePtr(), nullptr) << c.what;
            continue;
        }
        EXPECT_FALSE(result.isValid()) << c.what;
        EXPECT_EQ(dib.Width(), c.width) << c.what;
        EXPECT_EQ(dib.Height(), c.height) << c.what;
        EXPECT_EQ(dib.BitmapInfoHeaderOff()->biHeight, -c.height) << c.what;
        // Rows in the order they come: the first row's bytes start the
        // picture, the second row's follow at its own distance.
        const int header = c.bytes.size() - static_cast<int>(dib.BitmapInfoHeaderOff()->biSizeImage);
        const int pitch = static_cast<int>(dib.BitmapInfoHeaderOff()->biSizeImage) / c.height;
        const QImage& picture = *dib.hDC();
        EXPECT_EQ(std::memcmp(picture.constScanLine(0), c.bytes.constData() + header, c.width * 3), 0) << c.what;
        EXPECT_EQ(std::memcmp(picture.constScanLine(1), c.bytes.constData() + header + pitch, c.width * 3), 0)
            << c.what;
    }
    CMRVM4Dib dib;
    EXPECT_EQ(dib.hDC(), nullptr);
    dib.CleanUp();
    EXPECT_EQ(dib.ImagePtr(), nullptr);
}

// A real decoder's frames: a 24-bit picture loads upright; a 32-bit one,
// junk and outputs of 100 bytes or fewer leave the last picture as it was.
TEST(CMRVM4DibTest, DecodeToDib)
{
    clips::TempDir dir;
    const std::string half = dir.file("half.jpg"), tiny = dir.file("tiny.jpg");
    // White above, black below.
    ASSERT_TRUE(clips::makeClip("color=white:size=64x48:duration=0.04",
                                "-vf drawbox=y=24:h=24:color=black:t=fill -frames:v 1 -pix_fmt yuvj444p " + half));
    // 19 x 1 pixels: 44 + 57 bytes decoded, one byte more than the least.
    std::string ppm = "P6\n19 1\n255\n";
    ppm.append(57, '\x80');
    ASSERT_TRUE(clips::writeFile(dir.file("tiny.ppm"), clips::Bytes(ppm.begin(), ppm.end())));
    ASSERT_TRUE(clips::run("cjpeg -sample 1x1 -outfile " + tiny + " " + dir.file("tiny.ppm")));
    const QByteArray halfJpeg = qbytes(clips::readFile(half));

    CMorvaneVideoDec decoder;
    ASSERT_EQ(decoder.Initialize(halfJpeg, CMorvaneVideoDec::IVD_VF_JPG, CMorvaneVideoDec::IVD_COLOR_RGB, 0, 0), 0);
    CMRVM4Dib dib;
    ASSERT_TRUE(modMPEG4Dec::DecodeToDib(dib, halfJpeg, decoder));
    ASSERT_NE(dib.hDC(), nullptr);
    EXPECT_EQ(dib.Width(), 64);
    EXPECT_EQ(dib.Height(), 48);
    EXPECT_GT(qGray(dib.hDC()->pixel(32, 4)), 200);
    EXPECT_LT(qGray(dib.hDC()->pixel(32, 44)), 50);

    EXPECT_FALSE(modMPEG4Dec::DecodeToDib(dib, QByteArray("junk"), decoder));
    CMorvaneVideoDec wide;
    ASSERT_EQ(wide.Initialize(halfJpeg, CMorvaneVideoDec::IVD_VF_JPG, CMorvaneVideoDec::IVD_COLOR_RGB32, 0, 0), 0);
    EXPECT_FALSE(modMPEG4Dec::DecodeToDib(dib, halfJpeg, wide));
    EXPECT_EQ(dib.Width(), 64); // the last picture stays
    EXPECT_GT(qGray(dib.hDC()->pixel(32, 4)), 200);

    const QByteArray tinyJpeg = qbytes(clips::readFile(tiny));
    CMorvaneVideoDec small;
    ASSERT_EQ(small.Initialize(tinyJpeg, CMorvaneVideoDec::IVD_VF_JPG, CMorvaneVideoDec::IVD_COLOR_RGB, 0, 0), 0);
    ASSERT_EQ(small.Decode(tinyJpeg).toByteArray().size(), 101);
    EXPECT_TRUE(modMPEG4Dec::DecodeToDib(dib, tinyJpeg, small));
    EXPECT_EQ(dib.Width(), 19);
    EXPECT_EQ(dib.Height(), 1);
}
