// The service as a whole: a fresh installation with an AXIS camera (a real
// RTSP server on loopback) recorded all week by one program; corrimar runs
// in the foreground, records it, answers the alarm port's probe and, on
// SIGTERM, closes the recording with its frames and end time.
#include "SpineTestSupport.h"
#include "TestPeers.h"

#include "KeepAlive.h"

#include "mrv/platform/NamedEvent.h"

#include <QDirIterator>
#include <QRegularExpression>

namespace {

using namespace mrv::corrimar::test;

QString runTool(const QStringList& args, int* code)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(MRVTOOL_PATH), args);
    p.waitForFinished(60000);
    *code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAll());
}

// Bytes of the pictures under `dir` (the recordings' data files).
qint64 bytesUnder(const QString& dir)
{
    qint64 total = 0;
    QDirIterator it(dir, {QStringLiteral("*.dat")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        total += QFileInfo(it.next()).size();
    return total;
}

TEST(CorrimarProcess, RecordsTheProgramCameraAndClosesTheRecordingOnSigterm)
{
    Home home;
    mrv::testpeers::PeerProcess camera;
    const int rtsp =
        camera.start({"/usr/bin/python3", std::string(MRV_SOURCE_DIR) + "/scripts/demo/axis_camera.py"});
    ASSERT_GT(rtsp, 0) << "the RTSP peer did not start";

    const QString db = home.database();
    const QString recdir = home.path(QStringLiteral("recordings"));
    int code = 0;
    QString out = runTool({"cam", "add", "--db", db, "--brand", "AXIS", "--model", "AXIS M1065-L Network Camera",
                           "--ip", "127.0.0.1", "--port", QString::number(rtsp), "--name", "Gate"},
                          &code);
    ASSERT_EQ(code, 0) << out.toStdString();
    const auto match = QRegularExpression(QStringLiteral("code=(\\d+)")).match(out);
    ASSERT_TRUE(match.hasMatch()) << out.toStdString();
    const int cam = match.captured(1).toInt();
    home.exec(QStringLiteral("update ref set rtspport = ?, pth = ? where cod = ?"), {rtsp, recdir, cam});
    home.exec(QStringLiteral("update cxprofiles set stream = 5, fs = 25 where camid = ? and id = 0"), {cam});
    out = runTool({"prog", "add", "--db", db, "--cam", QString::number(cam), "--folder", recdir, "--always", "--mode",
                   "continuous"},
                  &code);
    ASSERT_EQ(code, 0) << out.toStdString();
    const int alarmPort = freePort();
    home.exec(QStringLiteral("insert into prms (nm, val) values ('ALMPORT', ?)"), {QString::number(alarmPort)});
    home.exec(QStringLiteral("insert into prms (nm, val) values ('ALMPANPORT', '0')"));

    mrv::platform::NamedEvent::unlink(mrv::corrimar::KeepAlive::kEventName);
    ServiceProcess service;
    // The first tick builds the day's tasks; the program's process starts
    // and its recording grows.
    qint64 before = 0;
    ASSERT_TRUE(waitFor([&] { return (before = bytesUnder(recdir)) > 0; }, std::chrono::seconds(45)))
        << service.output().toStdString() << readFile(home.todayLog()).toStdString();
    // The pictures reach the disk in blocks, every few seconds.
    EXPECT_TRUE(waitFor([&] { return bytesUnder(recdir) > before; }, std::chrono::seconds(20)));
    EXPECT_EQ(sendAndRead(alarmPort, "TEST\r\n"), QByteArray("TEST\r\n"));

    EXPECT_EQ(service.terminate(), 0) << service.output().toStdString();
    const QByteArray log = readFile(home.todayLog());
    QSqlQuery q(home.db());
    ASSERT_TRUE(q.exec(QStringLiteral("select file, frames, inittime, endtime, camid from recs")));
    int rows = 0;
    while (q.next()) {
        ++rows;
        const QString file = q.value(0).toString();
        EXPECT_TRUE(file.startsWith(recdir)) << file.toStdString();
        EXPECT_GT(q.value(1).toInt(), 0) << file.toStdString();
        // Both ends of the recording are set, the end after the start.
        const double init = std::abs(q.value(2).toDouble());
        const double end = std::abs(q.value(3).toDouble());
        EXPECT_GT(init, 0);
        EXPECT_GT(end, init) << log.toStdString();
        EXPECT_EQ(q.value(4).toInt(), cam);
        // The metadata file beside the recording's files.
        const QString base = file.left(file.lastIndexOf(QLatin1Char('.')));
        EXPECT_EQ(QFileInfo(base + QStringLiteral(".rec")).size(), 80) << file.toStdString();
        out = runTool({"rec", "info", file}, &code);
        EXPECT_EQ(code, 0) << out.toStdString();
    }
    EXPECT_EQ(rows, 1) << log.toStdString();
    mrv::platform::NamedEvent::unlink(mrv::corrimar::KeepAlive::kEventName);
}

} // namespace
