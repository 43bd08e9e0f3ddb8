/*
 * Carries a monitor program from its start to its exit code: database, log folder, version and
 * language first, then the single-instance lock, then the caller's check between a start and an
 * end report. RunProbe drives this path, and End also cleans up after a Start that stopped
 * halfway. Failures of the start steps use fixed texts, because the language texts are loaded
 * last. The check reaches the database and the log through the frame, so it must finish before End
 * closes them.
 */
#include "MonitorFrame.h"

#include "database/CGlobal.h"
#include "database/PrmSettings.h"
#include "database/SqlConnection.h"
#include "files/DiskMounts.h"
#include "mrvlang/mdl_ml.h"

#include "mrv/platform/NamedMutex.h"
#include "mrv/platform/TestSeam.h"

#include <cstdlib>
#include <exception>

namespace mrv::monitor {

QStringList MonitorDrives()
{
    if (const auto named = mrv::platform::testSeam("MORVANE_MONITOR_DRIVES")) {
        QStringList drives;
        for (QString d : QString::fromLocal8Bit(named->c_str()).split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
            if (!d.endsWith(QLatin1Char('/')))
                d += QLatin1Char('/');
            // The slash is added before this test, so "/a|/a/|/b" gives "/a/" and "/b/" and one
            // folder is not walked twice.
            if (!drives.contains(d))
                drives << d;
        }
        return drives;
    }
    return mrv::brennix::LocalDiskMounts();
}

MonitorFrame::MonitorFrame(const QString& programName, quint8 monitor)
    : program_(programName)
    , log_(programName, monitor)
{
}

MonitorFrame::~MonitorFrame() = default;

int MonitorFrame::OpenDB()
{
    QString path = mrv::brennix::SqlConnection::programFile();
    // One trailing null character is cut off; otherwise a path made of it alone would pass the
    // empty test below.
    if (path.endsWith(QChar(0)))
        path.chop(1);
    QString error;
    auto connection = std::make_shared<mrv::brennix::SqlConnection>();
    // From here a non-empty `error` means failure: success clears whatever open() left in it, and
    // a failure without a text is given one.
    if (path.isEmpty())
        error = QStringLiteral("the suite's key names no database (FILE)");
    else if (connection->open(path, &error))
        error.clear();
    else if (error.isEmpty())
        error = QStringLiteral("the database %1 cannot be opened").arg(path);
    if (!error.isEmpty()) {
        log_.ReportNonBlank(QStringLiteral("OpenDB Error %1: %2").arg(kOpenError).arg(error), kError, QString(), 0, 1);
        return -1;
    }
    // The connection is handed over only once it is open.
    db_.setADODBConnection(std::move(connection));
    return 0;
}

void MonitorFrame::CloseDB()
{
    if (db_.state() != 0)
        db_.CloseDB();
}

QString MonitorFrame::GetParam(const QString& name, const QString& def)
{
    return mrv::brennix::GetPrmRcd(db_, name, def);
}

int MonitorFrame::SetLanguage()
{
    QString reason;
    if (mrv::lang::mdl_ml::LoadLanguage(db_, &reason) == 0)
        return 0;
    log_.ReportNonBlank(QStringLiteral("SetLanguage Error 0: ") + reason, kError, QString(), 0, 1);
    return -1;
}

QString MonitorFrame::GetText(int number) { return mrv::lang::mdl_ml::GetText(number); }

void MonitorFrame::FreeLanguage() { mrv::lang::mdl_ml::FreeLanguage(); }

void MonitorFrame::SetAppVersion()
{
    mrv::brennix::CGlobal::setGlobalRevision(0);
    // The monitors are released with the suite and read its database as
    // the recording service does: version 7.0, whose camera records keep
    // their stream settings in cxprofiles (the build's own number would ask
    // for the columns of old databases).
    constexpr int kSuiteMajor = 7, kSuiteMinor = 0;
    // Major times ten plus minor: 7 and 0 give 70.
    mrv::brennix::CGlobal::setGlobalVersion(static_cast<std::int16_t>(kSuiteMajor * 10 + kSuiteMinor));
    mrv::brennix::CGlobal::setGlobalRevision(static_cast<std::int16_t>(MRV_VERSION_PATCH));
}

// The lock is tried once and the answer kept, so RunProbe can ask repeatedly without a second
// attempt. "Harnwick" uses the lock name "monitor.harnwick".
bool MonitorFrame::FirstInstance()
{
    if (!instance_) {
        // The monitor's own lock: a member who could open it could hold it
        // and keep every run out as "already running".
        instance_ = std::make_unique<mrv::platform::NamedMutex>(
            (QStringLiteral("monitor.") + program_.toLower()).toStdString(), mrv::platform::NamedMutex::Holders::Owner);
        first_ = instance_->tryLock();
    }
    return first_;
}

// Has a meaning only between FirstInstance() and End(); outside that span no lock object exists
// and the result is empty.
QString MonitorFrame::InstanceRefusal() const
{
    return instance_ && !first_ ? QString::fromStdString(instance_->lastError()) : QString();
}

bool MonitorFrame::Start()
{
    if (OpenDB() != 0)
        return false;
    if (log_.InitializeLog() != 0)
        return false;
    SetAppVersion();
    return SetLanguage() == 0;
}

// The instance lock goes last, after the database and the log are let go, so a new run cannot
// start its work while this one is still closing. It is unlocked only if this process obtained it.
// Clearing both members makes a later FirstInstance() try afresh.
void MonitorFrame::End()
{
    FreeLanguage();
    CloseDB();
    log_.CloseNotice();
    if (instance_ && first_)
        instance_->unlock();
    instance_.reset();
    first_ = false;
}

// Exit code 1 stands for a failed start alone; a refused lock, another running instance and an
// exception from the check all end with 0.
int MonitorFrame::RunProbe(const std::function<QString()>& check, quint8 noticeWhenRunning)
{
    if (!Start()) {
        End();
        return 1;
    }
    try {
        // The refusal is tested first because an unusable lock also makes FirstInstance() false
        // and would otherwise be reported as another instance running.
        if (!FirstInstance() && !InstanceRefusal().isEmpty()) {
            log_.ReportNonBlank(QStringLiteral("Main Error 0: ") + InstanceRefusal(), kError, QString(), 0, 1);
        } else if (!FirstInstance()) {
            ReportText(kTextAlreadyRunning, kInformation, QString(), 0, noticeWhenRunning);
        } else {
            ReportText(kTextRunStart, kInformation, QString(), 0);
            // If the check throws, the end report is skipped, so the run shows text 599 and a
            // "Main Error" but no 600.
            const QString summary = check();
            ReportText(kTextRunEnd, kSummary, summary, 0);
        }
    } catch (const std::exception& e) {
        log_.ReportNonBlank(QStringLiteral("Main Error 0: ") + QString::fromLocal8Bit(e.what()), kError, QString(), 0,
                            1);
    }
    End();
    return 0;
}

qint32 MonitorFrame::ReportText(int number, quint8 severity, const QString& code, quint8 kind, quint8 notice,
                                const QString& argText)
{
    return log_.Report(GetText(number), severity, code, kind, notice, argText);
}

// A text that comes back blank reports nothing and returns 0.
qint32 MonitorFrame::ReportTextNonBlank(int number, quint8 severity, const QString& code, quint8 kind, quint8 notice,
                                        const QString& argText)
{
    return log_.ReportNonBlank(GetText(number), severity, code, kind, notice, argText);
}

} // namespace mrv::monitor
