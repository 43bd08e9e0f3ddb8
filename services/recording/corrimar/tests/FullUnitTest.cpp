// A recording unit that runs full (a tmpfs of its own, in a mount namespace
// that goes with the test): the recording whose write finds no room ends
// with its frames and its reason in the log instead of staying open, no
// recording starts on the full unit, and each time a recording finds the
// unit full the retention run for it is asked at once; once the unit's
// threshold lets that run delete, the oldest recording goes and the camera
// records again.
#include "SpineTestSupport.h"
#include "TestPeers.h"
#include "TmpfsUnit.h"

#include "recording/CActiveRecording.h"
#include "recording/CRecording.h"

#include <QTemporaryDir>

#include <sys/statvfs.h>
#include <unistd.h>

#include <mrv/test/TestPaths.h>

namespace {

using namespace mrv::corrimar::test;
namespace bt = mrv::brennix;

double freeBytes(const QString& folder)
{
    struct statvfs st{};
    return ::statvfs(QFile::encodeName(folder).constData(), &st) == 0
        ? static_cast<double>(st.f_bavail) * static_cast<double>(st.f_frsize)
        : -1;
}

// Rows of recordings other than `skip`: id, file, frames (null while open).
struct Row {
    int id;
    QString file;
    QVariant frames, endtime;
};
std::vector<Row> rows(Home& home, int skip)
{
    std::vector<Row> out;
    QSqlQuery q(home.db());
    EXPECT_TRUE(q.exec(QStringLiteral("select id, file, frames, endtime from recs order by id")));
    while (q.next())
        if (q.value(0).toInt() != skip)
            out.push_back({q.value(0).toInt(), q.value(1).toString(), q.value(2), q.value(3)});
    q.finish();
    return out;
}

TEST(FullUnit, ARecordingThatCannotWriteEndsAndRecordingResumesOnceThereIsRoom)
{
    const QString unit = mrv::test::tmpfsMount();
    if (unit.isEmpty()) {
        const QTemporaryDir outside; // the mount point, gone with the test
        mrv::test::rerunOnTmpfs(outside.filePath(QStringLiteral("unit")), "16m", 280000);
        return;
    }
    Home home;
    mrv::platform::Registry().writeDword(mrv::platform::kMediaKey, "LazyWriteTimeout", 500);
    mrv::testpeers::PeerProcess camera;
    const int rtsp = camera.start({"/usr/bin/python3", mrv::test::source("scripts/demo/axis_camera.py")});
    ASSERT_GT(rtsp, 0) << "the RTSP peer did not start";
    const int cam = addRecordedCamera(home, rtsp, unit);
    ASSERT_GE(cam, 0);
    // While the unit fills its threshold deletes nothing.
    home.exec(QStringLiteral("insert into prms (nm, val) values (?, '0')"), {QStringLiteral("F") + unit});

    // The oldest recording of the unit takes all of it but 1.25 MiB.
    const std::string old = QFile::encodeName(unit + QStringLiteral("/old")).toStdString();
    {
        bt::CActiveRecording w;
        w.setFileName(old);
        ASSERT_EQ(w.Initialize(QStringLiteral("Gate"), bt::VF_JPEG, 25), 0);
        const double room = freeBytes(unit) - 1.25 * 1024 * 1024;
        QByteArray frame(256 * 1024, 'x');
        frame[0] = '\xFF';
        frame[1] = '\xD8';
        for (int i = 0; (i + 1) * frame.size() <= room; ++i)
            w.AddVideo(frame, 130080996000000000LL + i * 400000LL);
        ASSERT_EQ(w.finish(), 0);
    }
    ASSERT_LT(freeBytes(unit), 1.5 * 1024 * 1024);
    home.exec(QStringLiteral("insert into recs (id, camid, rectype, inittime, endtime, frames, file, lock, cadtime) "
                             "values (1000, ?, 1, 40000, 40000.01, 1, ?, 0, 0)"),
              {cam, unit + QStringLiteral("/old.dsc")});

    ServiceProcess service;
    const auto log = [&] { return QString::fromLatin1(readFile(home.todayLog())); };
    ASSERT_TRUE(waitFor([&] { return log().contains(QStringLiteral("no space left on the unit; the recording ")); },
                        std::chrono::seconds(120)))
        << log().toStdString();
    // The recording that could not write is closed, with the frames it had.
    std::vector<Row> ended;
    EXPECT_TRUE(waitFor(
        [&] {
            ended = rows(home, 1000);
            return !ended.empty() && !ended.front().endtime.isNull();
        },
        std::chrono::seconds(30)))
        << log().toStdString();
    ASSERT_FALSE(ended.empty());
    // Its row has the frames its files hold, and each of them reads.
    EXPECT_GT(ended.front().frames.toInt(), 0);
    EXPECT_EQ(ended.front().frames.toInt(), readableFrames(ended.front().file)) << log().toStdString();
    // No recording starts on the full unit; the oldest stays while the
    // threshold lets nothing go.
    ASSERT_TRUE(waitFor([&] { return log().contains(QStringLiteral("StartRecording no space left on the recording unit")); },
                        std::chrono::seconds(60)))
        << log().toStdString();
    EXPECT_TRUE(QFile::exists(unit + QStringLiteral("/old.dsc")));
    EXPECT_EQ(rows(home, 1000).size(), ended.size());

    // With a threshold the run asked for at the next refused start deletes
    // the oldest recording, and the camera records again.
    home.exec(QStringLiteral("update prms set val = '10' where nm = ?"), {QStringLiteral("F") + unit});
    EXPECT_TRUE(waitFor(
        [&] {
            const std::vector<Row> now = rows(home, 1000);
            return now.size() > ended.size() && readableFrames(now.back().file) > 0;
        },
        std::chrono::seconds(90)))
        << log().toStdString();
    EXPECT_FALSE(QFile::exists(unit + QStringLiteral("/old.dsc")));
    EXPECT_EQ(service.terminate(), 0);
}

} // namespace
