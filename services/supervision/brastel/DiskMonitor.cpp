/*
 * Compares the stored drive list with the drives mounted now and passes each drive folder to a
 * CDiskDrive. Sweep is the entry point: it reads the list through readSetting, gets the present
 * drives from currentDrives and writes the list back once the drives are handled. Each CDiskDrive
 * is built on this monitor, whose settings, log and callbacks it can reach. The owner sets
 * identity, startDelay and the callbacks before the first sweep; an empty callback is skipped.
 */
#include "DiskMonitor.h"

#include "CDiskDrive.h"

#include "database/PrmSettings.h"
#include "files/DiskMounts.h"

#include "mrv/platform/Registry.h"
#include "mrv/platform/TestSeam.h"

#include <QUuid>

#include <chrono>
#include <cstdlib>

namespace mrv::brastel {
namespace {

qint64 nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

constexpr qint64 kYieldEveryMs = 5;

QString asFolder(QString path)
{
    // Blank text stays empty instead of becoming "/", which would name the root mount. " /mnt/a "
    // becomes "/mnt/a/".
    path = path.trimmed();
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

} // namespace

QString SerialSetting(const QString& drive) { return QStringLiteral("DISK") + drive + QStringLiteral("SERIAL"); }

QStringList SplitDrives(const QString& stored)
{
    QStringList drives;
    // "/a|/a/| |/b" gives "/a/" and "/b/": the slash is added before the duplicate test, so both
    // spellings of a folder count as one.
    for (const QString& d : stored.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        const QString folder = asFolder(d);
        if (!folder.isEmpty() && !drives.contains(folder))
            drives << folder;
    }
    return drives;
}

QString JoinDrives(const QStringList& drives) { return drives.join(QLatin1Char('|')); }

QString ReadInstallationId()
{
    const auto value = mrv::platform::Registry().readString(mrv::platform::kSuiteKey, kIdentityValue);
    QString id = value ? QString::fromStdString(*value) : QString();
    if (id.endsWith(QChar(0)))
        id.chop(1);
    return id;
}

QString CreateInstallationId()
{
    const QString id = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
    mrv::platform::Registry registry;
    // An identity that was not stored is not handed out, since the next start could not read it
    // back.
    if (!registry.writeString(mrv::platform::kSuiteKey, kIdentityValue, id.toStdString()))
        return {};
    return id;
}

DiskMonitor::DiskMonitor(mrv::brennix::C_DBConnection& db) : db_(db) {}

QString DiskMonitor::readSetting(const QString& name, const QString& def)
{
    return mrv::brennix::GetPrmRcd(db_, name, def);
}

QStringList DiskMonitor::currentDrives()
{
    QStringList drives = mrv::brennix::LocalDiskMounts();
    const auto keepOnly = [&drives](const QString& named) {
        const QStringList allowed = SplitDrives(named);
        drives.removeIf([&](const QString& d) { return !allowed.contains(d); });
    };
    // A test watches its own disks only, and of those what the installation
    // names; a row without a value names none, no row leaves every mount.
    if (const auto seam = mrv::platform::testSeam("MORVANE_MONITOR_DRIVES"))
        keepOnly(QString::fromLocal8Bit(seam->c_str()));
    // This default stands for "no row". With an empty default, a missing row would look like an
    // empty one and every mount would be dropped.
    const QString none = QStringLiteral("\x01");
    if (const QString named = readSetting(QLatin1String(kMountsSetting), none); named != none)
        keepOnly(named);
    return drives;
}

void DiskMonitor::writeSetting(const QString& name, const QString& value) { mrv::brennix::SetPrm(db_, name, value); }

void DiskMonitor::writeLog(const QString& text) const
{
    if (log)
        log(text);
}

void DiskMonitor::reportUnstamped(const QString& drive, const QString& why)
{
    const QString key = drive + QLatin1Char('\n') + why;
    if (unstampedReported_.contains(key))
        return;
    unstampedReported_.insert(key);
    writeLog(QStringLiteral("Drive ") + drive + QStringLiteral(" is not stamped: ") + why);
}

void DiskMonitor::maybeYield()
{
    const qint64 now = nowMs();
    if (yield && now - lastYield_ >= kYieldEveryMs) {
        // Taken before the callback runs, so time spent on events counts towards the next
        // interval.
        lastYield_ = now;
        yield();
    }
}

bool DiskMonitor::Sweep()
{
    // The yield callback can run events in the middle of a sweep, so a second call may arrive
    // while the first is still on the stack.
    if (busy_)
        return false;
    busy_ = true;
    // A missing row and an empty one both lead to the initializing branch below.
    QStringList stored = SplitDrives(readSetting(QLatin1String(kDrivesSetting), QString()));
    const QStringList current = currentDrives();
    writeLog(QStringLiteral("Process started"));
    // Every mount of the machine counts for where a recording belongs, also
    // one the service does not watch (a share, another disk).
    known_ = stored;
    for (const QString& d : current + mrv::brennix::AllMountPoints())
        if (!known_.contains(d))
            known_ << d;

    if (!stored.isEmpty()) {
        // Stored "/a/|/b/" with "/b/" and "/c/" present becomes "/a/|/b/|/c/".
        for (const QString& d : current)
            if (!stored.contains(d))
                stored << d;
        for (const QString& d : stored) {
            CDiskDrive drive(*this);
            drive.setDrive(d);
            drive.PreProcessDrive(false, startDelay == 0);
        }
        writeLog(QStringLiteral("Preprocessing finished"));
        if (startDelay == 0 && finished)
            finished();
        // stopPending is not looked at here: after a stop the remaining drives are still visited
        // and the list is still written.
        for (const QString& d : stored) {
            writeLog(QStringLiteral("Processing Drive ") + d + QStringLiteral("..."));
            CDiskDrive drive(*this);
            drive.setDrive(d);
            drive.ProcessDrive(false);
        }
        writeSetting(QLatin1String(kDrivesSetting), JoinDrives(stored));
    } else {
        for (const QString& d : current) {
            writeLog(QStringLiteral("Initializing Drive ") + d + QStringLiteral("..."));
            CDiskDrive drive(*this);
            drive.setDrive(d);
            drive.SetDriveUIDs();
        }
        // Written last, so a run that dies while stamping leaves no list and the next start
        // initializes again.
        writeSetting(QLatin1String(kDrivesSetting), JoinDrives(current));
        if (finished)
            finished();
    }
    busy_ = false;
    return true;
}

} // namespace mrv::brastel
