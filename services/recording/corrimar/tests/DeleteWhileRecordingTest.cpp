// A recording the service is still making, deleted from the recordings list
// (the player's Delete key, here through `mrvtool recs delete`, which runs the
// same list offscreen): its writer holds its files open, so the delete is
// refused with the list's message and a failing exit, and the camera goes on
// recording into the same files under the same row.
#include "SpineTestSupport.h"
#include "TestPeers.h"

#include "KeepAlive.h"

#include "mrv/platform/NamedEvent.h"

#include <QDirIterator>
#include <mrv/test/TestPaths.h>

namespace {

using namespace mrv::corrimar::test;

qint64 bytesOf(const QString& base)
{
    qint64 total = 0;
    const QFileInfo info(base);
    for (const QFileInfo& f : QDir(info.path()).entryInfoList({info.fileName() + QStringLiteral(".*")}, QDir::Files))
        total += f.size();
    return total;
}

TEST(CorrimarProcess, ARecordingBeingMadeIsNotDeletedUnderItsWriter)
{
    Home home(false);
    int code = 0;
    for (const QStringList& step : {QStringList{"init"}, QStringList{"db", "init"}, QStringList{"user", "login", "off"}}) {
        const QString out = runTool(step, &code);
        ASSERT_EQ(code, 0) << out.toStdString();
    }
    mrv::testpeers::PeerProcess camera;
    const int rtsp = camera.start({"/usr/bin/python3", mrv::test::source("scripts/demo/axis_camera.py")});
    ASSERT_GT(rtsp, 0) << "the RTSP peer did not start";
    const QString recdir = home.path(QStringLiteral("recordings"));
    ASSERT_GE(addRecordedCamera(home, rtsp, recdir), 0);

    mrv::platform::NamedEvent::unlink(mrv::supka::KeepAlive::kEventName);
    ServiceProcess service;
    // The open recording: its row has no end yet and its files have pictures.
    int id = -1;
    QString base;
    ASSERT_TRUE(waitFor(
        [&] {
            QSqlQuery q(home.db());
            if (!q.exec(QStringLiteral("select id, file from recs where endtime is null")) || !q.next())
                return false;
            id = q.value(0).toInt();
            const QString file = q.value(1).toString();
            base = file.left(file.lastIndexOf(QLatin1Char('.')));
            return bytesOf(base) > 0;
        },
        std::chrono::seconds(45)))
        << service.output().toStdString() << readFile(home.todayLog()).toStdString();

    const QString out = runTool({"recs", "delete", "--db", home.database(), "--ids", QString::number(id)}, &code);
    EXPECT_EQ(code, 1) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("refused=%1\n").arg(id))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("reason.%1=it is still being recorded or is open in a player").arg(id)))
        << out.toStdString();

    // The row stays, and the camera keeps recording into its files.
    QSqlQuery q(home.db());
    ASSERT_TRUE(q.exec(QStringLiteral("select count(*) from recs where id = %1").arg(id)) && q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    q.finish();
    const qint64 atRefusal = bytesOf(base);
    EXPECT_GT(atRefusal, 0) << "the files are gone";
    EXPECT_TRUE(waitFor([&] { return bytesOf(base) > atRefusal; }, std::chrono::seconds(30)))
        << readFile(home.todayLog()).toStdString();

    // Closed as every recording is, with its frames.
    EXPECT_EQ(service.terminate(), 0) << service.output().toStdString();
    ASSERT_TRUE(q.exec(QStringLiteral("select frames, endtime from recs where id = %1").arg(id)) && q.next());
    EXPECT_GT(q.value(0).toInt(), 0);
    EXPECT_FALSE(q.value(1).isNull());
    EXPECT_GT(readableFrames(base + QStringLiteral(".dsc")), 0);
}

} // namespace
