#include "AlarmCamera.h"

#include "AlarmMessages.h"

#include <mrv/test/TestPaths.h>

#include <QDate>
#include <QFile>
#include <QTcpSocket>

#include <optional>

#include <pwd.h>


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

// The user owning the socket that listens on the TCP `port`, if any.
std::optional<uid_t> listenerUid(int port)
{
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile f(QString::fromLatin1(table));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        f.readLine(); // the header
        while (!f.atEnd()) {
            // sl local_address rem_address st tx:rx tr:when retrnsmt uid ...
            const QStringList fields = QString::fromLatin1(f.readLine()).simplified().split(QLatin1Char(' '));
            if (fields.size() < 8 || fields[3] != QLatin1String("0A"))
                continue;
            bool ok = false;
            if (fields[1].section(QLatin1Char(':'), -1).toInt(&ok, 16) == port && ok)
                return static_cast<uid_t>(fields[7].toUInt());
        }
    }
    return std::nullopt;
}

uid_t serviceUid()
{
    const passwd* pw = ::getpwnam("morvane");
    return pw ? pw->pw_uid : static_cast<uid_t>(-1);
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
    // The service finds the camera by its MAC, which sends its alarms from
    // the loopback address to the site's alarm port.
    camera_ = site.addCamera(QStringLiteral("Gate"), rtsp, {}, {},
                             {"--folder", recordings_, "--rate", "25", "--mac", QString::fromLatin1(mac_.toHex(':'))});
    if (camera_.isEmpty()) {
        error_ = site.error();
        return;
    }
    alarmPort_ = site.port("ALMPORT");

    if (!site.installService(QStringLiteral("corrimar")) || !site.startService(QStringLiteral("corrimar"))) {
        error_ = site.error();
        return;
    }
    // The probe is answered by whoever listens on the port: another program
    // there (a test's own service, say) would take the alarms in the
    // service's place, so the listener must be the suite's user.
    const auto answered = [&] {
        return sendAndRead(alarmPort_, "TEST\r\n") == "TEST\r\n" && listenerUid(alarmPort_) == serviceUid();
    };
    if (!waitFor(answered, [](bool ok) { return ok; })) {
        const auto uid = listenerUid(alarmPort_);
        error_ = uid && *uid != serviceUid()
                     ? QStringLiteral("the alarm port %1 is held by another program (user %2): %3")
                           .arg(alarmPort_)
                           .arg(*uid)
                           .arg(serviceLog())
                     : QStringLiteral("the service does not answer on its alarm port: ") +
                           site.faults().join(QLatin1Char('\n'));
    }
}

QString AlarmCamera::serviceLog() const
{
    QFile f(site_.home() + QStringLiteral("/log/") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) +
            QStringLiteral(".log"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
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
