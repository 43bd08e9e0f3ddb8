#pragma once
// The recording and event service's spine: the start-up sequence (log,
// database, version, language, command line, registry flags, relay address,
// service set-up, keep-alive, then the parts), the state of its timers, and
// the closing sequence that ends every recording with its frames and end time
// before the process exits. Everything runs on the one event loop of the
// process; SIGTERM (or SIGINT in the foreground) ends that loop.
#include "CommandLine.h"
#include "KeepAlive.h"
#include "ServiceDb.h"
#include "ServiceEnv.h"
#include "ServiceLog.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <optional>

namespace mrv::corrimar {

class AlarmServer;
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

private:
    // 0 run on, 1 installation or removal done, -1 failed.
    std::int16_t ConfigureService();
    std::int16_t InitVars();
    void CloseAll();
    void onTimer();
    void FormUnload();

    ServiceLog log_;
    ServiceDb db_;
    KeepAlive keepAlive_;
    ServiceEnv env_; // before the parts: each keeps a reference to it
    std::unique_ptr<mdl_Alarm> traces_;
    std::unique_ptr<AlarmServer> alarmServer_;
    CommandLine line_;
    QString dispatcher_;
    bool utc_ = false;
    bool recTextInFile_ = false;
    bool pidFile_ = false;
    bool unloaded_ = false;

    QTimer timer_; // the 1000 ms timer of the timed jobs
    QDateTime nextDayChange_, nextExpired_, nextFreeCheck_;
};

} // namespace mrv::corrimar
