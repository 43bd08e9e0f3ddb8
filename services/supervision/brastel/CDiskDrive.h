#pragma once
// One drive of the disk monitor (a mount point ending in "/") and whether
// the disk under it is the one this installation last saw there. Two marks
// together tell it: the identity file "uvistal.id" in the drive's root,
// holding the installation identity, and the volume serial recorded in
// "DISK" + mount point + "SERIAL".
//
// The change test:
//  - a drive that is not mounted is never changed: its rows and cameras
//    stay as they are until it comes back (a disk taken out for a moment
//    must not lose its recordings' rows);
//  - an identity file that differs from the installation identity (exact,
//    case counts; a missing file reads as empty) makes the disk changed,
//    unless the drive cannot be stamped (mounted read-only, or its root not
//    writable): such a disk is judged by its serial alone, so that it is not
//    imported again at every sweep;
//  - otherwise a serial that differs from the recorded one ("0" when none
//    was recorded) makes it changed.
// A service makes a new CDiskDrive for every drive and step; it keeps
// nothing between calls.
#include <QString>

#include <cstdint>

namespace mrv::brastel {

class DiskMonitor;

class CDiskDrive {
public:
    explicit CDiskDrive(DiskMonitor& service) : service_(service) {}

    // The mount point (trimmed; a "/" is added at its end).
    void setDrive(const QString& drive);
    const QString& Drive() const { return drive_; }

    // The identity file's first line (of its first kIdentityReadBytes);
    // empty when it cannot be read or is no regular file (a link, a FIFO).
    QString GetGUID() const;
    static constexpr qsizetype kIdentityReadBytes = 4096;
    std::int16_t Check() const { return 0; }
    // Writes the identity file (a temporary file beside it, then renamed
    // over it, so a reader never sees half a file); 0, or -1.
    std::int16_t SetGUID(const QString& identity);
    // A changed disk (or force): its recordings are imported, then it is
    // stamped; a scan cut short by a stop leaves it unstamped, so the next
    // start imports it whole. 0.
    std::int16_t ProcessDrive(bool force);
    // A changed disk (or force): the old disk's recs rows go when asked,
    // then the drive leaves the imported cameras' lists. 0.
    std::int16_t PreProcessDrive(bool force, bool removeRecordings);
    // The identity file with the installation identity, then the serial
    // recorded.
    void SetDriveUIDs();
    // The volume serial, 0 when it cannot be read.
    std::int32_t GetSerial() const;

    bool Present() const;
    bool Stampable() const;
    // Why the drive cannot be stamped (read-only, a root the service's user
    // may not write, with its owner and mode and the remedy); empty when it
    // can.
    QString WhyNotStampable() const;
    QString RecordedSerial();
    bool IsChanged();

private:
    void removeRecordings();
    void detachCameras();
    // False when a stop cut the scan short.
    bool scan(const QString& folder, unsigned long device);

    DiskMonitor& service_;
    QString drive_;
};

} // namespace mrv::brastel
