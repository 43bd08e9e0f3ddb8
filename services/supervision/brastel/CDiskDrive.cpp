/*
 * Decides whether the disk under a mount point is the one last seen there and brings the database
 * into line when it is not. IsChanged weighs the identity file and the serial; on its answer
 * PreProcessDrive clears what the old disk left in recs and ref, and ProcessDrive imports the
 * recordings found and then stamps the disk. The stamp is what makes IsChanged false again, so
 * PreProcessDrive has to run before ProcessDrive. Failures go to the service's log or its
 * unstamped report, and both steps return 0 regardless.
 */
#include "CDiskDrive.h"

#include "DiskMonitor.h"

#include "mrvrecovery/CRecImport.h"

#include "database/C_DBConnection.h"
#include "files/DiskMounts.h"

#include "mrv/platform/ServiceHost.h"
#include "mrv/platform/SiteFiles.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <dirent.h>
#include <pwd.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace mrv::brastel {
namespace {

bool endsWithRec(const char* name)
{
    const std::size_t n = std::char_traits<char>::length(name);
    // Four characters are the least that can match: ".rec" alone passes, "rec" does not.
    if (n < 4 || name[n - 4] != '.')
        return false;
    // Folds ASCII letters only, so the result does not depend on the locale: "A.REC" and "a.Rec"
    // both match.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(name[n - 3]) == 'r' && lower(name[n - 2]) == 'e' && lower(name[n - 1]) == 'c';
}

QString fromLocal(const std::string& s) { return QFile::decodeName(QByteArray(s.data(), qsizetype(s.size()))); }

} // namespace

void CDiskDrive::setDrive(const QString& drive)
{
    drive_ = drive.trimmed();
    // The closing slash keeps prefix tests exact: "/mnt/d1/" does not match "/mnt/d10/x.rec". An
    // empty drive stays empty, since adding the slash would turn it into the root file system.
    if (!drive_.isEmpty() && !drive_.endsWith(QLatin1Char('/')))
        drive_ += QLatin1Char('/');
}

QString CDiskDrive::GetGUID() const
{
    if (drive_.isEmpty())
        return {};
    // Anyone who may write the drive's root may put something there: only
    // a regular file of its own is read (never through a link, never a FIFO
    // or a device that would hold the open or the read), and only its start.
    const QByteArray path = QFile::encodeName(drive_ + QLatin1String(kIdentityFile));
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return {};
    struct stat st{};
    QByteArray bytes;
    // The type is tested on the open descriptor, not on the path, so the file tested is the file
    // read.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        bytes.resize(kIdentityReadBytes);
        const ssize_t n = ::read(fd, bytes.data(), static_cast<size_t>(bytes.size()));
        // A failed read (-1) leaves no bytes and so counts as an empty identity.
        bytes.resize(n > 0 ? n : 0);
    }
    ::close(fd);
    // Cutting at the first CR and then at the first LF handles either line end: "abc\r\nxyz" and
    // "abc\nxyz" both give "abc".
    const qsizetype end = bytes.indexOf('\r');
    if (end >= 0)
        bytes.truncate(end);
    const qsizetype lf = bytes.indexOf('\n');
    if (lf >= 0)
        bytes.truncate(lf);
    // Latin-1 matches the encoding SetGUID writes, so a stamped identity compares equal when read
    // back.
    return QString::fromLatin1(bytes);
}

std::int16_t CDiskDrive::SetGUID(const QString& identity)
{
    if (drive_.isEmpty())
        return -1;
    const QByteArray target = QFile::encodeName(drive_ + QLatin1String(kIdentityFile));
    // Written new under a name nobody can guess beside it, then renamed.
    const QByteArray bytes = identity.toLatin1();
    return mrv::platform::writeSiteFileAtomically(target.constData(),
                                                  std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())))
               ? 0
               : -1;
}

std::int32_t CDiskDrive::GetSerial() const
{
    const auto serial = mrv::brennix::VolumeSerial(drive_);
    // A serial above 2147483647 comes out negative. The recorded text is made from this same
    // result, so the two still compare equal.
    return serial ? static_cast<std::int32_t>(*serial) : 0;
}

bool CDiskDrive::Present() const { return !drive_.isEmpty() && service_.currentDrives().contains(drive_); }

bool CDiskDrive::Stampable() const { return WhyNotStampable().isEmpty(); }

QString CDiskDrive::WhyNotStampable() const
{
    // Read-only is tested first because its remedy is a remount; the ownership advice further down
    // would not help there.
    for (const mrv::brennix::DiskMount& m : mrv::brennix::LocalDiskMountEntries())
        if (m.root == drive_ && m.readOnly)
            return QStringLiteral("it is mounted read-only; mount it writable to have it stamped");
    const QByteArray root = QFile::encodeName(drive_);
    // Making and renaming a file in a folder needs both write and search permission on it.
    if (::access(root.constData(), W_OK | X_OK) == 0)
        return {};
    // Kept at once, because the user lookup and the stat below may overwrite errno.
    const int err = errno;
    struct stat st {};
    const auto nameOf = [](uid_t uid) {
        const passwd* pw = ::getpwuid(uid);
        return pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(uid);
    };
    const QString user = nameOf(::geteuid());
    if (::stat(root.constData(), &st) != 0)
        return QStringLiteral("its root cannot be read (%1)").arg(QString::fromLocal8Bit(std::strerror(errno)));
    // The mask drops the file type, so a folder's 040755 is shown as "755". All values go into one
    // arg call, so a "%1" inside a mount point is not replaced in turn.
    return QStringLiteral("its root belongs to %1 with mode %2 and the service's user %3 may not write there (%4); "
                          "give it to %3 (chown %3 %5) or let %3 write there")
        .arg(nameOf(st.st_uid), QString::number(st.st_mode & 07777, 8), user,
             QString::fromLocal8Bit(std::strerror(err)), drive_);
}

// The default "0" equals what GetSerial gives for an unreadable serial, so a disk with neither a
// readable nor a recorded serial does not count as changed by this test.
QString CDiskDrive::RecordedSerial() { return service_.readSetting(SerialSetting(drive_), QStringLiteral("0")); }

bool CDiskDrive::IsChanged()
{
    if (!Present())
        return false;
    if (GetGUID() != service_.identity) {
        const QString why = WhyNotStampable();
        if (why.isEmpty())
            return true;
        service_.reportUnstamped(drive_, why); // it is known by its serial alone
    }
    return QString::number(GetSerial()) != RecordedSerial();
}

void CDiskDrive::SetDriveUIDs()
{
    if (SetGUID(service_.identity) != 0) {
        const int err = errno;
        const QString why = WhyNotStampable();
        service_.reportUnstamped(drive_, why.isEmpty() ? QString::fromLocal8Bit(std::strerror(err)) : why);
    }
    // Recorded even when the identity file could not be written; otherwise a disk that cannot be
    // stamped would look changed at each test.
    service_.writeSetting(SerialSetting(drive_), QString::number(GetSerial()));
}

std::int16_t CDiskDrive::PreProcessDrive(bool force, bool remove)
{
    if (!force && !IsChanged())
        return 0;
    if (remove)
        removeRecordings();
    // The cameras lose the drive whether or not the rows were removed.
    detachCameras();
    return 0;
}

void CDiskDrive::removeRecordings()
{
    // A recording belongs to the longest mount point holding it: the rows of
    // a disk mounted inside this one stay.
    QString sql = QStringLiteral("delete from recs where substr(file, 1, length(?)) = ?");
    // With "/mnt/a/" as this drive and "/mnt/a/b/" also known, the row of "/mnt/a/x.rec" goes and
    // that of "/mnt/a/b/y.rec" stays.
    QStringList inner;
    for (const QString& d : service_.knownDrives())
        if (d.size() > drive_.size() && d.startsWith(drive_))
            inner << d;
    for (qsizetype i = 0; i < inner.size(); ++i)
        sql += QStringLiteral(" and substr(file, 1, length(?)) <> ?");
    QSqlQuery q(service_.db().ADODBConnection()->database());
    q.prepare(sql);
    q.addBindValue(drive_);
    q.addBindValue(drive_);
    // Each path is bound twice, once for length(?) and once for the comparison, in the order the
    // placeholders were added.
    for (const QString& d : inner) {
        q.addBindValue(d);
        q.addBindValue(d);
    }
    if (!q.exec())
        service_.writeLog(QStringLiteral("PreProcessDrive Error: ") + q.lastError().text());
}

void CDiskDrive::detachCameras()
{
    const QSqlDatabase db = service_.db().ADODBConnection()->database();
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("select cod, pth from ref where cod < -1 and pth is not null"))) {
        service_.writeLog(QStringLiteral("PreProcessDrive Error: ") + q.lastError().text());
        return;
    }
    struct Row {
        QVariant cod;
        QString pth;
    };
    // The rows are read completely and the query is finished before anything is changed on the
    // same connection.
    std::vector<Row> rows;
    while (q.next())
        rows.push_back({q.value(0), q.value(1).toString()});
    q.finish();
    for (const Row& r : rows) {
        QStringList drives = mrv::recovery::CRecImport::DriveList(r.pth);
        if (!drives.removeAll(drive_))
            continue;
        QSqlQuery change(db);
        // A camera whose list held this drive alone is deleted; one with further drives keeps the
        // rest of its list.
        if (drives.isEmpty()) {
            change.prepare(QStringLiteral("delete from ref where cod = ?"));
        } else {
            change.prepare(QStringLiteral("update ref set pth = ? where cod = ?"));
            change.addBindValue(mrv::recovery::CRecImport::JoinDrives(drives));
        }
        // Bound last because cod is the final placeholder in both statements.
        change.addBindValue(r.cod);
        if (!change.exec()) {
            service_.writeLog(QStringLiteral("PreProcessDrive Error: ") + change.lastError().text());
            return; // the rows handled so far stay as changed
        }
    }
}

std::int16_t CDiskDrive::ProcessDrive(bool force)
{
    if (!force && !IsChanged())
        return 0;
    struct stat st{};
    const std::string root = QFile::encodeName(drive_).toStdString();
    if (::stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return 0;
    // The root's device number goes along so that scan can tell folders on this disk from other
    // mounts.
    if (scan(drive_, static_cast<unsigned long>(st.st_dev)))
        SetDriveUIDs();
    return 0;
}

bool CDiskDrive::scan(const QString& folder, unsigned long device)
{
    const auto stopping = [this] { return service_.stopPending || mrv::platform::ServiceHost::stopRequested(); };
    if (stopping())
        return false;
    const std::string path = QFile::encodeName(folder).toStdString();
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // False is reserved for a stop, so a folder that cannot be opened neither ends the scan nor
    // prevents the stamp.
    if (fd < 0)
        return true; // gone meanwhile, or not ours to read
    // From here the stream owns the descriptor and closedir closes it; only when fdopendir fails
    // must it be closed by hand.
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return true;
    }
    // Files of a folder before its subfolders; links are never followed and
    // a disk mounted inside this one is its own drive.
    std::vector<std::string> files, folders;
    // Names are collected first and the folder closed before the recursion, so deep trees do not
    // hold one descriptor per level.
    while (const dirent* e = ::readdir(dir)) {
        const char* n = e->d_name;
        if (std::string_view(n) == "." || std::string_view(n) == "..")
            continue;
        struct stat st{};
        if (::fstatat(fd, n, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISREG(st.st_mode) && endsWithRec(n))
            files.emplace_back(n);
        else if (S_ISDIR(st.st_mode) && static_cast<unsigned long>(st.st_dev) == device)
            folders.emplace_back(n);
    }
    ::closedir(dir);

    for (const std::string& name : files) {
        const QString file = fromLocal(name);
        service_.writeLog(QStringLiteral("Found RecFile ") + file);
        mrv::recovery::CRecImport import(service_.db());
        import.setLog([this](const QString& text) { service_.writeLog(text); });
        import.setFileName(folder + file);
        import.setDrive(drive_);
        import.ImportRec(true);
        service_.maybeYield();
        // Tested after each file: an import under way is finished, and the stop takes effect
        // before the next one.
        if (stopping())
            return false;
    }
    for (const std::string& name : folders) {
        // A stop in a subfolder is passed up through each level to ProcessDrive.
        if (!scan(folder + fromLocal(name) + QLatin1Char('/'), device))
            return false;
        service_.maybeYield();
        if (stopping())
            return false;
    }
    return true;
}

} // namespace mrv::brastel
