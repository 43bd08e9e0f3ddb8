// The backup program run as the service runs it, on a real database file.
#include "database/SharedDatabase.h"
#include "database/SqlConnection.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <mrv/test/TestPaths.h>

#include <atomic>
#include <thread>

namespace {

using mrv::brennix::SqlConnection;

// Each test gets its own temporary installation, which the program finds through MORVANE_HOME,
// holding a new database with three prms rows. The program runs as a separate process, so a test
// judges it by its exit code, its output and the files it leaves.
class Dunmore : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home_.isValid());
        ::setenv("MORVANE_HOME", home_.path().toLocal8Bit().constData(), 1);
        db_ = home_.filePath("vureda.ddd");
        QString error;
        ASSERT_TRUE(mrv::brennix::SharedDatabase::create(db_, &error)) << error.toStdString();
        SqlConnection c;
        ASSERT_TRUE(c.open(db_, &error)) << error.toStdString();
        QSqlQuery q(c.database());
        // Gives the rows k0=Ä0, k1=Ä1 and k2=Ä2. The non-ASCII letter lets a test notice text that
        // was altered on its way into the copy.
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(q.exec(QStringLiteral("insert into prms (nm, val) values ('k%1', 'Ä%1')").arg(i)));
    }
    void TearDown() override { ::unsetenv("MORVANE_HOME"); }
    // Waits up to a minute for the program to end. A crash is returned as -1, apart from the
    // program's own codes 0 to 2. out_ takes standard output only, the channel QProcess reads by
    // default.
    int run(const QString& argument)
    {
        QProcess p;
        p.start(QString(mrv::test::program("dunmore")), {argument});
        EXPECT_TRUE(p.waitForFinished(60000));
        out_ = p.readAll();
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
    // Hidden files are listed too, so an unfinished copy under its dotted name shows up. The list
    // is sorted by name, which for the stamped copies is also their order in time, and is empty
    // while the folder does not exist.
    QStringList backups() const
    {
        return QDir(home_.filePath("backup")).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    // An empty file is enough, since the program picks old copies by name and does not open them.
    void makeOld(const QString& name)
    {
        QDir().mkpath(home_.filePath("backup"));
        QFile f(home_.filePath("backup/" + name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    QTemporaryDir home_;
    QString db_;
    QByteArray out_;
};

// The old copies are made out of date order, so the right ones go only if age is taken from the
// name and not from the file's own time.
TEST_F(Dunmore, KeepsAtMostTheCopiesAskedForAndTheCopyHoldsTheRows)
{
    makeOld("vureda20240103000000.dddbackup");
    makeOld("vureda20240101000000.dddbackup");
    makeOld("vureda20240102000000.dddbackup");
    // Not this tool's copies: never counted nor deleted.
    for (const char* kept : {"notes.txt", "Antes de importar.dddbackup", "vureda2023.dddbackup"})
        makeOld(kept);
    ASSERT_EQ(run(db_ + "#2"), 0);
    EXPECT_TRUE(out_.isEmpty());
    const QStringList files = backups();
    // Three old copies and the new one make four; with "#2" the stamps of 1 and 2 January go. Two
    // copies and the three foreign files are left. "vureda2023.dddbackup" stays because it has 4
    // digits where the program's pattern wants 14.
    ASSERT_EQ(files.size(), 5) << files.join(' ').toStdString();
    EXPECT_EQ(files[0], "Antes de importar.dddbackup");
    EXPECT_EQ(files[1], "notes.txt");
    EXPECT_EQ(files[2], "vureda2023.dddbackup");
    EXPECT_EQ(files[3], "vureda20240103000000.dddbackup");
    const QString copy = home_.filePath("backup/" + files[4]);
    EXPECT_TRUE(QFileInfo(copy).fileName().contains(QRegularExpression("^vureda\\d{14}\\.dddbackup$")));

    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(copy).constData(), &st), 0);
    // RunBackup() reads the live file's mode and makes the copy with it, so this also relies on
    // SharedDatabase::create() giving the database 0660.
    EXPECT_EQ(st.st_mode & 0777, 0660u);
    // The copy keeps no write-ahead log: it opens alone, wherever it is put.
    {
        QFile header(copy);
        ASSERT_TRUE(header.open(QIODevice::ReadOnly));
        // Bytes 18 and 19 of an SQLite header are the write and read format versions: 1 stands for
        // a rollback journal, 2 for a write-ahead log. They are read from the raw file before a
        // connection opens the copy, as a connection could change them.
        EXPECT_EQ(header.read(20).mid(18, 2), QByteArray("\x01\x01", 2));
    }
    SqlConnection c;
    ASSERT_TRUE(c.open(copy));
    QSqlQuery q(c.database());
    // SQLite's LIKE ignores the case of ASCII letters by default, so 'K%' finds k0 to k2.
    ASSERT_TRUE(q.exec("select nm, val from prms where nm like 'K%' order by nm"));
    QStringList rows;
    while (q.next())
        rows << q.value(0).toString() + "=" + q.value(1).toString();
    EXPECT_EQ(rows, (QStringList{"k0=Ä0", "k1=Ä1", "k2=Ä2"}));
}

TEST_F(Dunmore, FailuresEndSilentlyWithNothingLeftBehind)
{
    struct Case {
        const char* what;
        QString argument;
    };
    // The cases fail at different depths. The first three are turned down by ParseArgument(), and
    // the missing files at the stat() before the backup folder is made. Only the text file gets as
    // far as SQLite, with an unfinished copy already in the folder that has to be removed again.
    const Case cases[] = {
        {"no count", db_},
        {"count not a number", db_ + "#ten"},
        {"count zero", db_ + "#0"},
        {"no database", home_.filePath("missing.ddd") + "#3"},
        {"not a database", home_.filePath("notes.txt") + "#3"},
        {"line break in the name", home_.filePath("missing\n2026/01/01 00:00:00\tforged.ddd") + "#3"},
    };
    // The table above holds only this file's path; the file must exist before the loop, or its
    // case would end as one more missing database.
    QFile notes(home_.filePath("notes.txt"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("plain text, not a database");
    notes.close();
    for (const Case& c : cases) {
        EXPECT_NE(run(c.argument), 0) << c.what;
        EXPECT_TRUE(out_.isEmpty()) << c.what;
        for (const QString& f : backups())
            EXPECT_FALSE(f.endsWith(".dddbackup") || f.endsWith(".part")) << c.what << ": " << f.toStdString();
    }
    // One log line per failure: a name cannot write a line of its own.
    QFile log(home_.filePath("log/dunmore" + QDate::currentDate().toString("yyyyMMdd") + ".log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    // Six cases must give six line ends. The name with a line break would add a seventh if it were
    // logged as it stands.
    EXPECT_EQ(text.count('\n'), std::size(cases)) << text.constData();
    EXPECT_FALSE(text.contains("\n2026/01/01")) << text.constData();
}

TEST_F(Dunmore, RunsKeepTheCountOfCheckedCopiesAndADamagedDatabaseDeletesNone)
{
    {
        SqlConnection c;
        ASSERT_TRUE(c.open(db_));
        QSqlQuery q(c.database());
        // 3000 rows make the file long enough for the damage further down, which needs more than
        // 16 pages of 4096 bytes.
        ASSERT_TRUE(q.exec("with recursive n(i) as (select 1 union all select i + 1 from n where i < 3000) "
                           "insert into recs (id, file) select i, printf('recording %05d of a long name', i) from n"));
    }
    // Runs that follow each other within one second still get names of their own, because
    // freeName() waits for the next second. The fourth run deletes the first one's copy.
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(run(db_ + "#3"), 0) << "run " << i;
    QStringList files = backups();
    ASSERT_EQ(files.size(), 3) << files.join(' ').toStdString();
    for (const QString& f : files) {
        SqlConnection c;
        ASSERT_TRUE(c.openReadOnly(home_.filePath("backup/" + f)));
        QSqlQuery q(c.database());
        // This goes further than the program's own quick_check, which leaves out comparing the
        // indexes with their tables.
        ASSERT_TRUE(q.exec("pragma integrity_check") && q.next());
        EXPECT_EQ(q.value(0).toString(), "ok") << f.toStdString();
        ASSERT_TRUE(q.exec("select count(*) from recs") && q.next());
        EXPECT_EQ(q.value(0).toInt(), 3000);
    }

    // Pages in the middle of the file overwritten: the run fails, says so in
    // the log, and the backups stay.
    QFile damaged(db_);
    ASSERT_TRUE(damaged.open(QIODevice::ReadWrite));
    const qint64 size = damaged.size();
    // The damage covers 8 * 4096 = 32768 bytes from the middle on. With a size above 65536 it ends
    // before the end of the file, so pages are overwritten and none are added. The header at the
    // start stays intact.
    ASSERT_GT(size, 16 * 4096);
    ASSERT_TRUE(damaged.seek(size / 2));
    damaged.write(QByteArray(8 * 4096, '\xA5'));
    damaged.close();
    EXPECT_NE(run(db_ + "#3"), 0);
    // The same three names, not just three files: a failed run returns before it reaches the
    // deletion of old copies.
    EXPECT_EQ(backups(), files);
    QFile log(home_.filePath("log/dunmore" + QDate::currentDate().toString("yyyyMMdd") + ".log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = log.readAll().split('\n');
    // Also shows that the four good runs logged nothing. Text that ends in a line break splits
    // into the line and an empty last part.
    ASSERT_EQ(lines.size(), 2); // one line and the end
    EXPECT_TRUE(lines[0].contains("the backup of " + QFile::encodeName(db_) + " failed")) << lines[0].constData();
}

// The service goes on writing while its backup runs: the copy is the file
// as it stood at one commit, whole and checked, and it keeps no log of its
// own (one file, as it was).
TEST_F(Dunmore, ACopyTakenWhileAWriterCommitsIsTheFileAtOneCommit)
{
    // Each commit adds exactly this many rows, so a copy that caught half a transaction shows up
    // as a row count that 5 does not divide.
    constexpr int kRowsPerCommit = 5;
    {
        SqlConnection c;
        ASSERT_TRUE(c.open(db_));
        QSqlQuery q(c.database());
        ASSERT_TRUE(q.exec("with recursive n(i) as (select 1 union all select i + 1 from n where i < 20000) "
                           "insert into recs (id, file) select i, printf('recording %05d of a long name', i) from n"));
    }
    std::atomic<bool> stop{false};
    std::atomic<int> commits{0}, failures{0};
    // The thread opens its own connection, since Qt allows a connection to be used only in the
    // thread that made it.
    std::thread writer([&] {
        SqlConnection c;
        if (!c.open(db_)) {
            // Counting the failure also ends the wait below, which would otherwise spin forever
            // for a first commit.
            ++failures;
            return;
        }
        QSqlQuery q(c.database());
        while (!stop) {
            bool ok = q.exec("begin");
            for (int i = 0; ok && i < kRowsPerCommit; ++i)
                ok = q.exec("insert into events (camid, eventdate, txt) values (1, 45000, 'during the backup')");
            ok = ok && q.exec("commit");
            if (ok)
                ++commits;
            else {
                // Without the rollback the transaction could stay open, and the next "begin" would
                // fail as well.
                q.exec("rollback");
                ++failures;
            }
        }
    });
    // The backup starts only once the writer is committing, so the two overlap.
    while (commits == 0 && failures == 0)
        std::this_thread::yield();
    const int committedBefore = commits;
    const int result = run(db_ + "#3");
    const int committedAfter = commits;
    // The thread is stopped and joined before the first ASSERT after it started: a failed ASSERT
    // returns from the test, and destroying a thread that is still joinable ends the whole
    // process.
    stop = true;
    writer.join();
    ASSERT_EQ(result, 0);
    EXPECT_EQ(failures, 0);

    const QStringList files = backups();
    ASSERT_EQ(files.size(), 1) << files.join(' ').toStdString();
    const QString copy = home_.filePath("backup/" + files[0]);
    QFile header(copy);
    ASSERT_TRUE(header.open(QIODevice::ReadOnly));
    EXPECT_EQ(header.read(20).mid(18, 2), QByteArray("\x01\x01", 2)) << "the copy names no log";
    header.close();
    SqlConnection c;
    ASSERT_TRUE(c.openReadOnly(copy));
    QSqlQuery q(c.database());
    ASSERT_TRUE(q.exec("pragma integrity_check") && q.next());
    EXPECT_EQ(q.value(0).toString(), "ok");
    ASSERT_TRUE(q.exec("select count(*) from recs") && q.next());
    EXPECT_EQ(q.value(0).toInt(), 20000);
    ASSERT_TRUE(q.exec("select count(*) from events where txt = 'during the backup'") && q.next());
    const int rows = q.value(0).toInt();
    EXPECT_EQ(rows % kRowsPerCommit, 0) << rows << " rows: not a commit's end";
    // What was committed before the run started must be in the copy. The upper bound allows one
    // commit more than was counted, as the writer may have committed but not yet raised the
    // counter. With 3 commits before and 40 after, 15 to 205 rows are accepted.
    EXPECT_GE(rows, committedBefore * kRowsPerCommit);
    EXPECT_LE(rows, (committedAfter + 1) * kRowsPerCommit);
}

} // namespace

// A copy's use lock goes with the unfinished copy's name, and one an earlier
// run left (ended before its clean-up) goes at the next run; the live
// database's stays.
TEST_F(Dunmore, LeavesNoUseLockOfItsUnfinishedCopies)
{
    const QDir locks(home_.filePath("run/locks"));
    // Has the form removeLeftoverLocks() looks for: the hidden name's leading dot written as %2E,
    // 14 digits, then 16 hex digits before ".use". The file is closed again and no lock is taken
    // on it, so it counts as held by nobody.
    const QString leftover = QStringLiteral("%2Evureda20240101000000.dddbackup.part-0123456789abcdef.use");
    QDir().mkpath(locks.path());
    {
        QFile f(locks.filePath(leftover));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_EQ(run(db_ + "#2"), 0) << out_.toStdString();
    const QStringList left = locks.entryList(QDir::Files | QDir::Hidden | QDir::System);
    // Covers both the planted lock and the one this run's own copy had.
    EXPECT_EQ(left.filter(QStringLiteral(".dddbackup")), QStringList()) << left.join(' ').toStdString();
    EXPECT_EQ(left.filter(QRegularExpression(QStringLiteral("^vureda\\.ddd-[0-9a-f]{16}\\.use$"))).size(), 1)
        << left.join(' ').toStdString();
}

// The unfinished copy is made anew under a name nobody can guess: a member's
// links at the names it took before (".vureda<stamp>.dddbackup.part" for the
// seconds the run may take) stay as they were, and what they point to is
// never written.
TEST_F(Dunmore, TheUnfinishedCopyIsNeverWrittenThroughAMembersLink)
{
    const QString victim = home_.filePath("victim");
    {
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the member's own");
    }
    QDir().mkpath(home_.filePath("backup"));
    QStringList planted;
    const QDateTime now = QDateTime::currentDateTime();
    // One link for each second from 5 before now to 600 after, 606 in all, so the second the run
    // takes for its stamp is among them. Opening one of these names for writing would follow the
    // link into the victim file.
    for (int s = -5; s <= 600; ++s) {
        planted << home_.filePath(QStringLiteral("backup/.vureda") +
                                  now.addSecs(s).toString(QStringLiteral("yyyyMMddHHmmss")) +
                                  QStringLiteral(".dddbackup.part"));
        ASSERT_TRUE(QFile::link(victim, planted.back()));
    }
    ASSERT_EQ(run(db_ + "#2"), 0) << out_.toStdString();
    QFile f(victim);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("the member's own"));
    // The links must still be links: replacing or deleting one would also be a change to the
    // member's files.
    for (const QString& link : planted)
        ASSERT_TRUE(QFileInfo(link).isSymLink()) << link.toStdString();
    // backups() lists the planted links as well, being hidden entries that lead to a file, so the
    // finished copy is picked out by its full name.
    const QStringList copies = backups().filter(QRegularExpression(QStringLiteral("^vureda\\d{14}\\.dddbackup$")));
    ASSERT_EQ(copies.size(), 1) << backups().join(' ').toStdString();
    SqlConnection c;
    QString error;
    ASSERT_TRUE(c.openReadOnly(home_.filePath("backup/" + copies.front()), &error)) << error.toStdString();
    QSqlQuery q(c.database());
    ASSERT_TRUE(q.exec(QStringLiteral("select count(*) from prms where nm in ('k0', 'k1', 'k2')")) && q.next());
    EXPECT_EQ(q.value(0).toInt(), 3);
}
