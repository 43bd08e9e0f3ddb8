// The export of a span as recorded, on recordings written by mrvtool from
// ffmpeg clips, read back by the AVI reader, ffprobe, ffmpeg and GStreamer.
#include "AviTestHome.h"

#include "avi/AviExporter.h"
#include "avi/AviReader.h"
#include "avi/AviSubtitles.h"
#include "avi/mAVIDecs.h"

#include "recording/CRecording.h"

#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <optional>

namespace mrv::avi::test {
namespace {

class ExportAsRecorded : public ExportFixture<AviExportRequest> {};

qsizetype countOf(const AviFileInfo& info, const QString& code)
{
    return std::count_if(info.chunks.cbegin(), info.chunks.cend(), [&](const AviChunkInfo& c) { return c.code == code; });
}

TEST_F(ExportAsRecorded, MjpegWithMuLawAndATextIsReadAsMjpegPcmMulawAndSubrip)
{
    const QString clip = home->clip("c.mjpg", "mjpeg", 10, 3);
    home->ffmpeg({"-f", "s16le", "-ar", "8000", "-ac", "1", "-i", home->tone("t.s16", 3), "-f", "mulaw", home->path("t.ul")});
    const QString base =
        home->record("mj", clip, "jpeg", 10, {"--audio", home->path("t.ul"), "--audio-word", "0", "--text", "1500=Door open"});
    const QString out = home->path("mj.avi");
    const auto run = home->tool({"avi", "export", "--file", base, "--from", "1", "--to", "30", "--out", out});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("fourcc=MJPG\n")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("frames=30\n")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("text=1\n")) << run.out.toStdString();

    EXPECT_EQ(home->probe(out, "codec_name"), (QStringList{"mjpeg", "pcm_mulaw", "subrip"}));
    EXPECT_EQ(home->probe(out, "r_frame_rate").value(0), "50/1");
    EXPECT_EQ(home->probe(out, "time_base").value(0), "1/50");
    EXPECT_EQ(home->decodeErrors(out), QString());
    const auto info = ReadAviFile(out, true);
    ASSERT_TRUE(info.ok) << info.error.toStdString();
    EXPECT_TRUE(info.indexOk);
    // 10 frames a second on a 50 a second grid: each frame and about four
    // repeats of it.
    const qsizetype video = countOf(info, "00dc");
    const auto repeats = std::count_if(info.chunks.cbegin(), info.chunks.cend(),
                                       [](const AviChunkInfo& c) { return c.code == "00dc" && c.size == 0; });
    EXPECT_EQ(video - repeats, 30);
    EXPECT_GE(repeats, 3 * 29);
    EXPECT_LE(repeats, 5 * 29);
    EXPECT_EQ(info.totalFrames, static_cast<std::uint32_t>(video));
    EXPECT_EQ(info.streams.value(0).length, static_cast<std::uint32_t>(video));
    // One 20 ms block of 160 mu-law bytes after every video chunk.
    EXPECT_EQ(countOf(info, "01wb"), video);
    for (const auto& c : info.chunks) {
        if (c.code == "01wb") {
            ASSERT_EQ(c.size, 160u);
        }
    }
    EXPECT_EQ(info.streams.value(1).length, static_cast<std::uint32_t>(160 * video));
    EXPECT_EQ(info.chunks.back().code, "02tx");
    EXPECT_TRUE(info.chunks.back().data.contains("Door open"));

    if (!QStandardPaths::findExecutable("gst-discoverer-1.0").isEmpty()) {
        const ProgramRun gst = runProgram("gst-discoverer-1.0", {out});
        EXPECT_EQ(gst.code, 0) << gst.err.toStdString();
        EXPECT_TRUE(gst.out.contains("video #1: JPEG")) << gst.out.toStdString();
        EXPECT_TRUE(gst.out.contains("Mu-Law")) << gst.out.toStdString();
    }
}

// A recording kept in several sections has no frame between the end of one
// and the start of the next; both exports go on over those moments.
TEST_F(ExportAsRecorded, SpanOverSeveralSectionsOfTheRecording)
{
    const QString base = home->record("s", home->clip("c.mjpg", "mjpeg", 10, 4), "jpeg", 10, {"--section-bytes", "40000"});
    mrv::brennix::CRecording rec;
    ASSERT_EQ(rec.LoadRecording(base.toStdString()), 0);
    ASSERT_GE(rec.sectionCount(), 3);
    AviExporter exporter;
    const auto r = exporter.ExportAviFileEx(request(base, 1, 40, "s.avi"));
    ASSERT_FALSE(r.failed) << r.error.toStdString();
    EXPECT_EQ(r.framesWritten, 40);
    // Still about four repeats for each frame.
    EXPECT_GE(r.videoChunks, 4 * 39);
    EXPECT_LE(r.videoChunks, 6 * 39);
    EXPECT_EQ(home->decodeErrors(home->path("s.avi")), QString());

    const QString out = home->path("sr.avi");
    const auto run = home->tool({"avi", "recode", "--file", base, "--from", "1", "--to", "40", "--codec", "mjpeg",
                                 "--out", out});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, "rate=10\nframes=39\n");
}

TEST_F(ExportAsRecorded, H264StartsAtTheKeyFrameWithTheSetUpDataInFront)
{
    const QString base = home->record("h", home->clip("c.h264", "h264", 10, 3), "h264", 10);
    AviExporter exporter;
    const auto q = request(base, 15, 25, "h.avi");
    const auto r = exporter.ExportAviFileEx(q);
    ASSERT_FALSE(r.failed) << r.error.toStdString();
    EXPECT_EQ(r.iniFrame, 11);
    EXPECT_EQ(r.framesWritten, 15);
    EXPECT_EQ(FourCCText(r.fourCC), "H264");
    EXPECT_EQ(r.width, 320);
    EXPECT_EQ(r.height, 240);
    mrv::brennix::CRecording rec;
    ASSERT_EQ(rec.LoadRecording(base.toStdString()), 0);
    QByteArray config, key;
    std::int32_t size = 0;
    std::int64_t t = 0;
    rec.GetImageUTC(0, config, size, t);
    rec.GetImageUTC(11, key, size, t);
    const auto info = ReadAviFile(q.outPath, true);
    ASSERT_TRUE(info.indexOk);
    EXPECT_EQ(info.chunks.value(0).data, config + key);
    EXPECT_EQ(info.index.value(0).flags, 0x10u);
    // Every later chunk holds its frame's bytes as stored (or repeats the
    // picture with no bytes).
    std::int32_t n = 11;
    for (const auto& c : info.chunks.mid(1)) {
        if (c.size == 0)
            continue;
        QByteArray frame;
        rec.GetImageUTC(++n, frame, size, t);
        ASSERT_EQ(c.data, frame.left(size)) << "frame " << n;
    }
    EXPECT_EQ(n, 25);
    // The clip's own timing says 10 a second; the AVI's says 50.
    EXPECT_EQ(home->probe(q.outPath, "codec_name,avg_frame_rate,time_base"), QStringList{"h264,50/1,1/50"});
    EXPECT_EQ(home->decodeErrors(q.outPath), QString());
}

// A 10 s pause between frames 10 and 11 of a 10 fps recording.
TEST_F(ExportAsRecorded, AGapIsRepeatedForTypeZeroProgramsAndCutForOthers)
{
    QFile times(home->path("times.txt"));
    ASSERT_TRUE(times.open(QIODevice::WriteOnly));
    for (int i = 0; i < 20; ++i)
        times.write(QByteArray::number(i * 100 + (i >= 10 ? 10000 : 0)) + "\n");
    times.close();
    const QString base =
        home->record("g", home->clip("c.mjpg", "mjpeg", 10, 2), "jpeg", 10, {"--times", home->path("times.txt")});
    struct Case {
        std::uint8_t type;
        qsizetype least, most;
    } cases[] = {{0, 500 + 80, 500 + 100}, {1, 80, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        auto q = request(base, 1, 20, QStringLiteral("g%1.avi").arg(c.type));
        q.programType = c.type;
        const auto r = AviExporter().ExportAviFileEx(q);
        ASSERT_FALSE(r.failed) << r.error.toStdString();
        EXPECT_EQ(r.framesWritten, 20);
        EXPECT_GE(r.videoChunks, c.least);
        EXPECT_LE(r.videoChunks, c.most);
    }
}

TEST_F(ExportAsRecorded, EventsAtOrBeforeTheFirstFrameLeaveAnEmptyGab2)
{
    const QString base = home->record("e", home->clip("c.mjpg", "mjpeg", 10, 1), "jpeg", 10);
    auto q = request(base, 5, 10, "e.avi");
    mrv::brennix::CRecording rec;
    ASSERT_EQ(rec.LoadRecording(base.toStdString()), 0);
    std::int32_t size = 0;
    std::int64_t first = 0;
    rec.GetImageDataUTC(5, size, first);
    q.withText = true;
    q.events = {{first - 30000000, QStringLiteral("before")}, {first - first % 10000000, QStringLiteral("at")}};
    const auto r = AviExporter().ExportAviFileEx(q);
    ASSERT_FALSE(r.failed) << r.error.toStdString();
    const auto info = ReadAviFile(q.outPath, true);
    ASSERT_EQ(info.streams.size(), 2);
    EXPECT_EQ(info.streams[1].type, "txts");
    EXPECT_EQ(info.chunks.back().code, "01tx");
    EXPECT_EQ(info.chunks.back().size, 37u);
    EXPECT_EQ(info.chunks.back().data, BuildGab2(QString()));
}

// Every way an export ends without its file: the part file is gone and a
// file of the name keeps what it held.
TEST_F(ExportAsRecorded, FailuresAndCancelLeaveNoFileAndKeepAnExistingOne)
{
    const QString jpeg = home->record("f", home->clip("c.mjpg", "mjpeg", 10, 1), "jpeg", 10);
    const QString hevc = home->record("v", home->clip("c.hevc", "hevc", 10, 1), "h265", 10);
    // The size of the whole export, for a file system that refuses its last
    // bytes (its index, the last thing written).
    const auto whole = AviExporter().ExportAviFileEx(request(jpeg, 1, 10, "whole.avi"));
    ASSERT_FALSE(whole.failed) << whole.error.toStdString();
    const auto wholeBytes = static_cast<rlim_t>(QFileInfo(home->path("whole.avi")).size());
    struct Case {
        const char* name;
        QString base;
        bool cancelAtStart, cancelLater;
        std::int64_t maxBytes;
        rlim_t fileBytes;
        const char* message;
    } cases[] = {
        {"video format 5", hevc, false, false, 0xFFFFFFFFLL, 0, "video format 5"},
        {"cancel at the start", jpeg, true, false, 0xFFFFFFFFLL, 0, ""},
        {"cancel on the way", jpeg, false, true, 0xFFFFFFFFLL, 0, ""},
        {"past the size limit", jpeg, false, false, 64 * 1024, 0, "MiB"},
        {"frames beyond the recording", jpeg, false, false, 0xFFFFFFFFLL, 0, "not frames"},
        {"the last bytes refused", jpeg, false, false, 0xFFFFFFFFLL, wholeBytes - 16, "cannot write"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString out = olderExport();
        auto q = request(c.base, 1, std::strcmp(c.name, "frames beyond the recording") == 0 ? 11 : 10, "kept.avi");
        q.maxFileBytes = c.maxBytes;
        int calls = 0;
        q.progress = [&](int) { return !(c.cancelAtStart || (c.cancelLater && ++calls > 5)); };
        std::optional<FileSizeLimit> limit;
        if (c.fileBytes > 0)
            limit.emplace(c.fileBytes);
        const auto r = AviExporter().ExportAviFileEx(q);
        limit.reset();
        EXPECT_TRUE(r.failed);
        EXPECT_EQ(r.cancelled, c.cancelAtStart || c.cancelLater);
        EXPECT_TRUE(r.error.contains(QLatin1String(c.message))) << r.error.toStdString();
        expectOlderExportKept(out);
    }
    // The tool says why and writes nothing.
    const auto run = home->tool({"avi", "export", "--file", hevc, "--from", "1", "--to", "5", "--out", home->path("n.avi")});
    EXPECT_NE(run.code, 0);
    EXPECT_TRUE(run.err.contains("video format 5")) << run.err.toStdString();
    EXPECT_FALSE(QFile::exists(home->path("n.avi")));
}

// A member's link at the name an export's part file once had, in a folder
// the group may write, pointing at a private file of the operator's: the
// export and the re-encoding export write their own new file, and the
// operator's file keeps what it held.
TEST_F(ExportAsRecorded, ALinkBesideTheExportNeverTakesItsBytes)
{
    const QString jpeg = home->record("l", home->clip("c.mjpg", "mjpeg", 10, 1), "jpeg", 10);
    const QString secret = home->path("secret");
    {
        QFile f(secret);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("my secret");
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    for (const char* command : {"export", "recode"}) {
        SCOPED_TRACE(command);
        const QString out = home->path(QStringLiteral("%1.avi").arg(QLatin1String(command)));
        ASSERT_TRUE(QFile::link(secret, out + QStringLiteral(".part")));
        QStringList args{"avi", command, "--file", jpeg, "--from", "1", "--to", "5", "--out", out};
        if (std::strcmp(command, "recode") == 0)
            args << "--codec" << "mjpeg";
        const auto run = home->tool(args);
        EXPECT_EQ(run.code, 0) << run.err.toStdString();
        EXPECT_TRUE(ReadAviFile(out).indexOk) << "the export was not written";
        QFile f(secret);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("my secret")) << "the export went through the link";
    }
}

// G.726 at 32 kbit/s stored with the first code in the low bits: the AVI
// holds the codes first code high, byte for byte what FFmpeg's own "g726"
// encoder makes of the same sound.
TEST_F(ExportAsRecorded, G726StoredLowFirstIsWrittenAsFfmpegPacksIt)
{
    const QString pcm = home->tone("t.s16", 2);
    for (const char* f : {"g726le", "g726"})
        home->ffmpeg({"-f", "s16le", "-ar", "8000", "-ac", "1", "-i", pcm, "-c:a", f, "-b:a", "32k", "-f", f,
                      home->path(QString::fromLatin1(f))});
    const QString base = home->record("a", home->clip("c.mjpg", "mjpeg", 10, 2), "jpeg", 10,
                                      {"--audio", home->path("g726le"), "--audio-word", "1"});
    const auto q = request(base, 1, 20, "a.avi");
    ASSERT_TRUE(q.hasAudio);
    const auto r = AviExporter().ExportAviFileEx(q);
    ASSERT_FALSE(r.failed) << r.error.toStdString();
    const auto info = ReadAviFile(q.outPath, true);
    ASSERT_EQ(info.streams.size(), 2);
    const QByteArray& fmt = info.streams[1].format;
    EXPECT_EQ(getU16(fmt, 0), 0x45u);
    EXPECT_EQ(getU16(fmt, 14), 4u);
    QByteArray sound;
    for (const auto& c : info.chunks)
        if (c.code == "01wb") {
            EXPECT_EQ(c.size, 80u);
            sound += c.data;
        }
    QFile g726(home->path("g726"));
    ASSERT_TRUE(g726.open(QIODevice::ReadOnly));
    const QByteArray expected = g726.readAll();
    // The recording's sound ends with the export's last block or before it;
    // the rest of a block is zeros.
    const qsizetype common = std::min(sound.size(), expected.size()) / 80 * 80 - 80;
    ASSERT_GT(common, 4000);
    EXPECT_EQ(sound.left(common), expected.left(common));
    EXPECT_EQ(home->probe(q.outPath, "codec_name"), (QStringList{"mjpeg", "adpcm_g726"}));
    EXPECT_EQ(home->decodeErrors(q.outPath), QString());
}

TEST(Subtitles, EventsAfterTheFirstFrameShowTwoSecondsEitherSide)
{
    // 2026-12-19 23:59:50.300 UTC as the first frame.
    const std::int64_t first = 134422271903000000LL;
    const std::int64_t second = 10000000;
    const QList<RecordingEvent> events{
        {first - 5 * second, QStringLiteral("left out")},
        {first - 3000000 + 5 * second, QStringLiteral("  five  ")},
        {first - 3000000 + second, QStringLiteral("soon")},
        {first - 3000000 + 25LL * 3600 * second, QStringLiteral("next day")},
    };
    EXPECT_EQ(BuildSubtitleText(events, first),
              QStringLiteral("2\r\n00:00:03,000 --> 00:00:07,000\r\nfive\r\n\r\n"
                             "3\r\n00:00:00,000 --> 00:00:03,000\r\nsoon\r\n\r\n"
                             "4\r\n00:59:58,000 --> 01:00:02,000\r\nnext day\r\n\r\n"));
    const QByteArray gab2 = BuildGab2(QStringLiteral("caf\u00e9"));
    EXPECT_EQ(gab2.left(5), QByteArray("GAB2\0", 5));
    EXPECT_EQ(gab2.mid(11, 20), QByteArray("T\0e\0x\0t\0 \0T\0a\0g\0s\0\0\0", 20));
    EXPECT_EQ(gab2.mid(31, 2), QByteArray("\x04\x00", 2));
    EXPECT_EQ(gab2.mid(33, 4), QByteArray("\x04\x00\x00\x00", 4));
    EXPECT_EQ(gab2.mid(37), QByteArray("caf\xe9"));
}

} // namespace
} // namespace mrv::avi::test
