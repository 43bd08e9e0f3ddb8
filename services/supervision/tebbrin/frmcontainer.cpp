#include "frmcontainer.h"

#include "ServiceClock.h"
#include "ServiceLog.h"

#include "C_Supfile.h"
#include "database/PrmSettings.h"
#include "database/SqlConnection.h"
#include "mrvlang/mdl_ml.h"

#include "mrv/platform/InstallationFolder.h"
#include "mrv/platform/MailslotServer.h"
#include "mrv/platform/NamedEvent.h"
#include "mrv/platform/ProcessIdentity.h"
#include "mrv/platform/Text.h"
#include "mrv/platform/SiteFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QtEndian>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>

namespace mrv::tebbrin {

namespace {

using mrv::platform::NamedEvent;

constexpr int kTickMs = 1000;
constexpr int kTextWorks = 948;
constexpr int kTextDoesNotWork = 949;
constexpr int kNoticeSize = 7;

QString describe(const std::exception& e) { return QString::fromLocal8Bit(e.what()); }

// The service-state monitor's process while it runs, as its pid file names
// it: believed only as the service control believes a pid file (run/ is the
// group's too, and the process named gets a SIGTERM).
pid_t serviceStateMonitorProcess()
{
    const auto record = mrv::platform::readPidRecord(mrv::platform::InstallationFolder::runDir() / "bellasis.pid");
    return record && mrv::platform::isRecordedProcess(*record) ? record->pid : 0;
}

} // namespace

frmcontainer::frmcontainer(bool debug, QObject* parent)
    : QObject(parent)
    , debug_(debug)
    , beeper_(Beeper::create())
{
    for (QTimer* t : {&TmrProcMS, &tmrNew, &TmrMsg, &Tmrprof, &TmrBeep})
        t->setInterval(kTickMs);
    retention_.setInterval(kRetentionMs);
    connect(&TmrProcMS, &QTimer::timeout, this, &frmcontainer::TmrProcMS_Timer);
    connect(&tmrNew, &QTimer::timeout, this, &frmcontainer::tmrNew_Timer);
    connect(&TmrMsg, &QTimer::timeout, this, &frmcontainer::TmrMsg_Timer);
    connect(&Tmrprof, &QTimer::timeout, this, &frmcontainer::Tmrprof_Timer);
    connect(&TmrBeep, &QTimer::timeout, this, [this] { beeper_->Beep(); });
    connect(&retention_, &QTimer::timeout, this, [this] { CheckLogDeletion(settings_.keepDays, ServiceNow()); });
    launcher_.setServiceStateStarted([this] {
        if (hooks_.recProcsOn)
            hooks_.recProcsOn();
    });
    // The positions name items of one day's record files.
    mdl_Log::setDayChangeHandler([this] { states_.ClearPositions(); });
}

frmcontainer::~frmcontainer()
{
    Unload();
    mdl_Log::setDayChangeHandler({});
}

bool frmcontainer::Load()
{
    // Without its events the service would run with neither its schedule
    // nor the on-demand checks: it ends, and its log says why (an event
    // another user made first is never taken).
    std::string why;
    newConf_ = NamedEvent::create(kNewConfEvent, NamedEvent::Reset::Manual, false, nullptr, &why);
    if (newConf_)
        launchProc_ = NamedEvent::create(kLaunchEvent, NamedEvent::Reset::Manual, false, nullptr, &why);
    if (!newConf_ || !launchProc_) {
        const QString line = QStringLiteral("Form_Load 0 : the events ") + QString::fromLatin1(kNewConfEvent) +
                             QStringLiteral(" and ") + QString::fromLatin1(kLaunchEvent) +
                             QStringLiteral(" cannot be made: ") + QString::fromStdString(why);
        mdl_Log::PrepareLogFolder();
        mdl_Log::Error(line);
        std::cerr << "tebbrin: " << line.toStdString() << std::endl;
        return false;
    }
    TmrProcMS.start();
    tmrNew.start();
    const QString tmp = QString::fromStdString(mrv::platform::InstallationFolder::tmpDir().string());
    mrv::platform::makeSiteFolders(mrv::platform::InstallationFolder::tmpDir(), nullptr, mrv::platform::kSharedFolderMode);
    requestFile_ = tmp + QStringLiteral("/sup_pipe.bin");
    // The first minute the schedule checks is the first whole one after the
    // start.
    const QDateTime now = ServiceNow();
    lastMinuteTime_ = QDateTime(now.date(), QTime(now.time().hour(), now.time().minute()));
    Tmrprof.start();
    return true;
}

bool frmcontainer::Start()
{
    if (mdl_Log::PrepareLogFolder() != 0)
        return false;
    mdl_Log::Info(QStringLiteral("Start of main procedure.."));

    QString path = mrv::brennix::SqlConnection::programFile();
    if (path.endsWith(QChar(0)))
        path.chop(1);
    auto connection = std::make_shared<mrv::brennix::SqlConnection>();
    QString error;
    if (path.isEmpty() || !connection->open(path, &error)) {
        mdl_Log::Error(QStringLiteral("OpenDatabase: ") +
                       (error.isEmpty() ? QStringLiteral("the database ") + path + QStringLiteral(" cannot be opened")
                                        : error));
        return false;
    }
    db_.setADODBConnection(std::move(connection));

    QString reason;
    if (mrv::lang::mdl_ml::LoadLanguage(db_, &reason) != 0) {
        mdl_Log::Error(QString::fromLatin1(mrv::lang::kLanguageError) + QLatin1Char(' ') + reason);
        return false;
    }
    languageLoaded_ = true;

    // A second instance stops here: the first one holds the mailslot.
    std::string slotError;
    mailslot_ = mrv::platform::MailslotServer::create(kReportMailslot, kMaxReport, &slotError);
    if (!mailslot_) {
        mdl_Log::Error(QString::fromStdString(slotError));
        return false;
    }
    mrv::platform::setSiteMode(mailslot_->path(), 0660);

    retention_.start();
    if (LoadNewConf() != 0)
        return false;

    // Today's record file is held open until the end (nothing is written
    // through it).
    const QString sup = QString::fromStdString(mrv::platform::InstallationFolder::logDir().string()) +
                        QLatin1Char('/') + mrv::supervision::C_Supfile::dayName(QDate::currentDate()) +
                        QStringLiteral(".sup");
    // A name a member planted for the day is the service's to replace.
    std::string why;
    supFd_ = mrv::platform::openSiteFile(QFile::encodeName(sup).constData(), O_WRONLY | O_APPEND | O_CLOEXEC,
                                         mrv::platform::kSiteFileMode, &why, mrv::platform::SiteFileOwners::Suite,
                                         true);
    if (!why.empty())
        mdl_Log::Error(QString::fromStdString(why));
    if (supFd_ < 0) {
        mdl_Log::Error(QStringLiteral("StartAlarm ") + QString::number(errno) + QStringLiteral(" : ") +
                       QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }

    // The marker of this supervision service's generation, inserted or
    // updated; a failure changes nothing else.
    mrv::brennix::SetPrm(db_, QStringLiteral("SUPSDK"), QStringLiteral("2"));

    states_.Reset();
    if (hooks_.resetStates)
        hooks_.resetStates();
    CheckLogDeletion(settings_.keepDays, ServiceNow());
    return true;
}

qint16 frmcontainer::LoadNewConf()
{
    try {
        SupervisionSettings next = ReadSettings(db_);
        states_.Reset();
        if (hooks_.resetStates)
            hooks_.resetStates();
        if (next.serviceStateSwitch == QLatin1String("0"))
            switchServiceStateOff();
        else if (next.serviceStateSwitch == QLatin1String("1") && !launcher_.Held(kServiceStateMonitor))
            launcher_.Launch(kServiceStateMonitor);

        if (hooks_.loadSettings)
            hooks_.loadSettings(db_);
        if (!next.port && port_ == 0)
            next.port = kDefaultChannelPort;
        if (next.port && *next.port != port_)
            startServer(*next.port);

        settings_ = std::move(next);
        mdl_Log::Info(QStringLiteral("loadNewConf"));
        return 0;
    } catch (const std::exception& e) {
        mdl_Log::Error(QStringLiteral("LoadNewConf 0 : ") + describe(e));
        return -1;
    }
}

int frmcontainer::startServer(quint16 port)
{
    if (hooks_.startServer) {
        // A port not bound leaves the listener in use (if any); the next
        // load tries again.
        if (!hooks_.startServer(port))
            return -1;
        port_ = port;
        return 0;
    }
    port_ = port;
    mdl_Log::Info(QStringLiteral("StartServer: Listening in port: ") + QString::number(port));
    return 0;
}

void frmcontainer::switchServiceStateOff()
{
    pid_t pid = serviceStateMonitorProcess();
    if (!pid)
        return;
    TmrProcMS.stop();
    ::kill(pid, SIGTERM);
    launcher_.Forget(kServiceStateMonitor);
    if (hooks_.recProcsOff)
        hooks_.recProcsOff();
    // Nobody reports the recording service's state any more.
    TmrBeep.stop();
    TmrProcMS.start();
}

void frmcontainer::debugLine(const QString& line)
{
    if (!debug_)
        return;
    // The list keeps the newest lines only; a service runs for months.
    list_ << line;
    if (list_.size() > kDebugLines)
        list_.removeFirst();
    std::cout << line.toStdString() << std::endl;
}

void frmcontainer::TmrProcMS_Timer()
{
    if (!mailslot_ || inIntake_)
        return;
    inIntake_ = true;
    launcher_.ReapForgotten();
    while (mailslot_ && !unloaded_) {
        const auto bytes = mailslot_->read(std::chrono::milliseconds(0));
        if (!bytes)
            break;
        TakeReports(QByteArray(reinterpret_cast<const char*>(bytes->data()), qsizetype(bytes->size())));
        // Socket events (the SMS connection an alert opened ...) run between
        // two messages.
        QCoreApplication::processEvents();
    }
    inIntake_ = false;
}

void frmcontainer::TakeReports(const QByteArray& message)
{
    for (qsizetype offset = 0; offset < message.size(); offset += kNoticeSize) {
        if (message.size() - offset < kNoticeSize) {
            // The rest of the message is no notice; it is dropped.
            mdl_Log::Error(QStringLiteral("TmrProcMs 9 : Subscript out of range (") +
                           QString::number(message.size() - offset) + QStringLiteral(" bytes after the last notice)"));
            return;
        }
        const char* p = message.constData() + offset;
        const qint32 position = qFromLittleEndian<qint32>(p);
        const auto severity = static_cast<quint8>(p[4]);
        const auto failed = static_cast<quint8>(p[5]);
        const auto monitor = static_cast<quint8>(p[6]);
        debugLine(QStringLiteral("Index: ") + QString::number(position) + QStringLiteral(" MsgType: ") +
                  QString::number(severity) + QStringLiteral(" Err: ") + QString::number(failed) +
                  QStringLiteral(" proc: ") + MonitorLauncher::DisplayName(monitor));
        const bool stateBearing = monitor == kServiceStateMonitor || severity == 2 || severity == 3;
        if (stateBearing && monitor >= kStateCount) {
            mdl_Log::Error(QStringLiteral("TmrProcMs 9 : Subscript out of range (monitor ") +
                           QString::number(monitor) + QLatin1Char(')'));
            return;
        }
        takeNotice(position, severity, failed, monitor);
    }
}

void frmcontainer::takeNotice(qint32 position, quint8 severity, quint8 failed, quint8 monitor)
{
    if (hooks_.expandMsg)
        hooks_.expandMsg(position, severity, monitor, failed);
    if (!(monitor == kServiceStateMonitor || severity == 2 || severity == 3))
        return;
    // The alert check compares against the state before this notice.
    if (hooks_.checkSmsCmd)
        hooks_.checkSmsCmd(monitor, failed);
    MonitorState& s = states_[monitor];
    s.errorState = monitor == kServiceStateMonitor ? (severity != 0 ? 1 : 0) : failed;
    bool changed = false;
    if (monitor == kServiceStateMonitor) {
        s.position = position;
        alarmCheck();
        changed = true;
    } else if (severity == 3) {
        s.position = position;
        changed = true;
    }
    if (changed && hooks_.expandServerSt)
        hooks_.expandServerSt(monitor, 0);
}

void frmcontainer::alarmCheck()
{
    mrv::supervision::C_Supfile file;
    if (file.LockFile() != 0)
        return;
    const int read = file.ReadFile(states_[kServiceStateMonitor].position);
    file.UnLockFile();
    if (read != 0)
        return;
    const QStringList fields = file.ReturnItm().trimmed().split(QLatin1Char('#'));
    if (fields.size() < 4)
        return;
    const QString works = mrv::lang::mdl_ml::GetText(kTextWorks);
    const QString fails = mrv::lang::mdl_ml::GetText(kTextDoesNotWork);
    if (!works.isEmpty() && fields[3] == works)
        TmrBeep.stop();
    else if (!fails.isEmpty() && fields[3] == fails)
        TmrBeep.start();
}

void frmcontainer::tmrNew_Timer()
{
    try {
        // Each event is reset only once seen set, before its work: a set
        // that comes during the work is kept for the next tick.
        if (newConf_ && newConf_->isSet()) {
            newConf_->reset();
            LoadNewConf();
        }
        if (launchProc_ && launchProc_->isSet()) {
            launchProc_->reset();
            TmrMsg.start();
        }
    } catch (const std::exception& e) {
        mdl_Log::Error(QStringLiteral("tmrNew 0 : ") + describe(e));
    }
}

void frmcontainer::TmrMsg_Timer()
{
    // The consoles take turns at the request file; a member of the group
    // could put a pipe under its name (whose open for reading waits for a
    // writer, and would hold the service up) or a link to a file the member
    // may not read. Only a regular file of the suite or its group is read;
    // anything else is removed, so that the next console's request is
    // written into a file of the service's.
    std::string why;
    const int fd = mrv::platform::openSiteFile(QFile::encodeName(requestFile_).toStdString(), O_RDONLY | O_CLOEXEC,
                                               mrv::platform::kSiteFileMode, &why,
                                               mrv::platform::SiteFileOwners::Group, true);
    if (!why.empty())
        mdl_Log::Error(QStringLiteral("TmrMsg 0 : ") + QString::fromStdString(why));
    QFile file;
    if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0)
            ::close(fd);
        return; // read again at the next tick
    }
    QByteArray bytes = file.read(kRequestBytes);
    file.close();
    if (const qsizetype zero = bytes.indexOf('\0'); zero >= 0)
        bytes.truncate(zero);
    const QString text = QString::fromStdString(mrv::platform::cp1252ToUtf8(bytes.toStdString()));
    if (text.isEmpty())
        return; // no request yet: armed until one is there
    for (const QString& part : text.split(QLatin1Char('#')))
        launcher_.LaunchByText(part);
    TmrMsg.stop();
}

void frmcontainer::Tmrprof_Timer()
{
    const QDateTime now = ServiceNow();
    const QDateTime minute(now.date(), QTime(now.time().hour(), now.time().minute()));
    if (minute == lastMinuteTime_)
        return;
    lastMinuteTime_ = minute;
    for (int m : DueMonitors(settings_.schedule, now))
        launcher_.Launch(m);
}

void frmcontainer::Unload()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    for (QTimer* t : {&TmrBeep, &TmrProcMS, &tmrNew, &TmrMsg, &Tmrprof})
        t->stop();
    launcher_.QuitAll();
    if (hooks_.shutdown)
        hooks_.shutdown();
    newConf_.reset();
    // The launch event stays: a console that asks for a check while the
    // service is down sets it, and the next start runs the check.
    launchProc_.reset();
    cleanUp();
    emit finished();
}

void frmcontainer::cleanUp()
{
    retention_.stop();
    mailslot_.reset();
    if (languageLoaded_)
        mrv::lang::mdl_ml::FreeLanguage();
    languageLoaded_ = false;
    if (db_.state() != 0)
        db_.CloseDB();
    if (supFd_ >= 0)
        ::close(supFd_);
    supFd_ = -1;
    mdl_Log::CloseLog();
}

} // namespace mrv::tebbrin
