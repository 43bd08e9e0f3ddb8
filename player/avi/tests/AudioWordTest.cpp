// The audio word's layout, its PCM conversion against FFmpeg's own decodes,
// and the sound header and code order of the AVI export.
#include "AviTestHome.h"

#include "avi/AudioWord.h"
#include "avi/CSampleDecoder.h"

#include <QFile>

namespace mrv::avi::test {
namespace {

using namespace mrv::avi::AudioWord;

// Walks the word's fields by sums: adding 512 to code 5 doubles the bytes, 2048 adds the second
// channel, multiples of 8192 pick the rate, and 256 leaves all three values alone. The size is per
// channel: 5 + 512 + 2048 stays at 2 bytes with two channels.
TEST(AudioWordLayout, ChannelsRateAndWidth)
{
    struct Case {
        std::int32_t word;
        std::int32_t channels, rate;
        double bytes;
    } cases[] = {
        {0, 1, 8000, 1},          {1, 1, 8000, 0.5},          {1 + 256, 1, 8000, 0.5},
        {2, 1, 8000, 0.375},      {3, 1, 8000, 0.625},        {4, 1, 8000, 0.25},
        {5, 1, 8000, 1},          {5 + 512, 1, 8000, 2},      {5 + 512 + 2048, 2, 8000, 2},
        {5 + 3 * 8192, 1, 11025, 1}, {5 + 4 * 8192, 1, 22050, 1}, {5 + 6 * 8192, 1, 8000, 1},
        {6, 1, 8000, 1},          {9, 1, 8000, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(GetAudioChannels(c.word), c.channels);
        EXPECT_EQ(GetAudioSampleRate(c.word), c.rate);
        // Exact comparison of doubles holds here because every expected size is a whole number of
        // eighths, such as 3 bits = 0.375, which binary stores without rounding.
        EXPECT_EQ(GetAudioBytesPerSample(c.word), c.bytes);
    }
}

TEST(AudioWordPcm, LinearSamplesAndPartialGroups)
{
    mrv::player::CSampleDecoder d;
    ASSERT_TRUE(d.SetCodec(5));
    // Eight-bit samples are unsigned around 0x80 and scaled by 256: 0x00 gives -128 * 256 =
    // -32768, 0xFF gives 127 * 256 = 32512.
    EXPECT_EQ(ConvertAudioToPcm16(d, 5, QByteArray("\x00\x80\xff", 3)), (std::vector<std::int16_t>{-32768, 0, 32512}));
    ASSERT_TRUE(d.SetCodec(5 + 512 + 2048));
    // Two 16-bit stereo frames and a partial one, which is dropped.
    EXPECT_EQ(ConvertAudioToPcm16(d, 5 + 512 + 2048, QByteArray("\x01\x00\xff\xff\x00\x80\xff\x7f\x05", 9)),
              (std::vector<std::int16_t>{1, -1, -32768, 32767}));
    // 100 bytes of 3-bit codes: 33 groups of 8 and 3 more from the last byte.
    ASSERT_TRUE(d.SetCodec(2));
    // The last byte has two whole codes and two bits of a third, which still counts as a sample:
    // 33 * 8 + 3 = 267, that is 800 / 3 rounded up.
    EXPECT_EQ(ConvertAudioToPcm16(d, 2, QByteArray(100, '\x55')).size(), 267u);
}

// The sound FFmpeg encodes, converted through the recording's word, is what
// FFmpeg's own decoder makes of it.
TEST(AudioWordPcm, EqualsFfmpegDecodes)
{
    if (!haveReaders())
        GTEST_SKIP() << "ffmpeg is not installed";
    AviHome home;
    const QString pcm = home.tone("t.s16", 1);
    struct Case {
        const char* format; // ffmpeg's muxer (and encoder)
        QStringList encode;
        std::int32_t word;
    } cases[] = {
        {"mulaw", {}, 0},
        {"alaw", {}, 6},
        {"g726", {"-c:a", "g726", "-b:a", "24k"}, 2 + 256},
        {"g726le", {"-c:a", "g726le", "-b:a", "24k"}, 2},
        {"g726le", {"-c:a", "g726le", "-b:a", "16k"}, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        const QString coded = home.path(QStringLiteral("coded%1").arg(c.word));
        const QString back = home.path(QStringLiteral("back%1").arg(c.word));
        ASSERT_TRUE(home.ffmpeg(QStringList{"-f", "s16le", "-ar", "8000", "-ac", "1", "-i", pcm} + c.encode +
                                QStringList{"-f", c.format, coded}));
        QStringList in{"-f", c.format, "-ar", "8000", "-ac", "1"};
        // Raw G.726 carries no header, so the reader must be told the bits per code: 16 kbit/s at
        // 8000 Hz is 2, 24 kbit/s is 3.
        if (c.word != 0 && c.word != 6)
            in << "-code_size" << QString::number(c.word == 4 ? 2 : 3);
        ASSERT_TRUE(home.ffmpeg(in + QStringList{"-i", coded, "-f", "s16le", back}));
        QFile a(coded), b(back);
        ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        const QByteArray bytes = a.readAll(), ffmpeg = b.readAll();
        // One decoder serves all blocks of a case, since G.726 adapts to the codes before; a new
        // one for each case keeps that state from leaking into the next.
        mrv::player::CSampleDecoder d;
        ASSERT_TRUE(d.SetCodec(c.word));
        // Read in blocks, as the export reads them.
        std::vector<std::int16_t> ours;
        // 60 bytes hold whole codes at either width, 160 of 3 bits or 240 of 2, so no code is
        // split between blocks.
        for (qsizetype at = 0; at < bytes.size(); at += 60) {
            const auto block = ConvertAudioToPcm16(d, c.word, bytes.mid(at, 60));
            ours.insert(ours.end(), block.begin(), block.end());
        }
        // The two decodes may differ in length at the end, so only their common part is compared;
        // the check below keeps a nearly empty result from passing.
        const std::size_t n = std::min(ours.size(), static_cast<std::size_t>(ffmpeg.size() / 2));
        ASSERT_GT(n, 4000u);
        EXPECT_EQ(0, std::memcmp(ours.data(), ffmpeg.constData(), n * 2));
    }
}

// Block align is the fewest bytes that hold whole codes: 3 for 3-bit codes, 1 for 4-bit ones. For
// PCM it is one sample of every channel, so 16-bit stereo at 16000 Hz gives 4 and 64000 bytes a
// second.
TEST(AudioWordAvi, SoundHeadersAndCodeOrder)
{
    struct Case {
        std::int32_t word;
        std::uint16_t tag, channels, align, bits;
        std::uint32_t rate, bytesPerSecond;
    } cases[] = {
        {0, 7, 1, 1, 8, 8000, 8000},         {1, 0x45, 1, 1, 4, 8000, 4000},
        {2 + 256, 0x45, 1, 3, 3, 8000, 3000}, {3, 0x45, 1, 5, 5, 8000, 5000},
        {4, 0x45, 1, 1, 2, 8000, 2000},       {6, 6, 1, 1, 8, 8000, 8000},
        {5 + 512 + 2048 + 8192, 1, 2, 4, 16, 16000, 64000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        const AviSound s = AviSoundOf(c.word);
        EXPECT_TRUE(s.supported);
        EXPECT_EQ(s.formatTag, c.tag);
        EXPECT_EQ(s.channels, c.channels);
        EXPECT_EQ(s.blockAlign, c.align);
        EXPECT_EQ(s.bitsPerSample, c.bits);
        EXPECT_EQ(s.samplesPerSecond, c.rate);
        EXPECT_EQ(s.bytesPerSecond, c.bytesPerSecond);
    }
    EXPECT_FALSE(AviSoundOf(9).supported);
    // Low first to high first, code by code; high first stays.
    EXPECT_EQ(ToHighFirst(1, QByteArray("\x2F\x10", 2)), QByteArray("\xF2\x01", 2));
    EXPECT_EQ(ToHighFirst(1 + 256, QByteArray("\x2F", 1)), QByteArray("\x2F", 1));
    EXPECT_EQ(ToHighFirst(4, QByteArray("\x1B", 1)), QByteArray("\xE4", 1)); // codes 3,2,1,0 -> 3,2,1,0 high first
    // 3-bit codes 1..7,0 packed low first into 24 bits, then high first.
    std::uint32_t low = 0, high = 0;
    // Code k lands at bit 3k in one value and at bit 21 - 3k in the other, so the first code is
    // lowest in one and highest in the other.
    for (int k = 0; k < 8; ++k) {
        low |= static_cast<std::uint32_t>((k + 1) & 7) << (3 * k);
        high |= static_cast<std::uint32_t>((k + 1) & 7) << (21 - 3 * k);
    }
    // Low first goes out from the lowest byte, D1 58 1F; high first from the highest, 29 CB B8.
    // The third code straddles the first two bytes, so reordering within single bytes could not
    // pass.
    const char lowBytes[3] = {static_cast<char>(low & 0xFF), static_cast<char>((low >> 8) & 0xFF),
                              static_cast<char>(low >> 16)};
    const char highBytes[3] = {static_cast<char>(high >> 16), static_cast<char>((high >> 8) & 0xFF),
                               static_cast<char>(high & 0xFF)};
    EXPECT_EQ(ToHighFirst(2, QByteArray(lowBytes, 3)), QByteArray(highBytes, 3));
}

} // namespace
} // namespace mrv::avi::test
