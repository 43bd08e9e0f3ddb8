// The SMS service against a GSM modem simulated on a pseudo-terminal
// (modem_peer.py): the modem dialogues, the queue with its retries, the
// request parser, and the service process fed by `mrvtool sms send`.
#include "AtDialogue.h"
#include "CtrlSMS.h"
#include "SmsLog.h"
#include "SmsRequest.h"
#include "SmsService.h"
#include "SmsSettings.h"

#include "MessagingTestSupport.h"
#include "LoopbackFlood.h"
#include "LoopbackPort.h"
#include "TestPeers.h"

#include "channel/modCodec.h"
#include "util/LittleEndian.h"

#include "mrv/platform/LogFiles.h"

#include <netinet/tcp.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <vector>
#include <mrv/test/TestPaths.h>

using namespace mrv::messaging;
using namespace mrv::messaging::testsupport;

namespace {

// A fresh installation folder with a database holding `settings` and a
// modem of the given behaviour on COM1.
class SmsInstallation : public PrmsInstallation {
public:
    explicit SmsInstallation(const QString& behaviour, const QList<QPair<QString, QString>>& rows = {})
        : PrmsInstallation(rows)
    {
        modemLog = dir.filePath(QStringLiteral("modem.log"));
        modem.start(QStringLiteral("/usr/bin/python3"),
                    {QString(mrv::test::source("services/messaging/tests/modem_peer.py")), QStringLiteral("--behaviour"), behaviour, QStringLiteral("--log"), modemLog});
        EXPECT_TRUE(modem.waitForStarted(30000));
        EXPECT_TRUE(spinUntil([&] { return modem.canReadLine() || modem.state() == QProcess::NotRunning; }));
        const QString tty = QString::fromLocal8Bit(modem.readLine()).trimmed();
        EXPECT_TRUE(tty.startsWith(QStringLiteral("/dev/"))) << tty.toStdString();
        QFile ini(dir.filePath(QStringLiteral("config.ini")));
        EXPECT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Serial]\nCOM1=" + tty.toLocal8Bit() + "\n");
    }
    ~SmsInstallation()
    {
        modem.closeWriteChannel(); // the peer ends when its input closes
        if (!modem.waitForFinished(10000))
            modem.kill();
        modem.waitForFinished(10000);
    }
    QString smsLog() const
    {
        return readText(dir.filePath(QStringLiteral("log/sms%1.log").arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")))));
    }

    QProcess modem;
    QString modemLog;
};

struct EndReport {
    std::int16_t result = 1;
    std::uint8_t op = 0;
    bool pinError = false;
};

struct ModemCase {
    const char* name;
    const char* behaviour;
    const char* pin;      // nullptr: none configured
    const char* phone;
    int op;               // 1 SMS, 2 call, 3 PIN check
    std::int16_t result;
    bool pinError;
    const char* logged;   // a text the service's log must hold
    const char* sentLast; // the last line the modem received ("" = nothing at all)
};

class ModemDialogue : public ::testing::TestWithParam<ModemCase> {};

TEST_P(ModemDialogue, EndsAsTheModemAnswers)
{
    const ModemCase c = GetParam();
    SmsInstallation inst(QString::fromLatin1(c.behaviour));
    SmsLog log(QStringLiteral("sms"));
    ASSERT_EQ(log.OpenLog(), 0);
    SmsSettings settings;
    ASSERT_EQ(settings.OpenDB(), 0);
    CtrlSMS control(log, settings);
    control.setTimeoutInterval(1500);
    std::optional<EndReport> end;
    QObject::connect(&control, &CtrlSMS::OperationEnd, [&](std::int16_t r, std::uint8_t op, bool pinError) {
        end = EndReport{r, op, pinError};
    });
    if (c.pin)
        control.setPin(QString::fromLatin1(c.pin));
    control.setPhone(QString::fromLatin1(c.phone));
    control.setSMS(QStringLiteral("door open"));
    if (c.op == 1)
        control.SendSMS();
    else if (c.op == 2)
        control.PhoneCall();
    else
        control.PinCheck();
    ASSERT_TRUE(spinUntil([&] { return end.has_value(); }));
    EXPECT_EQ(end->result, c.result);
    EXPECT_EQ(end->op, c.op);
    EXPECT_EQ(end->pinError, c.pinError);
    EXPECT_FALSE(control.OnUse());
    EXPECT_FALSE(control.port().isOpen());
    const QString logged = inst.smsLog();
    EXPECT_TRUE(logged.contains(QString::fromUtf8(c.logged))) << logged.toStdString();
    if (c.pin) {
        EXPECT_FALSE(logged.contains(QString::fromLatin1(c.pin))) << "the PIN reached the log";
    }
    const QStringList received = readText(inst.modemLog).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(received.isEmpty() ? QString() : received.back(), QString::fromLatin1(c.sentLast));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ModemDialogue,
    ::testing::Values(
        ModemCase{"PlainSms", "ok", nullptr, "600123456", 1, 0, false, "EndOperation:  SMS  600123456", "door open<SUB>"},
        // An echoing modem: its answers begin with the command until "ate0".
        ModemCase{"EchoingModem", "echo", nullptr, "600123456", 1, 0, false, "EndOperation:  SMS  600123456", "door open<SUB>"},
        ModemCase{"SendRefused", "error", nullptr, "600123456", 1, -1, true,
                  "EndOperation SMS  600123456:SMSProcessInput. Output: at+cmgs=\"600123456\"", "at+cmgs=\"600123456\""},
        ModemCase{"Call", "ok", nullptr, "+34600123456", 2, 0, false, "EndOperation:  PhoneCall  +34600123456", "atd+34600123456;"},
        ModemCase{"PinReady", "ready", nullptr, "", 3, 0, false, "EndOperation:  PinCheck", "at+cpin?"},
        ModemCase{"PinEntered", "simpin", "4321", "", 3, 0, false, "EndOperation:  PinCheck", "at+cpin=\"4321\""},
        ModemCase{"NoPinConfigured", "simpin", nullptr, "", 3, -1, false, "PinProcessInput. No PIN in database", "at+cpin?"},
        ModemCase{"PukAsked", "puk", "4321", "", 3, -1, false, "PinProcessInput.  +CPIN: SIM PUK", "at+cpin?"},
        // A time-out quoting the PIN entry shows it masked.
        ModemCase{"PinEntryMasked", "pinsilent", "4321", "", 3, -1, false, "TimeOut - Output: at+cpin=\"****\"", "at+cpin=\"4321\""},
        // So does the modem's echo of it.
        ModemCase{"PinEchoMasked", "pinsilent+echo", "4321", "", 3, -1, false,
                  "TimeOut - Output: at+cpin=\"****\" - Input: at+cpin=\"****\"", "at+cpin=\"4321\""},
        ModemCase{"Silence", "silence", nullptr, "600123456", 1, -1, false, "TimeOut - Output: at&f - Input: ", "at&f"},
        // Numbers and texts that could change the modem's dialogue never reach it.
        ModemCase{"PhoneRefused", "ok", nullptr, "600;ath", 1, -1, false, "SendSMS - Phone number not valid.", ""},
        ModemCase{"NoPhone", "ok", nullptr, "", 2, -1, false, "PhoneCall - Phone number doesn't exist.", ""}),
    [](const ::testing::TestParamInfo<ModemCase>& info) { return std::string(info.param.name); });

TEST(SmsText, RefusesTextsThatLeaveTextMode)
{
    EXPECT_TRUE(CtrlSMS::validText(QString(160, QLatin1Char('a'))));
    for (const QString& text : {QString(161, QLatin1Char('a')), QStringLiteral("a\x1a" "at+cmgs"), QStringLiteral("a\x1b"),
                                QStringLiteral("a\rat")})
        EXPECT_FALSE(CtrlSMS::validText(text)) << text.toStdString();
}

// A serial line hands the answers over in pieces: each is judged once whole,
// whatever the pieces, and never before.
TEST(AtDialogue, JudgesAnswersOnceWholeWhateverThePieces)
{
    using Kind = AtDialogue::Action::Kind;
    struct Case {
        std::uint8_t op;
        const char* pin; // nullptr: none configured
        QStringList reads;
        Kind kind;            // what the last read leads to
        const char* command;  // the command then sent ("" when the operation ends)
        std::int16_t result;
    } cases[] = {
        {AtDialogue::kOpSms, nullptr, {"\r\nO", "K\r", "\n"}, Kind::Send, "ate0", 0},
        {AtDialogue::kOpSms, nullptr, {"at&f\r", "\r\nOK\r\n"}, Kind::Send, "ate0", 0},
        {AtDialogue::kOpCall, nullptr, {"\r\nNO CARRIER\r", "\n"}, Kind::End, "", -1},
        {AtDialogue::kOpPin, "4321", {"\r\n+CPIN: SIM PIN\r\n", "\r\nOK\r\n"}, Kind::Send, "at+cpin=\"4321\"", 0},
        {AtDialogue::kOpPin, nullptr, {"\r\n+CPIN: READY\r\n\r\nO", "K\r\n"}, Kind::End, "", 0},
        // An answer that never ends its line keeps the dialogue waiting.
        {AtDialogue::kOpPin, "4321", {"\r\n+CPIN: SIM PIN\r\n", "\r\nOK", "\r"}, Kind::Wait, "at+cpin?", 0},
    };
    for (const Case& c : cases) {
        AtDialogue dialogue;
        dialogue.begin(c.op, QStringLiteral("600123456"), QStringLiteral("door open"),
                       c.pin ? QString::fromLatin1(c.pin) : AtDialogue::noPin());
        AtDialogue::Action action;
        for (qsizetype i = 0; i < c.reads.size(); ++i) {
            action = dialogue.receive(c.reads[i]);
            if (i + 1 < c.reads.size()) {
                EXPECT_EQ(action.kind, Kind::Wait) << c.reads.join(QStringLiteral("|")).toStdString();
            }
        }
        EXPECT_EQ(action.kind, c.kind) << c.reads.join(QStringLiteral("|")).toStdString();
        if (c.kind == Kind::End) {
            EXPECT_EQ(action.result, c.result);
        } else {
            EXPECT_EQ(dialogue.lastCommand(), QString::fromLatin1(c.command));
        }
    }
}

// A record of kind 256, which no client sends: the parse stops there.
QByteArray kind256Record()
{
    namespace le = mrv::brennix::le;
    QByteArray record;
    le::put<std::int32_t>(record, 256);
    le::put<std::int32_t>(record, 9);
    le::put<std::int32_t>(record, 1);
    record.append('1');
    return record;
}

TEST(SmsService, ParsesRecordsUpToTheFirstBadOne)
{
    SmsInstallation inst(QStringLiteral("ready"));
    SmsLog log(QStringLiteral("sms"));
    ASSERT_EQ(log.OpenLog(), 0);
    SmsSettings settings;
    ASSERT_EQ(settings.OpenDB(), 0);
    SmsService service(log, settings);
    namespace le = mrv::brennix::le;
    const QByteArray badKind = kind256Record();
    QByteArray shortPhone;
    le::put<std::int32_t>(shortPhone, 1);
    le::put<std::int32_t>(shortPhone, 20);
    le::put<std::int32_t>(shortPhone, 12);
    shortPhone.append("600");
    struct Case {
        QByteArray plain;
        int result;
        QStringList queued;
    } cases[] = {
        {SmsRecord(1, "600111222", "hello") + SmsRecord(2, "600333444", "skipped by length") + SmsRecord(1, "600555666", ""),
         0, {"SMS  600111222  hello", "CALL  600333444  ", "SMS  600555666  "}},
        {SmsRecord(0, "600111222", QString()) + badKind, -1, {"CALL  600111222  "}},
        {SmsRecord(1, "600111222", "x") + shortPhone, -1, {"SMS  600111222  x"}},
        {SmsRecord(1, "", "x"), -1, {}},
    };
    qsizetype seen = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(service.GetSocketData(c.plain), c.result);
        EXPECT_EQ(service.messages().mid(seen), c.queued);
        seen = service.messages().size();
    }
}

TEST(SmsService, FailingSmsStartsExactlyAsOftenAsTheAttemptLimit)
{
    // A retry delay of 0 retries at the next tick of the retry timer.
    SmsInstallation inst(QStringLiteral("error"), {{"SMSattempts", "2"}, {"SMStimeout", "0"}});
    SmsLog log(QStringLiteral("sms"));
    ASSERT_EQ(log.OpenLog(), 0);
    SmsSettings settings;
    ASSERT_EQ(settings.OpenDB(), 0);
    SmsService service(log, settings);
    int ends = 0;
    QObject::connect(&service.control(), &CtrlSMS::OperationEnd,
                     [&](std::int16_t, std::uint8_t op, bool) { ends += op == 1 ? 1 : 0; });
    service.start();
    service.handleRequest(mrv::brennix::modCodec::Encode(SmsRecord(1, "600123456", "door open")));
    // Every failure waiting for the send prompt is followed by a PIN check;
    // once the second failure is in, nothing is left to start the item again.
    ASSERT_TRUE(spinUntil([&] {
        return ends == 2 && service.pending().isEmpty() && service.retry().isEmpty() && !service.control().OnUse();
    }));
    EXPECT_EQ(inst.smsLog().count(QStringLiteral("Starting SendSMS: 600123456")), 2);
}

// Each day's log could reach 4 GiB with its older part, for every day
// kept: the logs now hold a bound in all, the oldest days going first.
TEST(SmsLog, TheLogsTogetherStayWithinTheirBound)
{
    namespace fs = std::filesystem;
    QTemporaryDir dir;
    ::setenv("MORVANE_HOME", dir.path().toLocal8Bit().constData(), 1);
    const fs::path folder = fs::path(QFile::encodeName(dir.path()).toStdString()) / "log";
    fs::create_directories(folder);
    const QDate today = QDate::currentDate();
    for (int back = 5; back >= 1; --back) {
        const fs::path file = folder / ("sms" + today.addDays(-back).toString(QStringLiteral("yyyyMMdd")).toStdString() + ".log");
        std::ofstream{file};
        fs::resize_file(file, mrv::platform::kLogFileBytes); // sparse: no disk used
        fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(24 * back));
    }
    SmsLog log(QStringLiteral("sms"));
    ASSERT_EQ(log.OpenLog(), 0);
    std::int64_t total = 0;
    for (const auto& e : fs::directory_iterator(folder))
        total += static_cast<std::int64_t>(e.file_size());
    EXPECT_LE(total + mrv::platform::kLogFileBytes, mrv::platform::kServiceLogBytes);
    EXPECT_TRUE(fs::exists(folder / ("sms" + today.addDays(-1).toString(QStringLiteral("yyyyMMdd")).toStdString() + ".log")));
    ::unsetenv("MORVANE_HOME");
}

TEST(SmsLog, RotatesAFileAtItsLimitInsteadOfOverwritingIt)
{
    QTemporaryDir dir;
    ::setenv("MORVANE_HOME", dir.path().toLocal8Bit().constData(), 1);
    SmsLog log(QStringLiteral("sms"));
    log.setLimit(80);
    const mode_t mask = ::umask(022);
    ASSERT_EQ(log.OpenLog(), 0);
    log.WriteLog(0, QStringLiteral("first\tline"), 0);
    log.LogError(1049, QStringLiteral("second\tdropped part"));
    log.LogError(1049, QStringLiteral("   "));
    log.WriteLog(0, QStringLiteral("third"), 0);
    ::umask(mask);
    // The lines name phone numbers: the site's mode, as every other log,
    // whatever the umask, the file started anew too.
    for (const QString& file : {log.currentFile(), log.currentFile() + QStringLiteral(".1")}) {
        struct stat st{};
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0) << file.toStdString();
        EXPECT_EQ(st.st_mode & 07777, 0660u) << file.toStdString();
    }
    const QString current = readText(log.currentFile());
    const QString older = readText(log.currentFile() + QStringLiteral(".1"));
    EXPECT_TRUE(older.contains(QStringLiteral("\tfirst line \r\n"))) << older.toStdString();
    EXPECT_TRUE(older.contains(QStringLiteral("\t\x01" "ERROR second\r\n"))) << older.toStdString();
    EXPECT_FALSE(older.contains(QStringLiteral("dropped")));
    EXPECT_TRUE(current.endsWith(QStringLiteral("\tthird \r\n"))) << current.toStdString();
    EXPECT_FALSE(current.contains(QStringLiteral("first")));
}

// Below the kernel's ephemeral range, where no parallel test's outgoing
// connection takes it before the service binds it.
quint16 freeSmsPort() { return static_cast<quint16>(mrv::brennix::test::freeLoopbackPort()); }

// The service process on a free port with a modem of the given behaviour;
// ready once its first PIN check has ended (it takes no request before).
class MelloryRun {
public:
    explicit MelloryRun(const QString& behaviour, const QList<QPair<QString, QString>>& rows = {})
        : port(freeSmsPort())
        , inst(behaviour, QList<QPair<QString, QString>>{{"SMSlistenport", QString::number(port)}} + rows)
    {
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(QString(mrv::test::program("mellory")), {QStringLiteral("-debug")});
        EXPECT_TRUE(process.waitForStarted(30000));
    }
    ~MelloryRun()
    {
        process.terminate();
        if (!process.waitForFinished(30000))
            process.kill();
    }
    bool ready()
    {
        return spinUntil([&] { return inst.smsLog().contains(QStringLiteral("EndOperation:  PinCheck")); });
    }
    // What the modem received, one command or SMS text a line.
    QStringList modemLines() const
    {
        return readText(inst.modemLog).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    quint16 port;
    SmsInstallation inst;
    QProcess process;
};

TEST(Mellory, SendsAnSmsThatMrvtoolRequests)
{
    MelloryRun run(QStringLiteral("ok"));
    const quint16 port = run.port;
    SmsInstallation& inst = run.inst;
    QProcess& mellory = run.process;
    // The first PIN check runs before any request is taken.
    ASSERT_TRUE(run.ready()) << inst.smsLog().toStdString();
    QProcess tool;
    tool.start(QString(mrv::test::program("mrvtool")), {"sms", "send", "--host", "127.0.0.1", "--port", QString::number(port),
                                              "--number", "600123456", "--text", "door open"});
    ASSERT_TRUE(tool.waitForFinished(30000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    EXPECT_TRUE(spinUntil([&] { return inst.smsLog().contains(QStringLiteral("EndOperation:  SMS  600123456")); }))
        << inst.smsLog().toStdString();
    EXPECT_TRUE(readText(inst.modemLog).contains(QStringLiteral("door open<SUB>")));
    mellory.terminate();
    EXPECT_TRUE(mellory.waitForFinished(30000));
    EXPECT_EQ(mellory.exitCode(), 0);
}

} // namespace

namespace {

TEST(SmsService, TakesRequestsOnlyFromAllowedSenders)
{
    const quint16 port = freeSmsPort();
    SmsInstallation inst(QStringLiteral("ready"),
                         {{"SMSlistenport", QString::number(port)}, {"SMSallowedsenders", "127.0.0.2"}});
    SmsLog log(QStringLiteral("sms"));
    ASSERT_EQ(log.OpenLog(), 0);
    SmsSettings settings;
    ASSERT_EQ(settings.OpenDB(), 0);
    SmsService service(log, settings);
    service.start();
    ASSERT_EQ(service.listenPort(), port);
    for (const char* from : {"127.0.0.1", "127.0.0.2"}) {
        const QByteArray request = mrv::brennix::modCodec::Encode(
            SmsRecord(2, QStringLiteral("600000%1").arg(QString::fromLatin1(from).back()), QString()));
        QTcpSocket client;
        ASSERT_TRUE(client.bind(QHostAddress(QString::fromLatin1(from)), 0));
        bool connected = false;
        QObject::connect(&client, &QTcpSocket::connected, [&] { connected = true; });
        client.connectToHost(QHostAddress::LocalHost, port);
        ASSERT_TRUE(spinUntil([&] { return connected; })) << from;
        client.write(request);
        client.disconnectFromHost();
        // A refused sender is cut off; an allowed one is read until it closes.
        ASSERT_TRUE(spinUntil([&] { return client.state() == QAbstractSocket::UnconnectedState; })) << from;
    }
    ASSERT_TRUE(spinUntil([&] { return !service.messages().isEmpty(); }));
    EXPECT_EQ(service.messages(), QStringList({"CALL  6000002  "}));
}

} // namespace

namespace {

// A client connected to the service (the connection taken by the kernel).
std::unique_ptr<QTcpSocket> connectedClient(quint16 port)
{
    auto client = std::make_unique<QTcpSocket>();
    client->connectToHost(QHostAddress::LocalHost, port);
    EXPECT_TRUE(spinUntil([&] { return client->state() == QAbstractSocket::ConnectedState; }));
    return client;
}

QByteArray callRequest(const QString& number)
{
    return mrv::brennix::modCodec::Encode(SmsRecord(2, number, QString()));
}

TEST(Mellory, StartsTheRecordsQueuedBeforeABadOne)
{
    MelloryRun run(QStringLiteral("ok"));
    ASSERT_TRUE(run.ready()) << run.inst.smsLog().toStdString();
    // Nothing else arrives after this request: the SMS before the bad
    // record must go out on its own.
    auto client = connectedClient(run.port);
    client->write(mrv::brennix::modCodec::Encode(SmsRecord(1, "600123456", "door open") + kind256Record()));
    client->disconnectFromHost();
    ASSERT_TRUE(spinUntil([&] { return run.modemLines().contains(QStringLiteral("door open<SUB>")); }))
        << run.modemLines().join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(spinUntil([&] { return run.inst.smsLog().contains(QStringLiteral("EndOperation:  SMS  600123456")); }));
    const QString log = run.inst.smsLog();
    EXPECT_TRUE(log.contains(QStringLiteral("ERROR GetSocketData: "))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("ERROR SckSMS_DataArrival: Message received: "))) << log.toStdString();
}

// Each bad request wrote two lines, the whole request among them: any
// sender could fill the log. A burst of them now writes its first and, once
// it is over, the count.
TEST(Mellory, BadRequestsAreLoggedAsBursts)
{
    MelloryRun run(QStringLiteral("ok"));
    ASSERT_TRUE(run.ready()) << run.inst.smsLog().toStdString();
    constexpr int kBad = 20;
    for (int i = 0; i < kBad; ++i) {
        auto client = connectedClient(run.port);
        client->write(mrv::brennix::modCodec::Encode(kind256Record()));
        client->disconnectFromHost();
        ASSERT_TRUE(spinUntil([&] { return client->state() == QAbstractSocket::UnconnectedState; }));
    }
    // A call after them: once it is dialled, they have all been read.
    auto client = connectedClient(run.port);
    client->write(callRequest(QStringLiteral("600999888")));
    client->disconnectFromHost();
    ASSERT_TRUE(spinUntil([&] { return run.modemLines().contains(QStringLiteral("atd600999888;")); }))
        << run.modemLines().join(QLatin1Char('|')).toStdString();
    const QString log = run.inst.smsLog();
    EXPECT_EQ(log.count(QStringLiteral("Message received: ")), 1) << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("ERROR GetSocketData: ")), 1) << log.toStdString();
}

TEST(Mellory, AFloodOfSilentConnectionsLocksNoClientOut)
{
    MelloryRun run(QStringLiteral("ok"), {{"SMSidletimeout", "3600"}, {"SMSrequesttimeout", "3600"}});
    ASSERT_TRUE(run.ready()) << run.inst.smsLog().toStdString();
    const auto dialled = [&](const QString& n) { return run.modemLines().contains(QStringLiteral("atd") + n + QLatin1Char(';')); };
    const auto from = [&](const char* address) {
        auto client = std::make_unique<QTcpSocket>();
        EXPECT_TRUE(client->bind(QHostAddress(QString::fromLatin1(address)), 0));
        client->connectToHost(QHostAddress::LocalHost, run.port);
        EXPECT_TRUE(spinUntil([&] { return client->state() == QAbstractSocket::ConnectedState; })) << address;
        return client;
    };
    // Eight addresses, each with its share of connections that send nothing.
    mrv::testpeers::LoopbackFlood flood(8, 8, run.port);
    ASSERT_EQ(flood.size(), 64u);
    auto client = from("127.0.0.9");
    client->write(callRequest(QStringLiteral("600000009")));
    client->disconnectFromHost();
    EXPECT_TRUE(spinUntil([&] { return dialled(QStringLiteral("600000009")); }, 60000))
        << run.modemLines().join(QLatin1Char('|')).toStdString();
    // The silent ones do not stay, though their clients hold them open.
    EXPECT_TRUE(flood.allClosedWithin(60000));
}

} // namespace

TEST(Mellory, ExitsNonZeroWhenItsPortIsTaken)
{
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::Any, 0));
    PrmsInstallation inst({{QStringLiteral("SMSlistenport"), QString::number(holder.serverPort())}});
    QProcess mellory;
    mellory.setProcessChannelMode(QProcess::ForwardedChannels);
    mellory.start(QString(mrv::test::program("mellory")), {QStringLiteral("-debug")});
    ASSERT_TRUE(mellory.waitForStarted(30000));
    // Before the change it ran on deaf and never ended here.
    if (!mellory.waitForFinished(120000)) {
        mellory.kill();
        mellory.waitForFinished();
        FAIL() << "mellory kept running without its port";
    }
    EXPECT_EQ(mellory.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(mellory.exitCode(), 0);
    const QString log = readText(inst.file(QStringLiteral("log/sms%1.log").arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")))));
    EXPECT_TRUE(log.contains(QStringLiteral("cannot listen"))) << log.toStdString();
}

namespace {

// The service on a free port of an installation holding `rows`, without a
// modem: requests are parsed and queued all the same.
struct ListeningService {
    explicit ListeningService(const QList<QPair<QString, QString>>& rows)
        : inst(QList<QPair<QString, QString>>{{QStringLiteral("SMSlistenport"), QStringLiteral("0")}} + rows)
    {
        EXPECT_EQ(log.OpenLog(), 0);
        EXPECT_EQ(settings.OpenDB(), 0);
        service = std::make_unique<SmsService>(log, settings);
        service->start();
        EXPECT_NE(service->listenPort(), 0);
    }
    PrmsInstallation inst;
    SmsLog log{QStringLiteral("sms")};
    SmsSettings settings;
    std::unique_ptr<SmsService> service;
};

TEST(SmsService, AFloodFromOneSenderLeavesOthersServed)
{
    ListeningService s({{"SMSallowedsenders", "127.0.0.1,127.0.0.2"},
                        {"SMSmaxpersender", "3"},
                        {"SMSidletimeout", "3600"},
                        {"SMSrequesttimeout", "3600"}});
    // Silent connections from 127.0.0.2, twice as many as the listener takes.
    std::vector<int> flood;
    for (int i = 0; i < 2 * SmsService::kMaxConnections; ++i) {
        flood.push_back(mrv::testpeers::dialFrom("127.0.0.2", s.service->listenPort()));
        ASSERT_GE(flood.back(), 0) << i;
    }
    // Alone, the sender takes every place of connections without a whole
    // request, beyond its share; beyond those, its oldest make room.
    const auto closed = [&] {
        return std::count_if(flood.begin(), flood.end(), [](int fd) { return mrv::testpeers::closedWithin(fd, 0); });
    };
    constexpr int kRoom = SmsService::kMaxConnections - SmsService::kMaxConnections / 4;
    ASSERT_TRUE(spinUntil([&] { return closed() == static_cast<std::ptrdiff_t>(flood.size()) - kRoom; })) << closed();
    auto client = connectedClient(s.service->listenPort());
    client->write(callRequest(QStringLiteral("600000001")));
    client->disconnectFromHost();
    EXPECT_TRUE(spinUntil([&] { return !s.service->messages().isEmpty(); })) << "127.0.0.1 is served";
    for (int fd : flood)
        ::close(fd);
}

TEST(SmsService, SlowAndSilentRequestsAreDropped)
{
    struct Case {
        const char* what;
        const char* requestSeconds;
        const char* idleSeconds;
        bool half;
        bool trickle;
    };
    // Before, a connection was read for as long as its client kept it open.
    const Case cases[] = {
        {"half a request, then silence", "1", "3600", true, false},
        {"a request that trickles in", "1", "3600", true, true},
        {"a connection that sends nothing", "3600", "1", false, false},
    };
    for (const Case& c : cases) {
        ListeningService s({{"SMSrequesttimeout", c.requestSeconds}, {"SMSidletimeout", c.idleSeconds}});
        const int fd = mrv::testpeers::dialFrom("127.0.0.1", s.service->listenPort());
        ASSERT_GE(fd, 0) << c.what;
        if (c.half)
            mrv::testpeers::sendAll(fd, callRequest(QStringLiteral("600000001")).left(5).toStdString());
        const bool dropped = spinUntil(
            [&] {
                if (c.trickle)
                    mrv::testpeers::sendAll(fd, std::string(1, '\0'));
                return mrv::testpeers::closedWithin(fd, 0);
            },
            60000);
        EXPECT_TRUE(dropped) << c.what;
        EXPECT_EQ(s.service->openConnections(), 0) << c.what;
        EXPECT_TRUE(s.service->messages().isEmpty()) << c.what;
        ::close(fd);
    }
}

// Connections dropped one after another (each sent half a request and no
// more) write one line when the drops begin, not one each: before, an
// attacker's every connection left a line on the disk.
TEST(SmsService, ABurstOfDroppedRequestsWritesOneLine)
{
    ListeningService s({{"SMSrequesttimeout", "1"}, {"SMSidletimeout", "3600"}});
    std::vector<int> fds;
    for (int i = 0; i < 8; ++i) {
        fds.push_back(mrv::testpeers::dialFrom("127.0.0.1", s.service->listenPort()));
        ASSERT_GE(fds.back(), 0);
        mrv::testpeers::sendAll(fds.back(), callRequest(QStringLiteral("600000001")).left(5).toStdString());
    }
    for (const int fd : fds) {
        EXPECT_TRUE(spinUntil([&] { return mrv::testpeers::closedWithin(fd, 0); }, 60000));
        ::close(fd);
    }
    const QString logged = readText(s.log.currentFile());
    EXPECT_EQ(logged.count(QStringLiteral("dropped unread")), 1) << logged.toStdString();
}

// A burst of connections that comes while the service is busy waits for it
// in the kernel: a client that comes after them is taken on its first try.
// Before, the listener's queue held 50: the client's opening was dropped and
// sent again a second later.
TEST(SmsService, AClientAfterABurstOfConnectionsIsTakenOnItsFirstTry)
{
    ListeningService s({{"SMSidletimeout", "3600"}, {"SMSrequesttimeout", "3600"}});
    const int port = s.service->listenPort();
    // The event loop does not run meanwhile: nothing is taken.
    std::vector<int> burst;
    for (int i = 0; i < 200; ++i)
        burst.push_back(mrv::testpeers::dialFrom("127.0.0.2", port, 0, false));
    const int client = mrv::testpeers::dialFrom("127.0.0.1", port, 0, false);
    ASSERT_GE(client, 0);
    const auto state = [&] {
        tcp_info info{};
        socklen_t n = sizeof info;
        ::getsockopt(client, IPPROTO_TCP, TCP_INFO, &info, &n);
        return info;
    };
    ASSERT_TRUE(spinUntil([&] { return state().tcpi_state == TCP_ESTABLISHED; }, 60000));
    EXPECT_EQ(state().tcpi_total_retrans, 0u) << "the client's opening was sent again";
    for (const int fd : burst)
        ::close(fd);
    ::close(client);
}

// A flood of requests from one address fills the queue to its bound, in
// items or in characters, and no further, round after round; a record of
// another address still gets a place. Before, the queue took every record.
TEST(SmsService, AFloodOfRequestsFillsTheQueueToItsBoundAndNoFurther)
{
    struct Case {
        const char* what;
        int textLength;
        qsizetype most; // the items the queue then holds
    } cases[] = {
        {"short texts", 20, SmsService::kMaxQueued},
        {"long texts", 60000, SmsService::kMaxQueuedChars / (60000 + 9)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PrmsInstallation inst;
        SmsLog log(QStringLiteral("sms"));
        ASSERT_EQ(log.OpenLog(), 0);
        SmsSettings settings;
        ASSERT_EQ(settings.OpenDB(), 0);
        SmsService service(log, settings); // not started: nothing is served
        for (int round = 0; round < 3; ++round) {
            QByteArray flood;
            for (qsizetype i = 0; i < c.most + 8; ++i)
                flood += SmsRecord(1, QStringLiteral("7%1").arg(i, 8, 10, QLatin1Char('0')), QString(c.textLength, QLatin1Char('x')));
            EXPECT_EQ(service.GetSocketData(flood, QStringLiteral("127.0.0.2")), 0);
            EXPECT_EQ(service.pending().size(), c.most) << round;
            EXPECT_LE(service.messages().size(), SmsService::kMaxQueued);
        }
        EXPECT_EQ(service.GetSocketData(SmsRecord(2, QStringLiteral("600000001"), QString()), QStringLiteral("127.0.0.1")), 0);
        EXPECT_EQ(service.pending().back()->PhoneNum, QStringLiteral("600000001"));
        qsizetype chars = 0;
        for (const auto& item : service.pending())
            chars += item->PhoneNum.size() + item->SMSMsg.size();
        EXPECT_LE(service.pending().size(), SmsService::kMaxQueued);
        EXPECT_LE(chars, SmsService::kMaxQueuedChars);
        const QString logged = readText(log.currentFile());
        EXPECT_TRUE(logged.contains(QStringLiteral("the queue is full"))) << logged.left(2000).toStdString();
    }
}

// A request of many records from one address, queued before a client's of
// another: the client's record is the next one served, not the last.
TEST(SmsService, AClientIsServedBeforeTheRestOfAnotherAddresssFlood)
{
    SmsInstallation inst(QStringLiteral("ok"), {{"SMSlistenport", "0"}});
    SmsLog log(QStringLiteral("sms"));
    ASSERT_EQ(log.OpenLog(), 0);
    SmsSettings settings;
    ASSERT_EQ(settings.OpenDB(), 0);
    SmsService service(log, settings);
    ASSERT_TRUE(service.start());
    const auto dials = [&] {
        return readText(inst.modemLog).split(QLatin1Char('\n'), Qt::SkipEmptyParts).filter(QStringLiteral("atd"));
    };
    const auto send = [&](const char* from, const QByteArray& plain) {
        const int fd = mrv::testpeers::dialFrom(from, service.listenPort());
        ASSERT_GE(fd, 0);
        mrv::testpeers::sendAll(fd, mrv::brennix::modCodec::Encode(plain).toStdString());
        ::shutdown(fd, SHUT_WR);
        EXPECT_TRUE(spinUntil([&] { return mrv::testpeers::closedWithin(fd, 0); }));
        ::close(fd);
    };
    QByteArray flood;
    for (int i = 0; i < 200; ++i)
        flood += SmsRecord(2, QStringLiteral("7%1").arg(i, 8, 10, QLatin1Char('0')), QString());
    send("127.0.0.2", flood);
    ASSERT_TRUE(spinUntil([&] { return service.messages().size() == 200; }));
    send("127.0.0.1", SmsRecord(2, QStringLiteral("600000001"), QString()));
    const qsizetype before = dials().size();
    ASSERT_TRUE(spinUntil([&] { return dials().contains(QStringLiteral("atd600000001;")); }, 120000));
    // The one being served when it came, and the one whose command was on its way to the modem.
    EXPECT_LE(dials().indexOf(QStringLiteral("atd600000001;")) - before, 2) << dials().join(QLatin1Char('|')).toStdString();
}

// Connections from 1, 8 or 64 addresses that each sent a whole request and
// keep it open, or sent the first bytes of one and never the rest: a client
// that sends its request and keeps its connection too has it taken, and the
// service closes its connection. Before, every request was read until its
// client closed: a whole one held its slot, and a client that waited for
// the service's close waited for ever.
TEST(SmsService, ARequestIsTakenOnceWholeWhatOtherConnectionsHold)
{
    for (const bool whole : {true, false})
        for (const int addresses : {1, 8, 64}) {
            SCOPED_TRACE(testing::Message() << (whole ? "whole" : "partial") << " requests from " << addresses);
            ListeningService s({{"SMSidletimeout", "3600"}, {"SMSrequesttimeout", "3600"}});
            const int port = s.service->listenPort();
            std::vector<int> holders;
            for (int a = 0; a < addresses; ++a)
                for (int i = 0; i < std::max(1, 2 * SmsService::kMaxConnections / addresses); ++i) {
                    const QByteArray request = callRequest(QStringLiteral("7%1%2").arg(a, 3, 10, QLatin1Char('0')).arg(i, 3, 10, QLatin1Char('0')));
                    holders.push_back(mrv::testpeers::dialFrom(qPrintable(QStringLiteral("127.0.0.%1").arg(2 + a)), port));
                    ASSERT_GE(holders.back(), 0);
                    mrv::testpeers::sendAll(holders.back(), (whole ? request : request.left(9)).toStdString());
                    // The listener takes them as they come, as it would from the network.
                    QCoreApplication::processEvents();
                }
            const int client = mrv::testpeers::dialFrom("127.0.0.1", port);
            ASSERT_GE(client, 0);
            mrv::testpeers::sendAll(client, callRequest(QStringLiteral("600000001")).toStdString());
            EXPECT_TRUE(spinUntil([&] { return s.service->messages().join(QLatin1Char('|')).contains(QStringLiteral("600000001")); }))
                << "the client's request was not taken";
            EXPECT_TRUE(spinUntil([&] { return mrv::testpeers::closedWithin(client, 0); })) << "the client's connection stays";
            // Whole requests leave no connection behind.
            if (whole) {
                EXPECT_TRUE(spinUntil([&] { return s.service->openConnections() == 0; })) << s.service->openConnections();
            }
            for (const int fd : holders)
                ::close(fd);
            ::close(client);
        }
}

} // namespace
