// SMS and call alerts: the request byte for byte, when a command fires, the
// queue kept through a missing SMS service (retries backing off, at most
// 100 entries), and the road of a failed disk check from a monitor's report
// to the channel's client and the SMS service's modem (mellory with the
// simulated modem of its tests).
#include "ChannelTestSupport.h"

#include "SmsAlerts.h"
#include "TebbrinTestSupport.h"

#include "MonitorNotice.h"

#include "channel/modCodec.h"
#include "database/C_DBConnection.h"
#include "database/SqlConnection.h"

#include "mrv/platform/MailslotServer.h"
#include "mrv/platform/NamedEvent.h"

#include <mrv/test/TestPaths.h>

#include <QNetworkInterface>
#include <QProcess>
#include <QTcpServer>

using namespace mrv::tebbrin;
using namespace mrv::tebbrin::test;

namespace {

// The SMS service as the test plays it: keeps each request, read until
// its client closes.
class SmsListener {
public:
    // With port 0 the system picks a free port, which port() then reports. The retry test passes a
    // number it chose earlier, so that a sender already retrying on that port finds the service
    // there.
    bool listen(quint16 port = 0)
    {
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                // The buffer is on the heap because both lambdas below use it after this loop has
                // moved on; the disconnect handler frees it.
                auto* data = new QByteArray;
                QObject::connect(s, &QTcpSocket::readyRead, [s, data] { *data += s->readAll(); });
                QObject::connect(s, &QTcpSocket::disconnected, [this, s, data] {
                    // A request counts once its client has closed, so requests.size() is a number
                    // of finished connections. The extra readAll() takes bytes that no readyRead
                    // has delivered yet.
                    requests << *data + s->readAll();
                    delete data;
                    // The socket is still emitting its own signal here, so it is deleted later
                    // from the event loop and not in place.
                    s->deleteLater();
                });
            }
        });
        return server_.listen(QHostAddress::LocalHost, port);
    }
    quint16 port() const { return server_.serverPort(); }
    QList<QByteArray> requests;

private:
    QTcpServer server_;
};

// The argument order differs from that of the struct: the id comes first here, while the aggregate
// starts with the monitor. With cmd 1 the alert is an SMS carrying the message, with cmd 2 a call
// without text.
SmsAlerts::Command command(std::int32_t id, std::int32_t monitor, quint8 mode, quint8 cmd, const QString& phone,
                           const QString& message = QString())
{
    return SmsAlerts::Command{monitor, mode, id, cmd, phone, message};
}

TEST(SmsAlerts, TheRequestIsTheSmsServicesRecordsScrambled)
{
    const QByteArray sms = SmsAlerts::BuildRequest({{1, QStringLiteral("600123456"), QStringLiteral("Disco lleno")}});
    // 4 bytes of command, 4 of record length, 4 + 9 for the phone and 4 + 11 for the text make 36.
    // The record length counts what follows it: 4 + 9 + 4 + 11 = 28, the 1c in the dump below, low
    // byte first.
    EXPECT_EQ(sms.size(), 36);
    EXPECT_EQ(sms.toHex(' '), QByteArray("01 00 00 00 1c 00 00 00 09 00 00 00 ") + QByteArray("600123456").toHex(' ') +
                                  " 0b 00 00 00 " + QByteArray("Disco lleno").toHex(' '));
    EXPECT_EQ(mrv::brennix::modCodec::Encode(sms).size(), 38);
    // A call: no text, the record ends after its length; blanks around the
    // blank-filled texts are not sent.
    const QByteArray call =
        SmsAlerts::BuildRequest({{2, QStringLiteral("  600123456").leftJustified(50), QString(150, QLatin1Char(' '))}});
    // The length is 0x11 = 17: 4 + 9 for the trimmed phone and 4 for a text length of zero. The
    // two leading blanks, the filling up to 50 and the 150 blanks of text have all gone.
    EXPECT_EQ(call.toHex(' '), QByteArray("02 00 00 00 11 00 00 00 09 00 00 00 ") + QByteArray("600123456").toHex(' ') +
                                   " 00 00 00 00");
}

TEST(SmsAlerts, ACommandFiresOnTheChangeItsModeNames)
{
    struct Case {
        quint8 mode;
        // (0,1) goes into error, (1,1) stays in it, (1,0) recovers and (0,0) stays well.
        QList<QPair<quint8, quint8>> notices; // (error state before, failure flag)
        int fired;
    };
    // Mode 0 counts (0,1) alone, so its four notices fire at the first and the last. Mode 2 fires
    // on (0,1) and (1,0) and ignores the two notices that change nothing.
    const Case cases[] = {
        {0, {{0, 1}, {1, 1}, {1, 0}, {0, 1}}, 2}, // into error, twice
        {1, {{0, 1}, {1, 1}, {1, 0}, {0, 0}}, 1}, // recovery once
        {2, {{0, 1}, {1, 1}, {1, 0}, {0, 0}}, 2}, // both changes
        {3, {{0, 1}, {1, 0}}, 0},                 // no such mode
    };
    Home home(false);
    // No service is started on this port, so a fired alert cannot be delivered and the size of the
    // queue tells how many fired.
    const quint16 closed = static_cast<quint16>(mrv::corrimar::test::freePort());
    for (const Case& c : cases) {
        corrimar_test::ensureApp();
        SmsAlerts alerts;
        alerts.setAddress(QStringLiteral("127.0.0.1"), closed);
        // The second command watches monitor 4 and would fire on either change. The notices name
        // monitor 3, so a missing comparison of the monitor would show as a count that is too
        // high.
        alerts.setCommands({command(1, 3, c.mode, 1, QStringLiteral("600000001"), QStringLiteral("camara 3")),
                            command(2, 4, 2, 1, QStringLiteral("600000002"))});
        // The pair holds the state before first, whereas CheckSMSCmd takes the failure flag first
        // and the earlier state last.
        for (const auto& [before, failed] : c.notices)
            alerts.CheckSMSCmd(3, failed, before);
        EXPECT_EQ(alerts.queue().size(), c.fired) << "mode " << int(c.mode);
    }
    // Without rows the table watches nothing.
    SmsAlerts empty;
    empty.setCommands({});
    // An empty table is replaced by one row for monitor -1, so a size of 1 does not mean that a
    // command is configured.
    ASSERT_EQ(empty.commands().size(), 1);
    EXPECT_EQ(empty.commands()[0].monitor, -1);
}

// Three stages share one SmsAlerts: the service is missing and the retries slow down, the service
// appears and a retry empties the queue, then a notice that fires nothing pushes out what waits.
TEST(SmsAlerts, WaitingEntriesSurviveAMissingServiceAndGoOutInOneRequest)
{
    Home home(false);
    corrimar_test::ensureApp();
    LogLines log;
    SmsAlerts alerts;
    alerts.setLog(log.hook());
    // The first retry comes after 50 ms and the delay grows to at most 200 ms, short enough for
    // the test to see it reach its limit.
    alerts.setRetryDelays(50, 200);
    // The number is kept because the listener is opened on this same port later, while the retries
    // are still running.
    const quint16 port = static_cast<quint16>(mrv::corrimar::test::freePort());
    alerts.setAddress(QStringLiteral("127.0.0.1"), port);
    // Modes 0 and 2 both fire on a change into error, so one notice for monitor 0 queues two
    // entries, an SMS and a call.
    alerts.setCommands({command(4, 0, 0, 1, QStringLiteral("600000004"), QStringLiteral("disco")),
                        command(7, 0, 2, 2, QStringLiteral("600000007"))});
    alerts.CheckSMSCmd(0, 1, 0); // both fire, in id order
    ASSERT_TRUE(spinUntil([&] { return log.has(QStringLiteral("ERR sckSMS_Error ")); })) << log.all();
    EXPECT_EQ(alerts.queue().size(), 2);
    // The retries back off to their longest delay and stay there.
    ASSERT_TRUE(spinUntil([&] { return log.lines.filter(QStringLiteral("ERR sckSMS_Error ")).size() >= 4; }));
    // After at least four failures the delay stands at its limit, another retry is armed and
    // neither entry has been lost.
    EXPECT_EQ(alerts.retryDelay(), 200);
    EXPECT_TRUE(alerts.retryPending());
    EXPECT_EQ(alerts.queue().size(), 2);

    // The service comes: the next retry sends both in one request.
    SmsListener service;
    // No new notice is given from here on: the retry timer alone has to find the service.
    ASSERT_TRUE(service.listen(port));
    ASSERT_TRUE(spinUntil([&] { return service.requests.size() == 1; })) << log.all();
    bool ok = false;
    // The bytes on the wire are encoded, so they are decoded before the comparison. Both records
    // must be in this single request, the SMS of id 4 before the call of id 7.
    EXPECT_EQ(mrv::brennix::modCodec::Decode(service.requests[0], &ok),
              SmsAlerts::BuildRequest({{1, QStringLiteral("600000004"), QStringLiteral("disco")},
                                       {2, QStringLiteral("600000007"), QString()}}));
    EXPECT_TRUE(ok);
    EXPECT_TRUE(alerts.queue().isEmpty());
    // A delivery puts the delay back to its first value, so the next outage starts again with
    // quick retries.
    EXPECT_EQ(alerts.retryDelay(), 50);
    EXPECT_TRUE(log.has(QStringLiteral("SendToMellory: Number of commands:2")));

    // A notice of a monitor without commands still sends what waits (the
    // retries are too far off to do it here).
    alerts.setRetryDelays(600000, 600000);
    // The address changes to a port without a listener, so the next two alerts fail and stay
    // queued. With retry delays of ten minutes, the timer cannot be what sends them afterwards.
    alerts.setAddress(QStringLiteral("127.0.0.1"), static_cast<quint16>(mrv::corrimar::test::freePort()));
    alerts.CheckSMSCmd(0, 1, 0);
    // Error lines of the first stage are still in the log, so has() would succeed at once. Waiting
    // for the count to grow proves a new failure.
    const auto failures = log.lines.filter(QStringLiteral("ERR sckSMS_Error ")).size();
    ASSERT_TRUE(spinUntil([&] { return log.lines.filter(QStringLiteral("ERR sckSMS_Error ")).size() > failures; }));
    alerts.setAddress(QStringLiteral("127.0.0.1"), service.port());
    // Monitor 2 has no command, so this call queues nothing; it still makes the two waiting
    // entries go out, now to the listener that is still open.
    alerts.CheckSMSCmd(2, 1, 0);
    ASSERT_TRUE(spinUntil([&] { return service.requests.size() == 2; })) << log.all();
}

TEST(SmsAlerts, AtMostAHundredEntriesWaitTheOldestGoing)
{
    Home home(false);
    corrimar_test::ensureApp();
    LogLines log;
    SmsAlerts alerts;
    alerts.setLog(log.hook());
    alerts.setAddress(QStringLiteral("127.0.0.1"), static_cast<quint16>(mrv::corrimar::test::freePort()));
    // The loop includes the limit itself: i runs from 0 to 100, which makes 101 alerts, one more
    // than the queue holds.
    for (int i = 0; i <= SmsAlerts::kMaxQueued; ++i) {
        // Replacing the table leaves the queue alone, so every round adds an entry with its own
        // number: i = 0 gives 600000000, i = 100 gives 600000100.
        alerts.setCommands({command(1, 1, 0, 1, QStringLiteral("6000%1").arg(i, 5, 10, QLatin1Char('0')))});
        alerts.CheckSMSCmd(1, 1, 0);
    }
    ASSERT_EQ(alerts.queue().size(), SmsAlerts::kMaxQueued);
    // The entry of i = 0 was dropped, so the queue now starts with i = 1. Trimming keeps blank
    // filling out of the comparison.
    EXPECT_EQ(alerts.queue().first().phone.trimmed(), QStringLiteral("600000001"));
    EXPECT_EQ(alerts.queue().last().phone.trimmed(), QStringLiteral("600000100"));
    EXPECT_TRUE(log.has(QStringLiteral("ERR CheckSMSCmd: 100 alerts wait for the SMS service; the oldest (SMS to "
                                       "600000000) was dropped")))
        << log.all();
}

// The SMS service with the simulated modem, on a free port of the
// installation in the environment.
class MelloryPeer {
public:
    // The order matters: the modem starts first because its terminal's name goes into config.ini,
    // and both that file and the port setting must be written before mellory starts.
    explicit MelloryPeer(Home& home)
        : port(static_cast<quint16>(mrv::corrimar::test::freePort()))
    {
        corrimar_test::ensureApp();
        modemLog = home.path(QStringLiteral("modem.log"));
        modem.start(QStringLiteral("/usr/bin/python3"), {QString(mrv::test::source("services/messaging/tests/modem_peer.py")),
                                                         QStringLiteral("--behaviour"), QStringLiteral("ok"),
                                                         QStringLiteral("--log"), modemLog});
        EXPECT_TRUE(modem.waitForStarted(30000));
        // The wait also ends if the modem process exits, so a failed start shows without using up
        // the whole wait. The first line it prints is the name of its terminal.
        EXPECT_TRUE(spinUntil([&] { return modem.canReadLine() || modem.state() == QProcess::NotRunning; }));
        const QByteArray tty = modem.readLine().trimmed();
        QFile ini(home.path(QStringLiteral("config.ini")));
        EXPECT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Serial]\nCOM1=" + tty + "\n");
        // Closing writes the buffered text to disk before mellory is started.
        ini.close();
        home.exec(QStringLiteral("insert into prms (nm,val) values ('SMSlistenport',?)"), {port});
        mellory.setProcessChannelMode(QProcess::ForwardedChannels);
        mellory.start(QString(mrv::test::program("mellory")), {QStringLiteral("-debug")});
        EXPECT_TRUE(mellory.waitForStarted(30000));
        smsLog = home.path(QStringLiteral("log/sms%1.log").arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))));
    }
    // The service ends before the modem it talks to. The modem gets no signal but the end of its
    // input; a process that outlasts its wait is killed, so none is left to disturb the next test.
    ~MelloryPeer()
    {
        mellory.terminate();
        if (!mellory.waitForFinished(30000))
            mellory.kill();
        modem.closeWriteChannel();
        if (!modem.waitForFinished(10000))
            modem.kill();
    }
    // The file is read anew at each call, so a condition that polls it sees lines added since.
    QString read(const QString& file) const { return QString::fromLatin1(mrv::corrimar::test::readFile(file)); }
    // The service is ready once its log reports the PIN check as finished; false means that this
    // did not happen within two minutes.
    bool ready() { return spinUntil([&] { return read(smsLog).contains(QStringLiteral("EndOperation:  PinCheck")); }, 120000); }

    quint16 port;
    QString modemLog;
    QString smsLog;
    QProcess modem;
    QProcess mellory;
};

// The parts run inside the test, which plays the report intake itself: it reads the notice from
// the mailslot, then passes it to the channel and to the alerts.
TEST(SmsAlerts, AFailedDiskCheckReachesTheChannelClientAndTheModem)
{
    Home home;
    // The row describes an SMS (cmd 1) for monitor 0 on a change into error (mode 0). It has to be
    // in the table before Load reads it.
    ASSERT_TRUE(home.exec(QStringLiteral("insert into supsms (id,nm,cmd,tlfno,processid,mode,smsmsg) values "
                                         "(1,'guardia',1,'600123456',0,0,'Disco lleno')")));
    MelloryPeer peer(home);
    ASSERT_TRUE(peer.ready()) << peer.read(peer.smsLog).toStdString();

    // The service's ends: the report mailslot, the channel, the alerts.
    std::string error;
    // The mailslot must exist before the report tool runs, since that is where the tool leaves its
    // notice.
    auto mailslot = mrv::platform::MailslotServer::create(mrv::monitor::kNoticeMailslot, 10000, &error);
    ASSERT_TRUE(mailslot) << error;
    ServerRig rig;
    auto client = rig.client();
    // The login asks for messages and not for states. It must come before ExpandMsg, because a
    // connection that has not logged in gets no message.
    client->send("3#0#1#0#1#1#1#1#1#1#1#1#1#1");
    SmsAlerts alerts;
    alerts.setLog(rig.log.hook());
    mrv::brennix::C_DBConnection db;
    auto connection = std::make_shared<mrv::brennix::SqlConnection>();
    QString dbError;
    ASSERT_TRUE(connection->open(home.database(), &dbError)) << dbError.toStdString();
    db.setADODBConnection(connection);
    ASSERT_EQ(alerts.Load(db), 0);
    ASSERT_EQ(alerts.commands().size(), 1);
    // The row holds nine digits, yet the loaded phone has the full column width: it is filled with
    // blanks, which BuildRequest takes off again.
    EXPECT_EQ(alerts.commands()[0].phone.size(), SmsAlerts::kPhoneWidth);
    // The address as the console writes it by default: this machine's own.
    QString own = QStringLiteral("127.0.0.1");
    // The last IPv4 address that is not loopback wins; a machine without one keeps 127.0.0.1.
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
            own = a.toString();
    ASSERT_TRUE(alerts.setAddressSetting(own + QStringLiteral("#") + QString::number(peer.port)));

    int code = 0;
    const QString out = mrv::corrimar::test::runTool(
        {"sup", "report", "--monitor", "0", "--severity", "2", "--code", "/rec@10@5@ERROR", "Poco espacio"}, &code);
    ASSERT_EQ(code, 0) << out.toStdString();
    const auto bytes = mailslot->read(std::chrono::seconds(60));
    ASSERT_TRUE(bytes);
    const auto notice = mrv::monitor::MonitorNotice::decode(
        QByteArray(reinterpret_cast<const char*>(bytes->data()), qsizetype(bytes->size())));
    ASSERT_TRUE(notice);
    // The tool was given no failure flag as such, only the severity and the code text, and the
    // notice still arrives marked as failed.
    ASSERT_EQ(notice->failed, 1);
    // As the report intake hands a failed check on: the clients, then the
    // alert check against the error state before it.
    rig.server.ExpandMsg(notice->position, notice->severity, notice->monitor, notice->failed);
    // The 0 says that the monitor was well before. With 1 the mode 0 command would see no change
    // and stay silent.
    alerts.CheckSMSCmd(notice->monitor, notice->failed, 0);

    ASSERT_TRUE(client->waitBytes(5));
    const QList<QByteArray> items = messageItems(client->received);
    ASSERT_EQ(items.size(), 1) << client->received.toHex(' ').toStdString();
    // Only the beginning is compared, since the item goes on after the code text.
    EXPECT_TRUE(items[0].startsWith("0#2#0#Poco espacio#/rec@10@5@ERROR#")) << items[0].toStdString();
    // <SUB> stands for the control character that ends a message text on a modem, so finding it
    // after the words shows that the whole text arrived.
    ASSERT_TRUE(spinUntil([&] { return peer.read(peer.modemLog).contains(QStringLiteral("Disco lleno<SUB>")); }, 120000))
        << peer.read(peer.modemLog).toStdString() << peer.read(peer.smsLog).toStdString() << rig.log.all();
    // This line is waited for separately, as the service can finish its operation after the modem
    // has logged the text.
    EXPECT_TRUE(spinUntil([&] { return peer.read(peer.smsLog).contains(QStringLiteral("EndOperation:  SMS  600123456")); }));
    EXPECT_TRUE(alerts.queue().isEmpty());
}

// The same road with the real service process: the test hands nothing on itself, it only sends the
// report and watches both ends.
TEST(SmsAlerts, TheServiceSendsAFailedDiskChecksAlertThroughTheSmsServicesModem)
{
    Home home;
    ASSERT_TRUE(home.exec(QStringLiteral("insert into supsms (id,nm,cmd,tlfno,processid,mode,smsmsg) values "
                                         "(1,'guardia',1,'600123456',0,0,'Disco lleno')")));
    MelloryPeer peer(home);
    ASSERT_TRUE(peer.ready()) << peer.read(peer.smsLog).toStdString();
    const int port = mrv::corrimar::test::freePort();
    // The settings are written before the process starts. SUPPORT is the port the client connects
    // to below, and supsms has the address#port form that setAddressSetting takes.
    mrv::tebbrin::test::setPrm(home, QStringLiteral("SUPPORT"), QString::number(port));
    mrv::tebbrin::test::setPrm(home, QStringLiteral("TEBBRIN"), QStringLiteral("0"));
    mrv::tebbrin::test::setPrm(home, QStringLiteral("supsms"), QStringLiteral("127.0.0.1#") + QString::number(peer.port));
    mrv::tebbrin::test::TebbrinProcess tebbrin(home);
    ASSERT_TRUE(tebbrin.waitUntilUp()) << tebbrin.output().toStdString();
    RawClient client(static_cast<quint16>(port));
    ASSERT_TRUE(client.connected());
    client.send("3#0#1#0#1#1#1#1#1#1#1#1#1#1");
    // The report must wait until the login has been handled, or the message could go out before
    // this client is subscribed.
    ASSERT_TRUE(spinUntil([] { return mrv::tebbrin::test::serviceLog().contains(QStringLiteral("LoginConf received")); }));

    int code = 0;
    const QString out = mrv::corrimar::test::runTool(
        {"sup", "report", "--monitor", "0", "--severity", "2", "--code", "/rec@10@5@ERROR", "Poco espacio"}, &code);
    ASSERT_EQ(code, 0) << out.toStdString();
    ASSERT_TRUE(spinUntil([&] { return messageItems(client.received).size() == 1; }, 60000))
        << client.received.toHex(' ').toStdString() << tebbrin.output().toStdString();
    EXPECT_TRUE(messageItems(client.received)[0].startsWith("0#2#0#Poco espacio#/rec@10@5@ERROR#"));
    ASSERT_TRUE(spinUntil([&] { return peer.read(peer.modemLog).contains(QStringLiteral("Disco lleno<SUB>")); }, 120000))
        << peer.read(peer.modemLog).toStdString() << mrv::tebbrin::test::serviceLog().toStdString();
    // This is the start of the line "SendToMellory: Number of commands:", which shows that the
    // alert left through the service's own queue.
    EXPECT_TRUE(mrv::tebbrin::test::serviceLog().contains(QStringLiteral("SendToMellory: N")));
    EXPECT_EQ(tebbrin.terminate(), 0);
    // The named events are removed once the process has ended, so that a later test does not meet
    // them.
    mrv::platform::NamedEvent::unlink("Global\\NewConf");
    mrv::platform::NamedEvent::unlink("Global\\launchproc");
}

} // namespace
