// The writer on a unit that runs full (a tmpfs of its own, in a mount
// namespace that goes with the test): a write that fails, at once or later in
// a lazy writer, leaves a recording whose descriptor, index and data agree
// and that reads to its last frame, through the reader, mrvtool rec dump and
// an AVI export.
#include "WriterTestSupport.h"

#include "TmpfsUnit.h"

#include "mrv/platform/ComError.h"
#include "mrv/platform/Registry.h"
#include "recording/CStennard.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/statvfs.h>

#include <filesystem>

using namespace mrv::brennix;
using namespace mrv::brennix::test;
namespace fs = std::filesystem;

namespace {

std::int64_t freeBytes(const std::string& folder)
{
    struct statvfs st {};
    return ::statvfs(folder.c_str(), &st) == 0 ? static_cast<std::int64_t>(st.f_bavail) * static_cast<std::int64_t>(st.f_frsize)
                                               : -1;
}

// Leaves about `room` bytes free on the unit of `folder`.
void fillLeaving(const std::string& folder, std::int64_t room)
{
    QFile f(QString::fromStdString(folder + "/filler"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Append));
    const QByteArray block(64 * 1024, 'f');
    while (freeBytes(folder) - room >= block.size())
        ASSERT_EQ(f.write(block), block.size());
    const std::int64_t rest = freeBytes(folder) - room;
    if (rest > 0)
        f.write(block.left(static_cast<qsizetype>(rest)));
    f.close();
}

struct Case {
    const char* what;
    std::int32_t format;
    int frameBytes;
    std::int64_t room;      // free bytes when the recording starts
    int offered;            // frames offered at most
    std::uint32_t lazyMs;   // LazyWriteTimeout
    int youngMs;            // the writer's young interval
    std::int32_t sectionLimit;
    std::int32_t watermark;
    bool failsAtFinish;     // no AddVideo fails: the lazy writers' last bytes find no room at the close
};

void checkFilesAgree(const std::string& base, const CRecording& r, std::int32_t configBytes)
{
    std::int64_t sum = 0;
    for (int i = 0; i < r.sectionCount(); ++i) {
        const DscItem& item = r.section(i);
        SCOPED_TRACE(i);
        EXPECT_EQ(fs::file_size(sectionPath(base, SectionFile::Index, item.section)),
                  static_cast<std::uintmax_t>(item.frameCount) * kIndexEntryBytes);
        EXPECT_EQ(fs::file_size(sectionPath(base, SectionFile::Data, item.section)),
                  static_cast<std::uintmax_t>(configBytes + item.dataLength));
        sum += item.frameCount;
    }
    EXPECT_EQ(sum, r.TotalFrames());
}

void onFullUnit(const std::string& unit)
{
    const QByteArray config = QByteArray("\x00\x00\x00\x01\x67", 5) + QByteArray(20, 'c');
    const std::vector<Case> cases = {
        {"frames of 64 KiB: a lazy write fails after frames were counted", VF_JPEG, 64 * 1024, 1500 * 1024, 4000,
         5000, CActiveRecording::kYoungWriteMs, CActiveRecording::kDefaultSectionSizeLimit, 0, false},
        {"H.264 with integrity codes over sections of 200 kB", VF_H264, 20000, 700 * 1024, 4000, 5000,
         CActiveRecording::kYoungWriteMs, 200000, 0x04C11DB7, false},
        {"the lazy writers' bytes find no room only when the recording ends", VF_JPEG, 16 * 1024, 300 * 1024, 30,
         600000, 0, CActiveRecording::kDefaultSectionSizeLimit, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(unit))
            fs::remove_all(e.path(), ec);
        fillLeaving(unit, c.room);
        TestHome home; // outside the unit: its registry, the export
        mrv::platform::Registry(mrv::platform::Hive::LocalMachine)
            .writeDword(mrv::platform::kMediaKey, "LazyWriteTimeout", c.lazyMs);
        const std::string base = unit + "/1312854240302140509";
        const bool h264 = c.format == VF_H264;
        const std::int32_t configBytes = h264 ? 4 + static_cast<std::int32_t>(config.size()) : 0;

        std::vector<QByteArray> offered;
        bool failed = false;
        std::int32_t counted = 0;
        {
            CActiveRecording w;
            w.setFileName(base);
            w.setSectionSizeLimit(c.sectionLimit);
            w.setYoungWriteMs(c.youngMs);
            ASSERT_EQ(w.Initialize("Gate", static_cast<std::int16_t>(c.format), 25, -1, c.watermark), 0);
            if (h264)
                w.SetConfigFrame(config);
            for (int i = 0; i < c.offered && !failed; ++i) {
                offered.push_back(h264 ? h264Frame(i % 10 == 0, c.frameBytes, i) : jpegFrame(c.frameBytes, i));
                try {
                    w.AddVideo(offered.back(), kT0 + i * kFrameStep);
                } catch (const mrv::platform::ComError& e) {
                    failed = true;
                    EXPECT_TRUE(IsNoSpace(e)) << e.description();
                    // Nothing more goes behind the gap, and it says why again.
                    try {
                        w.AddVideo(h264 ? h264Frame(false, c.frameBytes, -1) : jpegFrame(c.frameBytes, -1),
                                   kT0 + (i + 1) * kFrameStep);
                        ADD_FAILURE() << "a frame was taken after a write failed";
                    } catch (const mrv::platform::ComError& again) {
                        EXPECT_TRUE(IsNoSpace(again));
                    }
                }
            }
            EXPECT_EQ(failed, !c.failsAtFinish);
            if (c.failsAtFinish) {
                try {
                    w.finish();
                    ADD_FAILURE() << "the close that lost frames was not reported";
                } catch (const mrv::platform::ComError& e) {
                    EXPECT_TRUE(IsNoSpace(e)) << e.description();
                }
            } else {
                EXPECT_EQ(w.finish(), 0);
            }
            counted = w.TotalFrames();
        }
        // The recording holds what its writer counted: some frames, not all.
        CRecording r;
        ASSERT_EQ(r.LoadRecording(base), 0);
        EXPECT_EQ(r.TotalFrames(), counted);
        ASSERT_GT(counted, 0);
        ASSERT_LT(counted, static_cast<std::int32_t>(offered.size()));
        checkFilesAgree(base, r, configBytes);
        QByteArray all;
        for (std::int32_t n = 1; n <= counted; ++n) {
            QByteArray img;
            std::int32_t size = 0;
            std::int64_t date = 0;
            ASSERT_EQ(r.GetImage(n, img, size, date), 0) << n;
            const QByteArray& frame = offered[static_cast<std::size_t>(n - 1)];
            ASSERT_EQ(img.size(), frame.size() + (c.watermark != 0 ? 4 : 0)) << n; // its integrity code behind it
            ASSERT_TRUE(img.startsWith(frame)) << n;
            EXPECT_EQ(date, kT0 + (n - 1) * kFrameStep);
            all += img;
        }
        EXPECT_EQ(r.EndTime(), kT0 + (counted - 1) * kFrameStep);
        r.CloseRecording();
        const auto dump = mrvtool({"rec", "dump", QString::fromStdString(base)});
        EXPECT_EQ(dump.code, 0) << dump.err.toStdString();
        EXPECT_TRUE(dump.out == all) << "the dump differs from the frames counted";
        const QString avi = home.path("export.avi");
        const auto exported = mrvtool({"avi", "export", "--file", QString::fromStdString(base), "--from", "1", "--to",
                                       QString::number(counted), "--out", avi});
        EXPECT_EQ(exported.code, 0) << exported.err.toStdString();
        EXPECT_EQ(value(exported.out, "frames"), std::to_string(counted));
    }
}

} // namespace

TEST(FailedWrite, TheRecordingHoldsExactlyTheFramesOnTheDiskAndReadsToItsLast)
{
    const QString unit = mrv::test::tmpfsMount();
    if (unit.isEmpty()) {
        const QTemporaryDir outside; // the mount point, gone with the test
        mrv::test::rerunOnTmpfs(outside.filePath(QStringLiteral("unit")), "4m", 280000);
        return;
    }
    onFullUnit(unit.toStdString());
}
