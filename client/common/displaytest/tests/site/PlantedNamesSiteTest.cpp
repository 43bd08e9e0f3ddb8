// What a member of the suite's group puts, before the services start, under
// every name they open in the installation's shared folders (their logs and
// records of the day, a reader's lock, a service's single-instance lock): a
// link to a file only the suite writes, or a file of the member's own whose
// lock the member holds. The services start all the same, from their units
// as the suite's user; nothing is written through the link nor into the
// member's file; the name ends up a file of the suite's user, and the
// service's output says what it found there.
#include "mrvdisplaytest/Site.h"

#include <gtest/gtest.h>
#include <mrv/test/TestPaths.h>

#include <QDate>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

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

// The names the recording service, the disk monitor it requires and the
// supervision service open at their start, under the installation folder.
QStringList startNames()
{
    const QString day = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    return {QStringLiteral("run/locks/service.brastel.lock"), QStringLiteral("log/DskMon%1.log").arg(day),
            QStringLiteral("log/%1.log").arg(day),           QStringLiteral("log/%1.alm").arg(day),
            QStringLiteral("run/mailslots/.supproc.reader"), QStringLiteral("log/%1.sup").arg(day),
            QStringLiteral("log/supproc%1.log").arg(day)};
}

// A forked child that becomes the operator (a member of the suite's group),
// plants at each name and holds a lock on what it made until it is killed.
pid_t plantAsMember(const QString& home, const QStringList& names, Plant plant, const QString& victim)
{
    int ready[2];
    if (::pipe(ready) != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ready[0]);
        const passwd* member = ::getpwnam(Site::kOperator);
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
                continue; // the service made it while installing: its own, not the member's to take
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
    const pid_t member = plantAsMember(home, startNames(), GetParam(), victim);
    ASSERT_GT(member, 0) << "the member could not plant at every free name";
    // The names the member took (the rest the services made while installing).
    QStringList names;
    const struct passwd* op = ::getpwnam(Site::kOperator);
    ASSERT_TRUE(op);
    for (const QString& name : startNames()) {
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
                         [](const auto& info) {
                             return std::string(info.param == Plant::Link ? "Links" : "MembersFiles");
                         });

} // namespace
