// A recording unit whose disk fails mid-recording and turns read-only (an
// ext4 image loop-mounted with errors=remount-ro, in a mount namespace that
// goes with the test): the recording ends with the frames its files hold and
// its row says so; while nothing can be written no recording starts and no
// row is added; once the unit is back the camera records again, with the
// recording's companion files.
#include "SpineTestSupport.h"
#include "TestPeers.h"
#include "ImageUnit.h"

#include "recording/CRecording.h"

#include <QTemporaryDir>

#include <mrv/test/TestPaths.h>

#include <thread>

namespace read_only_unit {

using namespace mrv::corrimar::test;
namespace bt = mrv::brennix;

struct Row {
    int id = -1;
    QString file;
    QVariant frames, endtime;
};

std::vector<Row> rows(Home& home)
{
    std::vector<Row> out;
    QSqlQuery q(home.db());
    EXPECT_TRUE(q.exec(QStringLiteral("select id, file, frames, endtime from recs order by id")));
    while (q.next())
        out.push_back({q.value(0).toInt(), q.value(1).toString(), q.value(2), q.value(3)});
    q.finish();
    return out;
}

std::string baseOf(const QString& file)
{
    return QFile::encodeName(file.left(file.lastIndexOf(QLatin1Char('.')))).toStdString();
}

void onImage(const QString& unit)
{
    Home home;
    mrv::platform::Registry().writeDword(mrv::platform::kMediaKey, "LazyWriteTimeout", 500);
    mrv::testpeers::PeerProcess camera;
    const int rtsp = camera.start({"/usr/bin/python3", mrv::test::source("scripts/demo/axis_camera.py")});
    ASSERT_GT(rtsp, 0) << "the RTSP peer did not start";
    ASSERT_GE(addRecordedCamera(home, rtsp, unit), 0);

    ServiceProcess service;
    const auto log = [&] { return QString::fromLatin1(readFile(home.todayLog())); };
    std::vector<Row> now;
    ASSERT_TRUE(waitFor(
        [&] {
            now = rows(home);
            return now.size() == 1 && readableFrames(now.front().file) >= 50;
        },
        std::chrono::seconds(120)))
        << log().toStdString();

    ASSERT_TRUE(mrv::test::failImage(unit));
    ASSERT_TRUE(waitFor([&] { return log().contains(QStringLiteral("; the recording ")); }, std::chrono::seconds(60)))
        << log().toStdString();
    ASSERT_TRUE(waitFor(
        [&] {
            now = rows(home);
            return !now.empty() && !now.front().endtime.isNull();
        },
        std::chrono::seconds(30)))
        << log().toStdString();
    // The row has the frames the files hold, every one of them readable.
    const Row failed = now.front();
    const int onDisk = readableFrames(failed.file);
    EXPECT_GT(onDisk, 0);
    EXPECT_EQ(failed.frames.toInt(), onDisk) << log().toStdString();

    // Nothing can be written: the starts tried meanwhile are refused (said
    // once) and add no row.
    ASSERT_TRUE(waitFor([&] { return log().contains(QStringLiteral("StartRecording cannot write")); },
                        std::chrono::seconds(60)))
        << log().toStdString();
    std::this_thread::sleep_for(std::chrono::seconds(12)); // more starts tried
    EXPECT_EQ(rows(home).size(), 1U) << log().toStdString();
    EXPECT_EQ(log().count(QStringLiteral("StartRecording cannot write")), 1) << log().toStdString();

    // The unit is back: the camera records again, companions and all.
    ASSERT_TRUE(mrv::test::remountImage(unit));
    ASSERT_TRUE(waitFor(
        [&] {
            now = rows(home);
            return now.size() == 2 && readableFrames(now.back().file) > 0;
        },
        std::chrono::seconds(120)))
        << log().toStdString();
    const QString next = QString::fromStdString(baseOf(now.back().file));
    EXPECT_TRUE(QFile::exists(next + QStringLiteral(".rec")));
    EXPECT_TRUE(QFile::exists(next + QStringLiteral(".rcm")));
    // What the failed disk kept of the recording it cut (what it had taken
    // before it failed) reads to its end.
    QString files;
    const QFileInfo fi(failed.file);
    for (const QFileInfo& f : QDir(fi.path()).entryInfoList({fi.completeBaseName() + QStringLiteral("*")}))
        files += f.fileName() + QLatin1Char(' ') + QString::number(f.size()) + QLatin1Char('\n');
    int code = 0;
    files += runTool({"rec", "info", failed.file}, &code);
    const int kept = readableFrames(failed.file);
    EXPECT_GT(kept, 0) << files.toStdString();
    EXPECT_LE(kept, onDisk) << files.toStdString();
    EXPECT_EQ(service.terminate(), 0);
}

} // namespace read_only_unit

TEST(ReadOnlyUnit, ARecordingCutByAFailedDiskHoldsItsFramesAndRecordingResumesOnceTheUnitIsBack)
{
    const QString unit = mrv::test::imageMount();
    if (unit.isEmpty()) {
        const QTemporaryDir outside;
        mrv::test::rerunOnImage(outside.path(), 64, 280000);
        return;
    }
    read_only_unit::onImage(unit);
}
