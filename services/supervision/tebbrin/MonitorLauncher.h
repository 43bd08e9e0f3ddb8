#pragma once
// Starting the health monitor programs: one launch per monitor number, at
// most one running instance of each started by this service. A program is
// the monitor's executable beside the service's own (bin/), started with no
// argument, no descriptor of the service inherited, ending with the service
// however the service ends (SIGTERM at its death, a kill included); the
// process is kept until a later launch finds it ended (waitpid WNOHANG) or
// the service stops. The recording file monitor runs at a lower priority
// (nice 10) and the start of the service-state monitor switches the
// recording process check on.
//
// At stop each held monitor, in the order camera reachability, camera
// clocks, video signal, disk space, recording files, service state, is sent
// SIGTERM, given 500 ms to end, then killed and reaped.
#include <QString>
#include <QtGlobal>

#include <sys/types.h>

#include <array>
#include <chrono>
#include <functional>
#include <vector>

namespace mrv::tebbrin {

inline constexpr int kLaunchableMonitors = 6;

class MonitorLauncher {
public:
    MonitorLauncher();
    ~MonitorLauncher();
    MonitorLauncher(const MonitorLauncher&) = delete;
    MonitorLauncher& operator=(const MonitorLauncher&) = delete;

    // The monitor's name as the consoles give it ("Disk space" ... "Server
    // connection") for 0 to 6; empty for any other number.
    static QString DisplayName(int monitor);
    // The program of monitors 0 to 5 ("alcombe" ...), and the name of its
    // launch in the log lines ("LaunchDisk" ...).
    static QString ProgramName(int monitor);
    static QString LaunchName(int monitor);

    // 0 when the monitor was started or still runs from an earlier start,
    // -1 when the start failed or the number is not 0 to 5.
    qint16 Launch(int monitor);
    // A monitor number as requests write it: exactly "0" to "5"; any other
    // text starts nothing (-1).
    qint16 LaunchByText(const QString& number);

    // Whether a process of the monitor is held (it may have ended since).
    bool Held(int monitor) const;
    pid_t Pid(int monitor) const;
    // Lets go of the monitor's process without waiting for it (it was asked
    // to close): a later launch starts it anew; it is still reaped once it
    // ends.
    void Forget(int monitor);
    // Reaps processes let go of that have ended.
    void ReapForgotten();
    // The stop: every held and let-go process asked to end, then killed.
    void QuitAll();

    // Called after each successful start of the service-state monitor.
    void setServiceStateStarted(std::function<void()> f) { serviceStateStarted_ = std::move(f); }
    // The folder of the programs (default: the running executable's).
    void setProgramFolder(const QString& folder) { folder_ = folder; }
    void setQuitWait(std::chrono::milliseconds wait) { quitWait_ = wait; }

private:
    void quit(pid_t pid);
    std::array<pid_t, kLaunchableMonitors> pids_{};
    std::vector<pid_t> forgotten_;
    std::function<void()> serviceStateStarted_;
    QString folder_;
    std::chrono::milliseconds quitWait_{500};
};

} // namespace mrv::tebbrin
