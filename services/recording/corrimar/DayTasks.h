#pragma once
// The day's recording tasks. Once a day, and whenever the program tables
// change, the recording programs of the shared database become today's list
// of start and stop tasks: a start for every period of an active program
// that touches today, a stop for every period that ends today. A task starts
// or stops the processes of every camera of its program; StartStopCnt of a
// process counts the periods that cover it, so overlapping periods keep one
// process per camera from the first start to the last stop.
//
// Program tables as the scheduler writes them: prog (cod, tpe, actv, rtm, wm,
// wmsc; actv = 1 keeps a program out), progsem (cpr, d 1 = Monday ... 7 =
// Sunday, tms and tme as hour * 256 + minute), progan (cpr, dates and datee
// as day numbers), progcam (cpr, ccam, controlopts).
//
// Processes not started by a program (alarm recordings, program -1) are never
// touched by the schedule. A weekly period that ends earlier than it starts
// runs across midnight into the next day. A process whose start failed is
// tried again every 30 s while a period still covers it, also when it failed
// before it entered ProcList (no row for its profile, for instance).
#include "ProcessList.h"
#include "ServiceEnv.h"

#include <QTimer>

#include <cstdint>
#include <vector>

namespace mrv::corrimar {

class DayTasks : public QObject {
    Q_OBJECT
public:
    struct Task {
        double Time = 0;          // day number in the configured time zone
        std::int32_t IsStart = 0; // 1 start, 0 stop
        std::int16_t Prog = 0;
    };
    // A due time that is never reached.
    static constexpr double kNever = 1.0e9;

    DayTasks(ServiceEnv env, ProcessList& procs, QObject* parent = nullptr);

    // Rebuilds today's list and brings the processes in line with the tasks
    // already due.
    void GetTaskForToday();
    // Runs every pending task due by now (by now plus one day with runAll).
    std::int16_t DoTasks(bool runAll);
    void LaunchTask(int index);
    // Starts one process for a program camera: 0 when done (also when the
    // program type starts nothing), -1 when the program camera is missing or
    // the start could not be set up.
    std::int16_t LaunchProc(std::int16_t prog, std::int32_t camera);
    // The next stop of the program of the process at a 1-based position of
    // ProcList, after now; 0 when none.
    double GetNextStopTime(int position) const;
    // The old day's pending tasks, whatever their time (before a rebuild at
    // the day change).
    void RunRemainingTasks();
    // Client "restart": a new process for the program camera of `hwnd`
    // (keeping its period count), then the old one stops. False when no
    // process has that hwnd or the new one could not be launched (the old
    // one then keeps running).
    bool RestartProc(std::int32_t hwnd);
    // Starts again every failed process that a period still covers, and
    // every start of a covered program camera that failed before its process
    // entered ProcList (the 30 s timer calls it).
    void RetryFailedStarts();
    // Program cameras whose start is owed: it failed before the process
    // entered ProcList.
    int unlistedCount() const { return static_cast<int>(unlisted_.size()); }

    // Switches on the 5 ms task timer (its handler runs DoTasks(false)).
    void startTaskTimer() { tmDoTasks_.start(); }

    const std::vector<Task>& TaskList() const { return tasks_; }
    int TaskCount() const { return static_cast<int>(tasks_.size()); }
    int NextTaskIndex() const { return nextTaskIndex_; }
    double NextTaskTime() const { return nextTaskTime_; }
    void setNextTaskTime(double t) { nextTaskTime_ = t; }

private:
    double nowDay() const;
    void bringInLine(int lastDue);
    std::vector<std::int32_t> programCameras(std::int16_t prog) const;
    // LaunchProc for a program camera that `count` periods cover: the new
    // process gets that StartStopCnt, or the start is noted as owed.
    void launchCounted(std::int16_t prog, std::int32_t camera, std::int16_t count);

    struct Unlisted {
        std::int16_t prog;
        std::int32_t camera;
        std::int16_t count;
    };

    ServiceEnv env_;
    ProcessList& procs_;
    std::vector<Task> tasks_;
    int nextTaskIndex_ = -1;
    double nextTaskTime_ = kNever;
    QTimer tmDoTasks_;
    QTimer tmRetry_;
    std::vector<Unlisted> unlisted_;
    // The last LaunchProc reached StartProc, which failed before the process
    // entered ProcList.
    bool startedUnlisted_ = false;
};

} // namespace mrv::corrimar
