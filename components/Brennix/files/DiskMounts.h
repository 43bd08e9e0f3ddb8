#pragma once
// The "drives" of this machine: the mount points of file systems on a block
// device (fixed or removable disks), each ending in "/", in the order the
// system lists them (/proc/self/mountinfo), without repeats; their volume
// serials; and the arrival and removal of mounts.
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace mrv::brennix {

struct DiskMount {
    QString root;            // mount point, ending in "/"
    QString source;          // what is mounted, e.g. "/dev/sda1"
    std::uint32_t major = 0; // the mounted device
    std::uint32_t minor = 0;
    bool readOnly = false;   // mounted read-only
    QString type;            // the file system type, e.g. "ext4", "cifs"
};

// The block-device mounts of the mount table text (mountinfo's form; names
// with their octal escapes decoded). A mount point mounted over again is
// listed once, at its first place, with the mount it shows now; a file
// system mounted at several places (bind mounts) once, at the first.
QList<DiskMount> ParseDiskMounts(const QByteArray& mountinfo);
// Every mount point of the table, of any file system (shares and memory
// file systems too), each ending in "/".
QStringList ParseMountPoints(const QByteArray& mountinfo);
QStringList AllMountPoints();
QList<DiskMount> LocalDiskMountEntries();
QStringList LocalDiskMounts();
// The mounts of network shares (cifs, smb3, nfs, nfs4), each with the share
// it shows as "\\server\share" in `source` (an nfs export "server:/a/b"
// becomes "\\server\a\b").
QList<DiskMount> ShareMountEntries();
// The mount table these functions read (/proc/self/mountinfo unless set;
// an empty name sets it back). Tests give a fixture.
void setMountTableFile(const QString& file);

// The volume serial of the disk mounted at `root`: the low 32 bits of its
// file system's UUID (the last eight hex digits, so a FAT volume's
// "1234-ABCD" is 0x1234ABCD), read from the device's superblock, else from
// the system's list of devices by UUID. Nothing when `root` is no block-device
// mount or its file system has no UUID.
std::optional<std::uint32_t> VolumeSerial(const QString& root);

// Arrival and removal of mounts: the mount table's descriptor reports
// POLLPRI after each change of the table (any mount, not only disks; a
// watcher compares LocalDiskMounts itself). One watch per owner.
class MountTableWatch {
public:
    MountTableWatch();
    ~MountTableWatch();
    MountTableWatch(const MountTableWatch&) = delete;
    MountTableWatch& operator=(const MountTableWatch&) = delete;

    bool isValid() const { return fd_ >= 0; }
    // For an event loop (exception/priority readiness).
    int fd() const { return fd_; }
    // Waits up to `timeoutMs` (negative: forever) for a change; true when
    // the table changed since the last wait or since the watch began.
    bool wait(int timeoutMs);

private:
    int fd_ = -1;
};

} // namespace mrv::brennix
