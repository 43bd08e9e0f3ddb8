// The day's task list from real program tables, and the recording processes
// it starts and stops.
#include "SchedFixture.h"

#include "RecPaths.h"

#include <QProcess>
#include <mrv/test/TestPaths.h>

using mrv::recording::ctrlRecording;
using sched_test::SchedFixture;

namespace {

class DayTasksTest : public SchedFixture {};

TEST_F(DayTasksTest, TaskListsOfOneDay)
{
    struct Case {
        const char* name;
        std::function<void(DayTasksTest&)> rows;
        QStringList expected;
    };
    // Today is Tuesday 03 March, 09:00.
    const std::vector<Case> cases = {
        {"dated period from yesterday to tomorrow starts at midnight only",
         [](DayTasksTest& t) {
             t.program(1, {7});
             t.dated(1, at(1, 20, 0), at(3, 6, 0));
         },
         {"03 00:00:00 start 1"}},
        {"dated and weekly periods ending at 18:00 both stop at 18:00:59",
         [](DayTasksTest& t) {
             t.program(1, {7});
             t.program(2, {8});
             t.dated(1, at(2, 8, 0), at(2, 18, 0));
             t.weekly(2, 2, 10, 0, 18, 0);
         },
         {"03 08:00:00 start 1", "03 10:00:00 start 2", "03 18:00:59 stop 1", "03 18:00:59 stop 2"}},
        {"a weekly period past midnight starts today and ends tomorrow",
         [](DayTasksTest& t) {
             t.program(1, {7});
             t.weekly(1, 2, 22, 0, 2, 0);
         },
         {"03 22:00:00 start 1"}},
        {"yesterday's period past midnight covers today until it ends",
         [](DayTasksTest& t) {
             t.program(1, {7});
             t.weekly(1, 1, 22, 0, 2, 30);
         },
         {"03 00:00:00 start 1", "03 02:30:59 stop 1"}},
        {"inactive programs and other days give nothing",
         [](DayTasksTest& t) {
             t.program(1, {7}, 0, 1);
             t.weekly(1, 2, 8, 0, 9, 0);
             t.program(2, {8});
             t.weekly(2, 4, 8, 0, 9, 0);
             t.dated(2, at(4, 0, 0), at(5, 0, 0));
         },
         {}},
    };
    for (const Case& c : cases) {
        for (const char* table : {"prog", "progcam", "progsem", "progan"})
            sql(QStringLiteral("delete from ") + table);
        now_ = at(2, 9, 0);
        c.rows(*this);
        tasks_->GetTaskForToday();
        EXPECT_EQ(taskLines(), c.expected) << c.name;
        procs_->StopAll();
    }
}

TEST_F(DayTasksTest, OverlappingPeriodsKeepOneProcessUntilTheLaterEnd)
{
    program(1, {7, 8});
    weekly(1, 1, 8, 0, 12, 0);
    weekly(1, 1, 10, 0, 14, 0);
    now_ = at(1, 9, 0);
    tasks_->GetTaskForToday();
    ASSERT_EQ(procs_->procCount(), 2);
    ctrlRecording* cam7 = procs_->findProc(1, 7);
    ASSERT_NE(cam7, nullptr);
    EXPECT_EQ(cam7->state(), ctrlRecording::Starting);
    EXPECT_EQ(cam7->StartStopCnt(), 1);
    EXPECT_GT(refreshes_, 0);
    const std::int32_t hwnd = cam7->hwnd();
    EXPECT_TRUE(procs_->IsControlInProcs(QString::number(hwnd)));

    now_ = at(1, 10, 0);
    tasks_->DoTasks(false);
    EXPECT_EQ(procs_->procCount(), 2);
    EXPECT_EQ(procs_->findProc(1, 7)->hwnd(), hwnd);
    EXPECT_EQ(procs_->findProc(1, 7)->StartStopCnt(), 2);
    EXPECT_DOUBLE_EQ(tasks_->GetNextStopTime(1), mrv::brennix::toDayNumber(at(1, 12, 0, 59)));
    // A client restarts it during the overlap: the new process is covered by
    // both periods too.
    ASSERT_TRUE(tasks_->RestartProc(hwnd));
    ASSERT_NE(procs_->findProc(1, 7), nullptr);
    const std::int32_t restarted = procs_->findProc(1, 7)->hwnd();
    EXPECT_NE(restarted, hwnd);
    EXPECT_EQ(procs_->findProc(1, 7)->StartStopCnt(), 2);

    now_ = at(1, 12, 1);
    tasks_->DoTasks(false);
    EXPECT_EQ(procs_->procCount(), 2);
    EXPECT_EQ(procs_->findProc(1, 7)->StartStopCnt(), 1);
    // A rebuild in the middle of the day gives the same counts.
    tasks_->GetTaskForToday();
    EXPECT_EQ(procs_->findProc(1, 7)->hwnd(), restarted);
    EXPECT_EQ(procs_->findProc(1, 7)->StartStopCnt(), 1);

    now_ = at(1, 14, 1);
    tasks_->DoTasks(false);
    EXPECT_EQ(procs_->procCount(), 0);
    EXPECT_EQ(tasks_->GetNextStopTime(1), 0);
    EXPECT_EQ(tasks_->NextTaskIndex(), tasks_->TaskCount());
}

TEST_F(DayTasksTest, OverlappingProgramsOfOneCameraRunAProcessEachOnOneRecordingUnit)
{
    mrv::recording::RecPaths& units = mrv::recording::RecPaths::instance();
    units.Clear();
    program(1, {7});
    weekly(1, 1, 8, 0, 12, 0);
    program(2, {7});
    weekly(2, 1, 10, 0, 14, 0);
    now_ = at(1, 9, 0);
    tasks_->GetTaskForToday();
    ASSERT_EQ(procs_->procCount(), 1);
    EXPECT_TRUE(procs_->StartTime(procs_->procs()[0]).isValid());

    now_ = at(1, 10, 0);
    tasks_->DoTasks(false);
    ASSERT_EQ(procs_->procCount(), 2);
    ASSERT_NE(procs_->findProc(2, 7), nullptr);
    // Both processes write to the one file system of the recording folder.
    ASSERT_EQ(units.count(), 1);
    EXPECT_EQ(units.entries()[0].useCount, 2);
    EXPECT_EQ(units.entries()[0].unit, mrv::recording::RecPaths::MountPointOf(rec_));

    // The first program's end stops its own process only.
    now_ = at(1, 12, 1);
    tasks_->DoTasks(false);
    ASSERT_EQ(procs_->procCount(), 1);
    EXPECT_NE(procs_->findProc(2, 7), nullptr);
    EXPECT_EQ(units.entries()[0].useCount, 1);

    now_ = at(1, 14, 1);
    tasks_->DoTasks(false);
    EXPECT_EQ(procs_->procCount(), 0);
    EXPECT_EQ(units.count(), 0);
}

TEST_F(DayTasksTest, ARescheduleLeavesAlarmRecordingsAloneAndStopsUncoveredPrograms)
{
    program(1, {7});
    weekly(1, 1, 8, 0, 12, 0);
    program(2, {8});
    weekly(2, 1, 8, 0, 12, 0);
    now_ = at(1, 9, 0);
    tasks_->GetTaskForToday();
    ASSERT_EQ(procs_->procCount(), 2);

    mrv::corrimar::ProcessList::AlarmStart alarm;
    alarm.device = 8;
    alarm.sensor = 1;
    alarm.seconds = 30;
    alarm.alarmId = "20260302090000123456";
    bool prolonged = true;
    ctrlRecording* rec = procs_->StartAlarmProcess(alarm, &prolonged);
    ASSERT_NE(rec, nullptr);
    EXPECT_FALSE(prolonged);
    EXPECT_EQ(rec->RecordingMode(), 3);
    EXPECT_EQ(rec->prog(), -1);
    ASSERT_EQ(procs_->procCount(), 3);
    const std::int32_t alarmHwnd = rec->hwnd();

    // Program 2 is saved without periods: its process stops, the alarm
    // recording of the same camera goes on, program 1 keeps its process.
    sql("delete from progsem where cpr = 2");
    tasks_->GetTaskForToday();
    EXPECT_EQ(procs_->procCount(), 2);
    EXPECT_NE(procs_->findProc(alarmHwnd), nullptr);
    EXPECT_NE(procs_->findProc(1, 7), nullptr);
    EXPECT_EQ(procs_->findProc(2, 8), nullptr);

    // A day without a due task stops every program process, not the alarm.
    now_ = at(1, 7, 0);
    tasks_->GetTaskForToday();
    ASSERT_EQ(procs_->procCount(), 1);
    EXPECT_EQ(procs_->procs()[0]->hwnd(), alarmHwnd);

    // Shutdown stops everything.
    procs_->StopAll();
    EXPECT_EQ(procs_->procCount(), 0);
    EXPECT_EQ(procs_->elements().size(), 1u);
}

TEST_F(DayTasksTest, APeriodPastMidnightRunsOnAcrossTheDayChange)
{
    program(1, {7});
    weekly(1, 1, 22, 0, 2, 0); // Monday 22:00 to Tuesday 02:00
    now_ = at(1, 21, 0);
    tasks_->GetTaskForToday();
    EXPECT_EQ(procs_->procCount(), 0);
    now_ = at(1, 22, 0);
    tasks_->DoTasks(false);
    ASSERT_EQ(procs_->procCount(), 1);
    const std::int32_t hwnd = procs_->procs()[0]->hwnd();

    // Midnight: the old day's remaining tasks run, then the new list.
    now_ = at(2, 0, 0, 1);
    tasks_->RunRemainingTasks();
    tasks_->GetTaskForToday();
    ASSERT_EQ(procs_->procCount(), 1);
    EXPECT_EQ(procs_->procs()[0]->hwnd(), hwnd);
    EXPECT_EQ(procs_->procs()[0]->StartStopCnt(), 1);

    now_ = at(2, 2, 1);
    tasks_->DoTasks(false);
    EXPECT_EQ(procs_->procCount(), 0);
}

TEST_F(DayTasksTest, AFailedStartIsTriedAgainWhileItsPeriodLasts)
{
    program(1, {7});
    weekly(1, 1, 8, 0, 12, 0);
    offline_ = true;
    now_ = at(1, 9, 0);
    tasks_->GetTaskForToday();
    ASSERT_EQ(procs_->procCount(), 1);
    EXPECT_EQ(procs_->procs()[0]->state(), ctrlRecording::Failed);
    // Still offline: still failed, still one process.
    tasks_->RetryFailedStarts();
    ASSERT_EQ(procs_->procCount(), 1);
    EXPECT_EQ(procs_->procs()[0]->state(), ctrlRecording::Failed);
    offline_ = false;
    tasks_->RetryFailedStarts();
    ASSERT_EQ(procs_->procCount(), 1);
    EXPECT_EQ(procs_->procs()[0]->state(), ctrlRecording::Starting);
    EXPECT_EQ(procs_->procs()[0]->StartStopCnt(), 1);
    // Once the period is over nothing is retried.
    offline_ = true;
    procs_->procs()[0]->StopProc();
    now_ = at(1, 12, 1);
    tasks_->GetTaskForToday();
    tasks_->RetryFailedStarts();
    EXPECT_EQ(procs_->procCount(), 0);
}

TEST_F(DayTasksTest, AStartThatFailsBeforeItsProcessBeginsIsTriedAgainWhileItsPeriodLasts)
{
    program(1, {7});
    weekly(1, 1, 8, 0, 12, 0);
    // A profile without a recordable stream type: StartProc fails before the
    // process enters ProcList.
    sql("update cxprofiles set stream = 1 where camid = 7");
    now_ = at(1, 9, 0);
    tasks_->GetTaskForToday();
    EXPECT_EQ(procs_->procCount(), 0);
    EXPECT_EQ(tasks_->unlistedCount(), 1);
    tasks_->RetryFailedStarts();
    EXPECT_EQ(procs_->procCount(), 0);
    sql("update cxprofiles set stream = 5 where camid = 7");
    tasks_->RetryFailedStarts();
    ASSERT_EQ(procs_->procCount(), 1);
    EXPECT_EQ(procs_->procs()[0]->prog(), 1);
    EXPECT_EQ(procs_->procs()[0]->StartStopCnt(), 1);
    EXPECT_EQ(tasks_->unlistedCount(), 0);
    procs_->procs()[0]->StopProc();

    // A start task that fails the same way is owed until its stop task.
    sql("update cxprofiles set stream = 1 where camid = 7");
    sql("delete from progsem");
    weekly(1, 1, 9, 30, 10, 0);
    tasks_->GetTaskForToday();
    EXPECT_EQ(tasks_->unlistedCount(), 0);
    now_ = at(1, 9, 30);
    tasks_->DoTasks(false);
    EXPECT_EQ(procs_->procCount(), 0);
    EXPECT_EQ(tasks_->unlistedCount(), 1);
    now_ = at(1, 10, 1);
    tasks_->DoTasks(false);
    EXPECT_EQ(tasks_->unlistedCount(), 0);
    sql("update cxprofiles set stream = 5 where camid = 7");
    tasks_->RetryFailedStarts();
    EXPECT_EQ(procs_->procCount(), 0);
}

// A camera whose pictures the test hands over one at a time.
class FeedSource : public mrv::recording::FrameSource {
public:
    void Play() override {}
    void Stop() override {}
    QByteArray GetCurrentImageWithTimestamp(std::uint32_t* stamp) override
    {
        *stamp = 0;
        return frame_;
    }
    QByteArray GetCurrentImage() override { return frame_; }
    void deliver(const QByteArray& frame)
    {
        frame_ = frame;
        NewImage();
    }

private:
    QByteArray frame_;
};

// A process whose recording cannot start (no row can be written) is listed
// as failed and tries again by itself: the retry of failed starts does not
// start it afresh, which would only connect the camera again and log the
// same failure anew.
TEST_F(DayTasksTest, AProcessWhoseRecordingCannotStartIsLeftToTryAgainByItself)
{
    std::vector<FeedSource*> cameras;
    procs_->setFrameSourceFactory([&cameras](std::int32_t) -> std::unique_ptr<mrv::recording::FrameSource> {
        auto camera = std::make_unique<FeedSource>();
        cameras.push_back(camera.get());
        return camera;
    });
    sql("update cxprofiles set stream = 0 where camid = 7"); // pictures as JPEG, no configuration frame
    program(1, {7});
    weekly(1, 1, 8, 0, 12, 0);
    now_ = at(1, 9, 0);
    tasks_->GetTaskForToday();
    ASSERT_EQ(procs_->procCount(), 1);
    ASSERT_EQ(cameras.size(), 1u);
    ctrlRecording* proc = procs_->procs()[0];
    sql("pragma query_only = 1");
    cameras.back()->deliver(QByteArray("\xff\xd8 a picture \xff\xd9", 15));
    EXPECT_EQ(proc->state(), ctrlRecording::Failed);
    tasks_->RetryFailedStarts();
    ASSERT_EQ(procs_->procCount(), 1);
    EXPECT_EQ(cameras.size(), 1u) << "started afresh";
    EXPECT_EQ(procs_->procs()[0]->state(), ctrlRecording::Failed);
    sql("pragma query_only = 0");
    procs_->procs()[0]->StopProc();
}

TEST_F(DayTasksTest, ProgramTypesChooseTheProcessSetUp)
{
    struct Case {
        int tpe;
        QString opts;
        bool starts;
        int mode;
        bool markers;
    };
    const std::vector<Case> cases = {
        {0, "", true, 0, false},
        {1 | 16, "", true, 1, false},
        {4, "", true, 11, false},
        {3, "5#1", false, 0, false},          // options too short: nothing, no line
        {3, "5#1#0#1#0", true, 4, true},      // input 5, inverted, markers
        {3, "5#0#1#0#1#0", true, 8, false},   // input 5, normal polarity
        {3, "5#0#0#0#0#1", true, 6, false},
        {7, "", false, 0, false},             // types 6 to 15 start nothing
    };
    int cod = 10;
    for (const Case& c : cases) {
        ++cod;
        program(cod, {7}, c.tpe, 0, c.opts);
        log_.clear();
        EXPECT_EQ(tasks_->LaunchProc(static_cast<std::int16_t>(cod), 7), 0) << c.tpe << " " << c.opts.toStdString();
        ctrlRecording* p = procs_->findProc(cod, 7);
        ASSERT_EQ(p != nullptr, c.starts) << c.tpe << " " << c.opts.toStdString();
        if (p) {
            EXPECT_EQ(p->RecordingMode(), c.mode) << c.opts.toStdString();
            EXPECT_EQ(p->InsertMarkers(), c.markers) << c.opts.toStdString();
            if (c.tpe & 16) {
                EXPECT_TRUE(p->flags() & ctrlRecording::FLAG_AUDIO_DETECT);
            }
            p->StopProc();
        } else {
            for (const auto& l : log_)
                EXPECT_NE(l.flag, 1) << l.text.toStdString();
        }
    }
    // A program camera that does not exist.
    EXPECT_EQ(tasks_->LaunchProc(99, 7), -1);
    // A camera whose rows cannot be read fails before its process begins:
    // its control is given back and the next launch takes it.
    program(50, {8});
    sql("delete from cxprofiles where camid = 8");
    EXPECT_EQ(tasks_->LaunchProc(50, 8), 0);
    EXPECT_EQ(procs_->procCount(), 0);
    EXPECT_EQ(procs_->element(0)->state(), ctrlRecording::Idle);
    tasks_->LaunchProc(11, 7);
    EXPECT_EQ(procs_->findProc(11, 7), procs_->element(0));
}

TEST_F(DayTasksTest, ElementsAreReusedAtTheLowestFreeIndex)
{
    program(1, {7, 8});
    program(2, {7, 8});
    // Element 0 idle: reused.
    ctrlRecording* e0 = procs_->element(0);
    tasks_->LaunchProc(1, 7);
    EXPECT_EQ(procs_->findProc(1, 7), e0);
    tasks_->LaunchProc(1, 8);
    tasks_->LaunchProc(2, 7);
    tasks_->LaunchProc(2, 8);
    ASSERT_EQ(procs_->elements().size(), 4u);
    // Element 2 ends and is unloaded on the next timer turn.
    procs_->element(2)->StopProc();
    QCoreApplication::processEvents();
    procs_->DeleteProcs();
    ASSERT_EQ(procs_->element(2), nullptr);
    tasks_->LaunchProc(2, 7);
    EXPECT_EQ(procs_->indexOf(procs_->findProc(2, 7)), 2);
    // Restart: a new process for the same program camera, then the old stops.
    const std::int32_t old = procs_->findProc(2, 8)->hwnd();
    EXPECT_TRUE(tasks_->RestartProc(old));
    EXPECT_EQ(procs_->findProc(old), nullptr);
    ASSERT_NE(procs_->findProc(2, 8), nullptr);
    EXPECT_EQ(procs_->indexOf(procs_->findProc(2, 8)), 4);
    EXPECT_FALSE(tasks_->RestartProc(old));
}

} // namespace

namespace {

class ProgAddTest : public SchedFixture {
public:
    QString tool(const QStringList& args, int* code)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(mrv::test::program("mrvtool"), args);
        p.waitForFinished(60000);
        *code = p.exitCode();
        return QString::fromUtf8(p.readAll());
    }
};

TEST_F(ProgAddTest, ProgramsWrittenByTheToolAreScheduled)
{
    const QString db = home_.filePath("vureda.ddd");
    int code = 0;
    QString out = tool({"prog", "add", "--db", db, "--cam", "7", "--folder", rec_, "--weekly", "1:08:00-12:30",
                        "--weekly", "1:22:00-23:00", "--mode", "motion"},
                       &code);
    ASSERT_EQ(code, 0) << out.toStdString();
    EXPECT_TRUE(out.contains("prog=0")) << out.toStdString();
    out = tool({"prog", "add", "--db", db, "--cam", "8", "--folder", rec_, "--always"}, &code);
    ASSERT_EQ(code, 0) << out.toStdString();
    EXPECT_TRUE(out.contains("prog=1")) << out.toStdString();

    now_ = at(1, 9, 0);
    tasks_->GetTaskForToday();
    EXPECT_EQ(taskLines(), (QStringList{"02 00:00:00 start 1", "02 08:00:00 start 0", "02 12:30:59 stop 0",
                                        "02 22:00:00 start 0", "02 23:00:59 stop 0", "02 23:59:59 stop 1"}));
    ASSERT_EQ(procs_->procCount(), 2);
    EXPECT_EQ(procs_->findProc(0, 7)->RecordingMode(), 1);
    EXPECT_EQ(procs_->findProc(1, 8)->RecordingMode(), 0);

    // Bad input is refused and writes nothing.
    for (const QStringList& bad :
         {QStringList{"prog", "add", "--db", db, "--cam", "99", "--folder", rec_, "--always"},
          QStringList{"prog", "add", "--db", db, "--cam", "7", "--folder", rec_, "--weekly", "8:01:00-02:00"},
          QStringList{"prog", "add", "--db", db, "--cam", "7", "--folder", rec_}}) {
        tool(bad, &code);
        EXPECT_NE(code, 0) << bad.join(' ').toStdString();
    }
    QSqlQuery q(QSqlDatabase::database(conn_));
    ASSERT_TRUE(q.exec("select count(*) from prog") && q.next());
    EXPECT_EQ(q.value(0).toInt(), 2);
}

} // namespace
