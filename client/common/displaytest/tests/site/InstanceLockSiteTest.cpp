// A desktop program's single-instance lock held, under the operator's name
// for it, by a file of another user's that the operator may not remove, in a
// session without a runtime folder of its own where the program could keep
// its lock instead: the program does not start, and the operator reads why
// in a box (inside the work area, its text from the catalogue) that names
// the file's owner and what to do; the program's log says the same. Before,
// the refusal was written on standard error alone, which an operator at a
// desktop never sees.
#include "mrvdisplaytest/Site.h"
#include "mrvdisplaytest/SiteChecks.h"
#include "mrvdisplaytest/TestInstallation.h"

#include <gtest/gtest.h>
#include <mrv/test/TestPaths.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace mrv::displaytest;

namespace {

const QString kBin = QString(mrv::test::built("bin"));

// Makes `path` as the user `owner` (0600), as that user's own program
// would; false when it could not.
bool makeAs(const passwd& owner, const QByteArray& path)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(owner.pw_gid, owner.pw_gid, owner.pw_gid) != 0 ||
            ::setresuid(owner.pw_uid, owner.pw_uid, owner.pw_uid) != 0)
            ::_exit(9);
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        ::_exit(fd >= 0 ? 0 : 1);
    }
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(InstanceLockSite, AProgramWhoseLockAnotherUserHoldsSaysWhoOnTheScreenAndInItsLog)
{
    if (!Site::possible())
        GTEST_SKIP() << "the site makes system users: it needs root";
    Site site(kBin);
    ASSERT_TRUE(site.error().isEmpty()) << site.error().toStdString();
    XDisplay& x = site.display();
    const passwd* op = ::getpwnam(Site::kOperator);
    ASSERT_TRUE(op);
    const uid_t operatorUid = op->pw_uid;
    // The holder: the suite's user, whose files in the sticky lock folder
    // no operator may replace.
    const passwd* holder = ::getpwnam("morvane");
    ASSERT_TRUE(holder);
    const QString lock = site.home() + QStringLiteral("/run/locks/ombrisk.%1.lock").arg(operatorUid);
    ASSERT_TRUE(makeAs(*holder, QFile::encodeName(lock)));
    // The operator's session has no runtime folder of its own: the one its
    // environment names is not the operator's.
    const QByteArray runtime = QFile::encodeName(site.folder() + QStringLiteral("/operator/run"));
    ASSERT_EQ(::chown(runtime.constData(), 0, 0), 0);
    // Qt then makes one of its own in the temporary folder, which goes with
    // the test.
    const QString fallback = QStringLiteral("/tmp/runtime-") + QLatin1String(Site::kOperator);
    const bool hadFallback = QFileInfo::exists(fallback);

    QProcess* p = site.startDesktop(QStringLiteral("ombrisk"));
    ASSERT_TRUE(p) << site.error().toStdString();
    // The refusal box carries the program's own box title.
    const QString box = x.waitForWindow(QStringLiteral("^Supervision$"), p->processId());
    ASSERT_FALSE(box.isEmpty()) << site.output(p).toStdString();
    const QString text = messageText(x, box);
    EXPECT_TRUE(text.contains(QStringLiteral("morvane")) && text.contains(lock)) << text.toStdString();
    EXPECT_EQ(windowProblems(x, box), QStringList());
    saveScreenshot(x.screenPicture(), QStringLiteral("instance-lock-site-refused"));
    ASSERT_TRUE(x.activate(box));
    ASSERT_TRUE(x.keys(box, {QStringLiteral("Return")}));
    EXPECT_TRUE(site.waitForEnd(p));
    const QByteArray log = readAll(site.home() + QStringLiteral("/log/ombrisk") +
                                   QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".log"));
    EXPECT_TRUE(log.contains("cannot start") && log.contains("morvane") && log.contains(QFile::encodeName(lock)))
        << log.toStdString();
    const QStringList faults = site.finish();
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    if (!hadFallback)
        QDir(fallback).removeRecursively();
}

} // namespace
