#pragma once
// The disk monitor's work: keeping the recs rows of the shared database in
// step with the disks that hold the recordings.
//
// A drive is a mount point of a block device (Brennix LocalDiskMounts,
// ending in "/"). Setting DISKMONDRIVES lists the drives watched, joined by
// "|", in the order they were first seen; "DISK" + mount point + "SERIAL"
// the volume serial last recorded for a drive. A sweep:
//  - first sweep of an installation (no list yet): every present drive is
//    stamped (CDiskDrive::SetDriveUIDs), the list written, the finish
//    event signalled; nothing is deleted or imported;
//  - later sweeps: drives that appeared are added to the list (drives that
//    went stay); every drive of the list is pre-processed (a changed disk
//    loses the old disk's recs rows, unless a start delay is set, and is
//    taken off the imported cameras); then the finish event is signalled
//    (no start delay) and every drive is processed (a changed disk's
//    recordings are imported and the disk stamped); the list is written.
// The finish event lets the recording and publishing services wait only
// for the database work, not for the scans of whole disks.
//
// Setting DISKMONMOUNTS (mount points joined by "|"; empty: none) names the
// drives the administrator lets the service watch: only those of them that
// are mounted count as present drives, so that the identity file goes to
// the recording disks alone and never to the root of another disk of the
// machine. Without the row every block-device mount is a drive. The
// environment variable MORVANE_MONITOR_DRIVES, when set, keeps them to the
// mount points it names too (the tests' own disks).
#include <QString>
#include <QSet>
#include <QStringList>

#include <cstdint>
#include <functional>

namespace mrv::brennix {
class C_DBConnection;
}

namespace mrv::brastel {

inline constexpr const char* kDrivesSetting = "DISKMONDRIVES";
inline constexpr const char* kMountsSetting = "DISKMONMOUNTS";
inline constexpr const char* kIdentityValue = "SOFTUID";
inline constexpr const char* kDelayValue = "DiskMonInitialDelay";
inline constexpr const char* kFinishEvent = "Global\\DiskMonFinEvent";
inline constexpr const char* kIdentityFile = "uvistal.id";

// The setting that holds a drive's recorded serial.
QString SerialSetting(const QString& drive);
// A drive list as stored, and back; mount points end in "/".
QStringList SplitDrives(const QString& stored);
QString JoinDrives(const QStringList& drives);

// The installation identity (registry value SOFTUID of the suite's key):
// empty when there is none; Create makes a new one ("{XXXXXXXX-XXXX-...}",
// upper case) and stores it, empty when it cannot be stored.
QString ReadInstallationId();
QString CreateInstallationId();

class DiskMonitor {
public:
    explicit DiskMonitor(mrv::brennix::C_DBConnection& db);

    mrv::brennix::C_DBConnection& db() { return db_; }
    // The installation identity the drives are stamped with.
    QString identity;
    // The start delay (ms): not 0 keeps the rows of changed disks (the
    // import then skips what is already listed).
    std::uint32_t startDelay = 0;
    // One line of the service log.
    std::function<void(const QString&)> log;
    // Runs the service's pending events (stop requests, mount changes)
    // during a long scan.
    std::function<void()> yield;
    // Signals the finish event.
    std::function<void()> finished;
    // Set when the service is told to stop: a scan ends at its next entry.
    bool stopPending = false;
    bool busy() const { return busy_; }

    // Settings of prms: `def` without a row; a write trims both and stores
    // an empty value as NULL.
    QString readSetting(const QString& name, const QString& def);
    // The present drives (see above), in the system's order.
    QStringList currentDrives();
    void writeSetting(const QString& name, const QString& value);

    // One sweep; never nested (a call during a sweep returns false at once).
    bool Sweep();

    // Every drive the service knows of (listed or present), for the rule
    // that a recording belongs to the longest mount point holding it.
    const QStringList& knownDrives() const { return known_; }
    void setKnownDrives(QStringList drives) { known_ = std::move(drives); }

    void writeLog(const QString& text) const;
    // The line that a drive is left unstamped and why, written once per
    // drive and reason while the service runs (a sweep comes at every mount
    // change).
    void reportUnstamped(const QString& drive, const QString& why);
    // Lets the loop run at most every few milliseconds of a scan: often
    // enough for a stop or a mount change to be taken at once, seldom enough
    // not to cost the scan its speed.
    void maybeYield();

private:
    mrv::brennix::C_DBConnection& db_;
    bool busy_ = false;
    QStringList known_;
    QSet<QString> unstampedReported_;
    qint64 lastYield_ = 0;
};

} // namespace mrv::brastel
