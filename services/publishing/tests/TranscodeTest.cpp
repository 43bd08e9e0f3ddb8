// The transcoding pieces on their own: rates and sizes, the JPEG routines
// on pictures ffmpeg makes, and the encoder wrapper's rate halving.
#include "MediaClips.h"

#include "transcode/C_H264Enc.h"
#include "mrv/jpeg/mIntelJPEGLibrary.h"
#include "transcode/modTranscode.h"

#include <gtest/gtest.h>

#include <vector>

using namespace mrv::lindqvar;
using namespace mrv::jpeg;
namespace clips = mrv::testclips;

namespace {

clips::Bytes picture(const clips::TempDir& dir, const std::string& name, const std::string& options)
{
    const std::string file = dir.file(name);
    EXPECT_TRUE(clips::makeClip("testsrc=size=640x480", "-frames:v 1 " + options + " " + file));
    return clips::readFile(file);
}

} // namespace

TEST(Transcode, RatesAndSizesOfQualityAndScale)
{
    const struct {
        std::uint8_t quality, scale;
        std::int32_t perKbit, rate;
    } rates[] = {
        {9, 1, 750, 0},        {102, 1, 750, 0},     {101, 1, 1000, 4096000}, {55, 2, 750, 96000},
        {65, 2, 750, 120000},  {55, 255, 1000, 256000}, {10, 3, 1000, 21333},  {0, 0, 750, 0},
    };
    for (const auto& r : rates)
        EXPECT_EQ(modTranscode::TargetBitRate(r.quality, r.scale, r.perKbit), r.rate)
            << int(r.quality) << " / " << int(r.scale);

    const struct {
        std::int32_t w, h;
        std::uint8_t scale;
        std::int32_t outW, outH;
    } sizes[] = {{704, 576, 2, 352, 288}, {650, 490, 1, 648, 490}, {1920, 1080, 8, 240, 134}, {650, 490, 255, 648, 490}};
    for (const auto& s : sizes) {
        std::int32_t w = 0, h = 0;
        ASSERT_TRUE(modTranscode::OutputSize(s.w, s.h, s.scale, w, h));
        EXPECT_EQ(w, s.outW);
        EXPECT_EQ(h, s.outH);
    }
    std::int32_t w = 0, h = 0;
    EXPECT_FALSE(modTranscode::OutputSize(640, 480, 0, w, h));
}

TEST(JpegRoutines, DecodeFitsOrFailsAndReCompressionNeverGrows)
{
    clips::TempDir dir;
    const auto colour = picture(dir, "c.jpg", "-q:v 31");
    const auto grey = picture(dir, "g.jpg", "-pix_fmt gray");
    std::int32_t w = 0, h = 0;
    ASSERT_TRUE(GetJPEGSize(w, h, colour.data(), static_cast<std::int32_t>(colour.size())));
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);

    // Half size needs 320 x 240 x 3 bytes; scale 3 decodes nothing.
    std::vector<std::uint8_t> out(230400);
    const auto decode = [&](const clips::Bytes& jpeg, std::int32_t capacity, std::uint8_t scale) {
        return DecodeJPEGToBuffer(jpeg.data(), static_cast<std::int32_t>(jpeg.size()), out.data(), capacity, scale);
    };
    EXPECT_TRUE(decode(colour, 230400, 2));
    EXPECT_FALSE(decode(colour, 230399, 2));
    EXPECT_FALSE(decode(colour, 230400, 3));
    EXPECT_TRUE(decode(grey, 230400, 2)) << "a grey picture decodes into three channels";

    // At full size and quality 95 a quality-31 JPEG would grow: the source
    // comes back. At half size it shrinks, in the same buffer.
    std::vector<std::uint8_t> buf(colour.begin(), colour.end());
    auto length = static_cast<std::int32_t>(buf.size());
    ASSERT_TRUE(ReCompressJPEG(buf.data(), length, buf.data(), length, 1, 95));
    EXPECT_EQ(length, static_cast<std::int32_t>(colour.size()));
    EXPECT_EQ(buf, std::vector<std::uint8_t>(colour.begin(), colour.end()));
    ASSERT_TRUE(ReCompressJPEG(buf.data(), length, buf.data(), length, 2, 30));
    EXPECT_LT(length, static_cast<std::int32_t>(colour.size()));
    ASSERT_TRUE(GetJPEGSize(w, h, buf.data(), length));
    EXPECT_EQ(w, 320);
    EXPECT_FALSE(ReCompressJPEG(colour.data(), static_cast<std::int32_t>(colour.size()), buf.data(), length, 3, 30));
}

TEST(EncoderWrapper, AFrameThatNeverFitsLowersTheWorkingRateUntilTheEncoderGivesUp)
{
    C_H264Enc enc;
    std::vector<std::uint8_t> rgb(176 * 144 * 3, 90);
    QByteArray out;
    std::int32_t room = 100000;
    EXPECT_EQ(enc.Encode(rgb.data(), 0, static_cast<std::int32_t>(rgb.size()), out, room), -1) << "no encoder yet";
    EXPECT_EQ(enc.Initialize(), -1) << "no size";
    EXPECT_FALSE(enc.Initialized);

    enc.Width = 176;
    enc.Height = 144;
    enc.setBitrate(300000);
    ASSERT_EQ(enc.Initialize(), 0);
    room = 100000;
    ASSERT_EQ(enc.Encode(rgb.data(), 0, static_cast<std::int32_t>(rgb.size()), out, room), 0);
    EXPECT_EQ(room, out.size());
    room = 1;
    EXPECT_EQ(enc.Encode(rgb.data(), 0, static_cast<std::int32_t>(rgb.size()), out, room), -1);
    // Halved at least once (until the rate reaches 0 or the encoder refuses
    // a rate that low).
    EXPECT_LE(enc.workingBitrate(), 150000);
    EXPECT_EQ(enc.bitrate(), 300000) << "the requested rate stays";
    EXPECT_EQ(enc.Finalize(), 0);
    EXPECT_EQ(enc.Finalize(), 0);
    EXPECT_FALSE(enc.Initialized);
}

TEST(JpegRoutines, PicturesAboveThePixelLimitAreRefusedUnread)
{
    // A small JPEG whose frame header claims another size, as a hostile
    // client sends it: before the limit, 20000 x 20000 made command 27
    // allocate and decode 1.2 GB.
    clips::TempDir dir;
    const auto small = picture(dir, "s.jpg", "-s 64x48");
    std::size_t sof = 0;
    for (std::size_t i = 0; i + 9 < small.size(); ++i)
        if (small[i] == 0xFF && small[i + 1] == 0xC0) {
            sof = i;
            break;
        }
    ASSERT_NE(sof, 0u);
    struct Case {
        std::uint16_t width, height;
        bool taken;
    };
    const Case cases[] = {{20000, 20000, false}, {8193, 4096, false}, {8192, 4096, true}, {640, 480, true}};
    for (const auto& c : cases) {
        clips::Bytes claimed = small;
        claimed[sof + 5] = static_cast<std::uint8_t>(c.height >> 8);
        claimed[sof + 6] = static_cast<std::uint8_t>(c.height & 0xFF);
        claimed[sof + 7] = static_cast<std::uint8_t>(c.width >> 8);
        claimed[sof + 8] = static_cast<std::uint8_t>(c.width & 0xFF);
        const auto length = static_cast<std::int32_t>(claimed.size());
        std::int32_t w = 0, h = 0;
        EXPECT_EQ(GetJPEGSize(w, h, claimed.data(), length), c.taken) << c.width << "x" << c.height;
        if (c.taken)
            continue;
        std::vector<std::uint8_t> buf(claimed.begin(), claimed.end());
        std::int32_t out = length;
        EXPECT_FALSE(ReCompressJPEG(buf.data(), length, buf.data(), out, 8, 30)) << c.width << "x" << c.height;
        std::vector<std::uint8_t> picture(16);
        EXPECT_FALSE(DecodeJPEGToBuffer(claimed.data(), length, picture.data(), 16, 8));
    }
}
