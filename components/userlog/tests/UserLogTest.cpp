// The user action log: month files written by several processes at once,
// the month's mutex, old months removed, ranges read back, mrvtool's dump.
#include "database/DateValue.h"
#include "mrvuserlog/UserLogFile.h"
#include "mrvuserlog/UserLogWriter.h"

#include "mrv/platform/NamedMutex.h"
#include "mrv/platform/SiteFiles.h"
#include "mrv/platform/SuiteUser.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <mrv/test/TestPaths.h>

using namespace mrv::userlog;

namespace {

// Fixture that keeps every test in a log folder of its own. The test framework builds a new object
// for each test, so `home` is a new temporary directory each time and `clock` is back at its
// starting value.
class UserLog : public ::testing::Test {
protected:
    // The log's paths are taken from this variable, so it has to be set before a test asks for a
    // path or opens a writer. Forked children and started programs inherit it, which is how they
    // reach the same folder as the test.
    void SetUp() override { ::setenv("MORVANE_HOME", home.path().toLocal8Bit().constData(), 1); }
    void TearDown() override { ::unsetenv("MORVANE_HOME"); }

    // A writer whose clock stands at `at` (moved by setting `clock`).
    std::unique_ptr<UserLogWriter> writer(const QString& source = QStringLiteral("Client"))
    {
        auto w = std::make_unique<UserLogWriter>(source);
        w->setUser(QStringLiteral("op1"));
        // Reads the member at each call instead of a copy, so assigning `clock` later moves a
        // writer that is already open. The lambda holds `this`, so the writer must not outlive the
        // fixture.
        w->setClock([this] { return clock; });
        return w;
    }
    // Reads a month back whole: the bounds 0 to 1e9 are day numbers wide enough to leave no entry
    // out. The month's length is passed because it gives the number of 4-byte slots before the
    // first entry. A failed read is recorded but does not stop the test, so callers check the size
    // before they index the list.
    QList<UserLogEntry> month(const QDate& d)
    {
        QList<UserLogEntry> entries;
        QString error;
        EXPECT_TRUE(ReadMonth(MonthFilePath(d), d.daysInMonth(), 0, 1e9, entries, &error)) << error.toStdString();
        return entries;
    }

    QTemporaryDir home;
    QDateTime clock{QDate(2026, 12, 3), QTime(10, 0)};
};

TEST_F(UserLog, DaySlotsEntriesAndTexts)
{
    auto w = writer();
    ASSERT_EQ(w->OpenUserLog(), 0);
    const QString path = MonthFilePath(clock.date());
    // Nothing has been written yet, so December gives 31 slots of 4 bytes, 124 in all.
    EXPECT_EQ(QFileInfo(path).size(), 31 * 4) << "a new file is the zeroed day index";
    EXPECT_EQ(QFileInfo(path).permissions() & (QFile::ReadOther | QFile::WriteOther), 0);
    // Members of the group append to one and the same file, so group write must be on while others
    // get nothing.
    EXPECT_EQ(QFileInfo(path).permissions() & QFile::WriteGroup, QFile::WriteGroup);

    w->WriteUserLog(159, QString());
    clock = clock.addSecs(60);
    w->WriteUserLog(5007, QStringLiteral("Müller"));
    // Skips the 4th, so that its slot can be seen to stay 0.
    clock = QDateTime(QDate(2026, 12, 5), QTime(8, 0));
    // The TAB inside the text is the same character that joins the fields, so this one text reads
    // back as two fields, and the blank before it is kept.
    w->WriteUserLog(5068, QStringLiteral("Logs \tLogin"));

    const auto index = ReadDayIndex(path, 31);
    ASSERT_TRUE(index);
    // Slots are indexed from 0, so the 3rd is at(2). Positions count from 1: the index takes 124
    // bytes and the first entry stands at 125. That leaves 0 free to mean a day without entries.
    EXPECT_EQ(index->at(2), 31 * 4 + 1) << "the first entry of the 3rd";
    EXPECT_EQ(index->at(3), 0) << "a day without entries";
    const auto entries = month(clock.date());
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(index->at(4), entries[2].position) << "the first entry of the 5th";
    EXPECT_EQ(entries[0].storedId, -159);
    EXPECT_EQ(entries[0].text, QByteArray("Client\top1\t")) << "no arguments: a closing TAB";
    EXPECT_EQ(entries[1].text, QByteArray("Client\top1\tM\xFCller")) << "Windows-1252 text";
    EXPECT_EQ(entries[2].fields(), QStringList({"Client", "op1", "Logs ", "Login"}));
    EXPECT_DOUBLE_EQ(entries[1].time, mrv::brennix::toDayNumber(QDateTime(QDate(2026, 12, 3), QTime(10, 1))));
}

TEST_F(UserLog, LongTextsAreCutAndDisabledWritersWriteNothing)
{
    auto w = writer(QStringLiteral("S"));
    w->setUser(QStringLiteral("u"));
    ASSERT_EQ(w->OpenUserLog(), 0);
    // The 255 byte limit covers the source, the user and their TABs, so 4 bytes of prefix leave
    // 251 for the text.
    const QString exact(255 - 4, QLatin1Char('x')); // "S\tu\t" + 251
    w->WriteUserLog(1, exact);
    // é is a single byte in Windows-1252, which makes 256 bytes. The cut takes off just that byte,
    // so the stored text equals the first entry's.
    w->WriteUserLog(2, exact + QStringLiteral("é"));
    w->setEnabled(false);
    w->WriteUserLog(3, QStringLiteral("off"));
    const auto entries = month(clock.date());
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].text.size(), 255);
    EXPECT_EQ(entries[1].text, entries[0].text) << "one byte more is cut, not dropped";

    UserLogWriter closed(QStringLiteral("S"));
    closed.WriteUserLog(4, QStringLiteral("closed"));
    EXPECT_EQ(month(clock.date()).size(), 2) << "a writer that was never opened writes nothing";
}

// Each child opens a writer of its own, so only the month's mutex keeps the appends apart. No
// clock is set here: the children write under the real date, and the parent reads back today's
// month.
TEST_F(UserLog, ProcessesAppendingAtOnceLoseNothing)
{
    constexpr int kProcesses = 4, kEach = 500;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            UserLogWriter w(QStringLiteral("P%1").arg(p));
            w.setUser(QStringLiteral("user"));
            // The exit code carries the failure to the parent, which checks it after waitpid.
            // `_exit` also skips destructors, so a child cannot delete the temporary folder the
            // others are still using.
            if (w.OpenUserLog() != 0)
                ::_exit(2);
            for (int i = 0; i < kEach; ++i)
                w.WriteUserLog(1000 + i, QStringLiteral("entry %1 of %2").arg(i).arg(p));
            ::_exit(0);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const QDate today = QDate::currentDate();
    const auto entries = month(today);
    ASSERT_EQ(entries.size(), kProcesses * kEach);
    // The next entry number expected from each process. Entries of different processes may mix in
    // any order, but those of one process must come as 0, 1, 2 and so on, which shows a lost,
    // doubled or swapped entry at once.
    std::vector<int> next(kProcesses, 0);
    for (const auto& e : entries) {
        const QStringList f = e.fields();
        ASSERT_EQ(f.size(), 3);
        // The source is "P" and the process number, so "P3" gives 3.
        const int p = f[0].mid(1).toInt();
        EXPECT_EQ(f[2], QStringLiteral("entry %1 of %2").arg(next[p]).arg(p)) << "each process's entries in order";
        EXPECT_EQ(e.eventId(), 1000 + next[p]);
        ++next[p];
    }
    // However many processes raced to write first, today's slot must point at the very first
    // entry, directly behind the index.
    EXPECT_EQ(ReadDayIndex(MonthFilePath(today), today.daysInMonth())->at(today.day() - 1), 4 * today.daysInMonth() + 1);
}

TEST_F(UserLog, EntryIsDroppedWhileAnotherProgramHoldsTheMutex)
{
    auto w = writer();
    ASSERT_EQ(w->OpenUserLog(), 0);
    // Used only to learn the lock file's path; this test never locks it.
    const mrv::platform::NamedMutex probe(MutexName(MonthFileName(clock.date())).toStdString());
    const QString lockFile = QString::fromStdString(probe.lockFile().string());
    EXPECT_EQ(QFileInfo(lockFile).permissions() & (QFile::ReadOther | QFile::WriteOther), 0)
        << "lock files are the suite's group's only";

    QProcess holder;
    // Without a fork of its own, so that killing it frees the lock.
    holder.start(QStringLiteral("flock"), {QStringLiteral("-x"), QStringLiteral("--no-fork"), lockFile,
                                           QStringLiteral("-c"), QStringLiteral("echo held; exec sleep 60")});
    // "held" is printed only once flock has the lock, so the write below is sure to meet a taken
    // mutex.
    ASSERT_TRUE(holder.waitForReadyRead(30000));
    QElapsedTimer timer;
    timer.start();
    w->WriteUserLog(159, QString());
    const qint64 waited = timer.elapsed();
    holder.kill();
    // Waits until the holder is gone, because its lock is freed only when the process ends; the
    // second write could otherwise still find it taken.
    holder.waitForFinished();
    // The limit is 2 s; 1900 ms leaves some room for timer differences.
    EXPECT_GE(waited, 1900) << "the writer waits about 2 s for the mutex";
    EXPECT_TRUE(month(clock.date()).isEmpty()) << "then drops the entry";
    w->WriteUserLog(159, QString());
    EXPECT_EQ(month(clock.date()).size(), 1) << "and writes again once it is free";
}

// A new month's file whose mutex cannot be taken (a folder under its lock
// file's name, which nobody may replace) is not begun, and the reason names
// the lock file.
TEST_F(UserLog, AMutexThatCannotBeTakenIsTheReasonTold)
{
    const mrv::platform::NamedMutex probe(MutexName(MonthFileName(clock.date())).toStdString());
    const QString lockFile = QString::fromStdString(probe.lockFile().string());
    // The inner folder keeps the one under the lock file's name from being empty, so a plain rmdir
    // or a rename over it fails too.
    ASSERT_TRUE(QDir().mkpath(lockFile + QStringLiteral("/inside")));
    auto w = writer();
    QString error;
    EXPECT_NE(w->OpenUserLog(&error), 0);
    EXPECT_TRUE(error.contains(lockFile)) << error.toStdString();
}

TEST_F(UserLog, NewMonthOpensItsFileAndRemovesMonthsOlderThanTwo)
{
    // Ten seconds before the month ends. Two months back from January 2026 is 202511, so 202510 is
    // the newest month that must go.
    clock = QDateTime(QDate(2026, 1, 31), QTime(23, 59, 50));
    ASSERT_TRUE(QDir().mkpath(LogFolder()));
    // The last two names are not six digits, though one contains an old date; pruning must leave
    // both alone.
    for (const char* name : {"202510", "202511", "202512", "abcdef", "corrimar20251101.log"}) {
        QFile f(LogFolder() + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    auto w = writer();
    ASSERT_EQ(w->OpenUserLog(), 0);
    EXPECT_FALSE(QFile::exists(LogFolder() + "/202510"));
    EXPECT_TRUE(QFile::exists(LogFolder() + "/202511")) << "two months back is kept";
    w->WriteUserLog(1, QStringLiteral("january"));

    clock = QDateTime(QDate(2026, 2, 1), QTime(0, 0, 5));
    // No second OpenUserLog: the write itself sees the new month, changes file and prunes again,
    // which now removes 202511.
    w->WriteUserLog(2, QStringLiteral("february"));
    EXPECT_EQ(w->month(), 2);
    EXPECT_FALSE(QFile::exists(LogFolder() + "/202511"));
    for (const char* kept : {"/202512", "/202601", "/abcdef", "/corrimar20251101.log"})
        EXPECT_TRUE(QFile::exists(LogFolder() + kept)) << kept;
    const auto feb = month(QDate(2026, 2, 1));
    ASSERT_EQ(feb.size(), 1);
    // February 2026 has 28 slots, so its first entry stands at 112 + 1 = 113.
    EXPECT_EQ(feb[0].position, 28 * 4 + 1);
    EXPECT_EQ(month(QDate(2026, 1, 1)).size(), 1);
}

// The suite's user takes a month's name over (a new file with the entries
// so far, renamed over it): a writer that had the old file open writes its
// next entry into the file under the name.
TEST_F(UserLog, AWriterFollowsTheMonthsNameWhenItIsTakenOver)
{
    auto w = writer();
    ASSERT_EQ(w->OpenUserLog(), 0);
    w->WriteUserLog(1, QStringLiteral("before"));
    const QString path = MonthFilePath(clock.date());
    const QString copy = path + QStringLiteral(".new");
    ASSERT_TRUE(QFile::copy(path, copy));
    // rename swaps the name to the copy in one step, while the writer's descriptor still refers to
    // the old file. Without checking the name under the mutex, the next entry would go into a file
    // no reader can find.
    ASSERT_EQ(::rename(QFile::encodeName(copy).constData(), QFile::encodeName(path).constData()), 0);
    w->WriteUserLog(2, QStringLiteral("after"));
    const auto entries = month(clock.date());
    ASSERT_EQ(entries.size(), 2) << "the entry went into the file the name no longer holds";
    EXPECT_EQ(entries[1].eventId(), 2);
}

// What the recording service does at its start and each day change: this
// month's and the next month's files and their lock files become this
// user's whatever was under their names, with nothing written through a
// link and a member's entries kept; months more than two back go.
TEST_F(UserLog, PreparedMonthsAreThisUsersWhateverWasUnderTheirNames)
{
    namespace platform = mrv::platform;
    const bool root = ::geteuid() == 0;
    std::string error;
    if (root) {
        ASSERT_TRUE(platform::ensureSuiteUser(&error)) << error;
    }
    const QDate today(2026, 12, 3);
    const QDate next(2027, 1, 1);
    const QString victim = home.filePath(QStringLiteral("victim"));
    {
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write("keep") == 4);
    }
    const auto lockOf = [](const QDate& d) {
        return QString::fromStdString(
            platform::NamedMutex(MutexName(MonthFileName(d)).toStdString()).lockFile().string());
    };
    ASSERT_TRUE(QDir().mkpath(LogFolder()));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(lockOf(today)).path()));
    // Links at both lock files and at the next month's file.
    for (const QString& name : {lockOf(today), lockOf(next), MonthFilePath(next)})
        ASSERT_TRUE(QFile::link(victim, name)) << name.toStdString();
    // This month's file, begun by a member (where the system has the
    // suite's group to make one), with an entry.
    {
        auto w = writer();
        clock = QDateTime(today, QTime(9, 0));
        ASSERT_EQ(w->OpenUserLog(), 0);
        w->WriteUserLog(7, QStringLiteral("a member's entry"));
        w->CloseUserLog();
        const auto group = platform::suiteGroup();
        if (root && group) {
            // Giving the file another owner needs root, so otherwise it stays this user's and only
            // the copying and replacing of links is exercised.
            ASSERT_EQ(::chown(QFile::encodeName(MonthFilePath(today)).constData(), 4242, *group), 0);
        }
    }
    // Made after the writer above has opened and closed, since opening prunes too and would have
    // removed it before PrepareUserLogMonths could.
    const QString old = LogFolder() + QStringLiteral("/202609");
    {
        QFile f(old);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    EXPECT_EQ(PrepareUserLogMonths(today), QStringList());

    for (const QString& name : {lockOf(today), lockOf(next), MonthFilePath(today), MonthFilePath(next)}) {
        struct stat st{};
        // lstat looks at the name itself, so a link left in place fails here even if its target is
        // a regular file.
        EXPECT_TRUE(::lstat(QFile::encodeName(name).constData(), &st) == 0 && S_ISREG(st.st_mode) &&
                    st.st_uid == ::geteuid() && (st.st_mode & 07777) == platform::kSiteFileMode)
            << name.toStdString() << " is not a file of this user's";
    }
    QFile kept(victim);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("keep"));
    EXPECT_EQ(QFileInfo(MonthFilePath(next)).size(), 31 * 4) << "the next month begins with its day index";
    const auto entries = month(today);
    ASSERT_EQ(entries.size(), 1) << "the month's entries went with the member's file";
    EXPECT_EQ(entries[0].eventId(), 7);
    EXPECT_FALSE(QFile::exists(old)) << "a month more than two back is kept";
}

TEST_F(UserLog, RangesReadAcrossMonthsAndStopAtTheEndTime)
{
    auto w = writer();
    auto at = [&](int y, int m, int d, int h, int mi, int s, int id) {
        clock = QDateTime(QDate(y, m, d), QTime(h, mi, s));
        // A writer not yet opened gives month 0, so the first call opens it. Opening in January
        // 2026 prunes, but November is exactly two months back and stays readable.
        if (w->month() != m) {
            ASSERT_EQ(w->OpenUserLog(), 0);
        }
        w->WriteUserLog(id, QString());
    };
    at(2025, 11, 14, 12, 0, 0, 1);
    at(2025, 11, 16, 12, 0, 0, 2);
    at(2026, 1, 2, 9, 0, 0, 3);
    at(2026, 1, 10, 23, 59, 59, 4);
    // One second after entry 4 and already the 11th, so a range ending on the 10th must leave it
    // out.
    at(2026, 1, 11, 0, 0, 0, 5);
    auto ids = [](const LogRange& r) {
        QList<UserLogEntry> entries;
        EXPECT_TRUE(ReadRange(r, entries));
        QList<int> out;
        for (const auto& e : entries)
            out << e.eventId();
        return out;
    };
    EXPECT_EQ(ids(RangeOf(QDate(2025, 11, 15), QDate(2026, 1, 10))), QList<int>({2, 3, 4}))
        << "the 15th has no entries: from the 16th; December is missing; up to 23:59:59 of the 10th";
    EXPECT_EQ(ids(RangeOf(QDate(2026, 1, 10), QDate(2026, 1, 2))), QList<int>({4}))
        << "an end before the start: the start date alone";
    EXPECT_EQ(ids(RangeOf(QDate(2025, 11, 17), QDate(2025, 11, 30))), QList<int>());
}

TEST_F(UserLog, ToolDumpsSlotsAndEntries)
{
    clock = QDateTime(QDate(2026, 2, 3), QTime(7, 8, 9));
    auto w = writer();
    ASSERT_EQ(w->OpenUserLog(), 0);
    w->WriteUserLog(5007, QStringLiteral("line\nbreak"));
    QProcess p;
    p.start(QString(mrv::test::program("mrvtool")), {"userlog", "dump", "--month", "202602"});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // One heading line, 28 day lines and one entry. With the heading at 0, lines[3] is the 3rd,
    // and its slot holds 28 * 4 + 1 = 113.
    ASSERT_EQ(lines.size(), 1 + 28 + 1) << p.readAllStandardError().toStdString();
    EXPECT_EQ(lines[3], "day=3\t113");
    // The line break is printed as \x0a, so an entry stays on one line, while the TABs between its
    // fields are kept. The id is shown positive although it is stored negated.
    EXPECT_EQ(lines.last(), "entry=5007\t2026-02-03 07:08:09\tClient\top1\tline\\x0abreak");
}

} // namespace
