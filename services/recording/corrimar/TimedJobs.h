#pragma once
// What the service does by the clock, from one 1000 ms timer: at the day
// change the day's task list is rebuilt, the database backup starts and the
// user log's month files are made ahead; when
// the next task of the day falls due the task timer runs it; every hour the
// retention tool deletes expired recordings; every minute each recording
// unit in use is checked for free space, and a unit whose free share is below
// its threshold gets a retention run that deletes its oldest recordings.
//
// Retention tool command lines: no arguments (expired recordings), or
// "oldest" and "<unit>##<fraction>" as two arguments. The unit is a mount
// point or a share root "\\server\share": a share's login never goes on a
// command line (the tool reaches the share through its mount point). The
// fraction is written with "." whatever the locale.
//
// A unit whose free space cannot be read gets no run: deleting recordings on
// a figure nobody could read would be guessing. The failure is logged once
// until the figure can be read again.
//
// A unit that the recordings fill faster than a minute's check can follow
// would run full between two checks and stop its cameras. So the run is
// asked for a margin above the threshold: the room the tasks recording on
// the unit fill in kMarginSeconds at their measured rate (never more than
// half of the unit, and none on a unit whose threshold is 0, where the
// administrator wants nothing deleted). The threshold setting keeps its
// meaning; only the share handed to the run is larger. Every tick looks at
// the free bytes of the units in use (a statvfs each) and reaps ended runs,
// so a unit that falls below its share gets its run within a second, and a
// recording that finds its unit full gets it at once. A run that frees
// nothing (every recording locked or still being written) is not started
// again before the next minute's check, and the condition is logged once
// when it begins and once when it ends. When recordings still being
// written are what fills the unit, the oldest of them is cut (it ends and
// its task goes on in a new one at once) and the next run deletes it, so the
// unit does not run full under them.
#include "DayTasks.h"
#include "RecPaths.h"
#include "ServiceEnv.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <sys/types.h>

#include <functional>

namespace mrv::corrimar {

class TimedJobs : public QObject {
    Q_OBJECT
public:
    TimedJobs(ServiceEnv env, DayTasks& tasks, recording::RecPaths& paths, QObject* parent = nullptr);
    // Kills the timer; retention runs go on on their own.
    ~TimedJobs() override;

    // The retention tool's executable (default: "ketterly" beside the
    // running executable).
    void setRetentionTool(QString program) { retentionTool_ = std::move(program); }
    const QString& retentionTool() const { return retentionTool_; }
    // Starts the database backup program without waiting (the day change).
    void setBackupLauncher(std::function<void()> launch) { launchBackup_ = std::move(launch); }
    // Makes the user log's files of this month and the next ahead of the
    // operators' programs (at the start and each day change).
    void setUserLogPreparer(std::function<void()> prepare) { prepareUserLog_ = std::move(prepare); }

    // Sets the due times from now (the first tick runs the daily refresh)
    // and arms the 1000 ms timer.
    void start();
    // Kills the timer.
    void stop();

    // The timer procedure and its jobs.
    void TimerProc();
    void DailyRefresh();
    void TaskTm();
    void LaunchExpiredRun();
    void CheckAlcombe();
    // A recording found its unit full: the units are looked at now (at most
    // once a second) instead of within the minute, so the retention run for
    // the unit starts at once. A recording that ended for it may be what a
    // run can delete: a unit whose last run freed nothing gets one again.
    void CheckFreeSpaceSoon(bool recordingEnded = false);
    // Bytes a second written to a unit by the tasks recording on it.
    void setUnitRate(std::function<double(const recording::RecPathEntry&)> rate) { unitRate_ = std::move(rate); }
    // A run that freed nothing on a unit below its share: the oldest
    // recording still being written there is cut, so that the next run can
    // delete it (true when one was asked to).
    // The cut recording must hold at least `minBytes`: the unit's shortfall,
    // and never less than kMinCutShare of the unit.
    void setRecordingCutter(std::function<bool(const recording::RecPathEntry&, double minBytes)> cut)
    {
        cut_ = std::move(cut);
    }
    static constexpr double kMinCutShare = 0.1;
    static constexpr double kMarginSeconds = 10;
    static constexpr double kMaxMarginShare = 0.5;
    // The free share a run is asked to reach on a unit: the threshold (a
    // fraction) and the margin of `bytesPerSecond` on `totalBytes`.
    static double WantedShare(double threshold, double bytesPerSecond, double totalBytes);
    // The free-space threshold of a unit in per cent, as text ("10" when no
    // setting names the unit; empty when the settings cannot be read).
    QString GetUnitThreshold(const recording::RecPathEntry& unit) const;
    // Writes the early-deletion notice when the unit holds unlocked
    // continuous recordings whose expiry lies ahead.
    void ReportEarlyDeletion(const recording::RecPathEntry& unit);

    // Due times (day numbers of the configured zone).
    double nextDayChange() const { return nextDayChange_; }
    double nextExpiredRun() const { return nextExpiredRun_; }
    double nextFreeSpaceCheck() const { return nextCheck_; }
    pid_t expiredRun() const { return expiredRun_; }

private:
    // What the jobs keep of a unit between ticks.
    struct UnitWatch {
        double percent = -1; // the threshold last read (-1: not yet)
        double freeAtRun = 0; // free bytes when its run started
        bool runningShort = false; // below its share since the last look
        bool stuck = false;   // its last run freed nothing
        bool tryAgain = false; // a recording ended there since
        bool cutAsked = false; // a recording there was asked to end for the next run
        bool runAfterCut = false; // the run going follows a cut
        bool cutInVain = false;   // the run after a cut freed nothing either
        int runsFreeingNothing = 0;
    };
    double nowDay() const;
    // The free-space check over the units in use: every unit (the minute's
    // check, thresholds read again), or those not stuck (each tick).
    void checkUnits(bool minute);
    // A unit's ended run (reaped): whether it freed anything.
    void runEnded(recording::RecPathEntry& e, UnitWatch& w, int exitCode);
    // Asks for the cut of a recording still being written on a unit short
    // of room, when one is worth it; true when asked.
    bool askCut(const recording::RecPathEntry& e, UnitWatch& w, double freeBytes, double total);
    // Starts the retention tool; 0 when it could not be started.
    pid_t spawn(const QStringList& args) const;
    // True while the process runs; reaps it once it has ended, with its
    // exit code in *exitCode (-1 when it did not exit normally).
    static bool stillRunning(pid_t pid, int* exitCode = nullptr);

    ServiceEnv env_;
    DayTasks& tasks_;
    recording::RecPaths& paths_;
    QString retentionTool_;
    std::function<void()> launchBackup_;
    std::function<void()> prepareUserLog_;
    QTimer timer_;
    double nextDayChange_ = 0;
    double nextExpiredRun_ = 0;
    double nextCheck_ = 0;
    pid_t expiredRun_ = 0;
    QSet<QString> unreadable_;
    std::function<double(const recording::RecPathEntry&)> unitRate_;
    std::function<bool(const recording::RecPathEntry&, double)> cut_;
    QHash<QString, UnitWatch> watch_;
    bool soonDue_ = false;
    qint64 lastSoonMs_ = -1;
};

} // namespace mrv::corrimar
