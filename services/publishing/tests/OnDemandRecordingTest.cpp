// On-demand recordings of the real lindqvar: a camera (the GStreamer RTSP
// camera of the recording tests) recorded for a client that starts it (37),
// keeps it alive (38) and stops it (13), with the keep-alive tick shortened.
#include "ServiceTestSupport.h"
#include "TestPeers.h"

#include "channel/RemoteChannel.h"

#include <QDate>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlQuery>
#include <QThread>

#include <chrono>
#include <functional>
#include <optional>
#include <mrv/test/TestPaths.h>

using namespace mrv::brennix;
using namespace mrv::lindqvar::test;

namespace {

constexpr int kTickMs = 1000;
constexpr int kCamera = 7;

// Waits up to `timeout` for a condition, polling.
bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        if (condition())
            return true;
        QThread::msleep(200);
    }
    return condition();
}

struct RecRow {
    bool exists = false;
    QString file;
    int frames = 0;
    bool ended = false; // the end time is set
    double init = 0, end = 0;
};

class OnDemand : public ::testing::Test {
protected:
    void SetUp() override
    {
        port = freePort();
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("MORVANE_ODREC_TICK_MS"), QString::number(kTickMs));
        service.setProcessEnvironment(env);
        service.setProgram(QString(mrv::test::program("lindqvar")));
        service.setArguments({QStringLiteral("-DEBUG$PORT#%1").arg(port)});
        service.setProcessChannelMode(QProcess::ForwardedChannels);
        service.start();
        ASSERT_TRUE(service.waitForStarted());
        ASSERT_TRUE(waitFor([&] { return logText().contains("Listening on port"); }, std::chrono::seconds(30)))
            << logText().toStdString();
    }
    void TearDown() override
    {
        if (service.state() != QProcess::NotRunning)
            stopService();
    }
    void stopService()
    {
        service.terminate();
        ASSERT_TRUE(service.waitForFinished(30000));
        EXPECT_EQ(service.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(service.exitCode(), 0);
    }
    QByteArray logText() const
    {
        QFile f(home.path(QStringLiteral("log/pub%1.log").arg(QDate::currentDate().toString("yyyyMMdd"))));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void sql(const QString& text, const QVariantList& values = {})
    {
        QSqlQuery q(home.db.ADODBConnection()->database());
        q.prepare(text);
        for (const QVariant& v : values)
            q.addBindValue(v);
        ASSERT_TRUE(q.exec()) << text.toStdString();
    }
    // Camera 7 at the camera peer's port, recorded into the recording folder
    // with its H.264 stream (profile 0).
    void addCamera(int cameraPort)
    {
        sql("insert into ref (cod, nm, brnd, mdl, ip, port, rtspport, usr, pwd, num, pth, um, rs, audio, whenexpired, "
            "wm, wmsc, rtm, flags) values (?, 'Gate', 'AXIS', 'AXIS M1065-L Network Camera', '127.0.0.1', ?, ?, "
            "'u', 'p', 0, ?, 5, 'r1', 0, 3, 0, 0, 0, 0)",
            {kCamera, cameraPort, cameraPort, home.recordings()});
        sql("insert into cxprofiles (camid, id, fs, qu, comp, stream, dispatch, flags) values (?, 0, 25, 1, 50, 5, 0, 0)",
            {kCamera});
    }
    RecRow row(int id)
    {
        RecRow r;
        QSqlQuery q(home.db.ADODBConnection()->database());
        q.prepare("select file, frames, endtime, inittime from recs where id = ?");
        q.addBindValue(id);
        if (!q.exec() || !q.next())
            return r;
        r.exists = true;
        r.file = q.value(0).toString();
        r.frames = q.value(1).toInt();
        r.ended = !q.value(2).isNull();
        r.end = std::abs(q.value(2).toDouble());
        r.init = std::abs(q.value(3).toDouble());
        return r;
    }
    // Bytes of the recording's files (its set: <base>.*).
    qint64 bytesOf(const QString& dscFile)
    {
        const QFileInfo info(dscFile);
        qint64 total = 0;
        QDirIterator it(info.absolutePath(), {info.completeBaseName() + QStringLiteral(".*")}, QDir::Files);
        while (it.hasNext())
            total += QFileInfo(it.next()).size();
        return total;
    }
    std::int32_t replyInt(const QByteArray& reply)
    {
        bool ok = false;
        const QByteArray bytes = modCodec::Decode(reply, &ok);
        return ok && bytes.size() == 4 ? qFromLittleEndian<qint32>(bytes.constData()) : -100;
    }
    // Command 37: camera, profile, audio byte, recording type, three texts.
    QByteArray profileStart(int camera, int profile, const QByteArray& folder = {})
    {
        return le32(camera) + le32(profile) + QByteArray(1, '\0') + QByteArray(1, '\0') + le16(4) + "Door" +
               le16(static_cast<qint16>(folder.size())) + folder + le16(0);
    }

    Home home;
    int port = 0;
    QProcess service;
};

} // namespace

TEST_F(OnDemand, AProfileRecordingRunsWhileKeptAliveAndEndsWithItsFramesWhenStopped)
{
    // The camera of the recording tests: H.264 where the AXIS driver asks.
    mrv::testpeers::PeerProcess camera;
    const int cameraPort = camera.start(
        {"/usr/bin/python3", mrv::test::source("services/recording/camera/tests/rtsp_camera.py")});
    ASSERT_GT(cameraPort, 0) << "the camera did not start";
    addCamera(cameraPort);
    RawChannel channel(port);

    const std::int32_t kept = replyInt(channel.call(37, profileStart(kCamera, 0)));
    ASSERT_GE(kept, 0) << logText().toStdString();
    EXPECT_TRUE(logText().contains(QStringLiteral("RecID=%1").arg(kept).toLatin1()));
    // The recording's row names its files once the first pictures came, and
    // the files grow.
    // Kept alive while the camera takes its time for the first pictures.
    auto keep = [&] { return replyInt(channel.call(38, le32(kept))) == 0; };
    RecRow r;
    ASSERT_TRUE(waitFor([&] { return keep() && !(r = row(kept)).file.isEmpty(); }, std::chrono::seconds(90)))
        << logText().toStdString();
    EXPECT_TRUE(r.file.startsWith(home.recordings())) << r.file.toStdString();
    qint64 bytes = 0;
    ASSERT_TRUE(waitFor([&] { return keep() && (bytes = bytesOf(r.file)) > 0; }, std::chrono::seconds(60)));
    EXPECT_TRUE(waitFor([&] { return keep() && bytesOf(r.file) > bytes; }, std::chrono::seconds(60)));

    // A second recording, never kept alive, is stopped by its countdown:
    // not before nine ticks have passed. The first one is kept alive all
    // the while and goes on.
    QElapsedTimer sinceStart;
    sinceStart.start();
    const std::int32_t unkept = replyInt(channel.call(37, profileStart(kCamera, 0)));
    ASSERT_GE(unkept, 0);
    EXPECT_NE(unkept, kept);
    const bool stopped = waitFor(
        [&] {
            EXPECT_TRUE(keep());
            // Ended, or gone: a recording stopped before its first picture
            // leaves no row.
            const RecRow u = row(unkept);
            return u.ended || !u.exists;
        },
        std::chrono::seconds(120));
    ASSERT_TRUE(stopped) << logText().toStdString();
    EXPECT_GE(sinceStart.elapsed(), 9 * kTickMs - 500);
    EXPECT_FALSE(row(kept).ended) << "the recording kept alive was stopped too";
    // A keep-alive of the stopped one changes nothing and is answered 0.
    EXPECT_EQ(replyInt(channel.call(38, le32(unkept))), 0);

    // 13 ends the kept one: its row gets its frames and end time.
    EXPECT_EQ(replyInt(channel.call(13, le32(kept))), 0);
    ASSERT_TRUE(waitFor([&] { return (r = row(kept)).ended; }, std::chrono::seconds(30)));
    EXPECT_GT(r.frames, 0);
    EXPECT_GT(r.end, r.init);
    // Stopping it again is answered 0 as well.
    EXPECT_EQ(replyInt(channel.call(13, le32(kept))), 0);

    // The service's end stops a recording still running the same way.
    const std::int32_t last = replyInt(channel.call(37, profileStart(kCamera, 0)));
    ASSERT_GE(last, 0);
    // Kept alive while the camera takes its time for the first pictures.
    auto keepLast = [&] { return replyInt(channel.call(38, le32(last))) == 0; };
    ASSERT_TRUE(waitFor([&] { return keepLast() && !(r = row(last)).file.isEmpty(); }, std::chrono::seconds(90)))
        << logText().toStdString();
    ASSERT_TRUE(waitFor([&] { return keepLast() && bytesOf(r.file) > 0; }, std::chrono::seconds(60)));
    stopService();
    r = row(last);
    EXPECT_TRUE(r.ended);
    EXPECT_GT(r.frames, 0);
    EXPECT_GT(r.end, 0);
}

TEST_F(OnDemand, StartsThatCannotRecordAnswerMinusOneOrNothing)
{
    // A camera that exists, but whose address answers nothing.
    addCamera(freePort());
    RawChannel channel(port);
    const QByteArray outside = QDir::tempPath().toLatin1();
    auto explicitStart = [](int camera, const QByteArray& folder) {
        return le32(camera) + QByteArray("\xff\x19\xff\x02\x05\x00\x07", 7) + le16(0) +
               le16(static_cast<qint16>(folder.size())) + folder + le16(0);
    };
    const struct {
        const char* name;
        std::int32_t code;
        QByteArray payload;
    } cases[] = {
        {"25 of a camera that does not exist", 25, explicitStart(99, {})},
        {"25 into a folder outside the recording folders", 25, explicitStart(kCamera, outside)},
        {"37 into a folder outside the recording folders", 37, profileStart(kCamera, 0, outside)},
        {"12 of a camera that does not exist", 12, le32(99) + QByteArray(3, '\xff')},
    };
    for (const auto& c : cases)
        EXPECT_EQ(replyInt(channel.call(c.code, c.payload)), -1) << c.name;
    EXPECT_TRUE(logText().contains("RecID=-1"));

    // A profile the camera does not have: no reply data, and one error line.
    EXPECT_EQ(channel.call(37, profileStart(kCamera, 4)), QByteArray());
    EXPECT_EQ(logText().count("Error StartRecordingEx 5"), 1) << logText().toStdString();
    // A keep-alive without its id gets no reply data either.
    EXPECT_EQ(channel.call(38, QByteArray("\x01", 1)), QByteArray());
    // A stop of an id nobody records is answered 0.
    EXPECT_EQ(replyInt(channel.call(13, le32(12345))), 0);
}
