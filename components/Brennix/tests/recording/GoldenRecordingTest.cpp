// Recordings written from fixed clips at fixed times must come out byte for
// byte as the copies kept in golden/: every change to the writer is checked
// against the file set it wrote before. MRV_WRITE_GOLDEN=DIR writes the sets
// into DIR instead (to renew the copies after an intended change of format).
#include "WriterTestSupport.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <mrv/test/TestPaths.h>

using namespace mrv::brennix;
using namespace mrv::brennix::test;

namespace {

struct GoldenClip {
    const char* name;
    std::int16_t format;
    std::int32_t watermark;
    std::int32_t sectionBytes;
};

// Frame i of a clip: sizes vary, a key frame every 12 frames.
QByteArray clipFrame(std::int16_t format, int i)
{
    const int size = 180 + (i * 131) % 520;
    return format == VF_JPEG ? jpegFrame(size, i) : h264Frame(i % 12 == 0, size, i);
}

void writeClip(const GoldenClip& c, const std::string& base)
{
    CActiveRecording w;
    w.setFileName(base);
    w.setSectionSizeLimit(c.sectionBytes);
    ASSERT_EQ(w.Initialize(QString("Golden %1").arg(c.name), c.format, 25, -1, c.watermark), 0);
    if (c.format == VF_H264) {
        const char config[] = {0, 0, 0, 1, 0x67, 0x42, 0x00, 0x1f, 0, 0, 0, 1, 0x68, static_cast<char>(0xce), 0x3c, static_cast<char>(0x80)};
        w.SetConfigFrame(QByteArray(config, sizeof config));
    }
    for (int i = 0; i < 75; ++i)
        ASSERT_EQ(w.AddVideo(clipFrame(c.format, i), kT0 + i * kFrameStep), 0);
    ASSERT_EQ(w.finish(), 0);
}

QStringList filesOf(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files, QDir::Name);
}

} // namespace

TEST(RecordingGolden, FixedClipsAreWrittenByteForByteAsBefore)
{
    const std::vector<GoldenClip> clips = {
        {"h264", VF_H264, 0, 9000},
        {"h264crc", VF_H264, 0x04C11DB7, 9000},
        {"jpeg", VF_JPEG, 0, 6000},
    };
    const QString renew = qEnvironmentVariable("MRV_WRITE_GOLDEN");
    const QString golden = renew.isEmpty() ? QString(mrv::test::source("components/Brennix/tests/recording/golden")) : renew;
    for (const auto& c : clips) {
        SCOPED_TRACE(c.name);
        TestHome home;
        QDir(home.root()).mkpath(QStringLiteral("rec"));
        writeClip(c, home.path(QStringLiteral("rec/") + c.name).toStdString());
        const QString written = home.path(QStringLiteral("rec"));
        const QString kept = golden + "/" + c.name;
        if (!renew.isEmpty()) {
            QDir(kept).removeRecursively();
            QDir().mkpath(kept);
            for (const QString& f : filesOf(written))
                ASSERT_TRUE(QFile::copy(written + "/" + f, kept + "/" + f));
            continue;
        }
        const QStringList names = filesOf(written);
        ASSERT_EQ(names, filesOf(kept));
        ASSERT_GT(names.size(), 4); // several sections
        for (const QString& f : names) {
            SCOPED_TRACE(f.toStdString());
            EXPECT_TRUE(readFile((written + "/" + f).toStdString()) == readFile((kept + "/" + f).toStdString()))
                << "differs from the golden copy";
        }
    }
}
