#include "AlarmCamera.h"

#include "AlarmMessages.h"
#include "LoopbackPort.h"

#include <mrv/test/TestPaths.h>

#include <QTcpSocket>

#include <cstring>

namespace corrimartest {
namespace {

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

} // namespace

QString firstValue(const mrv::displaytest::ToolRun& r)
{
    return QString::fromUtf8(r.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts).value(1);
}

AlarmCamera::AlarmCamera(mrv::displaytest::Site& site) : site_(site), mac_(QByteArray::fromHex("00408c0a0b0c"))
{
    const int rtsp = peer_.start({"/usr/bin/python3", mrv::test::source("scripts/demo/axis_camera.py")});
    if (rtsp <= 0) {
        error_ = QStringLiteral("the demo camera did not start");
        return;
    }
    recordings_ = site.folder() + QStringLiteral("/recordings");
    if (!site.makeServiceFolder(recordings_)) {
        error_ = QStringLiteral("no folder for the recordings");
        return;
    }
    const auto added = site.mrvtool({"cam", "add", "--brand", "AXIS", "--model", "AXIS M1065-L Network Camera", "--ip",
                                     "127.0.0.1", "--port", QString::number(rtsp), "--name", "Gate"});
    camera_ = QString::fromLocal8Bit(added.out).section(QStringLiteral("code="), 1).section('\n', 0, 0);
    if (camera_.isEmpty()) {
        error_ = QStringLiteral("mrvtool cam add: ") + QString::fromLocal8Bit(added.err);
        return;
    }
    // The service finds the camera by its MAC, stored as the eight bytes
    // of a double (the MAC and two zero bytes).
    const QByteArray image = mac_ + QByteArray(2, '\0');
    double refid = 0;
    std::memcpy(&refid, image.constData(), sizeof refid);
    alarmPort_ = mrv::brennix::test::freeLoopbackPort();
    for (const QString& sql :
         {QStringLiteral("update ref set rtspport = %1, pth = '%2', refid = %3, num = 1 where cod = %4")
              .arg(rtsp)
              .arg(recordings_)
              .arg(QString::number(refid, 'g', 17))
              .arg(camera_),
          QStringLiteral("update cxprofiles set stream = 5, fs = 25 where camid = %1 and id = 0").arg(camera_),
          QStringLiteral("insert into prms (nm, val) values ('ALMPORT', '%1'), ('ALMPANPORT', '0')").arg(alarmPort_)})
        if (site.mrvtool({"db", "exec", sql}).exitCode != 0) {
            error_ = QStringLiteral("mrvtool db exec ") + sql;
            return;
        }

    if (!site.installService(QStringLiteral("corrimar")) || !site.startService(QStringLiteral("corrimar"))) {
        error_ = site.error();
        return;
    }
    if (waitFor([&] { return sendAndRead(alarmPort_, "TEST\r\n"); },
                [](const QByteArray& r) { return r == "TEST\r\n"; }) != "TEST\r\n")
        error_ = QStringLiteral("the service does not answer on its alarm port: ") +
                 site.faults().join(QLatin1Char('\n'));
}

void AlarmCamera::alarm(int seconds, int rate, const QByteArray& text)
{
    sendAndRead(alarmPort_, alarmtest::message(mac_, 3, 1,
                                               alarmtest::recordItem(seconds, static_cast<std::uint8_t>(rate), 0) +
                                                   alarmtest::popup(1, 0, text)));
}

int AlarmCamera::waitForClosedRecordings(int count)
{
    const QString closed = QStringLiteral("select count(*) from recs where camid = %1 and frames > 0 and "
                                          "abs(endtime) > abs(inittime)")
                               .arg(camera_);
    return waitFor([&] { return firstValue(site_.mrvtool({"db", "query", closed})).toInt(); },
                   [count](int n) { return n == count; });
}

} // namespace corrimartest
