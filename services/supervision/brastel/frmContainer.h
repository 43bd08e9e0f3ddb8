#pragma once
// brastel, the disk monitor service: start-up, the service's switches, its
// timers and the mount watch around the sweeps of DiskMonitor.
//
// Start-up, for every command line: the service log, the installation
// identity (made when there is none), the shared database ("Error BD: ..."
// and the end when it cannot be opened), the version step, the start delay
// (DiskMonInitialDelay, ms). Then the switch: the whole command line in
// upper case is "" (run as the unit starts it), "-DEBUG" (run in the
// foreground), "-INSTALL" or "-UNINSTALL"; anything else ends the program
// with its usage line.
//
// A run holds the pid file run/brastel.pid (how other programs find the
// running service) and the manual-reset event "Global\DiskMonFinEvent",
// created not set (an event a crashed run left set is reset) and removed at
// the end. Without a start delay the first sweep starts at once and the
// event is set once its database work is done; with one the event is set at
// the start and the first sweep waits for the delay. Every later change of
// the mounted drives (the mount table's POLLPRI) asks for a sweep; a sweep
// asked for during a sweep runs once after it. SIGTERM ends the service at
// once when idle, else at the end of the sweep, whose scan stops at its next
// entry.
#include "DiskMonitor.h"

#include "SmsLog.h"

#include "database/C_DBConnection.h"
#include "files/DiskMounts.h"

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <optional>

class QSocketNotifier;

namespace mrv::platform {
class NamedEvent;
class NamedMutex;
} // namespace mrv::platform

namespace mrv::brastel {

inline constexpr const char* kServiceName = "brastel";
inline constexpr const char* kDisplayName = "Caldrix Pro Disk Monitor Service";

class frmContainer : public QObject {
    Q_OBJECT
public:
    explicit frmContainer(QObject* parent = nullptr);
    ~frmContainer() override;

    // Start-up and the switch; an exit code when the program ends here,
    // nothing when the service runs on the event loop.
    std::optional<int> Main(const QStringList& arguments);
    void Unload();

    // Both ask for a sweep.
    void ForceCheck();
    void ActivateService();

private:
    int runService();
    void NT_Start();
    void NT_Stop();
    void tmrProcess_Timer();
    void tmrInitialDelay_Timer();
    void mountsChanged();
    void signalFinished();

    mrv::messaging::SmsLog log_;
    mrv::brennix::C_DBConnection db_;
    DiskMonitor monitor_;
    QTimer tmrProcess_;
    QTimer tmrInitialDelay_;
    std::unique_ptr<mrv::platform::NamedEvent> finished_;
    std::unique_ptr<mrv::platform::NamedMutex> instance_;
    std::unique_ptr<mrv::brennix::MountTableWatch> watch_;
    QSocketNotifier* notifier_ = nullptr;
    QStringList mounted_;
    bool sweepAgain_ = false;
    bool pidFile_ = false;
    bool unloaded_ = false;
};

} // namespace mrv::brastel
