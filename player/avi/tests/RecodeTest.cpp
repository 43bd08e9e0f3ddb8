// The re-encoding export: its codecs read back by ffprobe and ffmpeg, the
// lossless one equal to the source, the sound after the video, and its
// edges (sound that ends early, a span of one moment, cancel).
#include "AviTestHome.h"

#include "avi/AviReader.h"
#include "avi/AviRecoder.h"

#include "recording/CRecording.h"

#include <QFile>
#include <QFileInfo>

#include <optional>

namespace mrv::avi::test {
namespace {

class Recode : public ExportFixture<AviRecodeRequest> {
protected:
    QByteArray firstPicture(const QString& file) const
    {
        const QString raw = home->path("first.rgb");
        home->ffmpeg({"-i", file, "-frames:v", "1", "-pix_fmt", "rgb24", "-f", "rawvideo", raw});
        QFile f(raw);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
};

TEST_F(Recode, EveryCodecPlaysAndTheLosslessOneHoldsTheRecordedPicture)
{
    const QString clip = home->clip("c.h264", "h264", 10, 3);
    const QString base = home->record("h", clip, "h264", 10);
    struct Case {
        const char* codec;
        const char* probed;
        const char* handler;
    } cases[] = {{"mjpeg", "mjpeg", "MJPG"}, {"mpeg4", "mpeg4", "FMP4"}, {"h264", "h264", "H264"}, {"ffv1", "ffv1", "FFV1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codec);
        const QString out = home->path(QStringLiteral("%1.avi").arg(c.codec));
        const auto run = home->tool({"avi", "recode", "--file", base, "--from", "11", "--to", "25", "--codec", c.codec,
                                     "--keyint", "5", "--out", out});
        ASSERT_EQ(run.code, 0) << run.err.toStdString();
        // The recording's own rate; frames from the key frame of the start
        // mark (11) to the one before the end mark.
        EXPECT_EQ(run.out, "rate=10\nframes=14\n");
        EXPECT_EQ(home->probe(out, "codec_name,width,height,avg_frame_rate,nb_frames"),
                  QStringList{QStringLiteral("%1,320,240,10/1,14").arg(c.probed)});
        EXPECT_EQ(home->decodeErrors(out), QString());
        const auto info = ReadAviFile(out);
        EXPECT_TRUE(info.indexOk);
        EXPECT_EQ(info.streams.value(0).handler, c.handler);
        if (std::strcmp(c.codec, "ffv1") == 0) {
            // Frame 11 of the clip, as ffmpeg decodes it.
            const QString raw = home->path("src.rgb");
            home->ffmpeg({"-i", clip, "-vf", "select=eq(n\\,10)", "-frames:v", "1", "-pix_fmt", "rgb24", "-f",
                          "rawvideo", raw});
            QFile f(raw);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(firstPicture(out), f.readAll());
        }
    }
}

TEST_F(Recode, SoundFollowsTheVideoAndEndsWhereTheRecordingsSoundEnds)
{
    // One second of sound under three seconds of pictures.
    const QString pcm = home->tone("t.s16", 1);
    home->ffmpeg({"-f", "s16le", "-ar", "8000", "-ac", "1", "-i", pcm, "-f", "mulaw", home->path("t.ul")});
    const QString base = home->record("s", home->clip("c.mjpg", "mjpeg", 10, 3), "jpeg", 10,
                                      {"--audio", home->path("t.ul"), "--audio-word", "0"});
    auto q = request(base, 1, 30, "s.avi");
    ASSERT_TRUE(q.hasAudio);
    q.options.codec = CompressionOptions::Codec::Mjpeg;
    QList<int> audioProgress;
    q.progress = [&](const char* phase, int value) {
        if (std::strcmp(phase, "audio") == 0)
            audioProgress << value;
        return true;
    };
    const auto r = AviRecoder().ExportAviRecoded(q);
    ASSERT_FALSE(r.failed) << r.error.toStdString();
    EXPECT_EQ(r.rate, 10);
    // The pictures went on by the frame clock after the sound's end.
    EXPECT_GE(r.positions, 28);
    EXPECT_LE(r.positions, 30);
    EXPECT_GE(r.audioSamples, 7000);
    EXPECT_LE(r.audioSamples, 9000);
    ASSERT_FALSE(audioProgress.isEmpty());
    EXPECT_LT(audioProgress.back(), 60);
    EXPECT_EQ(home->probe(q.outPath, "codec_name"), (QStringList{"mjpeg", "pcm_s16le"}));
    EXPECT_EQ(home->decodeErrors(q.outPath), QString());
    const auto info = ReadAviFile(q.outPath);
    ASSERT_EQ(info.streams.size(), 2);
    EXPECT_EQ(info.streams[1].length, static_cast<std::uint32_t>(r.audioSamples));
    EXPECT_TRUE(info.indexOk);
}

TEST_F(Recode, OneMomentWritesItsFrameWithProgressZeroAndCancelKeepsAnExistingFile)
{
    const QString base = home->record("m", home->clip("c.mjpg", "mjpeg", 10, 1), "jpeg", 10);
    {
        auto q = request(base, 4, 4, "one.avi");
        QList<int> values;
        q.progress = [&](const char*, int v) {
            values << v;
            return true;
        };
        const auto r = AviRecoder().ExportAviRecoded(q);
        ASSERT_FALSE(r.failed) << r.error.toStdString();
        EXPECT_EQ(r.positions, 1) << "the marked frame is written";
        EXPECT_EQ(r.pictures, 1);
        ASSERT_FALSE(values.isEmpty());
        EXPECT_EQ(values, QList<int>(values.size(), 0));
        EXPECT_TRUE(ReadAviFile(q.outPath).indexOk);
        EXPECT_EQ(home->probe(q.outPath, "nb_frames"), QStringList{"1"});
        EXPECT_EQ(home->decodeErrors(q.outPath), QString());
        // The tool reports the frame it wrote.
        const auto run = home->tool({"avi", "recode", "--file", base, "--from", "5", "--to", "5", "--codec", "mjpeg",
                                     "--out", home->path("tool-one.avi")});
        ASSERT_EQ(run.code, 0) << run.err.toStdString();
        EXPECT_EQ(run.out, "rate=10\nframes=1\n");
    }
    {
        // A moment on a frame between key frames (every 10th) of an H.264
        // recording: that frame, decoded from its key frame on.
        const QString clip = home->clip("k.h264", "h264", 10, 1);
        const QString h264 = home->record("k", clip, "h264", 10);
        const QString out = home->path("tool-five.avi");
        const auto run = home->tool({"avi", "recode", "--file", h264, "--from", "5", "--to", "5", "--codec", "ffv1",
                                     "--out", out});
        ASSERT_EQ(run.code, 0) << run.err.toStdString();
        EXPECT_EQ(run.out, "rate=10\nframes=1\n");
        const QString raw = home->path("five.rgb");
        home->ffmpeg({"-i", clip, "-vf", "select=eq(n\\,4)", "-frames:v", "1", "-pix_fmt", "rgb24", "-f", "rawvideo",
                      raw});
        QFile f(raw);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(firstPicture(out), f.readAll());
    }
    // A cancel on the way, a file about to pass what its 32-bit sizes can
    // hold, and a file system that refuses the last bytes (the index, the
    // last thing written) leave no part file and the older file of the name.
    const auto whole = AviRecoder().ExportAviRecoded(request(base, 1, 10, "whole.avi"));
    ASSERT_FALSE(whole.failed) << whole.error.toStdString();
    const auto wholeBytes = static_cast<rlim_t>(QFileInfo(home->path("whole.avi")).size());
    struct Case {
        const char* name;
        bool cancel;
        std::int64_t maxBytes;
        rlim_t fileBytes;
        const char* message;
    } cases[] = {
        {"cancel on the way", true, 0xFFFFFFFFLL, 0, ""},
        {"past the size limit", false, 16 * 1024, 0, "MiB"},
        {"the last bytes refused", false, 0xFFFFFFFFLL, wholeBytes - 16, "cannot write"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString out = olderExport();
        auto q = request(base, 1, 10, "kept.avi");
        q.maxFileBytes = c.maxBytes;
        int calls = 0;
        q.progress = [&](const char*, int) { return !c.cancel || ++calls < 4; };
        std::optional<FileSizeLimit> limit;
        if (c.fileBytes > 0)
            limit.emplace(c.fileBytes);
        const auto r = AviRecoder().ExportAviRecoded(q);
        limit.reset();
        EXPECT_TRUE(r.failed);
        EXPECT_EQ(r.cancelled, c.cancel);
        EXPECT_TRUE(r.error.contains(QLatin1String(c.message))) << r.error.toStdString();
        expectOlderExportKept(out);
    }
}

TEST(RecodeRate, FromTheMeasureElseTheFrameRateWord)
{
    struct Case {
        std::int32_t word;
        int measured, rate;
    } cases[] = {
        {25 * 256 + 's', 0, 25}, {25 * 256 + 'S', 0, 25}, {25 * 256 + 'm', 0, 1}, {2 * 256 + 'h', 0, 1},
        {0 * 256 + 's', 0, 1},   {60 * 256 + 's', 0, 30}, {25 * 256 + 's', 12, 12}, {25 * 256 + 's', 30, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(AviRecoder::FrameRate(c.word, c.measured), c.rate);
    }
}

} // namespace
} // namespace mrv::avi::test
