// The MPEG-4 encoder library: its frames decoded by ffmpeg, the stream
// headers in front of every key picture.
#include "mrvenc/mrvenc.h"

#include <gtest/gtest.h>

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

constexpr int kW = 176;
constexpr int kH = 144;

// The square moves 6 pixels right per picture, so predicted pictures have motion to code. At t =
// 11, the last one used here, it covers x 76 to 115, still inside the 176 columns.
std::vector<std::uint8_t> picture(int t)
{
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(kW * kH * 3));
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const bool square = x >= 10 + 6 * t && x < 50 + 6 * t && y >= 40 && y < 80;
            std::uint8_t* p = &rgb[static_cast<std::size_t>((y * kW + x) * 3)];
            p[0] = square ? 230 : static_cast<std::uint8_t>(x * 255 / kW);
            p[1] = square ? 230 : static_cast<std::uint8_t>(y * 255 / kH);
            p[2] = square ? 230 : 40;
        }
    return rgb;
}

// Tests for the start code 00 00 01 followed by `code`. The length must exceed 4, so a bare start
// code with nothing after it fails.
bool startsWith(const std::vector<std::uint8_t>& out, int length, std::uint8_t code)
{
    return length > 4 && out[0] == 0 && out[1] == 0 && out[2] == 1 && out[3] == code;
}

} // namespace

TEST(Mrvenc001, MpegFourFramesDecodeWithFfmpegAndKeyPicturesCarryTheHeaders)
{
    void* enc = MRVENC_Create(nullptr);
    // With a distance of 5, the twelve pictures have key pictures at t = 0, 5 and 10, which the t
    // % 5 check below relies on.
    std::int32_t keyDistance = 5;
    MRVENC_Params params{kW, kH, MRVENC_FORMAT_RGB24, 400000, 1, 1, 10.0, 0.0, 0, 0, 0, 0, &keyDistance};
    ASSERT_EQ(MRVENC_Init(enc, &params), 0);
    const fs::path dir = fs::temp_directory_path() / ("mrvenc001-" + std::to_string(getpid()));
    fs::create_directories(dir);
    {
        // The inner block closes the stream, so all bytes are in the file before ffprobe opens it.
        std::ofstream stream(dir / "out.m4v", std::ios::binary);
        // 400000 bit/s at 10 pictures a second averages 5000 bytes each, which leaves ample room
        // for larger key pictures.
        std::vector<std::uint8_t> out(65536);
        for (int t = 0; t < 12; ++t) {
            const auto rgb = picture(t);
            // Goes in as the capacity and comes back as the bytes produced, so it is set again for
            // each picture.
            int length = static_cast<int>(out.size());
            ASSERT_EQ(MRVENC_GetFrame(enc, rgb.data(), static_cast<int>(rgb.size()), out.data(), &length), 0) << t;
            // Key pictures begin with the visual object sequence, the others
            // with their object plane.
            EXPECT_TRUE(startsWith(out, length, t % 5 == 0 ? 0xB0 : 0xB6)) << t;
            stream.write(reinterpret_cast<const char*>(out.data()), length);
        }
    }
    MRVENC_Destroy(enc);

    // -count_frames makes ffprobe decode the whole stream, so nb_read_frames counts decoded
    // pictures.
    const std::string probe = "ffprobe -v error -count_frames -select_streams v:0 "
                              "-show_entries stream=codec_name,width,height,nb_read_frames -of default=nw=1 " +
                              (dir / "out.m4v").string() + " >" + (dir / "probe").string();
    ASSERT_EQ(std::system(probe.c_str()), 0);
    std::ifstream in(dir / "probe");
    const std::string info{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    for (const char* field : {"codec_name=mpeg4", "width=176", "height=144", "nb_read_frames=12"})
        EXPECT_NE(info.find(field), std::string::npos) << field << "\n" << info;
    fs::remove_all(dir);
}
