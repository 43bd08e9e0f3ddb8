// The viewer's recording on its own, against the fixture database and the
// home's rec/ folder: frames handed over as the camera control's tap hands
// them, the row and files of a recording, what a failed row leaves, and the
// size limit reported once.
#include "liveviewer/ViewerRecorder.h"

#include "ViewerHome.h"

#include "MorvaneCamControl/CMorvaneCamCtrl.h"
#include "camera/C_DBCam.h"
#include "recording/CRecording.h"
#include "recording/TimeHelpers.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <cmath>

#include <gtest/gtest.h>

using mrv::client::ViewerRecorder;
using namespace mrv::client::test;

namespace {

QByteArray jpegFrame()
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "JPEG"));
    return bytes;
}

void hand(ViewerRecorder& recorder, const QByteArray& frame)
{
    recorder.takeFrame(reinterpret_cast<const std::uint8_t*>(frame.constData()), static_cast<int>(frame.size()));
}

struct RecorderHome : ViewerHome {
    RecorderHome()
    {
        addRecordedCamera(1, 0);
        record.setDBConn(&db);
        EXPECT_EQ(record.LoadCamera(1), 0);
    }
    mrv::brennix::C_DBCam record;
    QObject owner;
    mrv::camctrl::CMorvaneCamCtrl control;
    int limitsReached = 0;
    ViewerRecorder recorder{owner, control, [this] { ++limitsReached; }, nullptr};
};

} // namespace

TEST(ViewerRecorder, ARecordingHasItsFilesAndRowAndStopCompletesTheRow)
{
    RecorderHome home;
    ASSERT_EQ(home.recorder.Start(home.db, home.record, {}, false, 0), 0);
    const QString file = home.recorder.file();
    EXPECT_TRUE(file.startsWith(home.path("rec")));
    EXPECT_TRUE(QFileInfo::exists(file + ".rec"));
    EXPECT_TRUE(QFileInfo::exists(file + ".rcm"));
    EXPECT_EQ(home.TestHome::rows("select camid,file,endtime from recs"),
              QStringList{"1|" + file + "|NULL"});

    const QByteArray frame = jpegFrame();
    for (int i = 0; i < 3; ++i)
        hand(home.recorder, frame);
    home.recorder.Stop(&home.db, 1);
    const QStringList row = home.TestHome::rows(
        QStringLiteral("select frames,endtime from recs where id=%1").arg(home.recorder.id()));
    ASSERT_EQ(row.size(), 1);
    EXPECT_EQ(row[0].section('|', 0, 0), "3");
    ASSERT_NE(row[0].section('|', 1, 1), "NULL");
    // The row keeps whole seconds; its end is the last frame's second rounded
    // up, so that the row's span holds the last frame.
    mrv::brennix::CRecording rec;
    ASSERT_EQ(rec.LoadRecording(QFile::encodeName(file).toStdString()), 0);
    const mrv::brennix::DateMs last =
        mrv::brennix::modTimeFuncs::FileTimeToDate(rec.UTC() ? rec.EndTimeUTC() : rec.EndTime());
    const double rowEnd = std::abs(row[0].section('|', 1, 1).toDouble());
    EXPECT_GE(rowEnd, last.date + last.ms / 86400000.0);
    EXPECT_LT(rowEnd, last.date + 1.001 / 86400);
}

TEST(ViewerRecorder, ARecordingWhoseRowFailsLeavesNoFiles)
{
    RecorderHome home;
    home.exec("drop table recs");
    EXPECT_EQ(home.recorder.Start(home.db, home.record, {}, false, 0), -1);
    EXPECT_TRUE(QDir(home.path("rec")).entryList(QDir::Files).isEmpty());
    // Frames after the failure go nowhere.
    hand(home.recorder, jpegFrame());
    EXPECT_EQ(home.recorder.Duration(), 0);
}

TEST(ViewerRecorder, TheFrameThatWouldPassTheLimitEndsTheRecordingOnce)
{
    RecorderHome home;
    const QByteArray frame = jpegFrame();
    ASSERT_EQ(home.recorder.Start(home.db, home.record, {}, false, 2 * frame.size() + 1), 0);
    hand(home.recorder, frame);
    hand(home.recorder, frame);
    EXPECT_FALSE(home.recorder.tooLarge());
    hand(home.recorder, frame);
    hand(home.recorder, frame);
    EXPECT_TRUE(home.recorder.tooLarge());
    // The news comes on the owner's thread, once.
    QCoreApplication::processEvents();
    EXPECT_EQ(home.limitsReached, 1);
    home.recorder.Stop(&home.db, 1);
    EXPECT_FALSE(home.recorder.tooLarge());
    EXPECT_EQ(home.TestHome::rows("select frames from recs"), QStringList{"2"});
}
