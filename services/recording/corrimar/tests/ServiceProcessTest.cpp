// The service as a whole: a fresh installation with an AXIS camera (a real
// RTSP server on loopback) recorded all week by one program; corrimar runs
// in the foreground, records it, answers the alarm port's probe and, on
// SIGTERM, closes the recording with its frames and end time, which the
// player's playback window then shows.
// Between the two it lists its processes over the command channel, takes a
// device alarm of the camera and rebuilds its schedule when told to.
#include "AlarmMessages.h"
#include "SpineTestSupport.h"
#include "TestPeers.h"

#include "AlarmServer.h"
#include "CommandFile.h"
#include "KeepAlive.h"

#include "database/DateValue.h"
#include "mrv/platform/LocalChannel.h"
#include "mrv/platform/NamedEvent.h"

#include <QDirIterator>
#include <QMap>
#include <QImage>
#include <mrv/test/TestPaths.h>

namespace {

using namespace mrv::corrimar::test;

// The service's process list, asked over its command channel.
std::vector<mrv::almpipe::ProcessRecord> processList()
{
    const QByteArray request = mrv::almpipe::buildRequest(1, {});
    const auto result = mrv::platform::LocalChannelClient::request(mrv::almpipe::kChannelName,
                                                                   request.constData(), size_t(request.size()));
    if (!result.ok || !result.replied)
        return {};
    const auto list = mrv::almpipe::parseProcessList(
        QByteArray(reinterpret_cast<const char*>(result.reply.data()), qsizetype(result.reply.size())));
    return list ? *list : std::vector<mrv::almpipe::ProcessRecord>{};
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

// Recordings under `dir` whose picture file has bytes.
int recordingsWithPictures(const QString& dir)
{
    int n = 0;
    QDirIterator it(dir, {QStringLiteral("*.dat")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        n += QFileInfo(it.next()).size() > 0;
    return n;
}

// The size of each recording's data file under `dir`.
QMap<QString, qint64> dataSizes(const QString& dir)
{
    QMap<QString, qint64> sizes;
    QDirIterator it(dir, {QStringLiteral("*.dat")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        sizes.insert(path, QFileInfo(path).size());
    }
    return sizes;
}

// Whether a picture holds both light and dark areas (every fourth pixel
// counted): the demo camera's ball on its black ground.
bool lightAndDark(const QImage& picture)
{
    int light = 0, dark = 0;
    for (int y = 0; y < picture.height(); y += 4)
        for (int x = 0; x < picture.width(); x += 4) {
            const int grey = qGray(picture.pixel(x, y));
            light += grey > 160;
            dark += grey < 64;
        }
    return light >= 10 && dark >= 10;
}

TEST(CorrimarProcess, RecordsTheProgramCameraAndClosesTheRecordingOnSigterm)
{
    // An installation made by the tool alone, as a person sets one up: the
    // service finds its database through what the set-up registered.
    Home home(false);
    int code = 0;
    QString out = runTool({"init"}, &code);
    ASSERT_EQ(code, 0) << out.toStdString();
    out = runTool({"db", "init"}, &code);
    ASSERT_EQ(code, 0) << out.toStdString();
    ASSERT_TRUE(out.contains(QStringLiteral("file=") + home.database())) << out.toStdString();

    mrv::testpeers::PeerProcess camera;
    const int rtsp =
        camera.start({"/usr/bin/python3", mrv::test::source("scripts/demo/axis_camera.py")});
    ASSERT_GT(rtsp, 0) << "the RTSP peer did not start";

    const QString recdir = home.path(QStringLiteral("recordings"));
    const int cam = addRecordedCamera(home, rtsp, recdir);
    ASSERT_GE(cam, 0);
    // The camera also sends device alarms, from its own address.
    const QByteArray mac = QByteArray::fromHex("00408c0a0b0c");
    const double refid = mrv::corrimar::AlarmServer::CodeMac(reinterpret_cast<const unsigned char*>(mac.constData()));
    home.exec(QStringLiteral("update ref set refid = ?, num = 1 where cod = ?"), {refid, cam});
    const int alarmPort = freePort();
    home.exec(QStringLiteral("insert into prms (nm, val) values ('ALMPORT', ?)"), {QString::number(alarmPort)});
    home.exec(QStringLiteral("insert into prms (nm, val) values ('ALMPANPORT', '0')"));

    mrv::platform::NamedEvent::unlink(mrv::supka::KeepAlive::kEventName);
    ServiceProcess service;
    // The first tick builds the day's tasks; the program's process starts
    // and its recording grows.
    qint64 before = 0;
    ASSERT_TRUE(waitFor([&] { return (before = bytesUnder(recdir)) > 0; }, std::chrono::seconds(45)))
        << service.output().toStdString() << readFile(home.todayLog()).toStdString();
    // The pictures reach the disk in blocks, every few seconds.
    EXPECT_TRUE(waitFor([&] { return bytesUnder(recdir) > before; }, std::chrono::seconds(20)));
    EXPECT_EQ(sendAndRead(alarmPort, "TEST\r\n"), QByteArray("TEST\r\n"));

    // The command channel lists the program's process with its next stop
    // (the end of the day's period). The first program of an empty table
    // gets code 0.
    auto list = processList();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].prog, 0);
    EXPECT_EQ(list[0].camera, cam);
    EXPECT_EQ(list[0].state, 1);
    EXPECT_GT(list[0].startTime, 0);
    EXPECT_NEAR(list[0].nextStop,
                mrv::brennix::toDayNumber(QDateTime(QDate::currentDate(), QTime(23, 59, 59))), 2e-5);

    // A device alarm of the camera: a pop-up traced in the day's alarm log
    // and an alarm recording beside the program's.
    sendAndRead(alarmPort, alarmtest::message(mac, 3, 1, alarmtest::recordItem(60, 25, 0) +
                                                             alarmtest::popup(1, 0, "Gate open")));
    ASSERT_TRUE(waitFor([&] { return processList().size() == 2; }, std::chrono::seconds(10)));
    list = processList();
    EXPECT_EQ(list[1].prog, -1);
    EXPECT_EQ(list[1].camera, cam);
    const QByteArray alm = readFile(home.path(QStringLiteral("log/") +
                                              QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) +
                                              QStringLiteral(".alm")));
    ASSERT_EQ(alm.size(), 125);
    EXPECT_EQ(alm.left(5), QByteArray("Gate\0", 5));
    EXPECT_EQ(alm.mid(51, 10), QByteArray("Gate open\0", 10));
    EXPECT_TRUE(waitFor([&] { return processList().at(1).state == 1; }, std::chrono::seconds(10)));
    // Some pictures for the alarm recording too.
    EXPECT_TRUE(waitFor([&] { return recordingsWithPictures(recdir) >= 2; }, std::chrono::seconds(30)))
        << readFile(home.todayLog()).toStdString();
    // A recording's first picture reaches the disk at once, the next ones a
    // lazy interval later: wait until each has more than its first, so each
    // lasts beyond its start.
    const QMap<QString, qint64> first = dataSizes(recdir);
    EXPECT_TRUE(waitFor(
        [&] {
            const QMap<QString, qint64> now = dataSizes(recdir);
            for (auto it = first.cbegin(); it != first.cend(); ++it)
                if (now.value(it.key()) <= it.value())
                    return false;
            return true;
        },
        std::chrono::seconds(30)))
        << readFile(home.todayLog()).toStdString();

    // The program is saved without periods and the scheduler says so: the
    // program's recording stops, the alarm recording goes on.
    home.exec(QStringLiteral("delete from progsem"));
    auto refreshTable = mrv::platform::NamedEvent::open(mrv::almpipe::kRefreshTableEvent);
    ASSERT_TRUE(refreshTable);
    refreshTable->set();
    EXPECT_TRUE(waitFor([&] { return processList().size() == 1; }, std::chrono::seconds(10)));
    list = processList();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].prog, -1);

    // SIGTERM closes the alarm recording as well.
    EXPECT_EQ(service.terminate(), 0) << service.output().toStdString();
    const QByteArray log = readFile(home.todayLog());
    QSqlQuery q(home.db());
    ASSERT_TRUE(q.exec(QStringLiteral("select file, frames, inittime, endtime, camid, id from recs")));
    int rows = 0;
    while (q.next()) {
        ++rows;
        const QString file = q.value(0).toString();
        EXPECT_TRUE(file.startsWith(recdir)) << file.toStdString();
        EXPECT_GT(q.value(1).toInt(), 0) << file.toStdString();
        // Both ends of the recording are set, the end not before the start
        // (frames run half a second behind the row's start, so a recording
        // stopped within that time ends where it began).
        const double init = std::abs(q.value(2).toDouble());
        const double end = std::abs(q.value(3).toDouble());
        EXPECT_GT(init, 0);
        EXPECT_GE(end, init) << log.toStdString();
        EXPECT_EQ(q.value(4).toInt(), cam);
        // The metadata file beside the recording's files.
        const QString base = file.left(file.lastIndexOf(QLatin1Char('.')));
        EXPECT_EQ(QFileInfo(base + QStringLiteral(".rec")).size(), 80) << file.toStdString();
        out = runTool({"rec", "info", file}, &code);
        EXPECT_EQ(code, 0) << out.toStdString();
        // The player's playback window opens it on a picture of the camera
        // (the moving ball on its pattern, never one flat colour).
        const QString png = home.path(QStringLiteral("rec%1.png").arg(q.value(5).toInt()));
        out = runTool({"playback", "--db", home.database(), "--rec", q.value(5).toString(), "--png", png}, &code);
        EXPECT_EQ(code, 0) << out.toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("shown=1\n"))) << out.toStdString();
        const QImage picture(png);
        EXPECT_EQ(picture.size(), QSize(640, 360)) << out.toStdString();
        EXPECT_TRUE(lightAndDark(picture)) << file.toStdString();
    }
    EXPECT_EQ(rows, 2) << log.toStdString();
    mrv::platform::NamedEvent::unlink(mrv::supka::KeepAlive::kEventName);
}

} // namespace
