// The service's spine: command line, log, settings and statements, clock,
// keep-alive, and the service process itself.
#include "CommandLine.h"
#include "DatabaseLock.h"
#include "KeepAlive.h"
#include "ServiceDb.h"
#include "ServiceLog.h"
#include "SpineTestSupport.h"
#include "TimeZones.h"

#include "mrv/platform/LogFiles.h"
#include "mrv/platform/MailslotServer.h"
#include "mrv/platform/NamedEvent.h"

#include "TestApp.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <QLocale>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <thread>

using namespace mrv::corrimar;
using mrv::supka::KeepAlive;
using mrv::corrimar::test::Home;
using mrv::corrimar::test::freePort;
using mrv::corrimar::test::readFile;
using mrv::corrimar::test::sendAndRead;
using mrv::corrimar::test::squatEvent;
using mrv::corrimar::test::ServiceProcess;
using mrv::corrimar::test::waitFor;
using corrimar_test::ensureApp;

TEST(CommandLine, ItemsAndSwitches)
{
    struct Case {
        QStringList args;
        QString switchWord;
        int alcombe;
        bool ok;
    } cases[] = {
        {{}, {}, 10, true},
        {{QStringLiteral("-debug$ALCOMBE#20")}, QStringLiteral("-DEBUG"), 20, true},
        {{QStringLiteral("-INSTALL"), QStringLiteral("-Debug")}, QStringLiteral("-DEBUG"), 10, true},
        {{QStringLiteral("other#1$-uninstall")}, QStringLiteral("-UNINSTALL"), 10, true},
        {{QStringLiteral("ALCOMBE#abc")}, {}, 10, false},
        {{QStringLiteral("-DEBUG$ALCOMBE")}, {}, 10, false},
    };
    for (const auto& c : cases) {
        QString error;
        const auto line = CommandLine::ReadCommandLine(c.args, &error);
        ASSERT_EQ(line.has_value(), c.ok) << c.args.join(' ').toStdString();
        if (!line) {
            EXPECT_TRUE(error.startsWith(QStringLiteral("13 ")));
            continue;
        }
        EXPECT_EQ(line->switchWord, c.switchWord);
        EXPECT_EQ(line->alcombe, c.alcombe);
    }
}

TEST(ServiceLog, ComposesTextsFromNumbersAndArguments)
{
    ServiceLog log;
    log.setTextSource([](std::int32_t n) {
        return n == 1100 ? QStringLiteral("Started %1 in %2") : n == 7 ? QStringLiteral("plain") : QString();
    });
    EXPECT_EQ(log.composeText(0, QStringLiteral("a\tb")), QStringLiteral("a b "));
    EXPECT_EQ(log.composeText(1100, QStringLiteral("rec\tcam 1")), QStringLiteral("Started rec in cam 1"));
    EXPECT_EQ(log.composeText(7, QStringLiteral("x\ty")), QStringLiteral("plain"));
    EXPECT_EQ(log.composeText(0, QString()), QString());
}

TEST(ServiceLog, FileLineAndMailslotRecordByteForByte)
{
    Home home(false);
    auto reader = mrv::platform::MailslotServer::create("CorrimarCtr", 255);
    ASSERT_TRUE(reader);
    ServiceLog log;
    const QDateTime at(QDate(2026, 3, 4), QTime(5, 6, 7));
    log.setClock([&] { return at; });
    ASSERT_EQ(log.OpenLog(), 0);
    log.LogError(1049, QStringLiteral("Main 13 : Type mismatch 0"));
    log.WriteLog(0, QStringLiteral("file only"), 0, QStringLiteral("-1"));
    log.WriteLog(0, QStringLiteral("Waiting to Brastel..."), 0, QStringLiteral("5338"));
    log.LogError(1049, QStringLiteral("   "));
    log.WriteLog(0, QStringLiteral("rtsp://root:secret@cam/x"), 0, QStringLiteral("-1"));
    log.CloseLog();

    const QByteArray file = readFile(home.path(QStringLiteral("log/20260304.log")));
    EXPECT_EQ(file, QByteArray("2026/03/04 05:06:07\t\x01Main 13 : Type mismatch 0 \r\n"
                               "2026/03/04 05:06:07\tfile only \r\n"
                               "2026/03/04 05:06:07\tWaiting to Brastel... \r\n"
                               "2026/03/04 05:06:07\trtsp://root:***@cam/x \r\n"));
    auto first = reader->read(std::chrono::milliseconds(2000));
    ASSERT_TRUE(first);
    QByteArray expected("1#Main 13 : Type mismatch 0 $1049");
    expected.append(QByteArray(150 - expected.size(), '\0'));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(first->data()), static_cast<qsizetype>(first->size())), expected);
    auto second = reader->read(std::chrono::milliseconds(2000));
    ASSERT_TRUE(second);
    QByteArray expected2("0#Waiting to Brastel... $5338");
    expected2.append(QByteArray(150 - expected2.size(), '\0'));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(second->data()), static_cast<qsizetype>(second->size())),
              expected2);
    EXPECT_FALSE(reader->read(std::chrono::milliseconds(100)));
}

TEST(ServiceLog, NewDayPurgesOldLogsAndAlarmLogs)
{
    Home home(false);
    for (const char* name : {"20260301.log", "20260302.log", "20260301.alm", "20260302.alm", "20260225-1.log",
                             "notadate.log"})
        QFile(home.path(QStringLiteral("log/") + QLatin1String(name))).open(QIODevice::WriteOnly);
    QDateTime at(QDate(2026, 3, 8), QTime(23, 59, 59));
    ServiceLog log;
    log.setClock([&] { return at; });
    ASSERT_EQ(log.OpenLog(), 0);
    log.WriteLog(0, QStringLiteral("before"), 0, QStringLiteral("-1"));
    EXPECT_TRUE(QFile::exists(home.path(QStringLiteral("log/20260301.log"))));
    at = QDateTime(QDate(2026, 3, 9), QTime(0, 0, 1));
    log.WriteLog(0, QStringLiteral("after"), 0, QStringLiteral("-1"));
    // 8 days back goes, 7 days back stays.
    EXPECT_FALSE(QFile::exists(home.path(QStringLiteral("log/20260301.log"))));
    EXPECT_FALSE(QFile::exists(home.path(QStringLiteral("log/20260301.alm"))));
    EXPECT_FALSE(QFile::exists(home.path(QStringLiteral("log/20260225-1.log"))));
    EXPECT_TRUE(QFile::exists(home.path(QStringLiteral("log/20260302.log"))));
    EXPECT_TRUE(QFile::exists(home.path(QStringLiteral("log/20260302.alm"))));
    EXPECT_TRUE(QFile::exists(home.path(QStringLiteral("log/notadate.log"))));
    EXPECT_TRUE(readFile(home.path(QStringLiteral("log/20260308.log"))).contains("before"));
    EXPECT_TRUE(readFile(home.path(QStringLiteral("log/20260309.log"))).contains("after"));
}

// The files of a day's log of 100 bytes a file after `lines` lines.
static QByteArrayList dayOfLines(const Home& home, int lines)
{
    ServiceLog log;
    const QDateTime at(QDate(2026, 3, 4), QTime(1, 2, 3));
    log.setClock([&] { return at; });
    log.setSizeLimit(100);
    EXPECT_EQ(log.OpenLog(), 0);
    for (int i = 0; i < lines; ++i)
        log.WriteLog(0, QStringLiteral("line %1 of the day").arg(i), 0, QStringLiteral("-1"));
    log.CloseLog();
    QByteArrayList files;
    for (const QString& name : QDir(home.path(QStringLiteral("log"))).entryList(QDir::Files, QDir::Name))
        files << readFile(home.path(QStringLiteral("log/") + name));
    return files;
}

TEST(ServiceLog, FullLogIsKeptAsideNotOverwritten)
{
    Home home(false);
    const QByteArrayList files = dayOfLines(home, 5);
    for (const QByteArray& bytes : files)
        EXPECT_LE(bytes.size(), 100);
    const QByteArray all = files.join();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(all.count(QStringLiteral("line %1 of").arg(i).toLatin1()), 1) << i;
}

// A full log was kept aside as "-N" parts without any bound on their number:
// lines that anyone could make filled the disk. The oldest parts now go.
TEST(ServiceLog, TheLogsStayWithinTheirBound)
{
    Home home(false);
    const QByteArray all = dayOfLines(home, 100).join();
    EXPECT_LE(all.size(), mrv::platform::kLogFilesKept * 100);
    EXPECT_TRUE(all.contains("line 99 of the day")) << "the newest lines stay";
    EXPECT_FALSE(all.contains("line 0 of the day"));
}

TEST(ServiceDb, NumbersGoIntoSqlWithAPointWhateverTheLocale)
{
    const QLocale before;
    const std::string cBefore = std::setlocale(LC_NUMERIC, nullptr);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    EXPECT_EQ(NumToSql(1234.5), QStringLiteral("1234.5"));
    EXPECT_EQ(NumToSql(-0.25), QStringLiteral("-0.25"));
    EXPECT_EQ(NumToSql(1234567.125), QStringLiteral("1234567.125"));
    EXPECT_EQ(NumToSql(46000.75), QStringLiteral("46000.75"));
    QLocale::setDefault(before);
    std::setlocale(LC_NUMERIC, cBefore.c_str());
}

TEST(ServiceDb, SettingsStatementsAndBackupArgument)
{
    Home home;
    std::vector<QString> errors;
    ServiceDb db([&](const QString& e) { errors.push_back(e); });
    ASSERT_EQ(db.OpenDB(), 0);
    ASSERT_TRUE(db.isOpen());
    EXPECT_TRUE(errors.empty());
    const QString c = db.connectionName();
    EXPECT_EQ(db.GetPrmDef(QStringLiteral("DISPATCHER"), QStringLiteral("none")), QStringLiteral("none"));
    EXPECT_TRUE(db.backupArgument().endsWith(QStringLiteral("vureda.ddd#10")));
    ASSERT_TRUE(DBExecute(c, QStringLiteral("insert into prms (nm,val) values (?,?)"),
                          {QStringLiteral("bcknum"), QStringLiteral("5")}));
    ASSERT_TRUE(DBExecute(c, QStringLiteral("insert into prms (nm,val) values (?,?)"),
                          {QStringLiteral("it's"), QVariant()}));
    EXPECT_EQ(db.backupArgument(), home.database() + QStringLiteral("#5"));
    // The settings dialog's count wins once stored; "0" is no backup.
    ASSERT_TRUE(DBExecute(c, QStringLiteral("insert into prms (nm,val) values ('NBDG','7')")));
    EXPECT_EQ(db.backupArgument(), home.database() + QStringLiteral("#7"));
    ASSERT_TRUE(DBExecute(c, QStringLiteral("update prms set val='0' where nm='NBDG'")));
    EXPECT_EQ(db.backupCopies(), QStringLiteral("0"));
    EXPECT_FALSE(db.LaunchBackup());
    EXPECT_EQ(db.GetPrmDef(QStringLiteral("it's"), QStringLiteral("def")), QString());

    // A duplicate key is tried once, not a hundred times.
    ASSERT_TRUE(DBExecute(c, QStringLiteral("create table u (k integer primary key)")));
    ASSERT_TRUE(DBExecute(c, QStringLiteral("insert into u values (1)")));
    int tries = 0;
    EXPECT_FALSE(DBExecute(c, QStringLiteral("insert into u values (1)"), {}, &tries));
    EXPECT_EQ(tries, 1);
}

// Another program holds the database locked for 10 s. The service's loop
// goes on turning meanwhile: the supervision's watcher never misses the
// keep-alive long enough to call the service dead (the sixth second in a row
// without it), and the statement is written once the database is free.
TEST(ServiceDb, ALockedDatabaseStopsNeitherTheKeepAliveNorTheStatement)
{
    ensureApp();
    Home home;
    ServiceDb db([](const QString&) {});
    ASSERT_EQ(db.OpenDB(), 0);
    mrv::platform::NamedEvent::unlink(KeepAlive::kEventName);
    KeepAlive sender;
    ASSERT_TRUE(sender.StartKeepAlive(-1));
    auto event = mrv::platform::NamedEvent::open(KeepAlive::kEventName);
    ASSERT_TRUE(event);
    std::atomic<bool> stop{false};
    std::atomic<int> worst{0};
    std::thread watcher([&] {
        for (int misses = 0; !stop;) {
            if (event->wait(std::chrono::seconds(1)))
                misses = 0;
            else
                worst = std::max(worst.load(), ++misses);
        }
    });

    QProcess holder;
    ASSERT_TRUE(holdDatabaseLocked(holder, home.database(), 10)) << holder.readAllStandardError().toStdString();
    EXPECT_FALSE(DBExecute(db.connectionName(), QStringLiteral("insert into prms (nm, val) values (?, ?)"),
                           {QStringLiteral("while locked"), QStringLiteral("1")}));
    auto written = [&] {
        if (holder.state() != QProcess::NotRunning)
            return false; // the test's own connection would wait for the lock
        QSqlQuery q(home.db());
        return q.exec(QStringLiteral("select val from prms where nm = 'while locked'")) && q.next();
    };
    // The loop turns as the service's would, until the row is in.
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (written())
            loop.quit();
    });
    poll.start(200);
    QTimer::singleShot(std::chrono::seconds(60), &loop, &QEventLoop::quit);
    loop.exec();
    stop = true;
    watcher.join();
    holder.waitForFinished(30000);
    EXPECT_TRUE(written());
    EXPECT_LT(worst.load(), 6);
    sender.StopKeepAlive();
    mrv::platform::NamedEvent::unlink(KeepAlive::kEventName);
}

TEST(ServiceDb, MissingDatabaseValueIsLoggedAndTheServiceGoesOn)
{
    Home home(false);
    std::vector<QString> errors;
    ServiceDb db([&](const QString& e) { errors.push_back(e); });
    EXPECT_EQ(db.OpenDB(), 0);
    EXPECT_FALSE(db.isOpen());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].endsWith(QStringLiteral(" 20")));
    EXPECT_TRUE(errors[0].contains(QStringLiteral("FILE")));
}

TEST(ServiceDb, GetParam)
{
    const QString text = QStringLiteral("A=first\r\nB=second\n");
    EXPECT_EQ(GetParam(text, QStringLiteral("b")), QStringLiteral("second"));
    EXPECT_EQ(GetParam(text), QStringLiteral("first\r"));
    EXPECT_EQ(GetParam(text, QStringLiteral("C")), QString());
    EXPECT_EQ(GetParam(QString(), QStringLiteral("A")), QString());
    // Letters whose capitals are longer ("\u00df" is "SS") do not move the key.
    EXPECT_EQ(GetParam(QString::fromUtf8("\xc3\x9f\xc3\x9f=x\nK=v"), QStringLiteral("k")), QStringLiteral("v"));
}

TEST(TimeZones, DaylightIsDecidedOnTheZonesLocalTime)
{
    const QTimeZone madrid("Europe/Madrid");
    ASSERT_TRUE(madrid.isValid());
    const QTimeZone sydney("Australia/Sydney");
    struct Case {
        QTimeZone zone;
        QDateTime utc;
        QDateTime local;
    } cases[] = {
        // The spring change (02:00 -> 03:00 local): 01:30 UTC is 03:30 local.
        {madrid, QDateTime(QDate(2026, 3, 29), QTime(1, 30)), QDateTime(QDate(2026, 3, 29), QTime(3, 30))},
        // The repeated hour in October: 02:30 local twice, first daylight, then standard.
        {madrid, QDateTime(QDate(2026, 10, 25), QTime(0, 30)), QDateTime(QDate(2026, 10, 25), QTime(2, 30))},
        {madrid, QDateTime(QDate(2026, 10, 25), QTime(1, 30)), QDateTime(QDate(2026, 10, 25), QTime(2, 30))},
        {madrid, QDateTime(QDate(2026, 10, 25), QTime(2, 30)), QDateTime(QDate(2026, 10, 25), QTime(3, 30))},
        // A southern zone: January is daylight time (UTC+11).
        {sydney, QDateTime(QDate(2026, 1, 15), QTime(1, 0)), QDateTime(QDate(2026, 1, 15), QTime(12, 0))},
        {sydney, QDateTime(QDate(2026, 7, 15), QTime(1, 0)), QDateTime(QDate(2026, 7, 15), QTime(11, 0))},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TimeZones::FromUTC(c.utc, c.zone), c.local) << c.utc.toString(Qt::ISODate).toStdString();
    EXPECT_EQ(TimeZones::ToUTC(QDateTime(QDate(2026, 7, 1), QTime(12, 0)), madrid),
              QDateTime(QDate(2026, 7, 1), QTime(10, 0)));
}

// A user outside the suite who makes the keep-alive event first would have
// the service-state monitor report a working recording service dead: the
// service ends, and its log names the event's owner.
TEST(KeepAlive, TheServiceEndsWhenAnotherUserMadeItsEventFirst)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "making an event as another user needs root";
    Home home;
    mrv::platform::NamedEvent::unlink(KeepAlive::kEventName);
    ASSERT_TRUE(squatEvent(KeepAlive::kEventName, mrv::platform::NamedEvent::Reset::Auto));
    ServiceProcess service;
    ASSERT_TRUE(service.finished(60000)) << service.output().toStdString();
    EXPECT_EQ(service.exitCode(), 1);
    const QByteArray log = readFile(home.path(QDate::currentDate().toString(QStringLiteral("'log/'yyyyMMdd'.log'"))));
    EXPECT_TRUE(log.contains("the keep-alive event cannot be made") && log.contains("owned by user 65534"))
        << log.toStdString();
    mrv::platform::NamedEvent::unlink(KeepAlive::kEventName);
}

TEST(KeepAlive, WatcherDeclaresTheSenderDeadAtTheSixthMiss)
{
    Home home(false);
    corrimar_test::ensureApp();
    mrv::platform::NamedEvent::unlink(KeepAlive::kEventName);
    KeepAlive watcher;
    ASSERT_TRUE(watcher.StartKeepAlive(0));
    KeepAlive sender;
    ASSERT_TRUE(sender.StartKeepAlive(-1)); // opens the watcher's event
    sender.StopKeepAlive();
    for (int i = 0; i < 5; ++i) {
        watcher.tick();
        EXPECT_TRUE(watcher.IsAlive()) << i;
    }
    ASSERT_TRUE(sender.StartKeepAlive(-1));
    sender.tick();
    sender.StopKeepAlive();
    watcher.tick(); // the signal resets the count
    EXPECT_EQ(watcher.missCount(), 0);
    for (int i = 0; i < 5; ++i)
        watcher.tick();
    EXPECT_TRUE(watcher.IsAlive());
    watcher.tick();
    EXPECT_FALSE(watcher.IsAlive());
    watcher.StopKeepAlive();
    mrv::platform::NamedEvent::unlink(KeepAlive::kEventName);
}

TEST(CorrimarProcess, RunsInTheForegroundKeepsAliveAndStopsOnSigterm)
{
    Home home;
    mrv::platform::NamedEvent::unlink(KeepAlive::kEventName);
    ServiceProcess service({QStringLiteral("-debug$ALCOMBE#20")});
    ASSERT_TRUE(waitFor([&] { return QFile::exists(home.path(QStringLiteral("run/corrimar.pid"))); },
                        std::chrono::seconds(20)))
        << service.output().toStdString();
    // The keep-alive starts a moment after the pid file is written.
    std::unique_ptr<mrv::platform::NamedEvent> alive;
    ASSERT_TRUE(waitFor([&] { return (alive = mrv::platform::NamedEvent::open(KeepAlive::kEventName)) != nullptr; },
                        std::chrono::seconds(20)));
    EXPECT_TRUE(alive->wait(std::chrono::milliseconds(3000)));
    EXPECT_TRUE(alive->wait(std::chrono::milliseconds(3000)));
    EXPECT_EQ(service.terminate(), 0);
    EXPECT_FALSE(QFile::exists(home.path(QStringLiteral("run/corrimar.pid"))));
    EXPECT_TRUE(readFile(home.todayLog()).contains("Setting Alcombe: 20MB"));
    mrv::platform::NamedEvent::unlink(KeepAlive::kEventName);
}

TEST(CorrimarProcess, StartFailures)
{
    {
        // No language: the start ends with the reason in the log.
        Home home;
        home.exec(QStringLiteral("delete from lng"));
        ServiceProcess service;
        ASSERT_TRUE(service.finished(20000));
        EXPECT_NE(service.exitCode(), 0);
        EXPECT_TRUE(readFile(home.todayLog()).contains("\x01Language library error."));
    }
    {
        // A free-space figure that is no number.
        Home home;
        ServiceProcess service({QStringLiteral("-DEBUG$ALCOMBE#abc")});
        ASSERT_TRUE(service.finished(20000));
        EXPECT_NE(service.exitCode(), 0);
        EXPECT_TRUE(readFile(home.todayLog()).contains("\x01Main 13 : Type mismatch"));
    }
    {
        // Without a database value the service still runs.
        Home home(false);
        ServiceProcess service;
        ASSERT_TRUE(waitFor([&] { return QFile::exists(home.path(QStringLiteral("run/corrimar.pid"))); },
                            std::chrono::seconds(20)));
        EXPECT_EQ(service.terminate(), 0);
        EXPECT_TRUE(readFile(home.todayLog()).contains(" 20"));
    }
}

TEST(CorrimarProcess, KeepsReportingWhileWaitingForTheDiskMonitorThenAnswersTheProbe)
{
    Home home;
    const int port = freePort();
    home.exec(QStringLiteral("insert into prms (nm, val) values ('ALMPORT', ?)"), {QString::number(port)});
    home.exec(QStringLiteral("insert into prms (nm, val) values ('ALMPANPORT', '0')"));
    mrv::platform::NamedEvent::unlink(KeepAlive::kEventName);
    mrv::platform::NamedEvent::unlink("Global\\DiskMonFinEvent");
    auto diskMonitor = mrv::platform::NamedEvent::create("Global\\DiskMonFinEvent",
                                                         mrv::platform::NamedEvent::Reset::Manual, false);
    ASSERT_TRUE(diskMonitor);
    ServiceProcess service;
    ASSERT_TRUE(waitFor([&] { return QFile::exists(home.path(QStringLiteral("run/corrimar.pid"))); },
                        std::chrono::seconds(20)));
    // The keep-alive starts a moment after the pid file is written.
    std::unique_ptr<mrv::platform::NamedEvent> alive;
    ASSERT_TRUE(waitFor([&] { return (alive = mrv::platform::NamedEvent::open(KeepAlive::kEventName)) != nullptr; },
                        std::chrono::seconds(20)));
    // While the disk monitor is busy the alarm port stays shut, and the
    // keep-alive goes on.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(alive->wait(std::chrono::milliseconds(3000))) << i;
    EXPECT_EQ(sendAndRead(port, "TEST\r\n"), QByteArray());
    diskMonitor->set();
    QByteArray echo;
    EXPECT_TRUE(waitFor([&] { return (echo = sendAndRead(port, "TEST\r\n")) == QByteArray("TEST\r\n"); },
                        std::chrono::seconds(10)))
        << echo.toStdString();
    EXPECT_EQ(service.terminate(), 0);
    const QByteArray log = readFile(home.todayLog());
    EXPECT_TRUE(log.contains("Waiting to Brastel...")) << log.toStdString();
    EXPECT_TRUE(log.contains("Brastel finished"));
    EXPECT_TRUE(QFile::exists(home.path(QStringLiteral("log/") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) +
                                        QStringLiteral(".alm"))));
    mrv::platform::NamedEvent::unlink(KeepAlive::kEventName);
    mrv::platform::NamedEvent::unlink("Global\\DiskMonFinEvent");
}
