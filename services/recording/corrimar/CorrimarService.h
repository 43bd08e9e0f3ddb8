#pragma once
// The recording and event service's spine: the start-up sequence (log,
// database, version, language, command line, registry flags, relay address,
// service set-up, keep-alive, the rows of recordings an earlier run left open
// closed from their files, then the parts), the state of its timers, and
// the closing sequence that ends every recording with its frames and end time
// before the process exits. Everything runs on the one event loop of the
// process; SIGTERM (or SIGINT in the foreground) ends that loop.
//
// The timed jobs' one-second timer rebuilds the day's tasks at the day
// change (and at the first tick), runs the tasks as they fall due, starts the
// retention tool every hour and checks the free space of the recording units
// every minute; a program camera whose start failed is tried again every
// 30 s while a period covers it. Device alarms start or prolong alarm
// recordings through the process list; the command channel lists, pauses,
// stops and restarts the processes; the I/O state link hands the virtual I/O
// module's output line to every recording control.
#include "CommandLine.h"
#include "KeepAlive.h"
#include "ServiceDb.h"
#include "ServiceEnv.h"
#include "ServiceLog.h"

#include "InterruptedRecordings.h"

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace mrv::recording {
class FrameSource;
}

namespace mrv::corrimar {

class AlarmServer;
class CommandFile;
class ControlArrayTarget;
class DayTasks;
class ProcessList;
class TimedJobs;
class ZEMBControl;
class mdl_Alarm;

inline constexpr const char* kServiceName = "corrimar";
inline constexpr const char* kDisplayName = "Caldrix Pro Recordings and Alarms Service";

class CorrimarService : public QObject {
    Q_OBJECT
public:
    explicit CorrimarService(QObject* parent = nullptr);
    ~CorrimarService() override;

    // The start-up. An exit code when the process ends now (installation,
    // removal or a failed start), nothing when the service runs on.
    std::optional<int> Main(const QStringList& arguments);
    // The closing sequence: every recording ended, then everything closed.
    // Runs once; the destructor runs it when nobody did.
    void Unload();

    const ServiceEnv& env() const { return env_; }
    ServiceLog& log() { return log_; }
    const CommandLine& commandLine() const { return line_; }
    const QString& dispatcher() const { return dispatcher_; }

    // Where the recording processes get their camera's frames. Without a
    // factory every process fails to start (no camera control).
    void setFrameSourceFactory(std::function<std::unique_ptr<recording::FrameSource>(std::int32_t camera)> factory);

private:
    // 0 run on, 1 installation or removal done, -1 failed.
    std::int16_t ConfigureService();
    std::int16_t InitVars();
    // Closes the rows of recordings that an earlier run left open, one log
    // line each. While another program keeps the database busy it tries
    // again every second, on the event loop, until every such row is settled.
    void CloseInterrupted();
    void CloseAll();
    // What the service runs beside its service loop: the recording
    // controls with their process list, the day's tasks, the timed jobs,
    // the command channel and the I/O state link.
    void FormLoad();
    void FormUnload();

    ServiceLog log_;
    ServiceDb db_;
    mrv::supka::KeepAlive keepAlive_;
    ServiceEnv env_; // before the parts: each keeps a reference to it
    // Declared in the order they depend on each other, so that each goes
    // before what it uses.
    std::unique_ptr<ProcessList> procs_;
    std::unique_ptr<DayTasks> tasks_;
    std::unique_ptr<TimedJobs> jobs_;
    std::unique_ptr<ControlArrayTarget> target_;
    std::unique_ptr<CommandFile> commands_;
    std::unique_ptr<ZEMBControl> zemb_;
    std::unique_ptr<mdl_Alarm> traces_;
    std::unique_ptr<AlarmServer> alarmServer_;
    std::function<std::unique_ptr<recording::FrameSource>(std::int32_t camera)> factory_;
    CommandLine line_;
    QString dispatcher_;
    // The closing of interrupted rows while the database is busy.
    mrv::recording::InterruptedRetry interrupted_;
    QTimer interruptedRetry_;
    bool interruptedWaitLogged_ = false;
    bool utc_ = false;
    bool recTextInFile_ = false;
    bool pidFile_ = false;
    bool unloaded_ = false;
};

} // namespace mrv::corrimar
