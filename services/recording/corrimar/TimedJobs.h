#pragma once
// What the service does by the clock, from one 1000 ms timer: at the day
// change the day's task list is rebuilt and the database backup starts; when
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
#include "DayTasks.h"
#include "RecPaths.h"
#include "ServiceEnv.h"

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
    // A recording found its unit full: the free-space check runs at the
    // next tick instead of within the minute, so the retention run for the
    // unit starts at once.
    void CheckFreeSpaceSoon() { nextCheck_ = 0; }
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
    double nowDay() const;
    // Starts the retention tool; 0 when it could not be started.
    pid_t spawn(const QStringList& args) const;
    // True while the process runs; reaps it once it has ended.
    static bool stillRunning(pid_t pid);

    ServiceEnv env_;
    DayTasks& tasks_;
    recording::RecPaths& paths_;
    QString retentionTool_;
    std::function<void()> launchBackup_;
    QTimer timer_;
    double nextDayChange_ = 0;
    double nextExpiredRun_ = 0;
    double nextCheck_ = 0;
    pid_t expiredRun_ = 0;
    QSet<QString> unreadable_;
};

} // namespace mrv::corrimar
