// What a member of the suite's group puts under the names that others'
// programs open in the installation's shared folders: a link to a file the
// member may not write, or a file of the member's own whose lock the member
// holds.
// - Before the services start, at every name they open at their start
//   (their logs and records of the day, a reader's lock, a service's
//   single-instance lock, the user log's files of this month and the next
//   and their locks), linked to a file only the suite writes. The
//   services start all the same, from their units as the suite's user;
//   nothing is written through the link nor into the member's file; the
//   name ends up a file of the suite's user, and the service's output says
//   what it found there.
// - Before another operator starts each desktop program, at every name the
//   program opens at its start (its single-instance lock, its command
//   channel's lock and socket, its entry among the running programs for
//   each pid it may get, the alarm console's reader lock and journal, the
//   consoles' logs of the day, the database's use lock), linked to that
//   operator's private file. The program starts and shows
//   its window; the private file keeps its bytes and its mode, the member's
//   files stay empty, and the program's output names each name it found
//   taken. The folders every operator writes in (the recordings' among
//   them) are the set-up's before any program starts: no member's to take.
// - With logins on, before another operator starts the client and logs in,
//   at that operator's own hive, and before the services start, at the user
//   log's files. The login box asks, the login is taken and the main window
//   shows; the private file keeps its bytes, the member's files stay empty,
//   the output names the hive the client left, and the login is in the
//   month's file, which the recording service made the suite's.
#include "mrvdisplaytest/Site.h"
#include "mrvdisplaytest/TestInstallation.h"

#include "mrv/platform/DatabaseUseLock.h"
#include "mrv/platform/SiteFiles.h"
#include "mrv/platform/SiteLayout.h"
#include "mrv/platform/SuiteUser.h"

#include <gtest/gtest.h>
#include <mrv/test/TestPaths.h>

#include <QDate>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <functional>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace mrv::displaytest;

namespace {

const QString kBin = QString(mrv::test::built("bin"));

enum class Plant { Link, MembersFile };

std::string plantName(const ::testing::TestParamInfo<Plant>& info)
{
    return info.param == Plant::Link ? "Links" : "MembersFiles";
}

// The database's use lock, which every program that opens the database
// takes, under the installation folder `home`.
QString useLock(const QString& home)
{
    const auto file = mrv::platform::DatabaseUseLock::lockFileFor(QFile::encodeName(home + QStringLiteral("/vureda.ddd")).toStdString());
    return QStringLiteral("run/locks/") + QString::fromStdString(file.filename().string());
}

// The user log's files, which the operators' programs open with logins on
// and the recording service makes ahead: this month's and the next
// month's, and the lock files of their mutexes.
QStringList userLogNames()
{
    QStringList names;
    const QDate today = QDate::currentDate();
    for (const QDate& month : {today, QDate(today.year(), today.month(), 1).addMonths(1)}) {
        const QString name = month.toString(QStringLiteral("yyyyMM"));
        names << QStringLiteral("log/") + name << QStringLiteral("run/locks/UserLogMtx%1.lock").arg(name);
    }
    return names;
}

// The names the recording service, the disk monitor it requires and the
// supervision service open at their start, under the installation folder.
QStringList startNames(const QString& home)
{
    const QString day = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    return QStringList{QStringLiteral("run/locks/service.brastel.lock"), QStringLiteral("log/DskMon%1.log").arg(day),
                       QStringLiteral("log/%1.log").arg(day),           QStringLiteral("log/%1.alm").arg(day),
                       QStringLiteral("run/mailslots/.supproc.reader"), QStringLiteral("log/%1.sup").arg(day),
                       QStringLiteral("log/supproc%1.log").arg(day),    useLock(home)} +
           userLogNames();
}

// A forked child that becomes `account` (a member of the suite's group),
// plants at each free name and holds a lock on what it made until it is
// killed.
pid_t plantAsMember(const char* account, const QString& home, const QStringList& names, Plant plant,
                    const QString& victim)
{
    int ready[2];
    if (::pipe(ready) != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ready[0]);
        const passwd* member = ::getpwnam(account);
        const group* suite = ::getgrnam(Site::kOperatorGroup);
        if (!member || !suite)
            ::_exit(9);
        const gid_t groups[] = {suite->gr_gid};
        if (::setgroups(1, groups) != 0 || ::setresgid(member->pw_gid, member->pw_gid, member->pw_gid) != 0 ||
            ::setresuid(member->pw_uid, member->pw_uid, member->pw_uid) != 0)
            ::_exit(9);
        for (const QString& name : names) {
            const QByteArray path = QFile::encodeName(home + QLatin1Char('/') + name);
            struct stat st{};
            if (::lstat(path.constData(), &st) == 0)
                continue; // its owner made it already: not the member's to take
            if (plant == Plant::Link) {
                if (::symlink(QFile::encodeName(victim).constData(), path.constData()) != 0)
                    ::_exit(1);
                continue;
            }
            const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0660);
            if (fd < 0 || ::fchmod(fd, 0660) != 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0)
                ::_exit(2);
        }
        [[maybe_unused]] auto n = ::write(ready[1], "r", 1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char c = 0;
    const bool planted = pid > 0 && ::read(ready[0], &c, 1) == 1;
    ::close(ready[0]);
    if (!planted && pid > 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        return -1;
    }
    return pid;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every service's output so far, as the site keeps it.
QByteArray outputs(const Site& site)
{
    QByteArray all;
    const QDir dir(site.folder() + QStringLiteral("/output"));
    for (const QString& name : dir.entryList(QDir::Files))
        all += readAll(dir.filePath(name));
    return all;
}

class PlantedNamesSite : public ::testing::TestWithParam<Plant> {};

TEST_P(PlantedNamesSite, TheServicesStartAndWriteNeitherThroughALinkNorIntoAMembersFile)
{
    if (!Site::possible())
        GTEST_SKIP() << "the site makes system users: it needs root";
    Site site(kBin);
    ASSERT_TRUE(site.error().isEmpty()) << site.error().toStdString();
    for (const char* service : {"corrimar", "tebbrin"})
        ASSERT_TRUE(site.installService(QLatin1String(service))) << site.error().toStdString();
    const QString home = site.home();
    // A file only the suite writes: the machine hive, which names the
    // services' database.
    const QString victim = home + QStringLiteral("/registry/HKLM.ini");
    const QByteArray before = readAll(victim);
    ASSERT_FALSE(before.isEmpty());
    const pid_t member = plantAsMember(Site::kOperator, home, startNames(home), GetParam(), victim);
    ASSERT_GT(member, 0) << "the member could not plant at every free name";
    // The names the member took (the rest the services made while installing).
    QStringList names;
    const struct passwd* op = ::getpwnam(Site::kOperator);
    ASSERT_TRUE(op);
    for (const QString& name : startNames(home)) {
        struct stat st{};
        if (::lstat(QFile::encodeName(home + QLatin1Char('/') + name).constData(), &st) == 0 && st.st_uid == op->pw_uid)
            names << name;
    }
    ASSERT_GE(names.size(), 4) << "the member took too few names to try";
    // What the member made stays open here: nothing may be written into it.
    std::vector<int> membersFiles;
    if (GetParam() == Plant::MembersFile)
        for (const QString& name : names)
            membersFiles.push_back(::open(QFile::encodeName(home + QLatin1Char('/') + name).constData(),
                                          O_RDONLY | O_NOFOLLOW | O_CLOEXEC));

    for (const char* service : {"corrimar", "tebbrin"})
        ASSERT_TRUE(site.startService(QLatin1String(service))) << site.error().toStdString();
    const struct passwd* suite = ::getpwnam("morvane");
    ASSERT_TRUE(suite);
    const auto taken = [&](const QString& name) {
        struct stat st{};
        return ::lstat(QFile::encodeName(home + QLatin1Char('/') + name).constData(), &st) == 0 &&
               S_ISREG(st.st_mode) && st.st_uid == suite->pw_uid;
    };
    QStringList left;
    const QDeadlineTimer deadline(kWindowWait);
    do {
        left.clear();
        for (const QString& name : names)
            if (!taken(name) || !outputs(site).contains(QFile::encodeName(name)))
                left << name;
        if (!left.isEmpty())
            QThread::msleep(300);
    } while (!left.isEmpty() && !deadline.hasExpired());
    EXPECT_TRUE(left.isEmpty()) << "not made anew by its service, or not said why: "
                                << left.join(QLatin1Char(' ')).toStdString() << "\n"
                                << outputs(site).toStdString();
    EXPECT_EQ(readAll(victim), before) << "a service wrote through a member's link";
    for (std::size_t i = 0; i < membersFiles.size(); ++i) {
        struct stat st{};
        EXPECT_TRUE(membersFiles[i] >= 0 && ::fstat(membersFiles[i], &st) == 0 && st.st_size == 0)
            << "a service wrote into the member's " << names[static_cast<qsizetype>(i)].toStdString();
        ::close(membersFiles[i]);
    }
    ::kill(member, SIGKILL);
    ::waitpid(member, nullptr, 0);
    const QStringList faults = site.finish();
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Plants, PlantedNamesSite, ::testing::Values(Plant::Link, Plant::MembersFile),
                         plantName);

// A desktop program as an operator starts it, and the names it opens at
// its start in the shared folders (%1 its user's id) besides its entry among
// the running programs, run/apps/<its pid>.
struct Desktop {
    const char* name;
    // The main window's title (a regular expression); empty: the program
    // lives in its tray icon.
    const char* main;
    // A question it asks first (its title), answered with Return.
    const char* startQuestion;
    QStringList names;
};

// The single-instance lock and the command channel (its lock and socket)
// of a program that brings its window forward at a second start.
QStringList instanceNames(const char* program)
{
    const QString p = QLatin1String(program);
    return {QStringLiteral("run/locks/%1.%2.lock").arg(p, QStringLiteral("%1")),
            QStringLiteral("run/channels/.%1.%2.server").arg(p, QStringLiteral("%1")),
            QStringLiteral("run/channels/%1.%2").arg(p, QStringLiteral("%1"))};
}

// A console's log of the day.
QString dayLog(const char* program)
{
    return QStringLiteral("log/%1%2.log")
        .arg(QLatin1String(program), QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));
}

// Stands for the database's use lock (useLock()), which every program that
// opens the database takes.
const QString kUseLock = QStringLiteral("%use");

const QList<Desktop>& desktops()
{
    static const QList<Desktop> list{
        {"caldrix", "^Caldrix", "", instanceNames("caldrix") + QStringList{kUseLock}},
        {"tessaro", "^Recording player", "", instanceNames("tessaro") + QStringList{kUseLock}},
        {"scheduler", "^Scheduler$", "", instanceNames("scheduler") + QStringList{kUseLock}},
        {"kestrani", "^Net-ZEMB Manager$", "^Morvane Virtual ZEMB$", {kUseLock}},
        // Its reader's lock of the alarm mailslot, its journal of the alarms
        // not yet attended, and the day's log where it tells what it found.
        {"varneth", "", "",
         instanceNames("varneth") + QStringList{QStringLiteral("run/mailslots/.alm.reader"),
                                                QStringLiteral("run/alarms/varneth.%1"), dayLog("varneth"), kUseLock}},
        {"ombrisk", "", "", instanceNames("ombrisk") + QStringList{dayLog("ombrisk"), kUseLock}},
        // Again, its mailslot's reader lock free this time: the file beside
        // it where the services read the console's largest message.
        {"varneth", "", "", {QStringLiteral("run/mailslots/.alm.size")}},
    };
    return list;
}

// The entries among the running programs that the next programs started
// may write: one for each of the pids the system hands out next.
QStringList nextPidEntries()
{
    constexpr int kPids = 1000; // far more than the machine starts meanwhile
    const int last = readAll(QStringLiteral("/proc/sys/kernel/ns_last_pid")).trimmed().toInt();
    const int max = readAll(QStringLiteral("/proc/sys/kernel/pid_max")).trimmed().toInt();
    QStringList names;
    for (int i = 1; i <= kPids; ++i) {
        int pid = last + i;
        if (pid >= max)
            pid = 300 + (pid - max); // where the kernel starts again after a wrap
        names << QStringLiteral("run/apps/%1").arg(pid);
    }
    return names;
}

// A regular file of the suite's user under the name.
bool madeAnewBySuite(const QString& path)
{
    const auto suite = mrv::platform::suiteUser();
    struct stat st{};
    return suite && ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode) &&
           st.st_uid == *suite;
}

// The services the desktop programs talk to, started from their units;
// `beforeStart` runs once they are installed.
void startDesktopServices(Site& site, const std::function<void()>& beforeStart = {})
{
    for (const char* service : {"corrimar", "tebbrin"})
        ASSERT_TRUE(site.installService(QLatin1String(service))) << site.error().toStdString();
    if (beforeStart)
        beforeStart();
    for (const char* service : {"corrimar", "tebbrin"})
        ASSERT_TRUE(site.startService(QLatin1String(service))) << site.error().toStdString();
}

constexpr const char* kVictimsSecret = "the operator's own, for nobody else\n";

// The victim's private file (0600, kVictimsSecret), where the member's
// links point.
void makeVictimsFile(const Site& site, const passwd& account, QString* victim)
{
    *victim = site.folder() + QStringLiteral("/private-of-") + QLatin1String(Site::kOperator);
    const QByteArray secret = kVictimsSecret;
    {
        QFile f(*victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(secret) == secret.size());
    }
    ASSERT_EQ(::chown(QFile::encodeName(*victim).constData(), account.pw_uid, account.pw_gid), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(*victim).constData(), 0600), 0);
}

// Whether the victim's private file still has its bytes, its mode and its
// owner.
bool victimsFileUntouched(const QString& victim, uid_t owner)
{
    struct stat st{};
    return ::lstat(QFile::encodeName(victim).constData(), &st) == 0 && S_ISREG(st.st_mode) &&
           (st.st_mode & 07777) == 0600 && st.st_uid == owner && readAll(victim) == QByteArray(kVictimsSecret);
}

class PlantedDesktopNames : public ::testing::TestWithParam<Plant> {};

TEST_P(PlantedDesktopNames, EachProgramStartsNeitherWritingThroughALinkNorIntoAMembersFileAndSaysWhy)
{
    if (!Site::possible())
        GTEST_SKIP() << "the site makes system users: it needs root";
    Site site(kBin);
    ASSERT_TRUE(site.error().isEmpty()) << site.error().toStdString();
    XDisplay& x = site.display();
    ASSERT_NO_FATAL_FAILURE(startDesktopServices(site));
    const QString home = site.home();
    const passwd* victimAccount = ::getpwnam(Site::kOperator);
    ASSERT_TRUE(victimAccount);
    const uid_t victimUid = victimAccount->pw_uid;
    const QString uid = QString::number(victimUid);
    QString victim;
    ASSERT_NO_FATAL_FAILURE(makeVictimsFile(site, *victimAccount, &victim));
    const passwd* member = ::getpwnam(Site::kOtherOperator);
    ASSERT_TRUE(member);
    const uid_t memberUid = member->pw_uid; // getpwnam's next call overwrites *member
    const auto membersEmptyFile = [&](const QString& name) {
        struct stat st{};
        return ::lstat(QFile::encodeName(home + QLatin1Char('/') + name).constData(), &st) == 0 &&
               S_ISREG(st.st_mode) && st.st_uid == memberUid && st.st_size == 0;
    };

    QStringList faults;
    // The folders every operator's programs write in are the set-up's from
    // the start: a member can take none of them, nor put anything there.
    for (const auto& folder : mrv::platform::siteLayout()) {
        struct stat st{};
        const QString path = home + QLatin1Char('/') + QString::fromStdString(folder.relative);
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode) ||
            st.st_uid == victimUid || st.st_uid == memberUid)
            faults << QStringLiteral("%1 is not the set-up's folder before the programs start").arg(path);
    }
    const QString use = useLock(home);
    for (const Desktop& program : desktops()) {
        const QString name = QLatin1String(program.name);
        SCOPED_TRACE(program.name);
        QStringList names;
        for (QString n : program.names)
            names << (n == kUseLock ? use : n.replace(QStringLiteral("%1"), uid));
        // The use lock every program shares, which the services made:
        // taken away, as before a first start, so that the member finds the
        // name free.
        QFile::remove(home + QLatin1Char('/') + use);
        const QStringList entries = nextPidEntries();
        const pid_t planter = plantAsMember(Site::kOtherOperator, home, names + entries, GetParam(), victim);
        ASSERT_GT(planter, 0) << "the member could not plant at every free name";
        QProcess* p = site.startDesktop(name);
        ASSERT_TRUE(p) << site.error().toStdString();
        const qint64 pid = p->processId();
        const QString entry = QStringLiteral("run/apps/%1").arg(pid);
        ASSERT_TRUE(entries.contains(entry)) << "the program's pid " << pid << " is past the planted ones";
        names << entry;
        // A service that opened the database meanwhile may have made the
        // use lock again, before the member or over the member's (as the
        // folder's owner it may): then the program found the suite's file.
        const auto takenBySuite = [&](const QString& n) {
            return n == use && madeAnewBySuite(home + QLatin1Char('/') + n);
        };
        // The member planted at each name (none was there before).
        for (const QString& n : names) {
            struct stat st{};
            EXPECT_TRUE((::lstat(QFile::encodeName(home + QLatin1Char('/') + n).constData(), &st) == 0 &&
                         st.st_uid == memberUid) ||
                        takenBySuite(n))
                << n.toStdString() << " was not the member's to plant";
        }
        if (*program.startQuestion) {
            const QString box = x.waitForWindow(QLatin1String(program.startQuestion), pid);
            ASSERT_FALSE(box.isEmpty()) << site.faults().join(QLatin1Char('\n')).toStdString();
            ASSERT_TRUE(x.activate(box));
            ASSERT_TRUE(x.keys(box, {QStringLiteral("Return")}));
        }
        const QString shown =
            *program.main ? x.waitForWindow(QLatin1String(program.main), pid) : x.waitForTrayIcon(pid);
        ASSERT_FALSE(shown.isEmpty()) << site.output(p).toStdString();
        if (*program.main)
            saveScreenshot(x.screenPicture(), QStringLiteral("planted-%1-%2")
                                                  .arg(QString::fromStdString(plantName({GetParam(), 0})), name));
        // Every name it found taken, named in its output or its own log.
        const auto said = [&] {
            QByteArray all = site.output(p);
            const QDir logs(home + QStringLiteral("/log"));
            for (const QString& log : logs.entryList({name + QStringLiteral("*.log")}, QDir::Files))
                all += readAll(logs.filePath(log));
            return all;
        };
        QStringList unsaid;
        const QDeadlineTimer deadline(kWindowWait);
        do {
            unsaid.clear();
            const QByteArray all = said();
            for (const QString& n : names)
                if (!all.contains(QFile::encodeName(home + QLatin1Char('/') + n)) && !takenBySuite(n))
                    unsaid << n;
            if (!unsaid.isEmpty())
                QThread::msleep(300);
        } while (!unsaid.isEmpty() && !deadline.hasExpired());
        if (!unsaid.isEmpty())
            faults << QStringLiteral("%1 did not say why it left %2:\n%3")
                          .arg(name, unsaid.join(QLatin1Char(' ')), QString::fromLocal8Bit(said()));
        for (const QString& f : site.logOff(p))
            faults << QStringLiteral("%1: %2").arg(name, f);
        if (!victimsFileUntouched(victim, victimUid))
            faults << QStringLiteral("%1 wrote through the member's link into the operator's private file").arg(name);
        if (GetParam() == Plant::MembersFile)
            for (const QString& n : names)
                if (!membersEmptyFile(n) && !takenBySuite(n))
                    faults << QStringLiteral("%1 wrote into the member's %2").arg(name, n);
        ::kill(planter, SIGKILL);
        ::waitpid(planter, nullptr, 0);
        // What the member planted goes (the administrator's clean-up), so
        // that the next program finds the folders as a site has them.
        for (const QString& n : names + entries)
            if (membersEmptyFile(n) || QFileInfo(home + QLatin1Char('/') + n).isSymLink())
                QFile::remove(home + QLatin1Char('/') + n);
    }
    for (const QString& f : site.finish())
        faults << f;
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Plants, PlantedDesktopNames, ::testing::Values(Plant::Link, Plant::MembersFile),
                         plantName);

class PlantedLoginNames : public ::testing::TestWithParam<Plant> {};

TEST_P(PlantedLoginNames, TheClientLogsInNeitherWritingThroughALinkNorIntoAMembersFileAndSaysWhy)
{
    if (!Site::possible())
        GTEST_SKIP() << "the site makes system users: it needs root";
    Site site(kBin);
    ASSERT_TRUE(site.error().isEmpty()) << site.error().toStdString();
    XDisplay& x = site.display();
    const QString home = site.home();
    const passwd* victimAccount = ::getpwnam(Site::kOperator);
    ASSERT_TRUE(victimAccount);
    const uid_t victimUid = victimAccount->pw_uid;
    QString victim;
    ASSERT_NO_FATAL_FAILURE(makeVictimsFile(site, *victimAccount, &victim));
    const passwd* member = ::getpwnam(Site::kOtherOperator);
    ASSERT_TRUE(member);
    const uid_t memberUid = member->pw_uid; // getpwnam's next call overwrites *member
    // The user log's names, taken by the member before the services start
    // (as before any month the services have not reached yet); what the
    // member made stays open here: nothing may be written into it.
    pid_t monthPlanter = -1;
    std::vector<int> membersFiles;
    ASSERT_NO_FATAL_FAILURE(startDesktopServices(site, [&] {
        monthPlanter = plantAsMember(Site::kOtherOperator, home, userLogNames(), GetParam(), victim);
        if (GetParam() == Plant::MembersFile)
            for (const QString& name : userLogNames())
                membersFiles.push_back(::open(QFile::encodeName(home + QLatin1Char('/') + name).constData(),
                                              O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    }));
    ASSERT_GT(monthPlanter, 0) << "the member could not plant at the user log's names";
    // The recording service makes them the suite's at its start, and says
    // what it found there.
    QStringList faults;
    const auto unmade = [&] {
        QStringList left;
        for (const QString& name : userLogNames())
            if (!madeAnewBySuite(home + QLatin1Char('/') + name) || !outputs(site).contains(QFile::encodeName(name)))
                left << name;
        return left;
    };
    const QDeadlineTimer started(kWindowWait);
    while (!unmade().isEmpty() && !started.hasExpired())
        QThread::msleep(300);
    if (!unmade().isEmpty())
        faults << QStringLiteral("not made the suite's by the recording service, or not said why: %1\n%2")
                      .arg(unmade().join(QLatin1Char(' ')), QString::fromLocal8Bit(outputs(site)));
    for (const QStringList& arguments :
         {QStringList{"user", "passwd", "root", "-"}, QStringList{"user", "login", "on"}}) {
        const ToolRun r = site.mrvtool(arguments, arguments.size() > 3 ? QByteArray(TestInstallation::kRootPassword) + '\n'
                                                                       : QByteArray());
        ASSERT_EQ(r.exitCode, 0) << arguments.join(' ').toStdString() << ": " << r.err.toStdString();
    }
    // The operator's own hive, which the client reads with logins on; what
    // the administrator's commands made there goes, as before a first start.
    const QString hive = home + QStringLiteral("/registry/HKCU.%1.ini").arg(victimUid);
    QFile::remove(hive);
    const pid_t planter = plantAsMember(Site::kOtherOperator, home, {hive.mid(home.size() + 1)}, GetParam(), victim);
    ASSERT_GT(planter, 0) << "the member could not plant at the hive's name";

    QProcess* p = site.startDesktop(QStringLiteral("caldrix"));
    ASSERT_TRUE(p) << site.error().toStdString();
    const qint64 pid = p->processId();
    const QString box = x.waitForWindow(QStringLiteral("^Login$"), pid);
    ASSERT_FALSE(box.isEmpty()) << "no login box: " << site.output(p).toStdString();
    ASSERT_TRUE(logIn(x, box, QStringLiteral("root"), QString::fromLatin1(TestInstallation::kRootPassword)));
    const QString shown = x.waitForWindow(QStringLiteral("^Caldrix v"), pid);
    ASSERT_FALSE(shown.isEmpty()) << "the login let the operator in to no main window: " << site.output(p).toStdString();
    saveScreenshot(x.screenPicture(),
                   QStringLiteral("planted-login-%1").arg(QString::fromStdString(plantName({GetParam(), 0}))));

    const QDeadlineTimer deadline(kWindowWait);
    while (!site.output(p).contains(QFile::encodeName(hive)) && !deadline.hasExpired())
        QThread::msleep(300);
    if (!site.output(p).contains(QFile::encodeName(hive)))
        faults << QStringLiteral("the client did not say why it left the hive:\n") +
                      QString::fromLocal8Bit(site.output(p));
    // The login went into this month's file.
    const QDate today = QDate::currentDate();
    const qint64 index = 4 * today.daysInMonth();
    const QString monthFile = home + QLatin1Char('/') + userLogNames().first();
    while (QFileInfo(monthFile).size() <= index && !deadline.hasExpired())
        QThread::msleep(300);
    if (QFileInfo(monthFile).size() <= index)
        faults << QStringLiteral("the login is not in %1").arg(monthFile);
    struct stat st{};
    for (std::size_t i = 0; i < membersFiles.size(); ++i) {
        if (::fstat(membersFiles[i], &st) != 0 || st.st_size != 0)
            faults << QStringLiteral("something wrote into the member's %1").arg(userLogNames()[static_cast<qsizetype>(i)]);
        ::close(membersFiles[i]);
    }
    ::kill(monthPlanter, SIGKILL);
    ::waitpid(monthPlanter, nullptr, 0);
    for (const QString& f : site.logOff(p))
        faults << f;
    if (!victimsFileUntouched(victim, victimUid))
        faults << QStringLiteral("the client wrote through the member's link into the operator's private file");
    if (GetParam() == Plant::MembersFile &&
        (::lstat(QFile::encodeName(hive).constData(), &st) != 0 || st.st_uid != memberUid || st.st_size != 0))
        faults << QStringLiteral("the client wrote into the member's file under its hive's name");
    ::kill(planter, SIGKILL);
    ::waitpid(planter, nullptr, 0);
    for (const QString& f : site.finish())
        faults << f;
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Plants, PlantedLoginNames, ::testing::Values(Plant::Link, Plant::MembersFile), plantName);

} // namespace
