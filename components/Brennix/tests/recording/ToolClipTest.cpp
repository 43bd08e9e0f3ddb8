// Clips made by ffmpeg go through mrvtool rec write and come back byte for
// byte from mrvtool rec dump, over many sections.
#include "RecordingTestSupport.h"

#include "recording/CRecording.h"
#include "recording/RecordTypes.h"

#include <QDateTime>
#include <QTimeZone>
#include <QDir>

#include "mrv/platform/Registry.h"

#include <gtest/gtest.h>

#include <functional>

using namespace mrv::brennix::test;
using mrv::brennix::CRecording;

namespace {

struct Clip {
    const char* name; // the test's name: letters, digits and _
    const char* file;
    QStringList codec;
    const char* format;
};

QByteArray frameZero(const QString& base)
{
    return mrvtool({"rec", "frame", base, "0"}).out;
}

// Each clip is a test of its own: its encoding and five sanitized mrvtool
// runs take tens of seconds on a loaded machine, and the five clips in a row
// took two minutes there.
class ToolClip : public ::testing::TestWithParam<Clip> {};

} // namespace

TEST_P(ToolClip, ComesBackByteForByteOverManySections)
{
    if (!haveFfmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    const Clip& c = GetParam();
    TestHome home;
    QDir(home.root()).mkpath("rec");
    const QString src = home.path(c.file);
    if (!makeClip(src, c.codec, 4)) {
        // An ffmpeg without the encoder (libx265 is optional).
        if (std::string(c.format) == "h265")
            GTEST_SKIP() << "ffmpeg has no libx265";
        FAIL() << "ffmpeg could not make " << c.file;
    }
    const QString base = home.path("rec/" + QString(c.file).replace('.', '_'));
    const auto w = mrvtool({"rec", "write", base, "--from", src, "--format", c.format, "--section-bytes", "5000"});
    ASSERT_EQ(w.code, 0) << w.err.toStdString();
    EXPECT_TRUE(w.err.isEmpty()) << w.err.toStdString(); // no frame was left out
    EXPECT_GT(std::stoi(value(w.out, "sections")), 2);
    const auto dump = mrvtool({"rec", "dump", base});
    ASSERT_EQ(dump.code, 0) << dump.err.toStdString();
    EXPECT_TRUE(dump.out == readFile(src.toStdString())) << "dump differs from the source";

    const auto info = mrvtool({"rec", "info", base});
    ASSERT_EQ(info.code, 0);
    EXPECT_EQ(value(info.out, "frames"), value(w.out, "frames"));
    EXPECT_EQ(value(info.out, "sections"), value(w.out, "sections"));
    EXPECT_EQ(value(info.out, "duration_ms"), std::to_string((std::stoi(value(w.out, "frames")) - 1) * 40));

    // Frame 0 is the stream configuration where the format has one.
    const QByteArray config = frameZero(base);
    if (std::string(c.format) == "jpeg")
        EXPECT_TRUE(config.isEmpty());
    else
        EXPECT_TRUE(!config.isEmpty() && readFile(src.toStdString()).startsWith(config));

    // The frame at the recording's start time plus one second is frame 26.
    const std::int64_t startUtc = std::stoll(value(info.out, "start_utc"));
    const QDateTime at = QDateTime::fromMSecsSinceEpoch((startUtc - 116444736000000000LL) / 10000 + 1000, QTimeZone::utc());
    const auto found = mrvtool({"rec", "at", base, at.toString(Qt::ISODateWithMs)});
    EXPECT_EQ(value(found.out, "frame"), "26") << found.err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(RecordingTool, ToolClip,
    ::testing::Values(Clip{"h264", "a.h264", {"-c:v", "libx264", "-g", "25", "-bf", "2", "-f", "h264"}, "h264"},
        Clip{"h264_aud", "b.h264", {"-c:v", "libx264", "-g", "25", "-x264-params", "aud=1", "-f", "h264"}, "h264"},
        Clip{"h265", "c.h265", {"-c:v", "libx265", "-g", "25", "-x265-params", "log-level=error", "-f", "hevc"}, "h265"},
        Clip{"mpeg4", "d.m4v", {"-c:v", "mpeg4", "-g", "25", "-f", "m4v"}, "mpeg4"},
        Clip{"mjpeg", "e.mjpeg", {"-c:v", "mjpeg", "-f", "mjpeg"}, "jpeg"}),
    [](const ::testing::TestParamInfo<Clip>& info) { return std::string(info.param.name); });

TEST(RecordingTool, UtcRegistryFlagChoosesTheTimeBase)
{
    for (const int flag : {1, 0}) {
        TestHome home;
        mrv::platform::Registry(home.path("registry/HKLM.ini").toStdString())
            .writeDword(mrv::platform::kSuiteKey, "UTC", static_cast<std::uint32_t>(flag));
        // Three tiny images: start of image, one segment, scan data, end of image.
        QByteArray images;
        for (int i = 0; i < 3; ++i)
            images += QByteArray("\xFF\xD8\xFF\xE0\x00\x04JF\xFF\xDA\x00\x02", 12) + QByteArray(10 + i, 'a' + i) +
                      QByteArray("\xFF\xD9", 2);
        writeFile(home.path("i.mjpeg").toStdString(), images);
        const QString base = home.path("cam");
        ASSERT_EQ(mrvtool({"rec", "write", base, "--from", home.path("i.mjpeg")}).code, 0);
        const auto info = mrvtool({"rec", "info", base});
        EXPECT_EQ(value(info.out, "utc"), std::to_string(flag));
        EXPECT_EQ(value(info.out, "frames"), "3");
        EXPECT_EQ(mrvtool({"rec", "dump", base}).out, images);
    }
}

// Every shape a set without frames has (its writer ended or failed before a
// frame reached the disk) is opened all the same and says that it holds
// none; a base that names no set is missing.
TEST(RecordingTool, InfoOpensEverySetWithoutFramesAndSaysSo)
{
    using mrv::brennix::kDscHeaderBytes;
    using mrv::brennix::kDscItemBytes;
    const auto gone = [](const std::string& b, std::initializer_list<const char*> exts) {
        for (const char* e : exts)
            QFile::remove(QString::fromStdString(b + e));
    };
    struct Case {
        const char* what;
        std::function<void(const std::string& base)> shape; // on a set of two frames
        bool named; // the header, and with it the camera's name, is there
    };
    const std::vector<Case> cases = {
        {"only the companions a start writes first",
         [&](const std::string& b) {
             gone(b, {".dsc", ".hhh", ".dat"});
             writeFile(b + ".rec", QByteArray(64, '\0'));
             writeFile(b + ".rcm", "camera");
         },
         false},
        {"an empty descriptor",
         [&](const std::string& b) {
             gone(b, {".hhh", ".dat"});
             writeFile(b + ".dsc", {});
         },
         false},
        {"an empty descriptor over empty section files",
         [](const std::string& b) {
             writeFile(b + ".dsc", {});
             writeFile(b + ".hhh", {});
             writeFile(b + ".dat", {});
         },
         false},
        {"a header without its first item",
         [](const std::string& b) {
             writeFile(b + ".dsc", readFile(b + ".dsc").left(kDscHeaderBytes));
             writeFile(b + ".hhh", {});
         },
         true},
        {"the first item never written",
         [](const std::string& b) {
             QByteArray dsc = readFile(b + ".dsc");
             dsc.replace(kDscHeaderBytes, kDscItemBytes, QByteArray(kDscItemBytes, '\0'));
             writeFile(b + ".dsc", dsc);
             writeFile(b + ".hhh", {});
             writeFile(b + ".dat", {});
         },
         true},
        {"an open item over an index without entries",
         [](const std::string& b) {
             QByteArray dsc = readFile(b + ".dsc");
             dsc.replace(kDscHeaderBytes + 10, 16, QByteArray(16, '\0')); // end, frames, data length
             writeFile(b + ".dsc", dsc);
             writeFile(b + ".hhh", QByteArray(10, '\0'));
         },
         true},
        {"an older set whose index is empty",
         [&](const std::string& b) {
             gone(b, {".dsc"});
             writeFile(b + ".hhh", {});
         },
         false},
    };
    const QByteArray image = QByteArray("\xFF\xD8\xFF\xE0\x00\x04JF\xFF\xDA\x00\x02", 12) + QByteArray(10, 'a') +
                             QByteArray("\xFF\xD9", 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestHome home;
        writeFile(home.path("i.mjpeg").toStdString(), image + image);
        const QString base = home.path("cam");
        ASSERT_EQ(mrvtool({"rec", "write", base, "--from", home.path("i.mjpeg")}).code, 0);
        c.shape(base.toStdString());
        const auto info = mrvtool({"rec", "info", base});
        EXPECT_EQ(info.code, 0) << info.err.toStdString();
        EXPECT_EQ(value(info.out, "frames"), "0");
        EXPECT_EQ(value(info.out, "sections"), "0");
        EXPECT_EQ(value(info.out, "note"), "no frame of the recording reached the disk");
        EXPECT_EQ(value(info.out, "name"), c.named ? "cam" : "") << info.out.toStdString();
    }
    TestHome home;
    EXPECT_EQ(mrvtool({"rec", "info", home.path("gone")}).code, 1);
}

// Frame times from a file (with a hole), an audio track in a given word and
// texts at offsets: each comes back from the recording where it was put.
TEST(RecordingTool, WritesFrameTimesAudioAndTexts)
{
    TestHome home;
    QByteArray images;
    for (int i = 0; i < 4; ++i)
        images += QByteArray("\xFF\xD8\xFF\xE0\x00\x04JF\xFF\xDA\x00\x02", 12) + QByteArray(10 + i, 'a' + i) +
                  QByteArray("\xFF\xD9", 2);
    writeFile(home.path("i.mjpeg").toStdString(), images);
    writeFile(home.path("times.txt").toStdString(), "0\n40\n3040\n3080\n");
    // 4 s of G.726 at 24 kbit/s: 3000 bytes a second, byte n of second s is s.
    QByteArray audio;
    for (int s = 0; s < 4; ++s)
        audio += QByteArray(3000, static_cast<char>(s + 1));
    writeFile(home.path("a.g726").toStdString(), audio);
    const QString base = home.path("cam");
    const auto w = mrvtool({"rec", "write", base, "--from", home.path("i.mjpeg"), "--times", home.path("times.txt"),
                            "--audio", home.path("a.g726"), "--audio-word", "0x102", "--text", "3060=it's late",
                            "--text", "20=Marker"});
    ASSERT_EQ(w.code, 0) << w.err.toStdString();

    CRecording r;
    ASSERT_EQ(r.LoadRecording(base.toStdString()), 0);
    ASSERT_EQ(r.TotalFrames(), 4);
    EXPECT_EQ(r.AudioFormat(), 0x102);
    QByteArray img;
    std::int32_t size = 0;
    std::int64_t t0 = 0, t = 0;
    ASSERT_EQ(r.GetImage(1, img, size, t0), 0);
    const std::int64_t offsets[] = {0, 40, 3040, 3080};
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(r.GetImage(i + 1, img, size, t), 0);
        EXPECT_EQ((t - t0) / 10000, offsets[i]) << "frame " << i + 1;
    }
    // The sound at 2.5 s is the third second's.
    ASSERT_EQ(r.SetAudioPosition(t0 + 25000000), 0);
    QByteArray buf;
    std::int32_t read = 0;
    r.GetSamples(buf, 800, read);
    EXPECT_EQ(read, 800);
    EXPECT_EQ(buf, QByteArray(300, '\x03'));

    ASSERT_GE(r.LoadTextInMemory(), 0);
    ASSERT_EQ(r.TotalText(), 2);
    const std::pair<std::int64_t, QString> texts[] = {{20, "Marker"}, {3060, "it's late"}};
    for (int i = 0; i < 2; ++i) {
        QVariant text;
        std::int64_t date = 0;
        ASSERT_GE(r.GetTextFromMemory(i, text, date), 0);
        EXPECT_EQ((date - t0) / 10000, texts[i].first);
        EXPECT_EQ(text.toString(), texts[i].second);
    }

    // Bad values are refused with the reason.
    const auto bad = mrvtool({"rec", "write", home.path("cam2"), "--from", home.path("i.mjpeg"), "--audio",
                              home.path("a.g726"), "--audio-word", "9"});
    EXPECT_EQ(bad.code, 1);
    EXPECT_TRUE(bad.err.contains("--audio-word")) << bad.err.toStdString();
}
