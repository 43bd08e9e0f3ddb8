// The timed jobs over real files: the retention tool is a small script that
// notes its command line, and the free-space check runs on a tmpfs of 4 MiB
// mounted in a user and mount namespace of its own and filled past its
// threshold.
#include "SchedFixture.h"
#include "TimedJobs.h"
#include "TmpfsUnit.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <sys/stat.h>
#include <sys/wait.h>

#include <mrv/test/TestPaths.h>

using mrv::corrimar::TimedJobs;
using mrv::recording::RecPaths;
using sched_test::SchedFixture;

namespace {

class TimedJobsTest : public SchedFixture {
public:
    void SetUp() override
    {
        SchedFixture::SetUp();
        calls_ = home_.filePath("calls.txt");
        tool_ = home_.filePath("ketterly");
        QFile f(tool_);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // It deletes nothing, so like the real tool it ends with 1: the
        // share it was asked for was not reached.
        f.write(QStringLiteral("#!/bin/sh\nprintf 'run:%s\\n' \"$*\" >> '%1'\nwhile [ ! -e '%1.go' ]; do sleep 0.05; done\n"
                               "exit 1\n")
                    .arg(calls_)
                    .toUtf8());
        f.close();
        ::chmod(QFile::encodeName(tool_).constData(), 0755);
        jobs_ = std::make_unique<TimedJobs>(env_, *tasks_, paths_);
        jobs_->setRetentionTool(tool_);
        jobs_->setBackupLauncher([this] { ++backups_; });
        jobs_->setUserLogPreparer([this] { ++userLogMonths_; });
    }
    void TearDown() override
    {
        release();
        jobs_.reset();
        SchedFixture::TearDown();
    }
    QStringList calls() const
    {
        QFile f(calls_);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    // Lets every started tool end, and waits until each has ended (without
    // reaping it: the jobs still see the end themselves).
    void release()
    {
        QFile go(calls_ + ".go");
        go.open(QIODevice::WriteOnly);
        go.close();
        std::vector<pid_t> runs{jobs_ ? jobs_->expiredRun() : 0};
        for (const auto& e : paths_.entries())
            runs.push_back(e.retentionRun);
        for (const pid_t pid : runs) {
            siginfo_t info{};
            if (pid > 0)
                ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT);
        }
    }
    void waitCalls(int n)
    {
        QElapsedTimer t;
        t.start();
        while (calls().size() < n && t.elapsed() < 30000)
            QThread::msleep(20);
    }
    int lines(int msg, const QString& text = {}) const
    {
        int n = 0;
        for (const auto& l : log_)
            n += l.msg == msg && (text.isEmpty() || l.text == text);
        return n;
    }

    // Waits until the unit's retention run has ended (without reaping it).
    void waitRunEnded(const mrv::recording::RecPathEntry& e)
    {
        siginfo_t info{};
        if (e.retentionRun > 0)
            ::waitid(P_PID, static_cast<id_t>(e.retentionRun), &info, WEXITED | WNOWAIT);
    }

    // Run inside the namespace (MRV_TMPFS_DIR names the mounted tmpfs).
    void lockedFullUnit(const QString& mount);
    void fillPastLimit(const QString& mount);
    void keepAMargin(const QString& mount);
    void freeNothing(const QString& mount);
    void cutTheOldest(const QString& mount);
    void fill(const QString& file, int kib)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(QByteArray(kib * 1024, 'x')), kib * 1024);
    }

    QString calls_, tool_;
    RecPaths paths_;
    int backups_ = 0;
    int userLogMonths_ = 0;
    std::unique_ptr<TimedJobs> jobs_;
};

TEST_F(TimedJobsTest, TheFirstTickRebuildsTheDayStartsTheBackupAndMakesTheUserLogsMonthsAgainAtMidnight)
{
    program(1, {7});
    weekly(1, 1, 8, 0, 12, 0);
    now_ = at(1, 9, 0);
    jobs_->start();
    jobs_->TimerProc();
    EXPECT_EQ(backups_, 1);
    EXPECT_EQ(userLogMonths_, 1);
    EXPECT_EQ(procs_->procCount(), 1);
    jobs_->TimerProc();
    EXPECT_EQ(backups_, 1);
    // The stop task at 12:00:59 runs through the task timer.
    now_ = at(1, 12, 1);
    jobs_->TimerProc();
    QElapsedTimer waited;
    waited.start();
    while (procs_->procCount() > 0 && waited.elapsed() < 30000) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    EXPECT_EQ(procs_->procCount(), 0);
    now_ = at(2, 0, 0, 1);
    jobs_->TimerProc();
    EXPECT_EQ(backups_, 2);
    EXPECT_EQ(userLogMonths_, 2) << "the user log's months are made again at each day change";
    EXPECT_DOUBLE_EQ(jobs_->nextDayChange(), mrv::brennix::toDayNumber(at(3, 0, 0)));
}

TEST_F(TimedJobsTest, AnExpiredRunStillGoingAfterAnHourIsNotStartedTwice)
{
    now_ = at(1, 9, 0);
    jobs_->start();
    now_ = at(1, 10, 0);
    jobs_->TimerProc();
    waitCalls(1);
    ASSERT_EQ(calls(), QStringList{"run:"});
    EXPECT_NE(jobs_->expiredRun(), 0);
    now_ = at(1, 11, 0);
    jobs_->TimerProc();
    EXPECT_EQ(lines(0, "Still processing expired recordings"), 1);
    release();
    now_ = at(1, 12, 0);
    jobs_->TimerProc();
    waitCalls(2);
    EXPECT_EQ(calls().size(), 2);
    EXPECT_EQ(lines(0, "Processing expired recordings..."), 2);
}

TEST_F(TimedJobsTest, AUnitWhoseFreeSpaceCannotBeReadGetsNoRun)
{
    // A share without a mount point.
    paths_.AddRecPath("\\\\nas\\rec\\cam1", "op", "s3cret");
    now_ = at(1, 9, 0);
    jobs_->start();
    jobs_->CheckAlcombe();
    jobs_->CheckAlcombe();
    EXPECT_EQ(paths_.entries()[0].retentionRun, 0) << "no run started";
    EXPECT_TRUE(calls().isEmpty());
    int errors = 0;
    for (const auto& l : log_) {
        EXPECT_FALSE(l.text.contains("s3cret")) << l.text.toStdString();
        errors += l.text.startsWith("CheckAlcombe");
    }
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(lines(1093), 0);
}


TEST_F(TimedJobsTest, FreeSpaceRunsOnATmpfsFilledPastItsLimit)
{
    if (const QString mount = mrv::test::tmpfsMount(); !mount.isEmpty())
        return fillPastLimit(mount);
    mrv::test::rerunOnTmpfs(home_.filePath("unit"), "4m", 120000);
}

void TimedJobsTest::fillPastLimit(const QString& mount)
{
    TimedJobsTest& t = *this;
    ASSERT_EQ(RecPaths::MountPointOf(mount + "/cam1"), mount);
    // The same file system is also reached as a share, with a login.
    QFile ini(t.home_.filePath("config.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(("[Shares]\n\\\\nas\\rec=" + mount + "\n").toUtf8());
    ini.close();
    t.sql("insert into prms (nm, val) values ('F" + mount + "', '60')");
    t.sql("insert into prms (nm, val) values ('F\\\\1', '50#\\\\nas\\rec\top@s3cret')");
    // An unexpired, unlocked continuous recording on the local unit, its
    // lock left empty as the recording control leaves it.
    t.sql(QStringLiteral("insert into recs (id, camid, rectype, inittime, cadtime, file) "
                         "values (1, 7, 1, 46000, %1, '%2/cam1/a.dsc')")
              .arg(mrv::brennix::toDayNumber(TimedJobsTest::at(9, 0, 0)))
              .arg(mount));
    t.paths_.AddRecPath(mount + "/cam1");
    t.paths_.AddRecPath("\\\\nas\\rec\\cam2", "op", "s3cret");
    ASSERT_EQ(t.paths_.count(), 2);

    t.now_ = TimedJobsTest::at(1, 9, 0);
    t.jobs_->start();
    // Half empty: above 50 per cent, below 60.
    {
        QFile fill(mount + "/fill");
        ASSERT_TRUE(fill.open(QIODevice::WriteOnly));
        ASSERT_EQ(fill.write(QByteArray(1800 * 1024, 'x')), 1800 * 1024);
    }
    t.now_ = TimedJobsTest::at(1, 9, 1, 1);
    t.jobs_->TimerProc();
    t.waitCalls(1);
    EXPECT_EQ(t.calls(), QStringList{"run:oldest " + mount + "##0.6"});
    EXPECT_EQ(t.lines(1093, mount), 1);
    EXPECT_EQ(t.lines(0, QStringLiteral("A recording was deleted before its expiry.")), 1);

    // Fuller: both units are short now; the local one's run is still going.
    {
        QFile fill(mount + "/fill2");
        ASSERT_TRUE(fill.open(QIODevice::WriteOnly));
        ASSERT_EQ(fill.write(QByteArray(1200 * 1024, 'x')), 1200 * 1024);
    }
    t.now_ = TimedJobsTest::at(1, 9, 2, 2);
    t.jobs_->TimerProc();
    t.waitCalls(2);
    const QStringList c = t.calls();
    ASSERT_EQ(c.size(), 2);
    EXPECT_EQ(c[1], "run:oldest \\\\nas\\rec##0.5");
    for (const auto& l : t.log_)
        EXPECT_FALSE(l.text.contains("s3cret")) << l.text.toStdString();

    // Runs ended and space freed: nothing more starts.
    t.release();
    QFile::remove(mount + "/fill");
    QFile::remove(mount + "/fill2");
    t.now_ = TimedJobsTest::at(1, 9, 3, 3);
    t.jobs_->TimerProc();
    for (const auto& e : t.paths_.entries())
        EXPECT_EQ(e.retentionRun, 0) << "no run started";
    EXPECT_EQ(t.calls().size(), 2);
}

// Recordings that fill the unit faster than a minute's check follows: the
// run is asked for the threshold and the room the unit's recordings fill in
// the margin's seconds, and it comes at the tick that finds the unit short,
// not at the next minute.
TEST_F(TimedJobsTest, ARunKeepsAMarginForTheRecordingsOfTheUnit)
{
    if (const QString mount = mrv::test::tmpfsMount(); !mount.isEmpty())
        return keepAMargin(mount);
    mrv::test::rerunOnTmpfs(home_.filePath("unit"), "4m", 120000);
}

void TimedJobsTest::keepAMargin(const QString& mount)
{
    sql("insert into prms (nm, val) values ('F" + mount + "', '10')");
    paths_.AddRecPath(mount + "/cam1");
    constexpr double kRate = 100 * 1024; // bytes a second
    jobs_->setUnitRate([&](const mrv::recording::RecPathEntry& e) { return e.unit == mount ? kRate : 0.0; });
    now_ = at(1, 9, 0);
    jobs_->start();
    jobs_->TimerProc(); // the day's refresh; the unit has room
    EXPECT_TRUE(calls().isEmpty());
    // 70 % used: above the threshold, inside the margin (a quarter of 4 MiB).
    fill(mount + "/fill", 2870);
    now_ = at(1, 9, 0, 2);
    jobs_->TimerProc();
    waitCalls(1);
    const QStringList c = calls();
    ASSERT_EQ(c.size(), 1);
    ASSERT_TRUE(c[0].startsWith("run:oldest " + mount + "##")) << c[0].toStdString();
    const double wanted = c[0].section("##", 1).toDouble();
    // The fraction is written with six digits.
    EXPECT_NEAR(wanted, 0.1 + kRate * TimedJobs::kMarginSeconds / (4.0 * 1024 * 1024), 1e-5);
    EXPECT_EQ(lines(1093, mount), 1);

    // The margin never asks for more than half the unit; a threshold of 0
    // (nothing deleted there) gets none.
    EXPECT_DOUBLE_EQ(TimedJobs::WantedShare(0.1, 1e9, 1e9), TimedJobs::kMaxMarginShare);
    EXPECT_DOUBLE_EQ(TimedJobs::WantedShare(0.6, 1e9, 1e9), 0.6);
    EXPECT_DOUBLE_EQ(TimedJobs::WantedShare(0, 1e9, 1e9), 0);
}

// Every recording of a full unit locked: a run frees nothing. The units are
// asked about at each refused start, yet the run is not started again
// before the next minute's check, and the condition is logged once when it
// begins and once when it ends.
TEST_F(TimedJobsTest, ARunThatFreesNothingIsTriedOnlyEachMinuteAndLoggedOnce)
{
    if (const QString mount = mrv::test::tmpfsMount(); !mount.isEmpty())
        return freeNothing(mount);
    mrv::test::rerunOnTmpfs(home_.filePath("unit"), "4m", 120000);
}

void TimedJobsTest::freeNothing(const QString& mount)
{
    sql("insert into prms (nm, val) values ('F" + mount + "', '50')");
    paths_.AddRecPath(mount + "/cam1");
    now_ = at(1, 9, 0);
    jobs_->start();
    fill(mount + "/fill", 3000);
    now_ = at(1, 9, 1, 1);
    jobs_->TimerProc();
    waitCalls(1);
    ASSERT_EQ(calls().size(), 1);
    release(); // it ends having deleted nothing
    const auto stuckLines = [&] {
        int n = 0;
        for (const auto& l : log_)
            n += l.text.startsWith("CheckAlcombe: retention freed no room on " + mount);
        return n;
    };
    for (int second = 2; second < 10; ++second) {
        jobs_->CheckFreeSpaceSoon(); // a start refused for lack of room
        QCoreApplication::processEvents();
        now_ = at(1, 9, 1, second);
        jobs_->TimerProc();
    }
    EXPECT_EQ(calls().size(), 1);
    EXPECT_EQ(lines(1093, mount), 1);
    EXPECT_EQ(stuckLines(), 1);

    // The minute's check tries again; still nothing, and nothing more logged.
    now_ = at(1, 9, 2, 2);
    jobs_->TimerProc();
    waitCalls(2);
    ASSERT_EQ(calls().size(), 2);
    release();
    now_ = at(1, 9, 2, 3);
    jobs_->TimerProc();
    EXPECT_EQ(stuckLines(), 1);

    // Room again (the administrator deleted something): said once.
    QFile::remove(mount + "/fill");
    now_ = at(1, 9, 2, 4);
    jobs_->TimerProc();
    jobs_->TimerProc();
    EXPECT_EQ(lines(0, QStringLiteral("CheckAlcombe: %1 has room again, after 2 retention runs that freed none").arg(mount)),
              1);
    EXPECT_EQ(calls().size(), 2);
}

// A unit that filled while its cameras recorded and stays full, every
// recording on it locked, with the real retention tool: the cameras' last
// write rate stands while their starts are refused, yet a run that freed
// nothing counts as freeing nothing. Two minutes of ticks, each with a
// refused start: the shortage is said once, the tool runs once at the start
// and then once at each minute's check, and no run is said to free room.
TEST_F(TimedJobsTest, AFullUnitOfLockedRecordingsIsSaidOnceAndTriedEachMinute)
{
    if (const QString mount = mrv::test::tmpfsMount(); !mount.isEmpty())
        return lockedFullUnit(mount);
    mrv::test::rerunOnTmpfs(home_.filePath("unit"), "4m", 280000);
}

void TimedJobsTest::lockedFullUnit(const QString& mount)
{
    jobs_->setRetentionTool(mrv::test::program("ketterly"));
    sql("insert into prms (nm, val) values ('F" + mount + "', '50')");
    QDir().mkpath(mount + "/cam1");
    fill(mount + "/cam1/locked.dat", 3000);
    sql(QStringLiteral("insert into recs (id, camid, rectype, inittime, endtime, cadtime, file, lock) "
                       "values (1, 7, 1, 46000, 46000.01, 0, '%1/cam1/locked.dsc', 1)")
            .arg(mount));
    paths_.AddRecPath(mount + "/cam1");
    jobs_->setUnitRate([](const mrv::recording::RecPathEntry&) { return 64.0 * 1024 * 1024; });
    now_ = at(1, 9, 0);
    jobs_->start();
    const QDateTime from = at(1, 9, 1, 1);
    for (int second = 0; second <= 125; ++second) {
        jobs_->CheckFreeSpaceSoon(); // a start refused for lack of room
        QCoreApplication::processEvents();
        now_ = from.addSecs(second);
        jobs_->TimerProc();
        waitRunEnded(paths_.entries()[0]);
    }
    const auto count = [&](const QString& start) {
        int n = 0;
        for (const auto& l : log_)
            n += l.text.startsWith(start);
        return n;
    };
    EXPECT_EQ(lines(1093, mount), 1);
    EXPECT_EQ(count("CheckAlcombe: retention frees room"), 0);
    EXPECT_EQ(count("CheckAlcombe: retention freed no room on " + mount), 1);
    // The runs: at 9:01:01, 9:02:01 and 9:03:01.
    QString toolLog;
    for (const QString& f : QDir(home_.filePath("log")).entryList({"Ketterly*.log"}, QDir::Files)) {
        QFile file(home_.filePath("log/" + f));
        if (file.open(QIODevice::ReadOnly))
            toolLog += QString::fromLatin1(file.readAll());
    }
    EXPECT_EQ(toolLog.count("Deleting oldest recordings from " + mount), 3) << toolLog.toStdString();
}

// Only recordings still being written fill the unit: a run that frees
// nothing has the oldest of them cut, and the next run comes with the cut
// recording's end, not at each tick.
TEST_F(TimedJobsTest, ARunThatFreesNothingUnderRecordingsStillWrittenHasTheOldestCut)
{
    if (const QString mount = mrv::test::tmpfsMount(); !mount.isEmpty())
        return cutTheOldest(mount);
    mrv::test::rerunOnTmpfs(home_.filePath("unit"), "4m", 120000);
}

void TimedJobsTest::cutTheOldest(const QString& mount)
{
    sql("insert into prms (nm, val) values ('F" + mount + "', '50')");
    paths_.AddRecPath(mount + "/cam1");
    QStringList cuts;
    jobs_->setRecordingCutter([&](const mrv::recording::RecPathEntry& e, double minBytes) {
        // A tenth of the unit at least, whatever it lacks.
        EXPECT_GE(minBytes, TimedJobs::kMinCutShare * 4 * 1024 * 1024);
        cuts << e.unit;
        return true;
    });
    now_ = at(1, 9, 0);
    jobs_->start();
    fill(mount + "/fill", 3000);
    now_ = at(1, 9, 1, 1);
    jobs_->TimerProc();
    waitCalls(1);
    release();
    for (int second = 2; second < 6; ++second) {
        now_ = at(1, 9, 1, second);
        jobs_->TimerProc();
    }
    EXPECT_EQ(cuts, QStringList{mount});
    EXPECT_EQ(calls().size(), 1);
    jobs_->CheckFreeSpaceSoon(true); // the cut recording ended
    QCoreApplication::processEvents();
    waitCalls(2);
    EXPECT_EQ(calls().size(), 2);
    for (const auto& l : log_)
        EXPECT_FALSE(l.text.startsWith("CheckAlcombe: retention freed no room")) << l.text.toStdString();

    // That run could not delete the cut recording either: no more cuts, or
    // every recording would go in pieces.
    release();
    for (int second = 7; second < 12; ++second) {
        now_ = at(1, 9, 1, second);
        jobs_->TimerProc();
    }
    EXPECT_EQ(cuts.size(), 1);
    EXPECT_EQ(calls().size(), 2);
}

} // namespace
