// The H.264 encoder front end: its output decoded by ffmpeg, its argument
// checks and picture-type requests.
#include "mrvenc/mrvenc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kW = 320;
constexpr int kH = 240;

std::vector<std::uint8_t> picture(int t)
{
    // A gradient with a bright square that moves with t.
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(kW * kH * 3));
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            // At t = 11, the last one the decode test uses, the square covers x from 108 to 167,
            // still inside the picture.
            const bool square = x >= 20 + 8 * t && x < 80 + 8 * t && y >= 60 && y < 120;
            std::uint8_t* p = &rgb[static_cast<std::size_t>((y * kW + x) * 3)];
            p[0] = square ? 240 : static_cast<std::uint8_t>(x * 255 / kW);
            p[1] = square ? 240 : static_cast<std::uint8_t>(y * 255 / kH);
            p[2] = square ? 240 : 64;
        }
    return rgb;
}

// The same picture as planar 4:2:0 (luma, Cr, Cb), BT.601 limited range as
// a decoder gives it; each chroma sample from the top-left pixel of its 2x2.
std::vector<std::uint8_t> yv12(const std::vector<std::uint8_t>& rgb)
{
    // The layout takes 115200 bytes at this size: 76800 of luma, then 19200 of Cr and 19200 of Cb.
    std::vector<std::uint8_t> out(static_cast<std::size_t>(MRVENC_PictureBytes(MRVENC_FORMAT_YV12, kW, kH)));
    std::uint8_t* cr = out.data() + kW * kH;
    std::uint8_t* cb = cr + (kW / 2) * (kH / 2);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const std::uint8_t* p = &rgb[static_cast<std::size_t>((y * kW + x) * 3)];
            const double r = p[0], g = p[1], b = p[2];
            // The offsets 16.5 and 128.5 are 16 and 128 plus a half, so that the truncating cast
            // rounds. A square pixel of 240 gives 222 here and a neutral 128 in both chroma
            // planes.
            out[static_cast<std::size_t>(y * kW + x)] = static_cast<std::uint8_t>(16.5 + 0.257 * r + 0.504 * g + 0.098 * b);
            if (x % 2 == 0 && y % 2 == 0) {
                const std::size_t c = static_cast<std::size_t>((y / 2) * (kW / 2) + x / 2);
                cb[c] = static_cast<std::uint8_t>(128.5 - 0.148 * r - 0.291 * g + 0.439 * b);
                cr[c] = static_cast<std::uint8_t>(128.5 + 0.439 * r - 0.368 * g - 0.071 * b);
            }
        }
    return out;
}

// Owns one encoder for the length of a test, so that a failed ASSERT, which returns early, still
// destroys it.
struct Handle {
    void* h = MRVENC_Create(nullptr);
    std::int32_t keyDistance = 5;
    ~Handle() { MRVENC_Destroy(h); }
    int init(std::int32_t format = MRVENC_FORMAT_RGB24, std::int32_t key = 5)
    {
        keyDistance = key;
        // At 500000 bit/s and 10 pictures a second the average picture is 6250 bytes, far below
        // the 65536-byte output buffers of the tests.
        MRVENC_Params p{kW, kH, format, 500000, 1, 1, 10.0, 0.0, 0, 0, 0, 0, &keyDistance};
        return MRVENC_Init(h, &p);
    }
};

// NAL unit types in an Annex B byte stream.
std::vector<int> nalTypes(const std::uint8_t* data, int size)
{
    std::vector<int> types;
    // Looking for the three bytes 0 0 1 also finds four-byte start codes, one position later. The
    // bound keeps the header byte after them inside the data.
    for (int i = 0; i + 3 < size; ++i)
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
            // The low five bits of the header byte are the type: 0x67 gives 7, a sequence
            // parameter set, and 0x65 gives 5, a slice of a key picture.
            types.push_back(data[i + 3] & 0x1F);
            i += 3;
        }
    return types;
}

bool has(const std::vector<int>& v, int x)
{
    return std::find(v.begin(), v.end(), x) != v.end();
}

std::string slurp(const fs::path& p)
{
    // A file that cannot be opened reads as an empty string, so the caller's searches and size
    // checks fail on it.
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

TEST(Mrvenc, OutputDecodesWithFfmpegAsBaseline)
{
    for (const std::int32_t format : {MRVENC_FORMAT_RGB24, MRVENC_FORMAT_YV12}) {
        SCOPED_TRACE(format == MRVENC_FORMAT_RGB24 ? "RGB input" : "YV12 input");
        Handle enc;
        ASSERT_EQ(enc.init(format), 0);
        const fs::path dir = fs::temp_directory_path() / ("mrvenc-" + std::to_string(getpid()));
        fs::create_directories(dir);
        std::ofstream stream(dir / "out.h264", std::ios::binary);
        std::vector<std::uint8_t> out(65536);
        constexpr int kFrames = 12;
        for (int t = 0; t < kFrames; ++t) {
            const auto input = format == MRVENC_FORMAT_RGB24 ? picture(t) : yv12(picture(t));
            int length = static_cast<int>(out.size());
            // Status 0 for every picture also shows that the encoder holds none back: a delayed
            // one would return MRVENC_ERR_NOT_ENOUGH_DATA.
            ASSERT_EQ(MRVENC_GetFrame(enc.h, input.data(), static_cast<int>(input.size()), out.data(), &length), 0) << t;
            ASSERT_GT(length, 4);
            ASSERT_LT(length, 65536);
            if (t == 0) {
                EXPECT_EQ(out[0], 0);
                EXPECT_EQ(out[1], 0);
                EXPECT_EQ(out[2], 0);
                EXPECT_EQ(out[3], 1);
                EXPECT_TRUE(has(nalTypes(out.data(), length), 7)) << "parameter sets first";
            }
            // Key frames every 5 pictures.
            EXPECT_EQ(has(nalTypes(out.data(), length), 5), t % 5 == 0) << t;
            stream.write(reinterpret_cast<const char*>(out.data()), length);
        }
        // Flushes the stream; ffprobe and ffmpeg read the file as separate processes and would
        // miss bytes still buffered here.
        stream.close();

        const std::string probe = "ffprobe -v error -select_streams v:0 -show_entries stream=profile,width,height "
                                  "-of default=nw=1 " + (dir / "out.h264").string() + " >" + (dir / "probe").string();
        // Needs ffprobe on the path: a shell that cannot find it returns non-zero, and the test
        // fails rather than skips.
        ASSERT_EQ(std::system(probe.c_str()), 0);
        const std::string info = slurp(dir / "probe");
        EXPECT_NE(info.find("profile=Constrained Baseline"), std::string::npos) << info;
        EXPECT_NE(info.find("width=320"), std::string::npos) << info;
        EXPECT_NE(info.find("height=240"), std::string::npos) << info;

        const std::string decode = "ffmpeg -v error -f h264 -i " + (dir / "out.h264").string() +
                                   " -f rawvideo -pix_fmt rgb24 -y " + (dir / "out.rgb").string();
        ASSERT_EQ(std::system(decode.c_str()), 0);
        const std::string decoded = slurp(dir / "out.rgb");
        // 12 pictures of 230400 bytes are 2764800; a picture lost or doubled would change the
        // size.
        ASSERT_EQ(decoded.size(), static_cast<std::size_t>(kFrames * kW * kH * 3));
        // The last picture comes back close to what went in, its colours in
        // their places.
        const auto last = picture(kFrames - 1);
        const std::size_t base = static_cast<std::size_t>((kFrames - 1) * kW * kH * 3);
        double diff = 0;
        // char may be signed, so a decoded byte goes through uint8_t first; otherwise 240 could
        // read as -16. The limit is on the mean difference per byte: coding loss stays under it,
        // while exchanged chroma planes would shift red and blue over most of the picture.
        for (std::size_t i = 0; i < last.size(); ++i)
            diff += std::abs(static_cast<int>(static_cast<std::uint8_t>(decoded[base + i])) - last[i]);
        EXPECT_LT(diff / static_cast<double>(last.size()), 6.0);
        fs::remove_all(dir);
    }
}

TEST(Mrvenc, ArgumentErrors)
{
    Handle enc;
    std::int32_t key = 5;
    // Valid in itself, format 12 being RGB24, so that each case below has a single wrong argument.
    MRVENC_Params p{kW, kH, 12, 500000, 1, 1, 10.0, 0.0, 0, 0, 0, 0, &key};
    struct Case {
        const char* what;
        void* handle;
        MRVENC_Params* params;
        int expected;
    } cases[] = {
        {"null handle", nullptr, &p, MRVENC_ERR_INVALID_PARAMS},
        {"null record", enc.h, nullptr, MRVENC_ERR_INVALID_PARAMS},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MRVENC_Init(c.handle, c.params), c.expected) << c.what;

    const auto rgb = picture(0);
    std::vector<std::uint8_t> out(65536);
    int length = 65536;
    // The handle exists, but neither call above opened it.
    EXPECT_EQ(MRVENC_GetFrame(enc.h, rgb.data(), static_cast<int>(rgb.size()), out.data(), &length),
              MRVENC_ERR_NOT_INITIALIZED);

    // A format other than the two leaves the handle unusable for frames.
    ASSERT_EQ(enc.init(), 0);
    EXPECT_EQ(enc.init(0), MRVENC_ERR_UNSUPPORTED);
    length = 65536;
    EXPECT_NE(MRVENC_GetFrame(enc.h, rgb.data(), static_cast<int>(rgb.size()), out.data(), &length), 0);
    // The refusal must still clear length, so that a caller who ignores the status finds no stale
    // size.
    EXPECT_EQ(length, 0);

    ASSERT_EQ(enc.init(), 0);
    length = 65536;
    // One byte short, 230399 of 230400, tests the exact limit.
    EXPECT_EQ(MRVENC_GetFrame(enc.h, rgb.data(), static_cast<int>(rgb.size()) - 1, out.data(), &length),
              MRVENC_ERR_INVALID_PARAMS)
        << "an input shorter than the picture";
    ASSERT_EQ(enc.init(MRVENC_FORMAT_YV12), 0);
    const auto planes = yv12(rgb);
    length = 65536;
    EXPECT_EQ(MRVENC_GetFrame(enc.h, planes.data(), static_cast<int>(planes.size()) - 1, out.data(), &length),
              MRVENC_ERR_INVALID_PARAMS)
        << "an input shorter than the planes";
    ASSERT_EQ(enc.init(), 0);
    // The buffer itself is large; only the stated capacity is 16, too little for the first picture
    // with its headers.
    length = 16;
    EXPECT_EQ(MRVENC_GetFrame(enc.h, rgb.data(), static_cast<int>(rgb.size()), out.data(), &length),
              MRVENC_ERR_NOT_ENOUGH_BUFFER);

    EXPECT_EQ(MRVENC_SetParams(enc.h, nullptr), 0);
    EXPECT_EQ(MRVENC_Reset2(nullptr), 0);
}

// The encoder takes whole kbit/s: a lower rate is refused, and refused
// without leaking (the leak check at exit sees what the codec left behind),
// while a rate of one kbit/s still opens.
TEST(Mrvenc, RatesBelowOneKilobitAreRefused)
{
    struct Case {
        std::int32_t bitrate;
        int expected;
    } cases[] = {{1, MRVENC_ERR_INIT}, {999, MRVENC_ERR_INIT}, {1000, MRVENC_OK}};
    // 999 and 1000 sit on either side of the limit. A new Handle per case makes each destructor
    // run on what that one MRVENC_Init left.
    for (const auto& c : cases) {
        Handle enc;
        MRVENC_Params p{kW, kH, MRVENC_FORMAT_RGB24, c.bitrate, 1, 1, 10.0, 0.0, 0, 0, 0, 0, &enc.keyDistance};
        EXPECT_EQ(MRVENC_Init(enc.h, &p), c.expected) << c.bitrate << " bit/s";
    }
}

TEST(Mrvenc, GetInfoReturnsTheParameters)
{
    Handle enc;
    // Distance 7 differs from the default 5, so the value read back must come from this call.
    ASSERT_EQ(enc.init(MRVENC_FORMAT_RGB24, 7), 0);
    std::int32_t key = 0;
    MRVENC_Params info{};
    info.keyFrameDistance = &key;
    ASSERT_EQ(MRVENC_GetInfo(enc.h, &info), 0);
    EXPECT_EQ(info.width, kW);
    EXPECT_EQ(info.height, kH);
    EXPECT_EQ(info.format, 12);
    EXPECT_EQ(info.bitrate, 500000);
    EXPECT_EQ(info.frameRate, 10.0);
    // The caller's own pointer must survive the call, with the distance written through it.
    EXPECT_EQ(info.keyFrameDistance, &key);
    EXPECT_EQ(key, 7);
}

TEST(Mrvenc, RequestedPictureTypeHoldsUntilChanged)
{
    Handle enc;
    // A distance of 100 exceeds the eight steps, so the interval brings no key picture after the
    // first one.
    ASSERT_EQ(enc.init(MRVENC_FORMAT_RGB24, 100), 0);
    std::vector<std::uint8_t> out(65536);
    // (frame type argument, whether the picture is a key picture)
    struct Step {
        int type;
        bool key;
    } steps[] = {{0, true}, {0, false}, {1, true}, {9, true}, {2, false}, {9, false}, {4, true}, {0, false}};
    int t = 0;
    // Type 9 is out of range and keeps the last request: after 1 it yields another key picture,
    // after 2 another predicted one. Type 0 ends a request, so the step after 4 is not a key
    // picture.
    for (const auto& s : steps) {
        const auto rgb = picture(t++);
        int length = static_cast<int>(out.size());
        ASSERT_EQ(MRVENC_GetFrameEx(enc.h, rgb.data(), static_cast<int>(rgb.size()), out.data(), &length, s.type), 0);
        EXPECT_EQ(has(nalTypes(out.data(), length), 5), s.key) << "step " << t - 1 << " type " << s.type;
    }
}
