/*
 * Runs the retention in one of two ways: recordings past their expiry time are deleted, after
 * archiving where their row asks for it, or the oldest sections on a unit are cut until enough of
 * it is free. RunTool opens the log, parses the command line, opens the database and then drives a
 * Retention, which finds that connection again by name. Files go before their database rows, so a
 * failed deletion leaves a row for a later run. Times in recs are day numbers whose sign names the
 * clock, positive for local and negative for UTC. The expired run counts failures in failures_,
 * the unit run returns a code, and RunTool merges both.
 */
#include "Retention.h"

#include "RecPaths.h"
#include "channel/RemoteChannel.h"
#include "database/CGlobal.h"
#include "database/DateValue.h"
#include "database/SqlConnection.h"
#include "records/Convert.h"
#include "files/modNetShare.h"
#include "recording/RecordingRoots.h"
#include "recording/RecordingSet.h"
#include "recording/TimeHelpers.h"

#include "mrv/platform/ComError.h"
#include "mrv/platform/SiteFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPair>
#include <QLocale>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimeZone>
#include <QVariant>
#include <QtEndian>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <unordered_set>

namespace mrv::ketterly {
namespace {

namespace bt = mrv::brennix;

// Two leading backslashes make a unit or path a share; anything else is handled as a local path.
bool isShare(const QString& unit) { return unit.startsWith(QStringLiteral("\\\\")); }

// Now in the configured zone and in UTC (recs keeps UTC times negated).
struct Now {
    // The clock is read once and utc is derived from it, so both members name the same instant.
    // local must stay declared first, because members are initialised in declaration order.
    double local = bt::modTimeZones::NowTZ();
    double utc = bt::modTimeZones::LocalToUTC(local);
};

// A text field of the archive header: ANSI, cut or padded with blanks.
QByteArray fixed(const QVariant& v, int size)
{
    // Null gives a field of blanks only. The cut counts ANSI bytes after conversion, not
    // characters, so the field is exactly size bytes long and the fields after it keep their
    // offsets.
    QByteArray b = v.isNull() ? QByteArray() : bt::toAnsi(v.toString());
    b.truncate(size);
    return b.leftJustified(size, ' ');
}

// Appends value in little-endian order whatever the host, with the width of T. Callers name T
// explicitly, since the deduced type of an argument could change the header's length.
template <class T>
void put(QByteArray& out, T value)
{
    char b[sizeof(T)];
    qToLittleEndian(value, b);
    out.append(b, sizeof(T));
}

// The zone's largest distance from UTC over the year, in days: events that
// old before the oldest recording are gone whatever zone their time was in.
double zoneMargin()
{
    // Mid-January and mid-July stand for the two halves of the year, so a zone with daylight
    // saving shows both of its offsets. Offsets west of UTC are negative, hence the absolute
    // value. With 3600 s in January and 7200 s in July the result is 7200 / 86400, about 0.083
    // days.
    const QTimeZone zone = bt::modTimeZones::ConfiguredZone();
    const int year = QDate::currentDate().year();
    int most = 0;
    for (const QDate d : {QDate(year, 1, 15), QDate(year, 7, 15)}) {
        const int off = std::abs(zone.offsetFromUtc(QDateTime(d, QTime(12, 0), Qt::UTC)));
        most = std::max(most, off);
    }
    return most / 86400.0;
}

// Copies `from` onto `to` through a new file of a name nobody can guess
// beside it, renamed over `to` only once whole: `to` holds the old file or
// the whole copy, never a part, and the source is only read. Empty when
// done, else what failed.
std::string copyWhole(const QString& from, const QString& to)
{
    const QByteArray source = QFile::encodeName(from);
    // A recording's file, in a folder every member may change: never a pipe
    // (whose open would hold the retention up) nor what a link leads to.
    std::string refused;
    const int in = platform::openExistingSiteFile(source.toStdString(), O_RDONLY | O_CLOEXEC, platform::kSiteFileMode,
                                                  &refused, platform::SiteFileOwners::Group);
    if (in < 0)
        return "cannot read " + source.toStdString() + ": " + (refused.empty() ? std::strerror(errno) : refused);
    // An output that could not be set up leaves its error in why, which keeps the loop below from
    // running; the input is still closed on that path.
    platform::AtomicSiteFile out(QFile::encodeName(to).toStdString());
    std::string why = out.error();
    char buffer[1 << 16];
    while (why.empty()) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        // A read broken off by a signal is repeated. Zero bytes is the normal end of the source
        // and leaves why empty, which is what permits the commit further down.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n < 0)
                why = "cannot read " + source.toStdString() + ": " + std::strerror(errno);
            break;
        }
        // A write may take fewer bytes than offered, so the rest is offered again from done. An
        // interrupted write returns -1, which counts as 0 bytes and is retried; another error
        // fills why and ends both loops.
        for (ssize_t done = 0; done < n && why.empty();) {
            const ssize_t w = ::write(out.fd(), buffer + done, static_cast<size_t>(n - done));
            if (w < 0 && errno != EINTR)
                why = "cannot write " + to.toStdString() + ": " + std::strerror(errno);
            done += std::max<ssize_t>(w, 0);
        }
    }
    ::close(in);
    // The rename over the target happens here and only after a copy without errors. A failed
    // commit is reported like a failed write, so the caller does not take the copy as made.
    if (why.empty() && !out.commit())
        why = out.error();
    return why;
}

} // namespace

// Joins the arguments with blanks, so the unit may hold blanks without quoting. "oldest
// /mnt/rec##0.15" gives the unit /mnt/rec and the fraction 0.15. A line without the word "oldest "
// selects the expired run, and an empty line does so too. The word is found in upper or lower case
// and anywhere in the line; what stands before it is ignored.
CommandLine ParseCommandLine(const QStringList& args)
{
    CommandLine c;
    QString line = args.join(QLatin1Char(' '));
    line.replace(QStringLiteral("$$$"), QStringLiteral("\t"));
    const QString word = QStringLiteral("oldest ");
    const qsizetype at = line.indexOf(word, 0, Qt::CaseInsensitive);
    if (at < 0) {
        c.kind = CommandLine::Expired;
        return c;
    }
    const QString rest = line.mid(at + word.size());
    const qsizetype hashes = rest.indexOf(QStringLiteral("##"));
    if (hashes < 0) {
        c.why = QStringLiteral("expected oldest <unit>##<fraction>");
        return c;
    }
    // From here on the result stays Refused until the unit and the fraction have both passed their
    // checks, so the early returns only need to set why.
    c.kind = CommandLine::Refused;
    const QString unit = rest.left(hashes).trimmed();
    if (unit.contains(QLatin1Char('\t')) || (isShare(unit) && unit.contains(QLatin1Char('@')))) {
        // A login on a command line is visible to every local user; shares
        // are reached through their mount points instead.
        c.why = QStringLiteral("a unit never carries a login");
        return c;
    }
    bool ok = false;
    const double fraction = rest.mid(hashes + 2).trimmed().toDouble(&ok); // "." whatever the locale
    // The range is tested in the positive and then negated, so a value that is not a number, for
    // which both comparisons are false, is refused as well. 0 and 1 themselves are accepted.
    if (unit.isEmpty() || !ok || !(fraction >= 0 && fraction <= 1)) {
        c.why = QStringLiteral("expected a unit and a fraction from 0 to 1 written with \".\"");
        return c;
    }
    c.kind = CommandLine::Oldest;
    c.unit = unit;
    c.fraction = fraction;
    return c;
}

Retention::Retention(QString connection, RetentionLog& log)
    : connection_(std::move(connection)), log_(log),
      freeShare_([](const QString& unit) { return recording::GetFreeShare(unit); })
{
}

// Turns a unit into a local folder. A share that still starts with two backslashes after the
// lookup has no mount point, and the result is empty; DeleteOldestRecordings ends its run on that.
QString Retention::UnitFolder(const QString& unit)
{
    if (!isShare(unit))
        return QDir::cleanPath(unit);
    const QString mounted = QString::fromStdString(bt::modNetShare::MountedPath(unit.toStdString()));
    return isShare(mounted) ? QString() : QDir::cleanPath(mounted);
}

// Gives the path part alone, as parsed from a share path. Log lines use it in place of the stored
// path, which may carry a login.
QString Retention::GetPlainPath(const QString& path)
{
    return QString::fromStdString(bt::modNetShare::ParseSharePath(path.toStdString()).path);
}

// The configured folders are read on first use and kept for the life of the object, so archiving
// and deletion within one run judge paths by the same list.
const bt::RecordingRoots& Retention::roots()
{
    if (!roots_)
        roots_ = bt::RecordingRoots::Configured();
    return *roots_;
}

// Mounts nothing: it checks whether the share is connected and logs a system error when it is not.
// Callers get no result and carry on, so the failure shows again in their own file operations.
void Retention::ConnectNetDrive(const QString& folder)
{
    QString f = folder;
    if (f.endsWith(QLatin1Char('\\')))
        f.chop(1);
    const bt::modNetShare::SharePath share = bt::modNetShare::ParseSharePath(f.toStdString());
    if (bt::modNetShare::IsShareConnected(share.root))
        return;
    // Shares are mounted by the administrator: an unreachable one has no
    // mount point in [Shares], or its mount point is gone.
    int code = ENOENT;
    const std::string mounted = bt::modNetShare::MountedPath(share.root);
    struct stat st {};
    // A mount point that cannot be examined gives the error of stat. One that exists although the
    // share is not connected is logged as ENOTDIR, and a share without a mount point keeps ENOENT.
    if (mounted.rfind("\\\\", 0) != 0)
        code = ::stat(mounted.c_str(), &st) != 0 ? errno : ENOTDIR;
    log_.LogError(QString::number(code) + QLatin1Char(':') + recording::GetSystemErrorText(code));
}

// Decides whether a recording's file counts towards the unit being freed. For a share it must lie
// below the mounted folder; for a local unit it is enough that its folder has the same mount
// point, since free space belongs to the file system. The caller owns the folders cache and starts
// a new one for each pass.
bool Retention::onUnit(const QString& file, const QString& unit, const QString& folder, const QString& unitMount,
                       QHash<QString, bool>& folders) const
{
    const QString local = QString::fromStdString(bt::modNetShare::LocalPath(file.toStdString()));
    // The added slash keeps neighbours apart: with the folder /mnt/rec1 a file in /mnt/rec10 does
    // not match.
    if (isShare(unit))
        return local.startsWith(folder + QLatin1Char('/'));
    // Many recordings share a folder: its mount point is looked up once.
    const QString parent = QFileInfo(local).path();
    auto it = folders.constFind(parent);
    if (it == folders.constEnd())
        it = folders.insert(parent, recording::RecPaths::MountPointOf(parent) == unitMount);
    return *it;
}

// Removes the row of a recording and the rows that depend on it in one transaction: either every
// step takes effect or none does. Callers come here only after the files are gone. True means that
// no row is left, which includes a row that was already missing.
bool Retention::DeleteFromDB(int id)
{
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    QSqlQuery q(db);
    // The error arrives as an argument, so it was fetched before the rollback, which could
    // otherwise replace the connection's last error.
    const auto fail = [&](const QSqlError& e) {
        db.rollback();
        log_.LogError(QStringLiteral("DeleteFromDB ") + e.nativeErrorCode() + QLatin1Char(' ') + e.text());
        return false;
    };
    if (!db.transaction())
        return fail(db.lastError());
    q.prepare(QStringLiteral("select camid from recs where id = ?"));
    q.addBindValue(id);
    if (!q.exec())
        return fail(q.lastError());
    // Nothing to delete counts as success. The commit just closes the transaction opened above.
    if (!q.next()) {
        q.finish();
        db.commit();
        return true;
    }
    const int camid = static_cast<std::int16_t>(q.value(0).toInt());
    q.finish();
    struct Step {
        const char* sql;
        QVariantList values;
    };
    // The order matters: the recs row goes first, so that the "not exists" test of the last step
    // no longer sees this recording. With the ref step ahead of it, a camera would never lose its
    // last reference.
    QList<Step> steps{{"delete from recs where id = ?", {id}},
                      {"delete from objpriv where idObj = ? and ObjType = 6", {id}}};
    if (camid < -1)
        // A camera made for imported recordings goes with its last one.
        steps.append({"delete from ref where cod = ? and not exists (select 1 from recs where camid = ?)",
                      {camid, camid}});
    for (const Step& s : steps) {
        q.prepare(QString::fromLatin1(s.sql));
        for (const QVariant& v : s.values)
            q.addBindValue(v);
        if (!q.exec())
            return fail(q.lastError());
    }
    if (!db.commit())
        return fail(db.lastError());
    return true;
}

// Builds the 110 byte header of an archive, with fields in the order of the columns and no
// padding. They start at 0 camid, 4 rectype, 6 nmx, 56 inittime, 64 endtime, 72 duration, 76 fr,
// 84 frames, 88 wm and 90 alarmid. An empty result means the row cannot be represented, and
// ArchiveRecording recognises that by the size.
QByteArray Retention::ArchiveHeader(const QVariantList& row)
{
    // camid, rectype, nmx, inittime, endtime, duration, fr, frames, wm, alarmid
    if (row.size() != 10)
        return {};
    // camid, rectype, inittime, fr and wm must have a value. The other columns may be null and are
    // written as blanks or zero.
    for (const int required : {0, 1, 3, 6, 8})
        if (row[required].isNull())
            return {};
    const int rectype = row[1].toInt();
    const int wm = row[8].toInt();
    // Both values are limited to 0 to 255 although each takes two bytes in the header; a row
    // outside that range is not archived.
    if (rectype < 0 || rectype > 255 || wm < 0 || wm > 255)
        return {};
    QByteArray h;
    put<std::int32_t>(h, static_cast<std::int16_t>(row[0].toInt()));
    put<std::int16_t>(h, static_cast<std::int16_t>(rectype));
    h += fixed(row[2], 50);
    // The sign that marks a UTC time in recs is dropped here: a start of -45000.5 is written as
    // 45000.5.
    put<double>(h, std::abs(row[3].toDouble()));
    put<double>(h, row[4].isNull() ? 0.0 : std::abs(row[4].toDouble()));
    put<std::int32_t>(h, row[5].isNull() ? 0 : row[5].toInt());
    h += fixed(row[6], 8);
    put<std::int32_t>(h, row[7].isNull() ? 0 : row[7].toInt());
    put<std::int16_t>(h, static_cast<std::int16_t>(wm));
    h += fixed(row[9], 20);
    return h;
}

// Writes the header file, then copies the set, into the folder of the given archive location. 0
// means that the header and all copies were written, and the caller deletes the originals on the
// strength of it. On -1 the archive folder may already hold the header and some copies; the
// recording itself is untouched, and a later attempt writes over them.
int Retention::ArchiveRecording(int id, const QString& file, int location)
{
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    q.prepare(QStringLiteral("select path, usr, pwd from archlocations where id = ?"));
    q.addBindValue(location);
    if (!q.exec() || !q.next())
        return -1;
    const QString stored = q.value(0).toString();
    q.finish();
    // A path of fewer than two characters is taken as no location at all; RemoveArchiveLeftovers
    // applies the same limit.
    if (stored.size() < 2)
        return -1;
    if (isShare(stored))
        ConnectNetDrive(stored);
    QString folder = QString::fromStdString(bt::modNetShare::LocalPath(stored.toStdString()));
    // File names are appended directly to folder, so it has to end in a slash.
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');

    QString base = QString::fromStdString(bt::modNetShare::LocalPath(file.toStdString()));
    // Cuts a three letter extension: "/r/a.dsc" has its dot four characters from the end and
    // becomes "/r/a". The set's files are then listed from this base path.
    if (base.size() >= 4 && base.at(base.size() - 4) == QLatin1Char('.'))
        base.chop(4);
    const QString name = QFileInfo(base).fileName();

    q.prepare(QStringLiteral("select camid, rectype, nmx, inittime, endtime, duration, fr, frames, wm, alarmid "
                             "from recs where id = ?"));
    q.addBindValue(id);
    if (!q.exec() || !q.next())
        return -1;
    QVariantList row;
    // The ten values are taken by position, so the column order of the select must match the
    // positions ArchiveHeader reads.
    for (int i = 0; i < 10; ++i)
        row << q.value(i);
    q.finish();
    const QByteArray header = ArchiveHeader(row);
    if (header.size() != 110)
        return -1;
    // An archive never lands on what it archives: not in the recording's own
    // folder or any recording folder (however the path is spelled), and no
    // file of the set reached under the archive's name (a folder of links to
    // the same files). Checked before anything is written.
    QList<QPair<QString, QString>> copies; // from, to
    // Names that start with a dot and symbolic links are passed over, so they reach neither the
    // archive nor the collision check.
    for (const std::string& f : bt::RecordingSetFiles(base.toStdString())) {
        const QString from = QFile::decodeName(QByteArray::fromStdString(f));
        const QString fileName = QFileInfo(from).fileName();
        if (fileName.startsWith(QLatin1Char('.')) || QFileInfo(from).isSymLink())
            continue;
        copies.append({from, folder + fileName});
    }
    const QString arch = folder + name + QStringLiteral(".arch");
    if (const QString why = archiveRefusal(base, folder, copies, arch); !why.isEmpty()) {
        log_.LogError(QStringLiteral("Recording ") + GetPlainPath(file) + QStringLiteral(" is not archived to ") +
                      stored + QStringLiteral(": ") + why);
        return -1;
    }
    // The header is written over the start of the file; bytes beyond it stay.
    // A link or a pipe in its place is refused rather than followed.
    std::string refused;
    // A file left by an earlier attempt is opened without truncation, which is why the header is
    // written at a fixed offset of 0.
    const int fd = platform::openSiteFile(QFile::encodeName(arch).toStdString(), O_WRONLY | O_CLOEXEC, 0640, &refused,
                                          platform::SiteFileOwners::Group);
    if (fd < 0) {
        log_.LogError(QStringLiteral("Recording ") + GetPlainPath(file) + QStringLiteral(" is not archived to ") +
                      stored + QStringLiteral(": ") +
                      (refused.empty() ? QString::fromLocal8Bit(std::strerror(errno)) : QString::fromStdString(refused)));
        return -1;
    }
    // Fewer than 110 bytes written counts as a failure, and no copy is started then.
    const bool written = ::pwrite(fd, header.constData(), static_cast<size_t>(header.size()), 0) == header.size();
    ::close(fd);
    if (!written)
        return -1;
    // Stops at the first file that fails. Copies already made stay, and a repeated run replaces
    // them one by one.
    for (const auto& [from, to] : copies) {
        log_.WriteLog(QStringLiteral("Archiving ") + from + QStringLiteral(" to ") + to);
        if (const std::string why = copyWhole(from, to); !why.empty()) {
            log_.LogError(QString::fromStdString(why));
            return -1;
        }
    }
    return 0;
}

// Returns the reason why an archive must not be written, or an empty string when nothing speaks
// against it. Files are compared by device and inode after following links, so another spelling, a
// link or a second hard link is recognised as the same file. It only looks and changes nothing,
// and must therefore run before the first write.
QString Retention::archiveRefusal(const QString& base, const QString& folder,
                                  const QList<QPair<QString, QString>>& copies, const QString& arch)
{
    struct stat source {}, target {};
    const auto statOf = [](const QString& path, struct stat& st) {
        return ::stat(QFile::encodeName(path).constData(), &st) == 0;
    };
    const auto same = [](const struct stat& a, const struct stat& b) {
        return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    };
    if (!statOf(folder, target) || !S_ISDIR(target.st_mode))
        return QStringLiteral("the archive folder is not there");
    // Writing into the recording's own folder would put each copy over its source, and deleting
    // the recording afterwards would take the archive with it.
    if (statOf(QFileInfo(base).path(), source) && same(source, target))
        return QStringLiteral("the archive folder is the recording's own folder");
    if (roots().holdsFolder(folder.toStdString()))
        return QStringLiteral("the archive folder lies in the recording folders");
    std::vector<struct stat> sources;
    // A source that cannot be examined is left out here; copyWhole fails on it later if it is
    // still unreadable.
    for (const auto& [from, to] : copies)
        if (statOf(from, source))
            sources.push_back(source);
    // The header file is tested along with the copies, because it is written first and would
    // overwrite a source that is linked under its name.
    QStringList targets{arch};
    for (const auto& [from, to] : copies)
        targets << to;
    for (const QString& to : targets) {
        // A target that does not exist yet cannot be one of the sources.
        if (!statOf(to, target))
            continue;
        for (const struct stat& st : sources)
            if (same(st, target))
                return to + QStringLiteral(" is a file of the recording itself");
    }
    return {};
}

// Deletes the files first and the row after them. If the files cannot go, the row stays and still
// names them. If only the row fails, a later run finds no files left, which DeleteRecording
// reports as 0, and tries the row again.
bool Retention::deleteRecording(int id, const QString& file)
{
    const QString plain = GetPlainPath(file);
    if (isShare(file))
        ConnectNetDrive(plain.left(plain.lastIndexOf(QLatin1Char('\\'))));
    CRecManager mgr(&log_);
    mgr.setRecordingRoots(roots());
    mgr.setFileName(file);
    if (mgr.DeleteRecording() != 0) {
        log_.LogError(QStringLiteral("Unable to delete recording ") + plain);
        return false;
    }
    log_.WriteLog(QStringLiteral("Recording ") + plain + QStringLiteral(" deleted"));
    return DeleteFromDB(id);
}

// Deletes unlocked recordings whose cadtime has passed and returns how many went with files and
// row. One that fails adds to failures_ and does not stop the others. A failed query also returns
// 0, so the count alone does not tell an error from an idle run.
int Retention::DeleteExpiredRecordings()
{
    log_.WriteLog(QStringLiteral("Deleting expired recordings..."));
    const Now now;
    // One snapshot before anything is deleted.
    QList<Rec> rows;
    {
        QSqlQuery q(QSqlDatabase::database(connection_, false));
        q.setForwardOnly(true);
        // Negative cadtime values are compared with the UTC time after turning the sign: -45000.5
        // expires once now.utc exceeds 45000.5. Positive ones are compared with local time. 0 and
        // null match neither branch, so such recordings do not expire. A null lock counts as
        // unlocked.
        q.prepare(QStringLiteral("select id, file, whenexpired from recs where coalesce(lock, 0) = 0 and "
                                 "((cadtime < 0 and -cadtime < ?) or (cadtime > 0 and cadtime < ?))"));
        q.addBindValue(now.utc);
        q.addBindValue(now.local);
        if (!q.exec()) {
            log_.LogError(QStringLiteral("DeleteExpiredRecordings ") + q.lastError().nativeErrorCode() +
                          QLatin1Char(' ') + q.lastError().text());
            ++failures_;
            return 0;
        }
        while (q.next()) {
            Rec r;
            r.id = q.value(0).toInt();
            r.file = q.value(1).toString();
            bool ok = false;
            const int w = q.value(2).toInt(&ok);
            // whenexpired is the id of the archive location. Null, text that is no number and -1
            // leave it unset, and the recording is then deleted without an archive.
            if (!q.value(2).isNull() && ok && w != -1)
                r.whenexpired = w;
            rows.append(r);
        }
    }
    int deleted = 0;
    for (const Rec& r : rows) {
        const QString plain = GetPlainPath(r.file);
        // Deletion depends on a complete archive: a result other than 0 skips it, since the
        // recording may be the only whole copy.
        if (r.whenexpired) {
            if (ArchiveRecording(r.id, r.file, *r.whenexpired) != 0) {
                log_.LogError(QStringLiteral("Archiving of recording ") + plain + QStringLiteral(" failed."));
                ++failures_;
                continue; // it stays, with its rows, for the next run
            }
            log_.WriteLog(QStringLiteral("Recording ") + plain + QStringLiteral(" archived."));
        }
        log_.WriteLog(QStringLiteral("Deleting recording ") + plain + QStringLiteral("..."));
        if (deleteRecording(r.id, r.file))
            ++deleted;
        else
            ++failures_;
    }
    return deleted;
}

// Frees space one section at a time and returns 0 once the free share of the unit reaches
// fraction, otherwise 1. Each pass measures the space, lists the candidates anew and cuts a
// section of the oldest one that allows it. With a fraction of 0.2 and 0.18 free one section is
// cut; if that gives 0.21, the next pass returns 0.
int Retention::DeleteOldestRecordings(const QString& unit, double fraction)
{
    log_.WriteLog(QStringLiteral("Deleting oldest recordings from ") + unit + QStringLiteral(". ") +
                  bt::StoredNumberText(fraction * 100, 6) + QStringLiteral("% of free space desired..."));
    const QString folder = UnitFolder(unit);
    if (folder.isEmpty()) {
        log_.LogError(unit + QStringLiteral(": the share has no mount point ([Shares] of config.ini)"));
        return 1;
    }
    const Now now;
    std::unordered_set<int> skipped; // still being written: left for the next run
    CRecManager mgr(&log_);
    mgr.setRecordingRoots(roots());
    // more tells whether the previous pass cut something; it starts as true so that the first pass
    // may try. A pass in which no candidate gives way leaves it false, and that ends the loop.
    for (bool more = true;;) {
        const std::optional<double> free = freeShare_(unit);
        if (!free) {
            // Deleting blind could empty the unit: nothing more goes.
            log_.LogError(unit + QStringLiteral(": the free space cannot be read; nothing more is deleted"));
            return 1;
        }
        // Tested before more, so the space gained by the last cut still counts, and a unit that
        // has enough room already loses nothing.
        if (*free >= fraction)
            return 0;
        if (!more) {
            log_.LogError(unit + QStringLiteral(": no more recordings can be deleted; free ") +
                          QString::number(*free * 100, 'f', 1) + QStringLiteral("%"));
            return 1;
        }
        more = false;
        // Candidates are read again in each pass, because a cut moves the start of its recording
        // and another may be the oldest now.
        QList<Rec> candidates;
        QHash<QString, bool> folders;
        const QString unitMount = isShare(unit) ? QString() : recording::RecPaths::MountPointOf(folder);
        {
            QSqlQuery q(QSqlDatabase::database(connection_, false));
            q.setForwardOnly(true);
            // Takes recordings that are unlocked, name a file and have not expired, including
            // those without an expiry time. Expired ones are left to DeleteExpiredRecordings,
            // which archives where that is asked for.
            q.prepare(QStringLiteral("select id, file, inittime from recs where coalesce(lock, 0) = 0 and "
                                     "file is not null and file <> '' and (cadtime is null or cadtime = 0 or "
                                     "(cadtime > 0 and cadtime > ?) or (cadtime < 0 and -cadtime > ?))"));
            q.addBindValue(now.local);
            q.addBindValue(now.utc);
            if (!q.exec()) {
                log_.LogError(QStringLiteral("DeleteOldestRecordings ") + q.lastError().nativeErrorCode() +
                              QLatin1Char(' ') + q.lastError().text());
                return 1;
            }
            while (q.next()) {
                Rec r;
                r.id = q.value(0).toInt();
                if (skipped.count(r.id))
                    continue;
                r.file = q.value(1).toString();
                const double init = q.value(2).toDouble();
                // Local and UTC starts compared as instants.
                r.instant = init < 0 ? -init : bt::modTimeZones::LocalToUTC(init);
                if (onUnit(r.file, unit, folder, unitMount, folders))
                    candidates.append(r);
            }
        }
        // Equal starts are ordered by id, so the choice does not depend on the order in which the
        // database returns rows.
        std::stable_sort(candidates.begin(), candidates.end(), [](const Rec& a, const Rec& b) {
            return a.instant < b.instant || (a.instant == b.instant && a.id < b.id);
        });
        for (const Rec& r : candidates) {
            const QString plain = GetPlainPath(r.file);
            // One manager serves all candidates; setting the name clears the header of the one
            // before.
            mgr.setFileName(r.file);
            const int left = mgr.DeleteFirstSection();
            // A recording in use is remembered in skipped and not tried again in this run. One
            // that fails with -1 is not remembered, so it gets another try if a later candidate
            // gives way and starts a new pass.
            if (left == -2) {
                log_.LogError(QStringLiteral("Unable to delete section from recording ") + plain +
                              QStringLiteral(". Still in use"));
                skipped.insert(r.id);
                continue;
            }
            if (left == -1) {
                log_.LogError(QStringLiteral("Unable to delete section from recording ") + plain);
                continue;
            }
            more = true;
            // The whole set is gone, so its row goes as well. Left in place and not skipped, the
            // row would come up again as the oldest, and passes would be spent on a recording
            // without files.
            if (left == 0) {
                log_.WriteLog(QStringLiteral("Last section from ") + plain +
                              QStringLiteral(" deleted. Recording deleted"));
                if (!DeleteFromDB(r.id)) {
                    // Its files are gone but its row stays: it is not taken
                    // again in this run (it would free nothing more).
                    log_.LogError(QStringLiteral("The row of recording ") + plain +
                                  QStringLiteral(" could not be deleted; it names no files now"));
                    skipped.insert(r.id);
                }
                break;
            }
            log_.WriteLog(QStringLiteral("Section from ") + plain + QStringLiteral(" deleted"));
            try {
                // The row has to follow the shortened recording, whose start, duration and frame
                // count now come from the manager's header. The section is already deleted at this
                // point, so an exception ends the run without bringing it back.
                const double start = bt::modTimeFuncs::FileTimeToDate(mgr.StartTime()).date;
                QSqlQuery u(QSqlDatabase::database(connection_, false));
                u.prepare(QStringLiteral("update recs set inittime = ?, duration = ?, frames = ? where id = ?"));
                // Keeps the sign convention of recs: a UTC start is stored negative. Without it
                // the next pass would convert the value as local time and sort it wrongly.
                u.addBindValue(mgr.UTC() ? -start : start);
                // Duration packs hours, minutes and seconds: 1:02:03 is 65536 + 512 + 3 = 66051. A
                // span from 32768 hours on throws, which the handler below turns into a return of
                // 1.
                u.addBindValue(mgr.Duration());
                u.addBindValue(mgr.TotalFrames());
                u.addBindValue(r.id);
                if (!u.exec())
                    log_.LogError(QStringLiteral("DeleteOldestRecordings ") + u.lastError().nativeErrorCode() +
                                  QLatin1Char(' ') + u.lastError().text());
            } catch (const platform::ComError& e) {
                log_.LogError(QStringLiteral("DeleteOldestRecordings %1 %2")
                                  .arg(e.number())
                                  .arg(QString::fromStdString(e.description())));
                return 1;
            }
            // Only one section goes per pass; leaving the candidates here brings the free space
            // back under test before the next cut.
            break;
        }
    }
}

// Clears partial copies from the archive folders, as an interrupted run can leave behind. It runs
// before this run's own archiving. A failed query ends it silently, as the cleanup is not needed
// for the deletions that follow.
void Retention::RemoveArchiveLeftovers()
{
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    if (!q.exec(QStringLiteral("select path from archlocations")))
        return;
    QStringList folders;
    while (q.next())
        folders << q.value(0).toString();
    q.finish();
    for (const QString& stored : folders)
        if (stored.size() >= 2)
            platform::removeLeftoverParts(bt::modNetShare::LocalPath(stored.toStdString()));
}

// Deletes text events older than the oldest recording left. With an oldest start of 45000.5 and a
// zone margin of 0.083 the limit is about 45000.417. Signs are dropped on both sides, so local and
// UTC times are compared directly, and the margin makes up for the difference between them.
void Retention::DeleteExpiredTextEvents()
{
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    const auto fail = [&] {
        log_.LogError(QStringLiteral("DeleteExpiredTextEvents ") + q.lastError().nativeErrorCode() +
                      QLatin1Char(' ') + q.lastError().text());
        ++failures_;
    };
    if (!q.exec(QStringLiteral("select min(abs(inittime)) from recs")) || !q.next())
        return fail();
    // The minimum over an empty table is null. Without recordings there is no limit to compare
    // with, and the events stay.
    if (q.value(0).isNull())
        return;
    const double limit = q.value(0).toDouble() - zoneMargin();
    q.finish();
    log_.WriteLog(QStringLiteral("Deleting expired text events < ") +
                  QLocale::system().toString(bt::fromDayNumber(limit), QLocale::ShortFormat));
    q.prepare(QStringLiteral("delete from events where abs(eventdate) < ?"));
    q.addBindValue(limit);
    if (!q.exec())
        fail();
}

// Runs the tool once and returns its exit code: 0 when done, 1 when the log, the database or a
// deletion failed, 2 for a wrong command line. A refused command line ends the run before the
// database is opened.
int RunTool(const QStringList& args)
{
    // Below the recording service and the players.
    ::setpriority(PRIO_PROCESS, 0, std::min(19, ::getpriority(PRIO_PROCESS, 0) + 5));
    // The log opens first, so a database that cannot be opened is reported.
    RetentionLog log;
    if (log.OpenLog() != 0) {
        std::fprintf(stderr, "Cannot open the log file in %s\n",
                     QFile::encodeName(log.currentFile()).constData());
        return 1;
    }
    const CommandLine c = ParseCommandLine(args);
    if (c.kind == CommandLine::Refused) {
        std::fprintf(stderr, "Wrong command line: %s\n", c.why.toLocal8Bit().constData());
        log.LogError(QStringLiteral("Wrong command line: ") + c.why);
        return 2;
    }
    bt::SqlConnection db;
    QString error;
    if (!db.open(bt::SqlConnection::defaultFile(), &error)) {
        log.LogError(QStringLiteral("Database: ") + error);
        return 1;
    }
    // The service and the clients write to the same file meanwhile.
    QSqlQuery(db.database()).exec(QStringLiteral("PRAGMA busy_timeout=5000"));
    bt::CGlobal::setGlobalVersion(70); // this program's version: privilege rows go with recordings
    Retention retention(db.database().connectionName(), log);
    // Comes ahead of the switch, so partial files of an earlier run give up their space before the
    // free share is measured or a new copy is made.
    retention.RemoveArchiveLeftovers();
    int code = 0;
    switch (c.kind) {
    // The number of deleted recordings is not used; failures reach the exit code through
    // failures().
    case CommandLine::Expired: retention.DeleteExpiredRecordings(); break;
    case CommandLine::Oldest: code = retention.DeleteOldestRecordings(c.unit, c.fraction); break;
    default:
        std::fprintf(stderr, "Wrong command line: %s\n", c.why.toLocal8Bit().constData());
        log.LogError(QStringLiteral("Wrong command line"));
        code = 2;
        break;
    }
    // Must follow the deletion of recordings, since its limit is the start of the oldest one that
    // remains. It also runs when the step above ended with an error code.
    retention.DeleteExpiredTextEvents();
    // Whoever started the run learns that something it asked for was not
    // done; the log says what.
    return code == 0 && retention.failures() > 0 ? 1 : code;
}

} // namespace mrv::ketterly
