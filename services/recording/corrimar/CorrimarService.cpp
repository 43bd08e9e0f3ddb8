#include "CorrimarService.h"

#include "AlarmServer.h"
#include "CommandFile.h"
#include "ControlArrayTarget.h"
#include "DayTasks.h"
#include "ProcessList.h"
#include "TimeZones.h"
#include "TimedJobs.h"
#include "ZEMBControl.h"
#include "mdl_Alarm.h"

#include "InterruptedRecordings.h"
#include "RecPaths.h"
#include "modIPC.h"

#include "recording/RecordingLock.h"
#include "recording/TimeHelpers.h"
#include "database/StatementRetry.h"

#include "mrv/platform/InstallationFolder.h"
#include "mrv/platform/ServiceControl.h"
#include "mrv/platform/ServiceHost.h"
#include "mrvlang/mdl_ml.h"
#include "mrvuserlog/UserLogWriter.h"

#include <QCoreApplication>

#include <cstdio>
#include <utility>

namespace mrv::corrimar {
namespace {

using mrv::platform::ServiceControl;
using mrv::platform::ServiceDescription;
using mrv::platform::ServiceHost;

mrv::platform::ServiceDescription description()
{
    ServiceDescription desc;
    desc.name = kServiceName;
    desc.displayName = kDisplayName;
    // A neutral item, so the unit runs the service without the debug switch.
    desc.args = {"ALCOMBE#10"};
    desc.dependsOn = {"brastel"}; // the disk monitor
    desc.restartOnFailure = true;
    desc.restartCount = 3;
    desc.restartDelay = std::chrono::milliseconds(10000);
    desc.restartResetPeriod = std::chrono::seconds(60);
    desc.capabilities = {"CAP_NET_BIND_SERVICE"}; // the alarm server's second port, 562
    return desc;
}

void complain(const QString& text) { std::fprintf(stderr, "corrimar: %s\n", text.toLocal8Bit().constData()); }

} // namespace

CorrimarService::CorrimarService(QObject* parent)
    : QObject(parent)
    , db_([this](const QString& text) { log_.LogError(1049, text); })
{
    log_.setClock([] { return TimeZones::NowTZ(); });
    log_.setTextSource([](std::int32_t n) { return mrv::lang::mdl_ml::GetText(n); });
    env_.writeLog = [this](std::int32_t id, const QString& args, std::uint8_t flag, const QString& tag) {
        log_.WriteLog(id, args, flag, tag);
    };
    env_.now = [] { return TimeZones::NowTZ(); };
    env_.getPrmDef = [this](const QString& name, const QString& def) { return db_.GetPrmDef(name, def); };
}

void CorrimarService::setFrameSourceFactory(
    std::function<std::unique_ptr<recording::FrameSource>(std::int32_t camera)> factory)
{
    factory_ = std::move(factory);
    if (procs_)
        procs_->setFrameSourceFactory(factory_);
}

CorrimarService::~CorrimarService() { Unload(); }

std::optional<int> CorrimarService::Main(const QStringList& arguments)
{
    // 1. Today's log: without it nothing could be reported.
    if (log_.OpenLog() != 0) {
        complain(QStringLiteral("cannot open the log in %1: check that the installation folder is writable")
                     .arg(QString::fromStdString(mrv::platform::InstallationFolder::logDir().string())));
        return 1;
    }
    // 2. The shared database; the service runs on without it.
    db_.OpenDB();
    env_.dbConnection = db_.connectionName();
    // 3. The version the shared components branch on.
    SetGlobalVersion();
    // 4. The language; a missing one ends the start. Without a database the
    // lines carry their arguments only.
    if (db_.isOpen()) {
        QString why;
        if (mrv::lang::mdl_ml::LoadLanguage(db_.connection(), &why) != 0) {
            const QString text = QString::fromLatin1(mrv::lang::kLanguageError) + QLatin1Char(' ') + why;
            log_.LogError(1049, text);
            complain(text);
            return 1;
        }
    }
    // 5. The command line.
    QString error;
    const auto line = CommandLine::ReadCommandLine(arguments, &error);
    if (!line) {
        log_.LogError(1049, QStringLiteral("Main ") + error + QStringLiteral(" 0"));
        complain(error);
        return 2;
    }
    line_ = *line;
    env_.debugMode = line_.switchWord == QLatin1String("-DEBUG");
    for (const QString& argument : arguments)
        if (argument.toUpper().contains(QLatin1String("ALCOMBE"))) {
            log_.WriteLog(0, QStringLiteral("Setting Alcombe: %1MB").arg(line_.alcombe), 0, QStringLiteral("-1"));
            break;
        }
    // 6. Registry flags, read once for the whole run.
    utc_ = mrv::brennix::modUTC::LoadUTCFlag();
    recTextInFile_ = mrv::brennix::modRecTextInFile::LoadRecTextInFileFlag();
    // 7. The relay address the recording processes hand to their cameras.
    dispatcher_ = db_.isOpen() ? db_.GetPrmDef(QStringLiteral("DISPATCHER"), QString()) : QString();
    mrv::recording::RecPaths::instance().setLog(env_.writeLog, env_.debugMode);
    // 9. Service set-up: installation and removal end here.
    const std::int16_t configured = ConfigureService();
    if (configured != 0)
        return configured == 1 ? 0 : 1;
    // 10. Keep-alive for the supervision: without it the service-state
    // monitor would report a working service dead, so the service ends and
    // says why (an event another user made first is never taken).
    std::string keepAliveError;
    if (!keepAlive_.StartKeepAlive(-1, &keepAliveError)) {
        const QString text = QStringLiteral("the keep-alive event cannot be made: ") +
                             QString::fromStdString(keepAliveError);
        log_.LogError(1049, text + QStringLiteral(" 0"));
        complain(text);
        return 1;
    }
    // 10b. Recordings an earlier run left open (killed, crashed, power cut)
    // are closed from their files before anything records.
    interruptedRetry_.setInterval(1000);
    connect(&interruptedRetry_, &QTimer::timeout, this, &CorrimarService::CloseInterrupted);
    CloseInterrupted();
    // 11. The day's alarm log: without it no alarm could be traced.
    traces_ = std::make_unique<mdl_Alarm>(env_);
    traces_->setGetText([](std::int32_t n) { return mrv::lang::mdl_ml::GetText(n); });
    if (traces_->StartAlarm() != 0)
        return 1;
    // 12. The device alarm server, once the disk monitor has gone through the
    // recording units (waited for on the event loop); its result is logged.
    alarmServer_ = std::make_unique<AlarmServer>(env_, *traces_, AlarmServer::Options::fromSettings(env_));
    alarmServer_->setStartAlarmProcess(
        [this](const ProcessList::AlarmStart& alarm) { procs_->StartAlarmProcess(alarm); });
    alarmServer_->setStartZEMBControl([this] { zemb_->StartZEMBControl(); });
    alarmServer_->StartServer();
    // 13. The timed jobs.
    if (InitVars() != 0)
        return 1;
    // 14. The virtual I/O module's shared block (the service runs on without it).
    mrv::recording::modIPC::shared().OpenShared();
    return std::nullopt;
}

std::int16_t CorrimarService::ConfigureService()
{
    std::string error;
    if (line_.switchWord == QLatin1String("-INSTALL")) {
        if (!ServiceHost::install(description(), &error)) {
            log_.LogError(1049, QString::fromStdString(error) + QStringLiteral(" 0"));
            complain(QStringLiteral("cannot install the service: %1").arg(QString::fromStdString(error)));
            return -1;
        }
        return 1;
    }
    if (line_.switchWord == QLatin1String("-UNINSTALL")) {
        if (ServiceControl::query(kServiceName) == ServiceControl::State::Running)
            ServiceControl::stop(kServiceName);
        if (!ServiceHost::uninstall(kServiceName, &error)) {
            log_.LogError(1049, QString::fromStdString(error) + QStringLiteral(" 0"));
            complain(QStringLiteral("cannot remove the service: %1").arg(QString::fromStdString(error)));
            return -1;
        }
        return 1;
    }
    // Run, as a service or in the foreground.
    if (!ServiceHost::writePidFile(kServiceName, &error)) {
        log_.LogError(1049, QString::fromStdString(error) + QStringLiteral(" 0"));
        complain(QString::fromStdString(error));
        return -1;
    }
    pidFile_ = true;
    ServiceHost::installStopHandlers(
        [] { QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection); });
    // Only a copy that runs loads its parts: an installation or a removal
    // must not take the command channel from a running service.
    FormLoad();
    return 0;
}

void CorrimarService::FormLoad()
{
    // The locks of recordings gone meanwhile (deleted, archived) or left by
    // an end without a clean-up: the ones this service made, held by nobody.
    mrv::brennix::RecordingLock::removeLeftovers();
    procs_ = std::make_unique<ProcessList>(env_);
    procs_->setFrameSourceFactory(factory_);
    procs_->setControlSetup([this](recording::ctrlRecording& c) {
        c.setTextSource([](int n) { return mrv::lang::mdl_ml::GetText(n); });
        c.setRecTextInFile(recTextInFile_);
        c.setDispatcher(dispatcher_);
        c.setUnitFullHandler([this](bool recordingEnded) {
            if (jobs_)
                jobs_->CheckFreeSpaceSoon(recordingEnded);
        });
    });
    tasks_ = std::make_unique<DayTasks>(env_, *procs_);
    jobs_ = std::make_unique<TimedJobs>(env_, *tasks_, mrv::recording::RecPaths::instance());
    jobs_->setBackupLauncher([this] { db_.LaunchBackup(); });
    // The user log's month files are this user's before any operator's
    // program needs them: a name left free could be taken first by any
    // member. One that cannot be made is told; the programs then say why
    // they cannot log.
    jobs_->setUserLogPreparer([this] {
        for (const QString& fault : mrv::userlog::PrepareUserLogMonths(env_.current().date()))
            complain(fault);
    });
    jobs_->setUnitRate([this](const recording::RecPathEntry& unit) { return procs_->BytesPerSecondOn(unit.unit); });
    jobs_->setRecordingCutter(
        [this](const recording::RecPathEntry& unit, double minBytes) { return procs_->CutOldestOn(unit.unit, minBytes); });

    ControlArrayTarget::Hooks hooks;
    hooks.procList = [this] {
        const auto& list = procs_->procs();
        return std::vector<recording::ctrlRecording*>(list.begin(), list.end());
    };
    hooks.controls = [this] { return procs_->elements(); };
    hooks.launchProc = [this](std::int16_t prog, std::int32_t camera) { return tasks_->LaunchProc(prog, camera); };
    hooks.nextStopTime = [this](int position) { return tasks_->GetNextStopTime(position); };
    hooks.getTaskForToday = [this] { tasks_->GetTaskForToday(); };
    // A restart keeps the periods that cover the process, and a process that
    // cannot be started again keeps running.
    hooks.restartProc = [this](std::int32_t hwnd) { tasks_->RestartProc(hwnd); };
    hooks.startTime = [this](const recording::ctrlRecording& c) { return procs_->StartTime(&c); };
    target_ = std::make_unique<ControlArrayTarget>(std::move(hooks));
    // The channel's failure is logged; the service records on without it.
    commands_ = std::make_unique<CommandFile>(env_, *target_);
    commands_->open();

    zemb_ = std::make_unique<ZEMBControl>(env_, [this](const QString& outputs) { procs_->PassOutputState(outputs); });
}

void CorrimarService::CloseInterrupted()
{
    if (!db_.isOpen())
        return;
    using Outcome = mrv::recording::InterruptedRecording::Outcome;
    for (const auto& r : mrv::recording::CloseInterruptedRecordings(db_.connectionName(), &interrupted_)) {
        if (r.outcome == Outcome::Held)
            env_.debug(r.text());
        else
            log_.WriteLog(0, r.text(), r.outcome == Outcome::Kept ? 1 : 0, QStringLiteral("-1"));
    }
    // A busy database must not leave a killed run's rows open for the whole
    // run: they are tried again while the service records on.
    if (interrupted_.pending()) {
        if (!std::exchange(interruptedWaitLogged_, true))
            log_.WriteLog(0,
                          QStringLiteral("The database is busy: the recordings an earlier run left open are closed "
                                         "once it is free"),
                          1, QStringLiteral("-1"));
        interruptedRetry_.start();
    } else {
        interruptedRetry_.stop();
    }
}

std::int16_t CorrimarService::InitVars()
{
    mrv::recording::RecPaths::instance().Clear();
    // The first tick (a second from now) runs the daily refresh: the day's
    // tasks are built and the backup starts; the first retention run comes
    // in an hour, the first free-space check in a minute.
    jobs_->start();
    return 0;
}

void CorrimarService::Unload()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    FormUnload();
    CloseAll();
}

void CorrimarService::FormUnload()
{
    // Every recording ends with its frames, its end time and its row.
    if (procs_)
        procs_->StopAll();
    if (commands_)
        commands_->close();
    if (zemb_)
        zemb_->Stop();
    if (alarmServer_)
        alarmServer_->Shutdown();
}

void CorrimarService::CloseAll()
{
    keepAlive_.StopKeepAlive();
    mrv::recording::modIPC::shared().CloseShared();
    mrv::lang::mdl_ml::FreeLanguage();
    // Row updates the database did not take yet get their last tries.
    if (db_.isOpen())
        mrv::brennix::StatementRetry::of(db_.connectionName()).drain();
    db_.CloseConnection();
    if (jobs_)
        jobs_->stop();
    mrv::recording::RecPaths::instance().Clear();
    if (pidFile_)
        ServiceHost::removePidFile(kServiceName);
    log_.CloseLog();
    if (traces_)
        traces_->CloseAlarm();
}

} // namespace mrv::corrimar
