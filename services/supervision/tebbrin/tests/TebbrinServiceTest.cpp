// tebbrin as the process it is, on a private installation with its clock
// file and beep counter and the real monitor programs beside it: the start
// with the service-state monitor, a report taken in, a second instance, the
// stop with its monitor; the schedule in a minute of its clock, an
// on-demand run, the alarm, the retention and the marker at start-up.
#include "TebbrinTestSupport.h"

#include "mrv/platform/NamedEvent.h"
#include "mrv/platform/ProcessIdentity.h"
#include "mrv/platform/SiteFiles.h"

#include "channel/modCodec.h"

#include <QDir>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>

#include <fcntl.h>
#include <unistd.h>

#include <functional>

namespace {

using namespace mrv::tebbrin::test;

QString runOk(const QStringList& args)
{
    int code = 0;
    const QString out = runTool(args, &code);
    EXPECT_EQ(code, 0) << out.toStdString();
    return out;
}

pid_t pidFileOf(Home& home, const char* name)
{
    return static_cast<pid_t>(readFile(home.path(QStringLiteral("run/") + QLatin1String(name) + ".pid"))
                                  .split(' ')
                                  .value(0)
                                  .trimmed()
                                  .toInt());
}

// A text of the installation's language file.
QString languageText(Home& home, int number)
{
    const QString prefix = QString::number(number) + QLatin1Char('\t');
    for (const QString& line : QString::fromUtf8(readFile(home.path(QStringLiteral("lang/english.txt")))).split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed();
    return {};
}

// Children of `parent` that have not ended (a zombie has).
int liveChildren(pid_t parent)
{
    int n = 0;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        const QByteArray stat = readFile(QStringLiteral("/proc/") + entry + QStringLiteral("/stat"));
        const qsizetype close = stat.lastIndexOf(')');
        if (close < 0)
            continue;
        const QList<QByteArray> f = stat.mid(close + 2).split(' ');
        if (f.size() > 1 && f[0] != "Z" && f[1].toInt() == parent)
            ++n;
    }
    return n;
}

// A supervision client on a raw socket: the frames as they come.
class ChannelClient {
public:
    explicit ChannelClient(int port)
    {
        socket_.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
        EXPECT_TRUE(socket_.waitForConnected(30000)) << socket_.errorString().toStdString();
    }
    void send(const QByteArray& request)
    {
        socket_.write(request);
        socket_.waitForBytesWritten(10000);
    }
    // The next whole frame (kind byte first), waiting up to `timeout`.
    std::optional<QByteArray> frame(std::chrono::milliseconds timeout = kWait)
    {
        const auto end = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            if (const qsizetype n = frameLength(); n > 0 && buffer_.size() >= n) {
                const QByteArray f = buffer_.left(n);
                buffer_.remove(0, n);
                return f;
            }
            if (std::chrono::steady_clock::now() >= end)
                return std::nullopt;
            socket_.waitForReadyRead(200);
            buffer_ += socket_.readAll();
        }
    }
    // MESSAGE items up to the first whose text field is `text`.
    bool messageWithText(const QString& text, QString* item = nullptr)
    {
        while (auto f = frame()) {
            if (f->at(0) != 0)
                continue;
            const QString i = QString::fromLatin1(f->mid(5));
            if (i.section(QLatin1Char('#'), 3, 3) == text) {
                if (item)
                    *item = i;
                return true;
            }
        }
        return false;
    }

private:
    // The length of the frame at the buffer's start; 0 while unknown.
    qsizetype frameLength() const
    {
        if (buffer_.size() < 5)
            return 0;
        const char kind = buffer_.at(0);
        if (kind == 0 || kind == 5 || kind == 7)
            return 5 + qFromLittleEndian<qint32>(buffer_.constData() + 1);
        if (kind == 1) {
            qsizetype at = 2;
            for (int r = 0; r < quint8(buffer_.at(1)); ++r) {
                if (buffer_.size() < at + 5)
                    return 0;
                at += 5 + qFromLittleEndian<qint32>(buffer_.constData() + at);
            }
            return at;
        }
        ADD_FAILURE() << "frame kind " << int(kind);
        return buffer_.size();
    }
    QTcpSocket socket_;
    QByteArray buffer_;
};

void unlinkEvents()
{
    mrv::platform::NamedEvent::unlink("Global\\NewConf");
    mrv::platform::NamedEvent::unlink("Global\\launchproc");
}

TEST(TebbrinService, StartsTheServiceStateMonitorTakesReportsInAndEndsWithIt)
{
    ensureApp();
    Home home;
    // A word the service does not know ends it at once.
    {
        TebbrinProcess wrong(home, {QStringLiteral("-START")});
        EXPECT_NE(wrong.wait(), 0);
        EXPECT_FALSE(QFile::exists(home.path(QStringLiteral("run/tebbrin.pid"))));
    }
    setPrm(home, QStringLiteral("SUPSDK"), QStringLiteral("0"));
    TebbrinProcess tebbrin(home, {QStringLiteral("-debug")});
    ASSERT_TRUE(tebbrin.waitUntilUp()) << tebbrin.output().toStdString();
    // TEBBRIN "1" (its default): the service-state monitor runs; without a
    // recording service it says so.
    ASSERT_TRUE(waitFor([&] { return pidFileOf(home, "bellasis") > 0; }, kWait)) << tebbrin.output().toStdString();
    const pid_t bellasis = pidFileOf(home, "bellasis");
    ASSERT_TRUE(tebbrin.waitForOutput(QStringLiteral("proc: Recording service state"))) << tebbrin.output().toStdString();
    EXPECT_TRUE(QFile::exists(home.path(QStringLiteral("run/tebbrin.pid"))));
    EXPECT_TRUE(serviceLog().contains(QStringLiteral("LaunchBellasis")));

    // A failed check of the disk monitor, as a monitor reports it.
    const QString entry = runOk({"sup", "report", "--monitor", "0", "--severity", "2", "--code", "/srv$1$2$3$4",
                                 "Free space below its threshold"})
                              .section(QLatin1Char('='), 1)
                              .trimmed();
    ASSERT_TRUE(tebbrin.waitForOutput(QStringLiteral("Index: ") + entry +
                                      QStringLiteral(" MsgType: 2 Err: 1 proc: Disk space")))
        << tebbrin.output().toStdString();

    // The marker of the service's generation, one row.
    QSqlQuery q(home.db());
    ASSERT_TRUE(q.exec(QStringLiteral("select val from prms where nm = 'SUPSDK'")));
    QStringList values;
    while (q.next())
        values << q.value(0).toString();
    EXPECT_EQ(values, QStringList{"2"});

    // A second instance finds the report mailslot taken and ends, having
    // logged its start alone; the first runs on.
    {
        const int starts = countOf(serviceLog(), QStringLiteral("Start of main procedure.."));
        TebbrinProcess second(home);
        EXPECT_EQ(second.wait(), 1);
        const QString log = serviceLog();
        EXPECT_EQ(countOf(log, QStringLiteral("Start of main procedure..")), starts + 1);
        EXPECT_EQ(countOf(log, QStringLiteral("loadNewConf")), 1);
        EXPECT_EQ(pidFileOf(home, "tebbrin"), tebbrin.pid());
    }

    // SIGTERM ends the service and its monitor.
    EXPECT_EQ(tebbrin.terminate(), 0) << tebbrin.output().toStdString();
    EXPECT_FALSE(mrv::platform::processStartTime(bellasis).has_value());
    EXPECT_FALSE(QFile::exists(home.path(QStringLiteral("run/tebbrin.pid"))));
    unlinkEvents();
}

// Whether the process runs (a zombie has ended).
bool runs(pid_t pid)
{
    const QByteArray stat = readFile(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype close = stat.lastIndexOf(')');
    return close >= 0 && stat.mid(close + 2, 1) != "Z";
}

// A service killed outright cannot stop its monitors: they end with it all
// the same, none left running without the service that watches it.
TEST(TebbrinService, AKilledServiceLeavesNoMonitorRunning)
{
    ensureApp();
    Home home;
    TebbrinProcess tebbrin(home, {QStringLiteral("-debug")});
    ASSERT_TRUE(tebbrin.waitUntilUp()) << tebbrin.output().toStdString();
    ASSERT_TRUE(waitFor([&] { return pidFileOf(home, "bellasis") > 0; }, kWait)) << tebbrin.output().toStdString();
    const pid_t bellasis = pidFileOf(home, "bellasis");
    ASSERT_TRUE(runs(bellasis));
    ASSERT_EQ(::kill(tebbrin.pid(), SIGKILL), 0);
    tebbrin.wait();
    EXPECT_TRUE(waitFor([&] { return !runs(bellasis); }, kWait)) << "the monitor outlived its service";
    if (runs(bellasis))
        ::kill(bellasis, SIGKILL);
    unlinkEvents();
}

TEST(TebbrinService, ServesItsChannelFollowsTheRecordingServiceAndSendsAnAlert)
{
    ensureApp();
    Home home;
    ::setenv("MORVANE_SERVICE_BACKEND", "pidfiles", 1);
    const int port = mrv::corrimar::test::freePort();
    setPrm(home, QStringLiteral("SUPPORT"), QString::number(port));
    // The SMS service's side of the wire: what one connection carries.
    QTcpServer sms;
    ASSERT_TRUE(sms.listen(QHostAddress::LocalHost));
    setPrm(home, QStringLiteral("supsms"), QStringLiteral("127.0.0.1#") + QString::number(sms.serverPort()));
    home.exec(QStringLiteral("insert into supsms (id, nm, cmd, tlfno, processid, mode, smsmsg) "
                             "values (1, 'Ops', 1, '600123456', 0, 0, 'Disk failed')"));
    // The service-state monitor starts only once the client is in.
    setPrm(home, QStringLiteral("TEBBRIN"), QStringLiteral("0"));

    TebbrinProcess tebbrin(home);
    ASSERT_TRUE(tebbrin.waitUntilUp()) << tebbrin.output().toStdString();
    ChannelClient client(port);
    client.send("5");
    const auto keepAlive = client.frame();
    ASSERT_TRUE(keepAlive);
    EXPECT_EQ(keepAlive->toHex(' '), QByteArray("05 02 00 00 00 4f 4b"));

    // Messages of every monitor and type: the recording service not
    // running, then started, as the service-state monitor reports them.
    client.send("3#0#1#0#1#1#1#1#1#1#1#1#1#1");
    ASSERT_TRUE(waitFor([] { return serviceLog().contains(QStringLiteral("LoginConf received - Socket 1")); }, kWait));
    setPrm(home, QStringLiteral("TEBBRIN"), QStringLiteral("1"));
    auto newConf = mrv::platform::NamedEvent::open("Global\\NewConf");
    ASSERT_TRUE(newConf);
    newConf->set();
    ASSERT_TRUE(client.messageWithText(languageText(home, 605))) << tebbrin.output().toStdString();
    auto corrimar = std::make_unique<mrv::corrimar::test::ServiceProcess>();
    QString item;
    ASSERT_TRUE(client.messageWithText(languageText(home, 604), &item)) << tebbrin.output().toStdString();
    EXPECT_TRUE(item.startsWith(QStringLiteral("5#"))) << item.toStdString();

    // A failed check of the disk monitor: its MESSAGE, and the on-error
    // alert of monitor 0 goes to the SMS service.
    runOk({"sup", "report", "--monitor", "0", "--severity", "2", "--code", "/srv", "Disk failed"});
    ASSERT_TRUE(client.messageWithText(QStringLiteral("Disk failed"), &item));
    EXPECT_TRUE(item.startsWith(QStringLiteral("0#2#"))) << item.toStdString();
    ASSERT_TRUE(waitFor(
        [&] {
            QCoreApplication::processEvents();
            return sms.hasPendingConnections() || sms.waitForNewConnection(100);
        },
        kWait));
    QTcpSocket* request = sms.nextPendingConnection();
    QByteArray wire;
    ASSERT_TRUE(waitFor(
        [&] {
            request->waitForReadyRead(100);
            wire += request->readAll();
            return request->state() != QAbstractSocket::ConnectedState && !request->bytesAvailable();
        },
        kWait));
    EXPECT_EQ(wire.size(), 38);
    bool ok = false;
    const QByteArray record = mrv::brennix::modCodec::Decode(wire, &ok);
    ASSERT_TRUE(ok);
    QByteArray expected = QByteArray::fromHex("010000001c00000009000000") + "600123456" +
                          QByteArray::fromHex("0b000000") + "Disk failed";
    EXPECT_EQ(record.toHex(), expected.toHex());

    // The recording service stops: the monitor says so.
    EXPECT_EQ(corrimar->terminate(), 0);
    ASSERT_TRUE(client.messageWithText(languageText(home, 605)));

    // A new port: the listener moves once the console's change is seen.
    const int moved = mrv::corrimar::test::freePort();
    setPrm(home, QStringLiteral("SUPPORT"), QString::number(moved));
    newConf->set();
    ASSERT_TRUE(waitFor([&] { return serviceLog().contains(QStringLiteral("Listening in port: ") + QString::number(moved)); },
                        kWait));
    ChannelClient second(moved);
    second.send("5");
    const auto answer = second.frame();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->at(0), 5);
    QTcpSocket old;
    old.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
    EXPECT_FALSE(old.waitForConnected(5000) && old.state() == QAbstractSocket::ConnectedState);

    EXPECT_EQ(tebbrin.terminate(), 0);
    ::unsetenv("MORVANE_SERVICE_BACKEND");
    unlinkEvents();
}

TEST(TebbrinService, InstallsItsUnitAndUninstallStopsTheRunningService)
{
    ensureApp();
    Home home;
    const QString units = home.path(QStringLiteral("units"));
    ::setenv("MORVANE_UNIT_DIR", QFile::encodeName(units).constData(), 1);
    ::setenv("MORVANE_SERVICE_BACKEND", "pidfiles", 1);
    {
        TebbrinProcess install(home, {QStringLiteral("-install")});
        EXPECT_EQ(install.wait(), 0) << install.output().toStdString();
    }
    const QString unit = QString::fromUtf8(readFile(units + QStringLiteral("/tebbrin.service")));
    for (const char* line : {"Restart=on-failure", "RestartSec=10000ms", "StartLimitIntervalSec=60", "StartLimitBurst=4"})
        EXPECT_TRUE(unit.contains(QLatin1String(line))) << line << "\n" << unit.toStdString();

    TebbrinProcess running(home);
    ASSERT_TRUE(running.waitUntilUp()) << running.output().toStdString();
    ASSERT_TRUE(waitFor([&] { return pidFileOf(home, "tebbrin") == running.pid(); }, kWait));
    {
        TebbrinProcess uninstall(home, {QStringLiteral("-UNINSTALL")});
        EXPECT_EQ(uninstall.wait(), 0) << uninstall.output().toStdString();
    }
    EXPECT_EQ(running.wait(), 0);
    EXPECT_FALSE(QFile::exists(units + QStringLiteral("/tebbrin.service")));
    ::unsetenv("MORVANE_UNIT_DIR");
    ::unsetenv("MORVANE_SERVICE_BACKEND");
    unlinkEvents();
}

// A user outside the suite who makes one of the service's events first
// would leave it without its schedule or its on-demand checks: the service
// ends instead, and its log names the event's owner.
TEST(TebbrinService, EndsWhenAnotherUserMadeItsEventsFirst)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "making an event as another user needs root";
    ensureApp();
    for (const char* squatted : {"Global\\NewConf", "Global\\launchproc"}) {
        SCOPED_TRACE(squatted);
        Home home;
        unlinkEvents();
        ASSERT_TRUE(mrv::corrimar::test::squatEvent(squatted, mrv::platform::NamedEvent::Reset::Manual));
        TebbrinProcess tebbrin(home);
        EXPECT_EQ(tebbrin.wait(), 1) << tebbrin.output().toStdString();
        const QString log = serviceLog();
        EXPECT_TRUE(log.contains(QStringLiteral("cannot be made")) && log.contains(QStringLiteral("owned by user 65534")))
            << log.toStdString();
        unlinkEvents();
    }
}

TEST(TebbrinService, RunsMonitorsOnTheMinuteOfItsProfileAndOnRequest)
{
    ensureApp();
    Home home;
    const QDate today = QDate::currentDate();
    // Days kept from the console's five-field SUPCONF: 30.
    setPrm(home, QStringLiteral("SUPCONF"), QStringLiteral("1#1#1#30#0"));
    setPrm(home, QStringLiteral("TEBBRIN"), QStringLiteral("0"));
    for (const char* row : {"SUPCAMDATE", "SUPCAMIP", "SUPCAMVIDEO", "SUPRECFILE"})
        setPrm(home, QString::fromLatin1(row), QStringLiteral("0#1"));
    setPrm(home, QStringLiteral("SUPDISK"), QStringLiteral("1#3"));
    home.exec(QStringLiteral("insert into supprof (id, nm, prof) values (3, 'Half hours', '05,30#8#*#*')"));
    QDir log(home.path(QStringLiteral("log")));
    const QString day31 = today.addDays(-31).toString(QStringLiteral("yyyyMMdd"));
    const QString day30 = today.addDays(-30).toString(QStringLiteral("yyyyMMdd"));
    for (const QString& name : {day31 + ".sph", day31 + ".sup", day30 + ".sph", day30 + ".sup"}) {
        QFile f(log.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    setClock(home.path(QStringLiteral("clock.txt")), QDateTime(today, QTime(8, 4, 30)));
    TebbrinProcess tebbrin(home);
    ASSERT_TRUE(tebbrin.waitUntilUp()) << tebbrin.output().toStdString();
    EXPECT_FALSE(log.exists(day31 + ".sph"));
    EXPECT_FALSE(log.exists(day31 + ".sup"));
    EXPECT_TRUE(log.exists(day30 + ".sph"));
    EXPECT_TRUE(log.exists(day30 + ".sup"));
    EXPECT_FALSE(QFile::exists(home.path(QStringLiteral("run/bellasis.pid"))));

    // 08:05, written "05": the disk monitor runs to its summary.
    const QString summary = QStringLiteral("MsgType: 3 Err: 0 proc: Disk space");
    setClock(tebbrin.clockFile(), QDateTime(today, QTime(8, 5, 10)));
    ASSERT_TRUE(tebbrin.waitForOutput(summary)) << tebbrin.output().toStdString();
    EXPECT_EQ(countOf(serviceLog(), QStringLiteral("LaunchDisk")), 1);
    ASSERT_TRUE(waitFor([&] { return liveChildren(tebbrin.pid()) == 0; }, kWait));

    // On request: the disk monitor again; "9" and " 1" start nothing.
    {
        QFile request(home.path(QStringLiteral("tmp/sup_pipe.bin")));
        ASSERT_TRUE(request.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QByteArray bytes("9# 1#0");
        bytes.append(QByteArray(50 - bytes.size(), '\0'));
        request.write(bytes);
    }
    auto launch = mrv::platform::NamedEvent::open("Global\\launchproc");
    ASSERT_TRUE(launch);
    launch->set();
    ASSERT_TRUE(waitFor([&] { return countOf(tebbrin.output(), summary) == 2; }, kWait))
        << tebbrin.output().toStdString();
    EXPECT_FALSE(launch->isSet());
    EXPECT_EQ(countOf(serviceLog(), QStringLiteral("LaunchDisk")), 2);
    EXPECT_FALSE(serviceLog().contains(QStringLiteral("LaunchCamDate")));

    // The recording service does not work: a beep every second until it
    // works again.
    const QString notWorking = languageText(home, 949);
    ASSERT_FALSE(notWorking.isEmpty());
    runOk({"sup", "report", "--monitor", "5", "--severity", "2", "--kind", "8", "--code", "949", notWorking});
    ASSERT_TRUE(waitFor([&] { return tebbrin.beeps() >= 2; }, kWait)) << tebbrin.output().toStdString();

    EXPECT_EQ(tebbrin.terminate(), 0);
    unlinkEvents();
}

// What a member of the group puts under the request file's name while the
// service is armed: a pipe, whose open for reading would wait for a writer
// for good, or a link to a file holding a request of someone else's. The
// service neither waits nor reads through the link: it says why in its log,
// removes the name, and the next console's request (written as the
// consoles write it) runs.
TEST(TebbrinService, APipeOrALinkAtTheRequestNameIsRefusedAndTheNextRequestRuns)
{
    ensureApp();
    const QByteArray diskRequest = QByteArray("0").append(QByteArray(49, '\0'));
    const struct {
        const char* what;
        std::function<int(const QByteArray& name, const QByteArray& other)> plant;
        const char* why;
    } plants[] = {
        {"a pipe", [](const QByteArray& name, const QByteArray&) { return ::mkfifo(name.constData(), 0660); },
         "is no regular file"},
        {"a link",
         [](const QByteArray& name, const QByteArray& other) { return ::symlink(other.constData(), name.constData()); },
         "is a link"},
    };
    for (const auto& p : plants) {
        SCOPED_TRACE(p.what);
        Home home;
        setPrm(home, QStringLiteral("TEBBRIN"), QStringLiteral("0"));
        TebbrinProcess tebbrin(home);
        ASSERT_TRUE(tebbrin.waitUntilUp()) << tebbrin.output().toStdString();
        const QByteArray name = QFile::encodeName(home.path(QStringLiteral("tmp/sup_pipe.bin")));
        const QString other = home.path(QStringLiteral("others-request.bin"));
        {
            QFile f(other);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(diskRequest);
        }
        QFile::remove(QFile::decodeName(name));
        ASSERT_EQ(p.plant(name, QFile::encodeName(other)), 0);
        auto launch = mrv::platform::NamedEvent::open("Global\\launchproc");
        ASSERT_TRUE(launch);
        launch->set();
        ASSERT_TRUE(waitFor([&] { return serviceLog().contains(QLatin1String(p.why)); }, kWait))
            << serviceLog().toStdString();
        EXPECT_TRUE(serviceLog().contains(QStringLiteral("sup_pipe.bin"))) << serviceLog().toStdString();

        // The next request, as a console writes it.
        const int fd = mrv::platform::openSiteFile(name.toStdString(), O_RDWR | O_CLOEXEC, mrv::platform::kSiteFileMode,
                                                   nullptr, mrv::platform::SiteFileOwners::Group);
        ASSERT_GE(fd, 0) << "the planted name still keeps the consoles out";
        ASSERT_EQ(::write(fd, diskRequest.constData(), diskRequest.size()), diskRequest.size());
        ::close(fd);
        launch->set();
        ASSERT_TRUE(waitFor([&] { return countOf(serviceLog(), QStringLiteral("LaunchDisk")) >= 1; }, kWait))
            << serviceLog().toStdString();
        EXPECT_EQ(countOf(serviceLog(), QStringLiteral("LaunchDisk")), 1) << "a request was read through the link";
        EXPECT_EQ(tebbrin.terminate(), 0);
        unlinkEvents();
    }
}

} // namespace
