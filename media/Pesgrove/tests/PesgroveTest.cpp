#include "mrv/pesgrove/Pesgrove.h"
#include "mrv/pesgrove/Snapshot.h"

#include "MediaClips.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

using namespace mrv::pesgrove;
using namespace mrv::testclips;

namespace {

struct DecoderDeleter {
    void operator()(MRV_Pesgrove* d) const { DeleteDecoder(d); }
};
using Decoder = std::unique_ptr<MRV_Pesgrove, DecoderDeleter>;

struct ClipCase {
    const char* name;
    int format;
    const char* encode; // ffmpeg output options; the file is appended
    const char* file;
    Bytes splitMarker;  // empty: back-to-back JPEG images
};

// Decodes every frame of `frames`, returning the number of pictures and the
// last picture.
int decodeAll(MRV_Pesgrove& d, const std::vector<Bytes>& frames, int colour, std::vector<std::uint8_t>& picture,
              FrameHeader& header)
{
    if (d.Initialize(frames[0].data(), static_cast<int>(frames[0].size()), colour, 0, 0) != 0)
        return -1;
    d.GetFrameHeader(&header);
    picture.assign(header.biSizeImage, 0);
    int decoded = 0;
    for (const auto& f : frames) {
        d.SetOutputBuffer(picture.data(), 0);
        d.SetOutputPitch(DefaultPitch(colour, header.biWidth));
        if (d.Decode(f.data(), static_cast<int>(f.size())) == 0)
            ++decoded;
    }
    return decoded;
}

struct Settings {
    int delay = 0;
    bool skipNonReference = false;
};

// The RGB32 pictures of an H.264 clip in the order they came out, over
// `rounds` passes, each ending by asking for the pictures still held; `late`
// (when given) counts the frames before the first picture.
std::vector<std::vector<std::uint8_t>> h264Pictures(const std::vector<Bytes>& frames, Settings settings, int rounds,
                                                    int* late = nullptr)
{
    std::vector<std::vector<std::uint8_t>> out;
    if (late)
        *late = 0;
    Decoder d(CreatePesgrove(kFormatH264));
    d->SetPictureDelay(settings.delay);
    d->SetSkipNonReference(settings.skipNonReference);
    EXPECT_EQ(d->Initialize(frames[0].data(), static_cast<int>(frames[0].size()), kColourRGB32, 0, 0), 0);
    FrameHeader h;
    d->GetFrameHeader(&h);
    std::vector<std::uint8_t> picture(h.biSizeImage);
    for (int r = 0; r < rounds; ++r) {
        for (const auto& f : frames) {
            d->SetOutputBuffer(picture.data(), 0);
            if (d->Decode(f.data(), static_cast<int>(f.size())) == 0)
                out.push_back(picture);
            else if (out.empty() && late)
                ++*late;
        }
        d->SetOutputBuffer(picture.data(), 0);
        while (d->Decode(nullptr, 0) == 0)
            out.push_back(picture);
    }
    return out;
}

// One 176x144 picture in each YUV layout the decoders give.
struct YuvPicture {
    const char* name;
    int format;
    const char* encode;
    const char* file;
};
const YuvPicture kYuvPictures[] = {
    {"jpeg 4:4:4", kFormatJPEG, "-frames:v 1 -pix_fmt yuvj444p -f mjpeg", "a.mjpeg"},
    {"jpeg 4:2:2", kFormatJPEG, "-frames:v 1 -pix_fmt yuvj422p -f mjpeg", "b.mjpeg"},
    {"jpeg 4:2:0", kFormatJPEG, "-frames:v 1 -pix_fmt yuvj420p -f mjpeg", "c.mjpeg"},
    {"h264", kFormatH264, "-frames:v 1 -pix_fmt yuv420p -c:v libx264 -bf 0 -f h264", "d.h264"},
};

} // namespace

// Every compressed format decodes every frame that ffprobe counts, in the
// size the stream has.
TEST(PesgroveTest, DecodesEveryFrameOfEachFormat)
{
    const ClipCase cases[] = {
        {"jpeg", kFormatJPEG, "-c:v mjpeg -pix_fmt yuvj420p -f mjpeg", "c.mjpeg", {}},
        {"h264 main", kFormatH264, "-pix_fmt yuv420p -c:v libx264 -profile:v main -bf 0 -x264-params aud=1 -f h264", "c.h264",
         {0, 0, 0, 1, 0x09}},
        {"h264 high", kFormatH264, "-pix_fmt yuv420p -c:v libx264 -profile:v high -bf 0 -x264-params aud=1 -f h264", "h.h264",
         {0, 0, 0, 1, 0x09}},
        {"mpeg4", kFormatMPEG4, "-pix_fmt yuv420p -c:v mpeg4 -bf 0 -f m4v", "c.m4v", {0, 0, 1, 0xB6}},
        {"mpeg2", kFormatMPEG2, "-pix_fmt yuv420p -c:v mpeg2video -bf 0 -f mpeg2video", "c.m2v", {0, 0, 1, 0x00}},
        {"h263", kFormatH263, "-pix_fmt yuv420p -c:v h263 -f h263", "c.h263", {0, 0, 0x80}},
        {"h265", kFormatH265, "-pix_fmt yuv420p -c:v libx265 -x265-params aud=1:bframes=0:log-level=none -f hevc", "c.hevc",
         {0, 0, 0, 1, 0x46}},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string size = c.format == kFormatH263 ? "352x288" : "320x240";
        const std::string path = dir.file(c.file);
        ASSERT_TRUE(makeClip("testsrc=size=" + size + ":rate=25:duration=1", std::string(c.encode) + " " + path));
        const Bytes data = readFile(path);
        const auto frames = c.splitMarker.empty() ? splitJpegs(data) : splitBefore(data, c.splitMarker);
        ASSERT_FALSE(frames.empty());
        Decoder d(CreatePesgrove(c.format));
        ASSERT_TRUE(d);
        std::vector<std::uint8_t> picture;
        FrameHeader header;
        EXPECT_EQ(decodeAll(*d, frames, kColourRGB32, picture, header), ffprobeFrames(path));
        EXPECT_EQ(header.biWidth, std::stoi(size));
        EXPECT_EQ(header.biHeight, std::stoi(size.substr(4)));
        EXPECT_EQ(header.biCompression, std::uint32_t(kColourRGB32));
    }
}

// A red picture comes out red in every colour code, at the planes and byte
// orders each code promises.
TEST(PesgroveTest, ColourCodesPlaceTheComponents)
{
    TempDir dir;
    const std::string path = dir.file("red.jpg");
    ASSERT_TRUE(makeClip("color=c=red:size=64x48:duration=0.04", "-frames:v 1 -pix_fmt yuvj420p " + path));
    const Bytes jpeg = readFile(path);
    struct Expect {
        int colour;
        int bytes;              // bytes per pixel of the first plane (1 for planar)
        std::vector<int> first; // first pixel bytes (or Y, V, U for YV12)
    };
    const Expect cases[] = {
        {kColourRGB, 3, {0, 0, 255}},     {kColourBGR, 3, {255, 0, 0}},
        {kColourRGB32, 4, {0, 0, 255}},   {kColourBGR32, 4, {255, 0, 0}},
        {kColourYUY2, 2, {81, 90}},       {kColourYV12, 1, {81, 240, 90}},
        {kColourGray, 1, {81}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.colour);
        Decoder d(CreatePesgrove(kFormatJPEG));
        std::vector<std::uint8_t> picture;
        FrameHeader header;
        ASSERT_EQ(decodeAll(*d, {jpeg}, c.colour, picture, header), 1);
        ASSERT_EQ(header.biSizeImage, ImageSize(c.colour, DefaultPitch(c.colour, 64), 48));
        std::vector<int> got;
        if (c.colour == kColourYV12)
            got = {picture[0], picture[64 * 48], picture[64 * 48 + 32 * 24]};
        else
            for (std::size_t i = 0; i < c.first.size(); ++i)
                got.push_back(picture[i]);
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.first[i], 6) << "byte " << i;
    }
}

// Initialisation refuses what it cannot serve, and a picture of another size
// asks the caller to initialise again.
TEST(PesgroveTest, RefusalsAndFormatChange)
{
    EXPECT_EQ(CreatePesgrove(kFormatUnknown), nullptr);
    EXPECT_EQ(CreatePesgrove(42), nullptr);
    TempDir dir;
    ASSERT_TRUE(makeClip("testsrc=size=64x48:duration=0.04", "-frames:v 1 -pix_fmt yuvj420p " + dir.file("a.jpg")));
    ASSERT_TRUE(makeClip("testsrc=size=80x64:duration=0.04", "-frames:v 1 -pix_fmt yuvj420p " + dir.file("b.jpg")));
    const Bytes a = readFile(dir.file("a.jpg"));
    const Bytes b = readFile(dir.file("b.jpg"));
    Decoder d(CreatePesgrove(kFormatJPEG));
    EXPECT_EQ(d->Initialize(a.data(), static_cast<int>(a.size()), kColourUnsupported, 0, 0), -2);
    EXPECT_EQ(d->Initialize(a.data(), -1, kColourRGB, 0, 0), -1);
    ASSERT_EQ(d->Initialize(a.data(), static_cast<int>(a.size()), kColourRGB, 0, 0), 0);
    std::vector<std::uint8_t> out(64 * 48 * 3);
    d->SetOutputBuffer(out.data(), 0);
    EXPECT_EQ(d->Decode(a.data(), static_cast<int>(a.size())), 0);
    EXPECT_EQ(d->Decode(b.data(), static_cast<int>(b.size())), -2);
    const Bytes junk(100, 0x55);
    EXPECT_NE(d->Decode(junk.data(), static_cast<int>(junk.size())), 0);
    ASSERT_EQ(d->Initialize(b.data(), static_cast<int>(b.size()), kColourRGB, 0, 0), 0);
    FrameHeader h;
    d->GetFrameHeader(&h);
    EXPECT_EQ(h.biWidth, 80);
    EXPECT_EQ(h.biHeight, 64);
}

// A configuration from which no picture size can be told is refused rather
// than set up as a 0 x 0 picture.
TEST(PesgroveTest, ConfigurationWithoutPictureSizeFails)
{
    const Bytes junk(100, 0x55);
    for (const int format : {kFormatJPEG, kFormatH264, kFormatMPEG4, kFormatH263}) {
        SCOPED_TRACE(format);
        Decoder d(CreatePesgrove(format));
        ASSERT_TRUE(d);
        EXPECT_EQ(d->Initialize(junk.data(), static_cast<int>(junk.size()), kColourRGB, 0, 0), -1);
        EXPECT_EQ(d->Initialize(nullptr, 0, kColourRGB, 0, 0), -1);
        std::vector<std::uint8_t> out(64);
        d->SetOutputBuffer(out.data(), 0);
        EXPECT_NE(d->Decode(junk.data(), static_cast<int>(junk.size())), 0) << "nothing was set up";
    }
}

// Read-outs of YUV pictures: white, black and red of BT.601 limited range in
// both layouts, each colour in a 2 x 2 block that shares its chroma.
TEST(PesgroveTest, YuvPicturesAsBgr)
{
    struct Colour {
        std::uint8_t y, u, v;
        int b, g, r;
    };
    const Colour colours[] = {{235, 128, 128, 255, 255, 255}, {16, 128, 128, 0, 0, 0}, {81, 90, 240, 0, 0, 255}};
    const int width = 6, height = 2;
    std::vector<std::uint8_t> yuy2, yv12(width * height + 2 * (width / 2) * (height / 2));
    for (int line = 0; line < height; ++line)
        for (const Colour& c : colours)
            yuy2.insert(yuy2.end(), {c.y, c.u, c.y, c.v});
    for (int i = 0; i < 3; ++i) {
        for (int line = 0; line < height; ++line)
            yv12[line * width + 2 * i] = yv12[line * width + 2 * i + 1] = colours[i].y;
        yv12[width * height + i] = colours[i].v;                // V plane first
        yv12[width * height + width / 2 + i] = colours[i].u;    // then U
    }
    struct Layout {
        int colour, pitch;
        const std::vector<std::uint8_t>& bytes;
    };
    for (const Layout& l : {Layout{kColourYUY2, width * 2, yuy2}, Layout{kColourYV12, width, yv12}}) {
        std::vector<std::uint8_t> bgr;
        ASSERT_TRUE(YuvToBgr24(l.bytes.data(), l.colour, width, height, l.pitch, bgr)) << l.colour;
        ASSERT_EQ(bgr.size(), static_cast<std::size_t>(width * height * 3));
        for (int line = 0; line < height; ++line)
            for (int x = 0; x < width; ++x) {
                const Colour& c = colours[x / 2];
                const std::uint8_t* p = &bgr[(line * width + x) * 3];
                EXPECT_NEAR(p[0], c.b, 3) << l.colour << " x " << x;
                EXPECT_NEAR(p[1], c.g, 3) << l.colour << " x " << x;
                EXPECT_NEAR(p[2], c.r, 3) << l.colour << " x " << x;
            }
    }
    std::vector<std::uint8_t> bgr;
    EXPECT_FALSE(YuvToBgr24(yuy2.data(), kColourRGB, width, height, width * 3, bgr));
}

// Pictures allowed to come out late are the live decoder's pictures, in the
// same order: first none while the threads fill, then one per frame, and the
// held ones when asked after the last frame. A clip started again after that
// decodes from its beginning.
TEST(PesgroveTest, DelayedPicturesAreTheLivePicturesInOrder)
{
    TempDir dir;
    const std::string path = dir.file("d.h264");
    ASSERT_TRUE(makeClip("testsrc2=size=320x240:rate=25:duration=1",
                         "-pix_fmt yuv420p -c:v libx264 -bf 0 -g 10 -x264-params aud=1 -f h264 " + path));
    const auto frames = splitAccessUnits(readFile(path));
    ASSERT_EQ(frames.size(), 25u);
    int late = 0;
    const auto live = h264Pictures(frames, {}, 1, &late);
    EXPECT_EQ(late, 0);
    ASSERT_EQ(live.size(), frames.size());
    const auto delayed = h264Pictures(frames, {.delay = 3}, 2, &late);
    EXPECT_EQ(late, 3);
    ASSERT_EQ(delayed.size(), 2 * frames.size());
    for (std::size_t i = 0; i < delayed.size(); ++i)
        EXPECT_TRUE(delayed[i] == live[i % live.size()]) << "picture " << i;
}

// Threads of this process: the decoder's slice threads show up here.
int threadCount()
{
    const std::filesystem::directory_iterator tasks("/proc/self/task");
    return static_cast<int>(std::distance(begin(tasks), end(tasks)));
}

// What pictures cost as a test scripts it: every read of the clock moves it
// on by `step`, so whatever is weighed between two reads costs `step`.
struct ScriptedCost {
    long now = 0;
    long step = 0;
    static long read(void* self)
    {
        auto* c = static_cast<ScriptedCost*>(self);
        return c->now += c->step;
    }
};

// With a CPU budget per picture the live decoder works on the caller's thread
// alone while one thread keeps within it, judged on the configuration picture
// and then on the pictures' running mean (one dear picture is not enough);
// once the mean is over, it spreads a frame's slices over threads from the
// next key picture on (every fourth frame here). The pictures are the same
// bytes whichever way they were decoded, across the change too. The costs
// are scripted, so the decisions do not depend on the machine's speed; the
// cases of the default clock (the thread's CPU time) use budgets no
// machine's picture can meet or miss.
TEST(PesgroveTest, OneThreadBudgetDecidesTheThreadsNotThePictures)
{
    if (std::thread::hardware_concurrency() < 2)
        GTEST_SKIP() << "slice threads need two CPUs";
    TempDir dir;
    const std::string path = dir.file("k.h264");
    ASSERT_TRUE(makeClip("testsrc2=size=320x180:rate=25:duration=0.8",
                         "-pix_fmt yuv420p -c:v libx264 -bf 0 -g 4 -x264-params aud=1:scenecut=0 -f h264 " + path));
    const auto frames = splitAccessUnits(readFile(path));
    const int count = 20;
    ASSERT_EQ(frames.size(), static_cast<std::size_t>(count));
    constexpr int kStart = -1, kNever = count;
    struct Case {
        const char* name;
        int budgetUs;
        long configUs;  // the configuration picture's cost; < 0: the default clock
        long pictureUs; // each picture's cost, but the dear ones'
        int dearFrom, dearUntil;
        long dearUs;
        int threadsFrom; // the first frame decoded with threads, kStart, or kNever
    };
    const Case cases[] = {
        {"no budget: slices from the start", 0, 1000, 1000, 0, 0, 0, kStart},
        {"configuration picture over the budget", 4000, 5000, 1000, 0, 0, 0, kStart},
        {"pictures over the budget from frame 5: threads from the next key picture", 4000, 1000, 1000, 5, count, 40000, 8},
        {"pictures over the budget from a key picture on: threads at once", 4000, 1000, 1000, 4, count, 40000, 4},
        {"one dear picture keeps the mean within the budget", 4000, 1000, 1000, 5, 6, 20000, kNever},
        {"pictures costing just the budget are within it", 4000, 4000, 4000, 0, 0, 0, kNever},
        {"default clock: configuration picture over the budget", 1, -1, 0, 0, 0, 0, kStart},
        {"default clock: always within the budget", 1000000000, -1, 0, 0, 0, 0, kNever},
    };
    const auto reference = h264Pictures(frames, {}, 1);
    ASSERT_EQ(reference.size(), frames.size());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = threadCount();
        ScriptedCost cost;
        Decoder d(CreatePesgrove(kFormatH264));
        d->SetOneThreadBudget(c.budgetUs);
        if (c.configUs >= 0)
            d->SetCostClock(&ScriptedCost::read, &cost);
        cost.step = c.configUs;
        ASSERT_EQ(d->Initialize(frames[0].data(), static_cast<int>(frames[0].size()), kColourRGB32, 0, 0), 0);
        EXPECT_EQ(threadCount() > before, c.threadsFrom == kStart);
        FrameHeader h;
        d->GetFrameHeader(&h);
        std::vector<std::uint8_t> picture(h.biSizeImage);
        for (int i = 0; i < count; ++i) {
            cost.step = i >= c.dearFrom && i < c.dearUntil ? c.dearUs : c.pictureUs;
            d->SetOutputBuffer(picture.data(), 0);
            ASSERT_EQ(d->Decode(frames[i].data(), static_cast<int>(frames[i].size())), 0) << "frame " << i;
            ASSERT_TRUE(picture == reference[i]) << "frame " << i;
            ASSERT_EQ(threadCount() > before, i >= c.threadsFrom) << "frame " << i;
        }
    }
}

// Luma-only YV12 pictures carry the full picture's luma byte for byte, at
// the caller's pitch, whatever the source's chroma layout and range, and
// leave the chroma planes as they were.
TEST(PesgroveTest, LumaOnlyPicturesKeepTheLumaAndLeaveTheColour)
{
    TempDir dir;
    for (const auto& s : kYuvPictures) {
        SCOPED_TRACE(s.name);
        const std::string path = dir.file(s.file);
        ASSERT_TRUE(makeClip("testsrc2=size=176x144", std::string(s.encode) + " " + path));
        const Bytes frame = readFile(path);
        const int width = 176, height = 144, pitch = 192;
        const std::size_t lumaSize = static_cast<std::size_t>(pitch) * height;
        std::vector<std::uint8_t> full, luma;
        for (const bool lumaOnly : {false, true}) {
            Decoder d(CreatePesgrove(s.format));
            ASSERT_EQ(d->Initialize(frame.data(), static_cast<int>(frame.size()), kColourYV12, 0, 0), 0);
            std::vector<std::uint8_t>& out = lumaOnly ? luma : full;
            out.assign(ImageSize(kColourYV12, pitch, height), 0xAB);
            d->SetLumaOnly(lumaOnly);
            d->SetOutputBuffer(out.data(), 0);
            d->SetOutputPitch(pitch);
            ASSERT_EQ(d->Decode(frame.data(), static_cast<int>(frame.size())), 0);
        }
        for (int y = 0; y < height; ++y)
            ASSERT_TRUE(std::equal(full.begin() + y * pitch, full.begin() + y * pitch + width, luma.begin() + y * pitch))
                << "line " << y;
        EXPECT_TRUE(std::all_of(luma.begin() + static_cast<long>(lumaSize), luma.end(), [](auto b) { return b == 0xAB; }));
        EXPECT_FALSE(std::all_of(full.begin() + static_cast<long>(lumaSize), full.end(), [](auto b) { return b == 0xAB; }));
    }
}

// Skipping frames that nothing refers to leaves out the B-frames of a clip
// whose B-frames are not references, and every picture still decoded is one
// of the full decode's pictures.
TEST(PesgroveTest, SkippedNonReferenceFramesGiveNoPicture)
{
    TempDir dir;
    const std::string path = dir.file("b.h264");
    ASSERT_TRUE(makeClip("testsrc2=size=160x120:rate=25:duration=1",
                         "-pix_fmt yuv420p -c:v libx264 -bf 2 -g 25 -x264-params aud=1:b-pyramid=none:b-adapt=0 -f h264 " + path));
    const auto frames = splitAccessUnits(readFile(path));
    ASSERT_EQ(frames.size(), 25u);
    const auto all = h264Pictures(frames, {}, 1);
    const auto references = h264Pictures(frames, {.skipNonReference = true}, 1);
    EXPECT_GE(all.size(), 24u);
    // I P B B P B B ...: 9 frames are references, the last of them may still
    // be held for reordering.
    EXPECT_GE(references.size(), 8u);
    EXPECT_LE(references.size(), 9u);
    for (std::size_t i = 0; i < references.size(); ++i)
        EXPECT_NE(std::find(all.begin(), all.end(), references[i]), all.end()) << "picture " << i;
}

// Pictures carry the bytes of ffmpeg's own conversion of the same clip, at
// the default pitch and with padded lines, from both ranges and chroma
// layouts, including conversions that filter across lines (4:2:2 to 4:2:0,
// an odd height): the guard for any faster way of converting.
TEST(PesgroveTest, PicturesCarryFfmpegsConversionBytes)
{
    struct Case {
        ClipCase clip;
        const char* size;
        int colour;
        const char* rawFormat; // ffmpeg's name of the colour code's layout
        int padding;
    };
    const ClipCase h264 = {"h264", kFormatH264, "-pix_fmt yuv420p -c:v libx264 -bf 0 -x264-params aud=1 -f h264", "a.h264",
                           {0, 0, 0, 1, 0x09}};
    const ClipCase jpeg422 = {"jpeg 4:2:2 full range", kFormatJPEG, "-c:v mjpeg -pix_fmt yuvj422p -f mjpeg", "b.mjpeg", {}};
    const ClipCase jpeg420 = {"jpeg 4:2:0", kFormatJPEG, "-c:v mjpeg -pix_fmt yuvj420p -f mjpeg", "c.mjpeg", {}};
    const Case cases[] = {
        {h264, "1280x720", kColourRGB32, "bgr0", 0},
        {h264, "1280x720", kColourRGB, "bgr24", 12},
        {jpeg422, "1280x720", kColourBGR32, "rgb0", 0},
        {jpeg422, "1280x720", kColourYV12, "yuv420p", 0},
        {jpeg420, "1280x721", kColourRGB32, "bgr0", 0},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.clip.name) + " " + c.size + " " + c.rawFormat);
        const std::string path = dir.file(c.clip.file);
        ASSERT_TRUE(makeClip(std::string("testsrc2=rate=25:duration=0.2:size=") + c.size,
                             std::string(c.clip.encode) + " " + path));
        const Bytes data = readFile(path);
        const auto frames = c.clip.splitMarker.empty() ? splitJpegs(data) : splitBefore(data, c.clip.splitMarker);
        ASSERT_EQ(frames.size(), 5u);
        const Bytes raw = rawPixels(path, c.rawFormat, 5);
        Decoder d(CreatePesgrove(c.clip.format));
        ASSERT_EQ(d->Initialize(frames[0].data(), static_cast<int>(frames[0].size()), c.colour, c.padding, 0), 0);
        FrameHeader h;
        d->GetFrameHeader(&h);
        const int pitch = DefaultPitch(c.colour, h.biWidth) + c.padding;
        const std::size_t rawSize = raw.size() / frames.size();
        ASSERT_EQ(rawSize * frames.size(), raw.size());
        std::vector<std::uint8_t> picture(h.biSizeImage);
        for (std::size_t i = 0; i < frames.size(); ++i) {
            d->SetOutputBuffer(picture.data(), 0);
            ASSERT_EQ(d->Decode(frames[i].data(), static_cast<int>(frames[i].size())), 0) << "frame " << i;
            const std::uint8_t* ref = raw.data() + i * rawSize;
            if (c.colour == kColourYV12) {
                // ffmpeg's planes are Y, U, V; ours Y, V, U, each at the pitch.
                const std::size_t ySize = static_cast<std::size_t>(h.biWidth) * h.biHeight;
                const std::size_t cSize = ySize / 4;
                Bytes ours(picture.begin(), picture.begin() + static_cast<long>(ySize));
                ours.insert(ours.end(), picture.begin() + static_cast<long>(ySize + cSize),
                            picture.begin() + static_cast<long>(ySize + 2 * cSize));
                ours.insert(ours.end(), picture.begin() + static_cast<long>(ySize),
                            picture.begin() + static_cast<long>(ySize + cSize));
                ASSERT_TRUE(std::equal(ours.begin(), ours.end(), ref, ref + rawSize)) << "frame " << i;
                continue;
            }
            const std::size_t line = rawSize / static_cast<std::size_t>(h.biHeight);
            for (int y = 0; y < h.biHeight; ++y)
                ASSERT_TRUE(std::equal(ref + y * line, ref + (y + 1) * line, picture.begin() + static_cast<long>(y) * pitch))
                    << "frame " << i << " line " << y;
        }
    }
}

// A kept picture leaves the output buffer alone; its planes are lent only
// where they hold the very bytes of the YV12 picture (a limited-range 4:2:0
// source), and WritePicture gives the bytes Decode would have written, also
// after a frame that failed to decode. Flush drops it.
TEST(PesgroveTest, KeptPicturesLendThePlanesOfTheWrittenPicture)
{
    TempDir dir;
    for (const auto& s : kYuvPictures) {
        SCOPED_TRACE(s.name);
        const bool lent = s.format == kFormatH264; // the JPEG pictures are full range
        const std::string path = dir.file(s.file);
        ASSERT_TRUE(makeClip("testsrc2=size=176x144", std::string(s.encode) + " " + path));
        const Bytes frame = readFile(path);
        const int width = 176, height = 144, pitch = 192;
        const std::size_t size = ImageSize(kColourYV12, pitch, height);
        auto open = [&](std::vector<std::uint8_t>& out) {
            Decoder d(CreatePesgrove(s.format));
            EXPECT_EQ(d->Initialize(frame.data(), static_cast<int>(frame.size()), kColourYV12, 0, 0), 0);
            out.assign(size, 0xAB);
            d->SetOutputBuffer(out.data(), 0);
            d->SetOutputPitch(pitch);
            return d;
        };
        std::vector<std::uint8_t> written, kept;
        ASSERT_EQ(open(written)->Decode(frame.data(), static_cast<int>(frame.size())), 0);

        auto d = open(kept);
        d->SetKeepPicture(true);
        ASSERT_EQ(d->Decode(frame.data(), static_cast<int>(frame.size())), 0);
        EXPECT_TRUE(std::all_of(kept.begin(), kept.end(), [](auto b) { return b == 0xAB; })) << "buffer written";
        MRV_Pesgrove::Picture p;
        ASSERT_EQ(d->GetPicture(&p), lent);
        if (lent) {
            ASSERT_EQ(p.width, width);
            ASSERT_EQ(p.height, height);
            // YV12: luma, then V, then U, at half the pitch.
            const std::uint8_t* v = written.data() + static_cast<std::size_t>(pitch) * height;
            const std::uint8_t* u = v + static_cast<std::size_t>(pitch / 2) * (height / 2);
            for (int y = 0; y < height; ++y)
                ASSERT_TRUE(std::equal(p.planes[0] + y * p.strides[0], p.planes[0] + y * p.strides[0] + width,
                                       written.data() + y * pitch)) << "luma line " << y;
            for (int y = 0; y < height / 2; ++y) {
                ASSERT_TRUE(std::equal(p.planes[1] + y * p.strides[1], p.planes[1] + y * p.strides[1] + width / 2,
                                       u + y * pitch / 2)) << "U line " << y;
                ASSERT_TRUE(std::equal(p.planes[2] + y * p.strides[2], p.planes[2] + y * p.strides[2] + width / 2,
                                       v + y * pitch / 2)) << "V line " << y;
            }
        }
        const Bytes broken(32, 0); // no picture in it
        EXPECT_NE(d->Decode(broken.data(), static_cast<int>(broken.size())), 0);
        ASSERT_EQ(d->WritePicture(), 0);
        EXPECT_TRUE(kept == written) << "written as Decode writes it";
        d->Flush();
        EXPECT_EQ(d->WritePicture(), -1);
        EXPECT_FALSE(d->GetPicture(&p));
    }
}
