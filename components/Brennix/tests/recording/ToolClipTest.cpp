// Clips made by ffmpeg go through mrvtool rec write and come back byte for
// byte from mrvtool rec dump, over many sections.
#include "RecordingTestSupport.h"

#include <QDateTime>
#include <QTimeZone>
#include <QDir>

#include "mrv/platform/Registry.h"

#include <gtest/gtest.h>

using namespace mrv::brennix::test;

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
