/*
 * Ties the sweeps to the Qt event loop and takes the process from start-up to shutdown. Main
 * prepares the log, identity, database and delay, then installs, uninstalls or enters runService,
 * which takes the instance lock, pid file, finish event and mount watch in that order before
 * NT_Start arms a timer. Requests for a sweep go through tmrProcess_, whose handler calls Sweep.
 * While a sweep runs, its yield callback processes events, so handlers can be entered in the
 * middle of it and have to check busy(). Unload gives back what was taken.
 */
#include "frmContainer.h"

#include "MonitorFrame.h"

#include "database/SqlConnection.h"

#include "mrv/platform/NamedEvent.h"
#include "mrv/platform/NamedMutex.h"
#include "mrv/platform/Registry.h"
#include "mrv/platform/ServiceControl.h"
#include "mrv/platform/ServiceHost.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdio>

namespace mrv::brastel {
namespace {

using mrv::platform::NamedEvent;
using mrv::platform::ServiceControl;
using mrv::platform::ServiceHost;

mrv::platform::ServiceDescription description()
{
    mrv::platform::ServiceDescription desc;
    desc.name = kServiceName;
    desc.displayName = kDisplayName;
    // The unit then starts the program with an empty command line, which Main takes as the order
    // to run the service.
    desc.runWithoutArguments = true;
    desc.restartOnFailure = true;
    // Three restarts come on top of the first start, so the unit allows four starts within the 60
    // seconds.
    desc.restartCount = 3;
    desc.restartDelay = std::chrono::milliseconds(10000);
    desc.restartResetPeriod = std::chrono::seconds(60);
    return desc;
}

void complain(const QString& text) { std::fprintf(stderr, "brastel: %s\n", text.toLocal8Bit().constData()); }

} // namespace

frmContainer::frmContainer(QObject* parent)
    : QObject(parent)
    , log_(QStringLiteral("DskMon"))
    , monitor_(db_)
{
    log_.setKeepDays(7);
    monitor_.log = [this](const QString& text) { log_.WriteLog(0, text, 0); };
    monitor_.yield = [] { QCoreApplication::processEvents(QEventLoop::AllEvents); };
    monitor_.finished = [this] { signalFinished(); };
    // Requests made before the timer fires restart it and end in one sweep, which runs from the
    // event loop and not inside the caller.
    tmrProcess_.setSingleShot(true);
    tmrProcess_.setInterval(1);
    connect(&tmrProcess_, &QTimer::timeout, this, &frmContainer::tmrProcess_Timer);
    tmrInitialDelay_.setSingleShot(true);
    connect(&tmrInitialDelay_, &QTimer::timeout, this, &frmContainer::tmrInitialDelay_Timer);
}

frmContainer::~frmContainer() { Unload(); }

std::optional<int> frmContainer::Main(const QStringList& arguments)
{
    // The log's own failures are ignored: the service runs on without it.
    log_.OpenLog();
    monitor_.identity = ReadInstallationId();
    if (monitor_.identity.isEmpty())
        monitor_.identity = CreateInstallationId();

    QString path = mrv::brennix::SqlConnection::programFile();
    // A trailing NUL would otherwise become part of the file name, or hide an empty value from the
    // check below.
    if (path.endsWith(QChar(0)))
        path.chop(1);
    auto connection = std::make_shared<mrv::brennix::SqlConnection>();
    QString error;
    if (path.isEmpty())
        error = QStringLiteral("the suite's key names no database (FILE)");
    else if (!connection->open(path, &error) && error.isEmpty())
        error = QStringLiteral("the database %1 cannot be opened").arg(path);
    // A missing path and a failed open both arrive here with error filled in; the text from open()
    // is preferred to the general one.
    if (!connection->isOpen()) {
        log_.WriteLog(0, QStringLiteral("Error BD: ") + error, 0);
        complain(QStringLiteral("Error BD: ") + error);
        return 1;
    }
    db_.setADODBConnection(std::move(connection));
    mrv::monitor::MonitorFrame::SetAppVersion();
    monitor_.startDelay =
        mrv::platform::Registry().readDword(mrv::platform::kSuiteKey, kDelayValue, std::uint32_t{0});

    // Joining the arguments makes "-debug -install" into "-DEBUG -INSTALL", which matches no
    // switch and ends with code 2.
    const QString line = arguments.join(QLatin1Char(' ')).toUpper();
    std::string why;
    if (line == QLatin1String("-INSTALL")) {
        if (!ServiceHost::install(description(), &why)) {
            complain(QStringLiteral("cannot install the service: %1").arg(QString::fromStdString(why)));
            return 1;
        }
        return 0;
    }
    if (line == QLatin1String("-UNINSTALL")) {
        // The stop is asked for, not waited for.
        if (ServiceControl::query(kServiceName) == ServiceControl::State::Running)
            ServiceControl::stop(kServiceName, std::chrono::milliseconds(0));
        if (!ServiceHost::uninstall(kServiceName, &why)) {
            complain(QStringLiteral("cannot remove the service: %1").arg(QString::fromStdString(why)));
            return 1;
        }
        return 0;
    }
    if (!line.isEmpty() && line != QLatin1String("-DEBUG")) {
        complain(QStringLiteral("usage: brastel [-DEBUG | -INSTALL | -UNINSTALL]"));
        return 2;
    }
    // No value tells main to enter the event loop; a refused start (-1) becomes exit code 1.
    return runService() == 0 ? std::nullopt : std::optional<int>(1);
}

int frmContainer::runService()
{
    // Two copies would import the same disks twice.
    // The service's own lock (0600): a member holding a lock it could open
    // would keep the service from starting as "already running".
    instance_ = std::make_unique<mrv::platform::NamedMutex>(std::string("service.") + kServiceName,
                                                           mrv::platform::NamedMutex::Holders::Owner);
    if (!instance_->tryLock()) {
        const QString refusal = QString::fromStdString(instance_->lastError());
        // Dropped at once, so that Unload does not unlock a lock this process never got. An empty
        // refusal means that another copy holds it.
        instance_.reset();
        if (!refusal.isEmpty()) {
            log_.WriteLog(0, QStringLiteral("The disk monitor service cannot start: ") + refusal, 1);
            complain(QStringLiteral("the disk monitor service cannot start: ") + refusal);
            return -1;
        }
        log_.WriteLog(0, QStringLiteral("The disk monitor service is already running"), 0);
        complain(QStringLiteral("the disk monitor service is already running"));
        return -1;
    }
    std::string error;
    if (!ServiceHost::writePidFile(kServiceName, &error)) {
        complain(QString::fromStdString(error));
        return -1;
    }
    // Set only after the write: a copy turned away above must not remove the running copy's pid
    // file in Unload.
    pidFile_ = true;
    bool existed = false;
    finished_ = NamedEvent::create(kFinishEvent, NamedEvent::Reset::Manual, false, &existed, &error);
    if (!finished_) {
        // The services that wait for the disk monitor could never be told
        // it finished (an event another user made first is never taken).
        const QString line = QStringLiteral("The finish event cannot be made: ") + QString::fromStdString(error);
        log_.WriteLog(0, line, 0);
        complain(line);
        return -1;
    }
    if (existed)
        finished_->reset(); // left set by an earlier run that did not end cleanly
    ServiceHost::installStopHandlers([this] { QMetaObject::invokeMethod(this, &frmContainer::NT_Stop); });

    watch_ = std::make_unique<mrv::brennix::MountTableWatch>();
    if (watch_->isValid()) {
        // The kernel reports a changed mount table as POLLPRI, which Qt delivers through an
        // Exception notifier, not a Read one.
        notifier_ = new QSocketNotifier(watch_->fd(), QSocketNotifier::Exception, this);
        connect(notifier_, &QSocketNotifier::activated, this, &frmContainer::mountsChanged);
    }
    // Read after the watch is in place, so a drive mounted in between is either in this list or
    // reported as a change.
    mounted_ = monitor_.currentDrives();
    NT_Start();
    return 0;
}

void frmContainer::NT_Start()
{
    monitor_.stopPending = false;
    if (monitor_.startDelay != 0) {
        signalFinished();
        // QTimer takes an int: a delay of 3000000000 would turn negative, so it is capped at
        // 2147483647 ms, nearly 25 days.
        tmrInitialDelay_.start(static_cast<int>(std::min<std::uint32_t>(monitor_.startDelay, INT32_MAX)));
    } else {
        tmrProcess_.start();
    }
}

void frmContainer::NT_Stop()
{
    // Reached during a sweep through its yield callback; tmrProcess_Timer sees the flag once Sweep
    // returns and quits then.
    if (monitor_.busy()) {
        monitor_.stopPending = true;
        return;
    }
    QCoreApplication::quit();
}

void frmContainer::ForceCheck()
{
    // A flag and not a count, so three requests during one sweep give one more. A request during
    // the start delay is served at once, and the delay timer still asks for its own sweep later.
    if (monitor_.busy())
        sweepAgain_ = true;
    else
        tmrProcess_.start();
}

void frmContainer::ActivateService() { ForceCheck(); }

void frmContainer::tmrInitialDelay_Timer()
{
    tmrInitialDelay_.stop();
    tmrProcess_.start();
}

void frmContainer::tmrProcess_Timer()
{
    tmrProcess_.stop();
    // tmrInitialDelay_Timer starts this timer without checking busy(), so it can fire inside a
    // running sweep.
    if (monitor_.busy()) {
        sweepAgain_ = true;
        return;
    }
    // Cleared before the sweep, so that only requests arriving during it cause another.
    sweepAgain_ = false;
    monitor_.Sweep();
    if (monitor_.stopPending || ServiceHost::stopRequested()) {
        QCoreApplication::quit();
        return;
    }
    if (sweepAgain_) {
        sweepAgain_ = false;
        // Goes back through the timer instead of looping, which lets the event loop handle a stop
        // in between.
        tmrProcess_.start();
    }
}

void frmContainer::mountsChanged()
{
    // Any mount changes the table; only a drive that came or went asks for
    // a sweep.
    const QStringList now = monitor_.currentDrives();
    if (now == mounted_)
        return;
    mounted_ = now;
    ForceCheck();
}

void frmContainer::signalFinished()
{
    // The event is manual-reset and stays set, so a service that starts waiting later passes at
    // once and later sweeps change nothing.
    if (finished_)
        finished_->set();
}

void frmContainer::Unload()
{
    // Runs from main and again from the destructor; the second call must do nothing.
    if (unloaded_)
        return;
    unloaded_ = true;
    tmrProcess_.stop();
    tmrInitialDelay_.stop();
    // Deleted by hand before the watch whose descriptor it observes; as a child of this object it
    // would otherwise outlive it.
    delete notifier_;
    notifier_ = nullptr;
    watch_.reset();
    if (finished_) {
        finished_.reset();
        // Unlinked only if this run obtained the event; one that belongs to another user stays.
        NamedEvent::unlink(kFinishEvent);
    }
    if (pidFile_)
        ServiceHost::removePidFile(kServiceName);
    if (instance_) {
        // Released after the event and pid file are gone, so a new copy that gets the lock cannot
        // have its own removed here.
        instance_->unlock();
        instance_.reset();
    }
    log_.CloseLog();
    if (db_.state() != 0)
        db_.CloseDB();
}

} // namespace mrv::brastel
