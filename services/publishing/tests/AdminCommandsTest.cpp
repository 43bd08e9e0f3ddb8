// The server administration commands against the real lindqvar: unit sizes
// on a tmpfs of the test's own, password changes that the login accepts,
// restarts through the pid-file backend with a real dummy service, user log
// entries read back with mrvtool and text events caught by socat.
#include "LindqvarFixture.h"
#include "TmpfsUnit.h"

#include "database/C_Rcd.h"
#include "database/Sql.h"

#include "mrv/platform/Registry.h"
#include "mrv/platform/ServiceControl.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QHostAddress>
#include <QRegularExpression>
#include <QUdpSocket>

#include <cmath>
#include <functional>
#include <mrv/test/TestPaths.h>

using namespace mrv::brennix;
using namespace mrv::lindqvar::test;
using mrv::platform::ServiceControl;

namespace {

// The condition is tried before the deadline is looked at, so it runs at least once even with ms =
// 0, and then again about every 20 ms. It may therefore have side effects that are meant to
// repeat: the text event test sends its message anew on each try.
bool waitFor(const std::function<bool()>& done, int ms = 30000)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return true;
}

// What `df -B1` says of a folder's file system: total and available bytes.
std::pair<qulonglong, qulonglong> dfOf(const QString& folder)
{
    QProcess df;
    df.start(QStringLiteral("df"), {"-B1", "--output=size,avail", folder});
    EXPECT_TRUE(df.waitForFinished(30000));
    const QStringList f = QString::fromLatin1(df.readAllStandardOutput()).split('\n').value(1).simplified().split(' ');
    return {f.value(0).toULongLong(), f.value(1).toULongLong()};
}

// Field numbers count from 0: field 3 of "a#b#c#d" is "d". A field that is not there comes back
// empty and so reads as the number 0.
QString at(const QString& text, int field) { return text.section(QLatin1Char('#'), field, field); }

// The service over a tmpfs unit of 4 MiB, which also serves as the share
// \\nas\rec; started only inside the namespace that has the tmpfs.
class LindqvarOnTmpfs : public Lindqvar {
protected:
    // The share in config.ini and the two threshold rows must be in place before the base SetUp
    // brings the service up, so that call comes last. With no mount everything is skipped, the
    // base SetUp included.
    void SetUp() override
    {
        mount = mrv::test::tmpfsMount();
        if (mount.isEmpty())
            return;
        QFile config(home.path(QStringLiteral("config.ini")));
        ASSERT_TRUE(config.open(QIODevice::Append));
        config.write(QStringLiteral("\r\n[Shares]\r\n\\\\nas\\rec=%1\r\n").arg(mount).toUtf8());
        config.close();
        // The row's name is F followed by the folder of the unit, its value the threshold in per
        // cent: 15 for the tmpfs reached by its local path.
        Sql local("insert into prms (nm, val) values (?, '15')");
        local << QStringLiteral("F") + mount;
        ASSERT_EQ(home.db.Execute(local), 0);
        ASSERT_EQ(home.db.Execute(Sql("insert into prms (nm, val) values ('F\\\\1', '50#\\\\nas\\rec\top@s3cret')")), 0);
        Lindqvar::SetUp();
    }
    void TearDown() override
    {
        // Mirrors SetUp: without a mount the base was not set up, so it must not be torn down
        // either.
        if (!mount.isEmpty())
            Lindqvar::TearDown();
    }
    QString mount;
};

TEST_F(LindqvarOnTmpfs, UnitSizesMatchTheFileSystemAndTakeTheUnitsThreshold)
{
    // Outside the namespace this process only hands the test on to rerunOnTmpfs and returns; the
    // checks below need the mount and a running service.
    if (mount.isEmpty())
        return mrv::test::rerunOnTmpfs(home.path(QStringLiteral("unit")), "4m");
    QDir(mount).mkpath(QStringLiteral("cam1"));
    {
        // One MiB of data makes used and available differ from total and from zero, so swapped
        // fields would show. The inner block closes the file, which flushes its last bytes before
        // df is asked.
        QFile fill(mount + QStringLiteral("/cam1/fill"));
        ASSERT_TRUE(fill.open(QIODevice::WriteOnly));
        ASSERT_EQ(fill.write(QByteArray(1024 * 1024, 'x')), 1024 * 1024);
    }
    const auto [total, avail] = dfOf(mount);
    ASSERT_EQ(total, 4ull * 1024 * 1024);
    // The expected answer is total#used#available#threshold in bytes. With 4194304 bytes, 15 per
    // cent is 629145.6, rounded down to 629145, and 50 per cent is 2097152. The init captures are
    // there because a structured binding cannot be captured by a plain [&] before C++20.
    const auto sizes = [&, total = total, avail = avail](int share) {
        return QStringLiteral("%1#%2#%3#%4")
            .arg(total)
            .arg(total - avail)
            .arg(avail)
            .arg(static_cast<qulonglong>(std::floor(double(total) * share / 100)));
    };
    RawChannel channel(port);
    // The last two cases are share paths without a usable login: one has no TAB, the other no @
    // after it. Both give error 9, although the share itself is configured.
    const struct {
        QString unit;
        QString answer;
    } cases[] = {
        {mount + "/cam1", sizes(15)},
        {mount, sizes(15)},
        {"\\\\nas\\rec\\cam1\top@s3cret", sizes(50)},  // the share's row by its key
        {"\\\\NAS\\rec\\cam1\tother@pw", sizes(50)},   // or by its root
        {"cam1", "Error in path parameter format: cam1"},
        // A login after a TAB is never shown, whatever the unit.
        {"cam1\top@s3cret", "Error in path parameter format: cam1"},
        {mount + "/none/x\top@s3cret", "GetDiskFreeSpaceEx Unit: " + mount + "/none/x totsz=0."},
        {mount + "/none/x", "GetDiskFreeSpaceEx Unit: " + mount + "/none/x totsz=0."},
        {"\\\\other\\share\tu@pw", "GetDiskFreeSpaceEx Unit: \\\\other\\share totsz=0."},
        {"\\\\nas\\rec\\cam1", "9 Subscript out of range"},
        {"\\\\nas\\rec\\cam1\tnologin", "9 Subscript out of range"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decodedText(channel.call(39, toAnsi(c.unit))), c.answer) << c.unit.toStdString();

    // A unit without a threshold row takes 10 per cent of its size.
    const QString other = decodedText(channel.call(39, toAnsi(home.root())));
    // The size of this file system is not known beforehand, so the threshold is checked against
    // the answer's own first field.
    EXPECT_EQ(at(other, 3).toULongLong(), static_cast<qulonglong>(std::floor(at(other, 0).toDouble() / 10)))
        << other.toStdString();
    // The literal is split after \x01 because a hex escape takes in every hex digit that follows,
    // and the C of Command is one. The other log checks of this kind are split for the same
    // reason.
    EXPECT_TRUE(logText().contains("\x01" "Command39: Error in path parameter format: cam1"));
    EXPECT_FALSE(logText().contains("s3cret")) << logText().toStdString();
    EXPECT_FALSE(logText().contains("@pw")) << logText().toStdString();
}

class LindqvarAdmin : public Lindqvar {
protected:
    QString stored(const QString& user)
    {
        C_Rcd rcd;
        Sql sql = user == "root" ? Sql("select valb from prms where nm='RPWD'") : Sql("select sc from sc where cod=?");
        if (user != "root")
            sql << user;
        if (rcd.OpenRcd(sql, home.db) != 0 || rcd.RECEOF())
            return QStringLiteral("<none>");
        const QVariant v = rcd.Values(0);
        return v.typeId() == QMetaType::QByteArray ? QString::fromLatin1(v.toByteArray()) : v.toString();
    }
    QString profile(const QString& user)
    {
        C_Rcd rcd;
        Sql sql("select valb from prms where nm=?");
        sql << QStringLiteral("USR:") + user;
        if (rcd.OpenRcd(sql, home.db) != 0 || rcd.RECEOF())
            return QStringLiteral("<none>");
        return QString::fromLatin1(rcd.Values(0).toByteArray());
    }
    // The password goes in on standard input, with a "-" standing in its place among the
    // arguments. Both the exit code and the accepted=1 line are required.
    bool logsIn(const QString& user, const QString& password)
    {
        const ToolRun r = mrvtool({"user", "check", "--db", home.database(), user, "-"}, password.toUtf8() + "\n");
        return r.code == 0 && r.out.contains("accepted=1");
    }
    // Deleting first keeps a single USRSCONF row, whether or not one existed. The assertions are
    // fatal to this helper alone: after a failure here the calling test goes on.
    void setPolicy(const char* policy)
    {
        ASSERT_EQ(home.db.Execute(Sql("delete from prms where nm='USRSCONF'")), 0);
        Sql ins("insert into prms (nm, val) values ('USRSCONF', ?)");
        ins << QString::fromLatin1(policy);
        ASSERT_EQ(home.db.Execute(ins), 0);
    }
};

TEST_F(LindqvarAdmin, PasswordsAreStoredAsHashesThatLogInWithTheHistoryThePolicyAsks)
{
    ASSERT_EQ(home.db.Execute(Sql("insert into sc (cod, sc, rtm) values ('bob', NULL, 0)")), 0);
    RawChannel channel(port);
    // The first field of the policy switches the history: the user's profile row changes under 1#3
    // and stays as it was under 0#3. The user "nobody" has no row in sc, so the answer is -1 and
    // no history appears, even with the switch on.
    const struct {
        const char* policy;
        QString user;
        QString password;
        const char* answer;
        bool history;
    } cases[] = {
        {"1#3", "bob", "Blue!Sky42x", "0", true},
        {"0#3", "bob", "Green!Sea43y", "0", false},
        {"0#3", "root", "Red!Mountain44zzz", "0", false}, // RPWD is added
        {"1#3", "nobody", "Grey!Rock45w", "-1", false},
    };
    for (const auto& c : cases) {
        setPolicy(c.policy);
        // Taken before the command, since the check at the end of the loop compares the two states
        // of the profile row with the history flag.
        const QString before = profile(c.user);
        EXPECT_EQ(decodedText(channel.call(43, toAnsi(c.user) + '\x01' + toAnsi(c.password))), c.answer)
            << c.user.toStdString();
        if (QByteArray(c.answer) == "0") {
            EXPECT_TRUE(stored(c.user).startsWith("$scrypt$")) << stored(c.user).toStdString();
            EXPECT_TRUE(logsIn(c.user, c.password)) << c.user.toStdString();
        }
        EXPECT_EQ(profile(c.user) != before, c.history) << c.user.toStdString();
    }
    // A request without the \x01 between user and password is refused as well.
    EXPECT_EQ(decodedText(channel.call(43, "bob")), "-1");
    EXPECT_TRUE(logText().contains("\x01" "Command43: 0 \r\n"));
    EXPECT_TRUE(logText().contains("Command43: Password updated from User: bob"));

    // A history that cannot be written keeps the old password: both go in
    // one transaction.
    setPolicy("1#3");
    // The trigger stops inserts of USR: rows in prms and leaves the table sc alone, so the
    // password itself could still be written. Policy 1#3 is needed here: under 0#3 no history
    // would be written and the trigger would not fire.
    ASSERT_EQ(home.db.Execute(Sql("create trigger nohistory before insert on prms when new.nm like 'USR:%' "
                                  "begin select raise(abort, 'refused'); end")),
              0);
    EXPECT_EQ(decodedText(channel.call(43, "bob\x01White!Snow46v")), "-1");
    // The password still valid is the one set by the second case, bob's last accepted change.
    EXPECT_TRUE(logsIn("bob", "Green!Sea43y"));
    EXPECT_FALSE(logsIn("bob", "White!Snow46v"));
    for (const char* secret : {"Blue!Sky42x", "Green!Sea43y", "Red!Mountain44zzz", "Grey!Rock45w", "White!Snow46v"})
        EXPECT_FALSE(logText().contains(secret)) << secret;
}

TEST_F(LindqvarAdmin, UserLogEntriesOfRemoteProgramsAreWrittenAsReceived)
{
    RawChannel channel(port);
    const QByteArray longText = "5#" + QByteArray(256, 'a');
    // A null entry means that the request must leave nothing in the user log. The %1 in an entry
    // is compared as it stands and marks the place of the date. In the third case a second # ends
    // the text, so just "first" is kept.
    const struct {
        QByteArray request;
        const char* answer;
        const char* entry; // the line of `mrvtool userlog dump` after the date, or null
    } cases[] = {
        {"1054#Scheduler\tbob\tprogram 3 saved", "0", "1054\t%1\tScheduler\tbob\tprogram 3 saved"},
        {"66#old id", "0", "5305\t%1\told id"},
        {"1077#first#second", "0", "5306\t%1\tfirst"},
        // A client's line break stays inside its entry; TAB still separates fields.
        {"1054#Scheduler\tbob\tdoor\r\n01/01/2026 00:00:00\tforged", "0",
         "1054\t%1\tScheduler\tbob\tdoor\\r\\n01/01/2026 00:00:00\tforged"},
        {longText, "-1", nullptr},
        {"no separator", "", nullptr},
        {"x12#text", "", nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decodedText(channel.call(44, c.request)), c.answer) << c.request.toStdString();
    const ToolRun dump = mrvtool({"userlog", "dump"});
    ASSERT_EQ(dump.code, 0) << dump.err.toStdString();
    // Other lines of the dump are dropped, so the count below is that of the entries alone.
    const QStringList entries = QString::fromLatin1(dump.out).split('\n').filter(QRegularExpression("^entry="));
    QStringList expected;
    for (const auto& c : cases)
        if (c.entry)
            expected << QString::fromLatin1(c.entry);
    // Fatal on purpose: the loop runs over entries and uses the same index in expected, which
    // would be out of range if there were more entries.
    ASSERT_EQ(entries.size(), expected.size()) << dump.out.toStdString();
    for (int i = 0; i < entries.size(); ++i) {
        // entry=<id> TAB <date and time> TAB <text>
        const QStringList f = entries[i].mid(6).split('\t');
        // Field 0 is the id, field 1 the date and the rest the text, whose own TABs the split had
        // cut. Rejoining puts them back and sets %1 for the date, which the test cannot foresee:
        // "1054, date, Scheduler, bob, program 3 saved" becomes the first case's entry.
        EXPECT_EQ(f.mid(0, 1).join('\t') + "\t%1\t" + f.mid(2).join('\t'), expected[i]);
    }
    EXPECT_TRUE(logText().contains("\x01" "Command44: 9 Subscript out of range"));
    EXPECT_TRUE(logText().contains("\x01" "Command44: 13 Type mismatch"));
}

TEST_F(LindqvarAdmin, FlagsAreOffAndTextEventsRefusedWithoutTheSwitches)
{
    RawChannel channel(port);
    for (int code : {46, 48, 50})
        EXPECT_EQ(decodedText(channel.call(code, " ")), "0") << code;
    const QByteArray refused = channel.call(49, "cam 3 text");
    EXPECT_EQ(refused.size(), 2); // an empty text
    EXPECT_EQ(decodedText(refused), "");
    EXPECT_TRUE(logText().contains("\x01" "Command49: "));
}

// A machine whose text events are kept with recordings, times stored as
// UTC and fine privileges in force; its broadcast messenger on a port of
// the test's own.
class LindqvarTextEvents : public Lindqvar {
protected:
    // The registry values are read once when the service starts, so they and the port in
    // config.ini must be written before the base SetUp.
    void SetUp() override
    {
        mrv::platform::Registry registry;
        ASSERT_TRUE(registry.writeDword(mrv::platform::kSuiteKey, "UTC", 1));
        ASSERT_TRUE(registry.writeDword(mrv::platform::kSuiteKey, "RecTextInFile", 1));
        ASSERT_TRUE(registry.writeDword(mrv::platform::kSuiteKey, "UserGranularity", 7));
        QUdpSocket probe;
        // Port 0 lets the system choose a free port. The number is read while the socket is still
        // bound, and the socket is closed so that socat can bind the same port later.
        ASSERT_TRUE(probe.bind(QHostAddress::LocalHost, 0));
        messengerPort = probe.localPort();
        probe.close();
        QFile config(home.path(QStringLiteral("config.ini")));
        ASSERT_TRUE(config.open(QIODevice::Append));
        config.write(QStringLiteral("MessengerPort=%1\r\n").arg(messengerPort).toUtf8());
        config.close();
        Lindqvar::SetUp();
    }
    int messengerPort = 0;
};

TEST_F(LindqvarTextEvents, FlagsReadAtStartAndTextEventsReachTheMachinesListeners)
{
    RawChannel channel(port);
    // Command 46 answers the UTC switch, 48 RecTextInFile and 50 UserGranularity, the last with
    // its stored value 7 and not merely as on or off.
    const struct {
        int code;
        const char* answer;
    } flags[] = {{46, "1"}, {48, "1"}, {50, "7"}};
    for (const auto& f : flags)
        EXPECT_EQ(decodedText(channel.call(f.code, " ")), f.answer) << f.code;
    // Read once at start: a later change is seen only after a restart.
    ASSERT_TRUE(mrv::platform::Registry().writeDword(mrv::platform::kSuiteKey, "RecTextInFile", 0));
    EXPECT_EQ(decodedText(channel.call(48, " ")), "1");

    const QString received = home.path(QStringLiteral("received.bin"));
    QProcess socat;
    socat.setStandardOutputFile(received);
    socat.start(QStringLiteral("socat"), {"-u", QStringLiteral("UDP-RECV:%1").arg(messengerPort), "-"});
    ASSERT_TRUE(socat.waitForStarted());
    // The length is given because the message holds zero bytes: 4 + 11 + 2 = 17. The literal is
    // split before "camera" because its c would otherwise be read as part of the hex escape.
    const QByteArray message("\x03\x00\x00\x00" "camera text\x00\x01", 17);
    // socat listens once it has bound the port; until then sends go nowhere.
    ASSERT_TRUE(waitFor([&] {
        EXPECT_EQ(decodedText(channel.call(49, message)), "0");
        return QFileInfo(received).size() > 0;
    }));
    QFile file(received);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The datagram is the message behind a four-byte 10, so 21 bytes are compared. Reading no
    // further matters, as repeated sends may have left more copies in the file.
    EXPECT_EQ(file.read(4 + message.size()), le32(10) + message);
    socat.kill();
    socat.waitForFinished();
}

// A suite service run by the pid-file backend; every other name is refused.
class LindqvarRestart : public Lindqvar {
protected:
    // The backend variable is set first because the helper and the service inherit it as child
    // processes, and the ServiceControl calls of this process depend on it too. The dummy service
    // must run before the tests ask for its pid.
    void SetUp() override
    {
        ::setenv("MORVANE_SERVICE_BACKEND", "pidfiles", 1);
        QProcess install;
        install.start(QString(mrv::test::program("platform_service_helper")), {"-INSTALL", "name=brastel"});
        ASSERT_TRUE(install.waitForFinished(60000));
        ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();
        std::string error;
        ASSERT_TRUE(ServiceControl::start("brastel", &error)) << error;
        Lindqvar::SetUp();
    }
    // The variable is removed last, since stopping the dummy service still needs the pid-file
    // backend. Removing it keeps the setting from the tests that follow in this process.
    void TearDown() override
    {
        Lindqvar::TearDown();
        ServiceControl::stop("brastel", std::chrono::seconds(20));
        ::unsetenv("MORVANE_SERVICE_BACKEND");
    }
};

TEST_F(LindqvarRestart, OnlyTheSuitesOwnServicesAreRestarted)
{
    RawChannel channel(port);
    // Kept to prove a real restart: an answer of 0 alone would not show that the process was
    // replaced, a different pid does.
    const auto first = ServiceControl::pid("brastel");
    ASSERT_TRUE(first.has_value());
    // The last case reaches the service brastel through the name U_DISKMONPRO, which the command
    // takes and also writes to the log. The two names built around "brastel" are refused as a
    // whole and not cut down to the part that would match.
    const struct {
        const char* name;
        const char* answer;
    } cases[] = {
        {"sshd", "-1"},
        {"brastel; touch pwned", "-1"},
        {"../brastel", "-1"},
        {"mellory", "-1"}, // of the suite, but not installed here
        {"U_DISKMONPRO", "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decodedText(channel.call(40, c.name)), c.answer) << c.name;
    const auto second = ServiceControl::pid("brastel");
    ASSERT_TRUE(second.has_value());
    EXPECT_NE(*second, *first);
    EXPECT_TRUE(logText().contains("\x01" "Command40: sshd is not a service of the suite"));
    EXPECT_TRUE(logText().contains("Command40: Restarting service U_DISKMONPRO"));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("pwned")));
}

// A service's description names the program it runs: the channel cannot
// write one, and one that others could have written is never started.
TEST_F(LindqvarRestart, APlantedServiceDescriptionRunsNothing)
{
    // The folder of the marker must exist. Without it the shell's redirection would fail, and a
    // missing marker would prove nothing.
    QDir(home.root()).mkpath(QStringLiteral("tmp"));
    const QString description = home.path(QStringLiteral("run/services/brastel.ini"));
    const QString marker = home.path(QStringLiteral("tmp/pwned"));
    const QByteArray planted = "executable=/bin/sh\narg=-c\narg=id > " + marker.toLatin1() + "\n";
    RawChannel channel(port);
    // Command 2 opens a file: the path, a zero byte and a mode byte. The answer -1 means that it
    // was not opened.
    EXPECT_EQ(channel.call(2, description.toLatin1() + '\0' + '\x02'), le32(-1));

    QFile file(description);
    // As the channel refuses, the test replaces the description itself, directly on disk.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(planted);
    file.close();
    // Write permission for the group is added to the bits already there; this is what marks the
    // description as one that others could have written.
    ASSERT_TRUE(file.setPermissions(file.permissions() | QFileDevice::WriteGroup));
    // The same request is answered 0 in the test above, so the changed description is what makes
    // the difference here.
    EXPECT_EQ(decodedText(channel.call(40, "U_DISKMONPRO")), "-1");
    EXPECT_FALSE(QFileInfo::exists(marker));
    EXPECT_TRUE(logText().contains("refused its description"));
}

} // namespace
