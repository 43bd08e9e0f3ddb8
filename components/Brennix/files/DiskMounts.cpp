/*
 * Turns the text of the system's mount table into lists of disks, shares and mount points. The
 * listing functions go through parseMounts, whose flag chooses between block devices without
 * repeats and the whole table. VolumeSerial starts from the disk list, finds the device behind a
 * root and reduces its UUID to 32 bits. The file name set by setMountTableFile is shared by all
 * the listings, while MountTableWatch opens the system's own table whatever that name is.
 */
#include "files/DiskMounts.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <blkid/blkid.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>

namespace mrv::brennix {
namespace {

// Mount table fields escape blanks, tabs, line breaks and backslashes as
// "\ooo".
QString unescape(const QByteArray& field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field[i];
        // "my\040disk" becomes "my disk", as octal 040 is 32, a blank. A backslash without three
        // octal digits behind it is kept as it stands.
        if (c == '\\' && i + 3 < field.size()) {
            const QByteArray oct = field.mid(i + 1, 3);
            bool ok = oct.size() == 3;
            for (char d : oct)
                ok = ok && d >= '0' && d <= '7';
            if (ok) {
                out.append(static_cast<char>(oct.toInt(nullptr, 8)));
                i += 3;
                continue;
            }
        }
        out.append(c);
    }
    // Decoded as a whole, since a UTF-8 character may be spread over several bytes.
    return QString::fromUtf8(out);
}

QString asFolder(QString path)
{
    // One form for all roots, so "/data" and "/data/" compare equal.
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

// The last eight hex digits of a UUID text.
std::optional<std::uint32_t> lowBits(const QString& uuid)
{
    QString hex;
    // Hyphens are dropped before the last eight digits are taken: a UUID ending in "-0123456789ab"
    // gives 0x456789AB. A shorter UUID is used with the digits it has.
    for (QChar c : uuid)
        if (c.isDigit() || (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f')))
            hex += c;
    if (hex.isEmpty())
        return std::nullopt;
    bool ok = false;
    const std::uint32_t value = hex.right(8).toUInt(&ok, 16);
    return ok ? std::optional<std::uint32_t>(value) : std::nullopt;
}

QString probeUuid(const QByteArray& device)
{
    blkid_probe probe = blkid_new_probe_from_filename(device.constData());
    if (!probe)
        return {};
    QString uuid;
    blkid_probe_enable_superblocks(probe, 1);
    blkid_probe_set_superblocks_flags(probe, BLKID_SUBLKS_UUID);
    const char* value = nullptr;
    // Zero means that exactly one kind of file system was recognised; nothing found, conflicting
    // signatures and read errors all leave the UUID empty. The value belongs to the probe, so it
    // is copied before the probe is freed.
    if (blkid_do_safeprobe(probe) == 0 && blkid_probe_lookup_value(probe, "UUID", &value, nullptr) == 0 && value)
        uuid = QString::fromLatin1(value);
    blkid_free_probe(probe);
    return uuid;
}

// The device's link in the system's list by UUID (readable without the
// rights a superblock read needs).
QString listedUuid(const QString& device)
{
    const QString canonical = QFileInfo(device).canonicalFilePath();
    const QDir byUuid(QStringLiteral("/dev/disk/by-uuid"));
    // The entries are links named by UUID that point to device nodes, which QDir lists only with
    // the System filter. Both sides are resolved to their real path, and the test for an empty one
    // keeps a missing device from matching a broken link.
    for (const QFileInfo& link : byUuid.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot))
        if (!canonical.isEmpty() && link.canonicalFilePath() == canonical)
            return link.fileName();
    return {};
}

QList<DiskMount> parseMounts(const QByteArray& mountinfo, bool blockDevicesOnly)
{
    QList<DiskMount> mounts;
    for (const QByteArray& line : mountinfo.split('\n')) {
        // id parent major:minor root mount-point options [optional...] - type source super-options
        const qsizetype dash = line.indexOf(" - ");
        // The number of optional fields varies, so the fields behind them are found from this
        // separator and not by counting from the start.
        if (dash < 0)
            continue;
        const QList<QByteArray> head = line.left(dash).split(' ');
        const QList<QByteArray> tail = line.mid(dash + 3).split(' ');
        if (head.size() < 6 || tail.size() < 2)
            continue;
        // "31 1 8:1 / /data ro,relatime shared:5 - ext4 /dev/sda1 rw" gives root "/data/", device
        // 8:1, type "ext4" and source "/dev/sda1".
        DiskMount m;
        m.source = unescape(tail[1]);
        m.type = unescape(tail[0]);
        if (blockDevicesOnly && !m.source.startsWith(QLatin1String("/dev/")))
            continue;
        m.root = asFolder(unescape(head[4]));
        const QList<QByteArray> devno = head[2].split(':');
        if (devno.size() == 2) {
            m.major = devno[0].toUInt();
            m.minor = devno[1].toUInt();
        }
        // The mount and the file system under it carry separate options, and either can forbid
        // writing. The example above is read-only through its mount options although the file
        // system says "rw".
        m.readOnly = head[5].split(',').contains("ro") || (tail.size() > 2 && tail[2].split(',').contains("ro"));
        // A mount over an earlier one at the same place is what that place
        // shows now; it keeps the earlier one's position in the list.
        bool seen = false;
        for (DiskMount& other : mounts)
            if (other.root == m.root) {
                other = m;
                seen = true;
            }
        if (!seen)
            mounts << m;
    }
    if (!blockDevicesOnly)
        return mounts;
    // A file system mounted again elsewhere (a bind mount: the same device
    // number) is the same disk, with the same free space: it counts once, at
    // its first place.
    QList<DiskMount> disks;
    for (const DiskMount& m : mounts) {
        // An entry whose device number could not be read stays at 0:0, and two of those are not
        // taken for the same disk.
        const bool again = std::any_of(disks.cbegin(), disks.cend(), [&](const DiskMount& d) {
            return (d.major != 0 || d.minor != 0) && d.major == m.major && d.minor == m.minor;
        });
        if (!again)
            disks << m;
    }
    return disks;
}

QString& mountTableFile()
{
    // Returned by reference, so setMountTableFile writes the very string that mountTable reads.
    static QString file;
    return file;
}

QByteArray mountTable()
{
    QFile file(mountTableFile().isEmpty() ? QStringLiteral("/proc/self/mountinfo") : mountTableFile());
    // A table that cannot be opened yields empty lists, not an error.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Read whole: the file reports no size, so reading until atEnd() would
    // read nothing.
    return file.readAll();
}

} // namespace

QList<DiskMount> ParseDiskMounts(const QByteArray& mountinfo) { return parseMounts(mountinfo, true); }

QStringList ParseMountPoints(const QByteArray& mountinfo)
{
    QStringList roots;
    for (const DiskMount& m : parseMounts(mountinfo, false))
        roots << m.root;
    return roots;
}

QStringList AllMountPoints() { return ParseMountPoints(mountTable()); }

QList<DiskMount> LocalDiskMountEntries() { return ParseDiskMounts(mountTable()); }

void setMountTableFile(const QString& file) { mountTableFile() = file; }

QList<DiskMount> ShareMountEntries()
{
    QList<DiskMount> shares;
    // Taken by value, because source is rewritten below.
    for (DiskMount m : parseMounts(mountTable(), false)) {
        const QString type = m.type.toLower();
        QString share;
        if (type == QLatin1String("cifs") || type == QLatin1String("smb3") || type == QLatin1String("smbfs")) {
            share = m.source;
            // "//server/share" becomes "\\server\share".
            share.replace(QLatin1Char('/'), QLatin1Char('\\'));
        } else if (type.startsWith(QLatin1String("nfs"))) {
            const qsizetype colon = m.source.indexOf(QLatin1Char(':'));
            // Without a server name before the colon no share path can be formed.
            if (colon <= 0)
                continue;
            QString path = m.source.mid(colon + 1);
            // The slashes at the end go before the path is joined on: "nas:/a/b/" becomes
            // "\\nas\a\b", and the root export "nas:/" becomes just "\\nas".
            while (path.endsWith(QLatin1Char('/')))
                path.chop(1);
            share = QStringLiteral("\\\\") + m.source.left(colon) + path.replace(QLatin1Char('/'), QLatin1Char('\\'));
        } else {
            continue;
        }
        while (share.endsWith(QLatin1Char('\\')))
            share.chop(1);
        // Drops a source that does not have the form of a share path.
        if (!share.startsWith(QLatin1String("\\\\")))
            continue;
        m.source = share;
        shares << m;
    }
    return shares;
}

QStringList LocalDiskMounts()
{
    QStringList roots;
    for (const DiskMount& m : LocalDiskMountEntries())
        roots << m.root;
    return roots;
}

std::optional<std::uint32_t> VolumeSerial(const QString& root)
{
    const QString folder = asFolder(root);
    for (const DiskMount& m : LocalDiskMountEntries()) {
        if (m.root != folder)
            continue;
        QByteArray device;
        // The device number is asked first; the source text of the table serves when no device
        // name is found for it. The name is allocated by the library and is the caller's to free.
        if (char* name = blkid_devno_to_devname(makedev(m.major, m.minor))) {
            device = name;
            ::free(name);
        } else {
            device = QFile::encodeName(m.source);
        }
        QString uuid = probeUuid(device);
        // The superblock may be unreadable for this user, so the system's list of links is the
        // second source. If that has no entry either, lowBits turns the empty text into no value.
        if (uuid.isEmpty())
            uuid = listedUuid(QFile::decodeName(device));
        return lowBits(uuid);
    }
    return std::nullopt;
}

MountTableWatch::MountTableWatch() : fd_(::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC)) {}

MountTableWatch::~MountTableWatch()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool MountTableWatch::wait(int timeoutMs)
{
    // Returns at once when the table could not be opened, without waiting out the timeout; a
    // caller that loops should check isValid first.
    if (fd_ < 0)
        return false;
    // The table counts as readable at any time, so only the priority event is asked for. POLLERR
    // is reported without being asked for.
    pollfd p{fd_, POLLPRI, 0};
    int n = 0;
    do {
        // A signal restarts the wait with the full timeout, so the time already spent is not
        // counted.
        n = ::poll(&p, 1, timeoutMs);
    } while (n < 0 && errno == EINTR);
    // The kernel reports a change once per descriptor: this poll takes it.
    return n > 0 && (p.revents & (POLLPRI | POLLERR)) != 0;
}

} // namespace mrv::brennix
