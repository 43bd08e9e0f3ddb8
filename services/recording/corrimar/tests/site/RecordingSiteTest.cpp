// The recording and event service on the site: run as the suite's user with
// what its unit says, a device alarm of a camera makes the alarm's
// recording, closed with its pictures in the camera's folder, the files the
// service's and its group's only; the service ends on SIGTERM without a
// sanitizer's report.
#include "mrvdisplaytest/Site.h"

#include "AlarmMessages.h"
#include "LoopbackPort.h"

#include <gtest/gtest.h>
#include <mrv/test/PeerProcess.h>
#include <mrv/test/TestPaths.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QTcpSocket>
#include <QThread>

#include <sys/stat.h>

using namespace mrv::displaytest;

namespace {

const QString kBin = QString(mrv::test::built("bin"));

// What the alarm port answers to `bytes` (empty when nobody listens).
QByteArray sendAndRead(int port, const QByteArray& bytes)
{
    QTcpSocket s;
    s.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(port));
    if (!s.waitForConnected(5000))
        return {};
    s.write(bytes);
    s.waitForBytesWritten(5000);
    QByteArray reply;
    while (reply.size() < bytes.size() && s.waitForReadyRead(2000))
        reply += s.readAll();
    return reply;
}

QString value(const ToolRun& r)
{
    return QString::fromUtf8(r.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts).value(1);
}

// The first value `read` gives that `good` accepts; after the wait the last.
template <typename Read, typename Good>
auto waitFor(Read read, Good good)
{
    const QDeadlineTimer deadline(kWindowWait);
    auto v = read();
    while (!good(v) && !deadline.hasExpired()) {
        QThread::msleep(200);
        v = read();
    }
    return v;
}

TEST(RecordingSite, ADeviceAlarmToTheServiceRunningAsTheSuitesUserMakesTheAlarmsRecording)
{
    if (!Site::possible())
        GTEST_SKIP() << "the site makes system users: it needs root";
    Site site(kBin);
    ASSERT_TRUE(site.error().isEmpty()) << site.error().toStdString();

    // The demo's camera, which also sends device alarms from its own address.
    mrv::test::PeerProcess camera;
    const int rtsp = camera.start({"/usr/bin/python3", mrv::test::source("scripts/demo/axis_camera.py")});
    ASSERT_GT(rtsp, 0) << "the camera did not start";
    const QString recordings = site.folder() + QStringLiteral("/recordings");
    ASSERT_TRUE(site.makeServiceFolder(recordings));
    const ToolRun added = site.mrvtool({"cam", "add", "--brand", "AXIS", "--model", "AXIS M1065-L Network Camera", "--ip",
                                        "127.0.0.1", "--port", QString::number(rtsp), "--name", "Gate"});
    const QString cam = QString::fromLocal8Bit(added.out).section(QStringLiteral("code="), 1).section('\n', 0, 0);
    ASSERT_FALSE(cam.isEmpty()) << added.err.toStdString();
    const QByteArray mac = QByteArray::fromHex("00408c0a0b0c");
    // The service finds the camera by its MAC, stored as the eight bytes
    // of a double (the MAC and two zero bytes).
    QByteArray image = mac + QByteArray(2, '\0');
    double refid = 0;
    std::memcpy(&refid, image.constData(), sizeof refid);
    const int alarmPort = mrv::brennix::test::freeLoopbackPort();
    for (const QString& sql :
         {QStringLiteral("update ref set rtspport = %1, pth = '%2', refid = %3, num = 1 where cod = %4")
              .arg(rtsp)
              .arg(recordings)
              .arg(QString::number(refid, 'g', 17))
              .arg(cam),
          QStringLiteral("update cxprofiles set stream = 5, fs = 25 where camid = %1 and id = 0").arg(cam),
          QStringLiteral("insert into prms (nm, val) values ('ALMPORT', '%1'), ('ALMPANPORT', '0')").arg(alarmPort)})
        ASSERT_EQ(site.mrvtool({"db", "exec", sql}).exitCode, 0) << sql.toStdString();

    ASSERT_TRUE(site.installService(QStringLiteral("corrimar"))) << site.error().toStdString();
    QProcess* service = site.startService(QStringLiteral("corrimar"));
    ASSERT_TRUE(service) << site.error().toStdString();
    ASSERT_EQ(waitFor([&] { return sendAndRead(alarmPort, "TEST\r\n"); },
                      [](const QByteArray& r) { return r == "TEST\r\n"; }),
              QByteArray("TEST\r\n"))
        << site.faults().join(QLatin1Char('\n')).toStdString();

    // Five seconds after the alarm, the recording it asked for.
    sendAndRead(alarmPort, alarmtest::message(mac, 3, 1, alarmtest::recordItem(5, 25, 0) +
                                                             alarmtest::popup(1, 0, "Gate open")));
    const QString closed = QStringLiteral("select count(*) from recs where camid = %1 and frames > 0 and "
                                          "abs(endtime) > abs(inittime)")
                               .arg(cam);
    EXPECT_EQ(waitFor([&] { return value(site.mrvtool({"db", "query", closed})); },
                      [](const QString& n) { return n == QLatin1String("1"); }),
              QStringLiteral("1"))
        << site.faults().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(site.faults(), QStringList());

    // Its files are the suite's, not readable by anybody else.
    const QString file = value(site.mrvtool({"db", "query", QStringLiteral("select file from recs where camid = %1").arg(cam)}));
    ASSERT_TRUE(file.startsWith(recordings)) << file.toStdString();
    const QFileInfo info(file);
    EXPECT_EQ(info.owner(), QStringLiteral("morvane"));
    EXPECT_EQ(info.permissions() & (QFileDevice::ReadOther | QFileDevice::WriteOther), QFileDevice::Permissions())
        << file.toStdString();

    EXPECT_EQ(site.finish(), QStringList());
}

} // namespace
