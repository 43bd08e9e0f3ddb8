/*
 * Finds recordings on disk that no recs row names. The recs rows are first turned into a set of
 * folder and lower-case base name pairs; then each search folder is walked depth first, the file
 * names of one folder are grouped into recording sets, and each set missing from the known pairs
 * goes to a callback. A second callback, asked before each folder and each recording, can end the
 * walk. The known pairs are shared state, so they have to be loaded before a walk: with none
 * loaded, each set found counts as an orphan.
 */
#include "mrvrecovery/OrphanSearch.h"

#include "files/ConfigPath.h"
#include "files/DiskMounts.h"
#include "files/modNetShare.h"

#include <QDir>
#include <QHash>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSqlQuery>
#include <QVariant>

#include <fcntl.h>
#include <sys/stat.h>

namespace mrv::recovery {
namespace {

namespace bt = mrv::brennix;

// Gives a folder one spelling, so that folders can be compared as strings and a file name appended
// directly. "/rec//a/" and "/rec/a" both become "/rec/a/", and the root stays "/". An empty path
// also becomes "/", so callers rule that out first.
QString asFolder(const QString& path)
{
    QString f = QDir::cleanPath(path);
    if (!f.endsWith(QLatin1Char('/')))
        f += QLatin1Char('/');
    return f;
}

// A stored folder (local, or a share through its mount point), without the
// login a share folder may carry behind a TAB.
QString localFolder(const QString& stored)
{
    QString folder = stored.section(QLatin1Char('\t'), 0, 0).trimmed();
    folder = bt::ExpandConfigPath(folder).trimmed();
    // Without this return an empty setting would pass on as no folder at all and could end up as
    // the root.
    if (folder.isEmpty())
        return {};
    folder = QString::fromStdString(bt::modNetShare::LocalPath(folder.toStdString()));
    if (folder.startsWith(QStringLiteral("\\\\")) || !folder.startsWith(QLatin1Char('/')))
        return {}; // a share without a mount point, or no absolute folder
    return asFolder(folder);
}

// Matches "h" or "H" followed by exactly five digits: "h00012" passes, while "hhh" and "h0012"
// fail on their length.
bool isSectionIndex(const QString& ext)
{
    if (ext.size() != 6 || (ext[0] != QLatin1Char('h') && ext[0] != QLatin1Char('H')))
        return false;
    for (qsizetype i = 1; i < 6; ++i)
        if (!ext[i].isDigit())
            return false;
    return true;
}

// What one folder listing holds of each base name.
struct SetFiles {
    bool dsc = false;
    bool dat = false;
    QString hhh;     // "<name>.hhh"
    QString section; // first "<name>.hNNNNN"
};

// The recordings among the names of one folder, in name order.
QList<OrphanRecording> recordingsOf(const QString& folder, QStringList names)
{
    // Sorting puts the files of a set in a steady order, so of "x.h00000" and "x.h00001" the
    // former is kept as the set's section index.
    names.sort();
    QMap<QString, SetFiles> sets;
    QStringList order;
    for (const QString& n : names) {
        // The base name ends at the first dot. "a.b.dsc" therefore has base "a" and extension
        // "b.dsc", which matches no kind below and makes no recording.
        const qsizetype dot = n.indexOf(QLatin1Char('.'));
        if (dot <= 0)
            continue; // no extension, or a hidden name
        const QString base = n.left(dot);
        const QString ext = n.mid(dot + 1);
        if (!sets.contains(base))
            order << base;
        SetFiles& s = sets[base];
        if (ext.compare(QLatin1String("dsc"), Qt::CaseInsensitive) == 0)
            s.dsc = true;
        else if (ext.compare(QLatin1String("dat"), Qt::CaseInsensitive) == 0)
            s.dat = true;
        else if (ext.compare(QLatin1String("hhh"), Qt::CaseInsensitive) == 0)
            s.hhh = n;
        else if (isSectionIndex(ext) && s.section.isEmpty())
            s.section = n;
    }
    QList<OrphanRecording> out;
    for (const QString& base : order) {
        const SetFiles& s = sets[base];
        // A descriptor without any frame index yields nothing, even with a ".dat" beside it, since
        // the older form is accepted only when no descriptor exists.
        if (s.dsc && !(s.hhh.isEmpty() && s.section.isEmpty())) {
            const QString index = s.hhh.isEmpty() ? s.section : s.hhh;
            out.append({folder, base, QStringLiteral(".dsc"), CreationTime(folder + index)});
        } else if (!s.dsc && s.dat && !s.hhh.isEmpty()) {
            out.append({folder, base, QStringLiteral(".dat"), CreationTime(folder + base + QStringLiteral(".dat"))});
        }
    }
    return out;
}

// The folder with every link on its way resolved, as asFolder gives it;
// empty when it does not exist.
QString canonicalFolder(const QString& folder)
{
    const QString real = QFileInfo(folder).canonicalFilePath();
    return real.isEmpty() ? QString() : asFolder(real);
}

dev_t deviceOf(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_dev : dev_t(-1);
}

} // namespace

// A file system may leave the birth time out although it was asked for, so the returned mask
// decides which field is valid. A link is not followed, and a failed call gives an invalid
// QDateTime.
QDateTime CreationTime(const QString& path)
{
    const QByteArray p = QFile::encodeName(path);
    struct statx sx {};
    qint64 seconds = -1;
    if (::statx(AT_FDCWD, p.constData(), AT_SYMLINK_NOFOLLOW, STATX_BTIME | STATX_MTIME, &sx) == 0)
        seconds = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime.tv_sec : sx.stx_mtime.tv_sec;
    return seconds < 0 ? QDateTime() : QDateTime::fromSecsSinceEpoch(seconds);
}

// Cuts at the last backslash if one is left after the share lookup, else at the last slash.
// "/rec/cam1.dsc" becomes "/rec/#cam1"; the separator stays with the folder part.
QString OrphanSearch::GetFilePathName(const QString& path)
{
    const QString local = QString::fromStdString(bt::modNetShare::LocalPath(path.toStdString()));
    qsizetype sep = local.lastIndexOf(QLatin1Char('\\'));
    if (sep < 0)
        sep = local.lastIndexOf(QLatin1Char('/'));
    if (sep < 0)
        return {};
    const QString name = local.mid(sep + 1);
    return local.left(sep + 1) + QLatin1Char('#') + name.section(QLatin1Char('.'), 0, 0);
}

// On a failed query the set is left empty, which would make every recording look like an orphan;
// both Refresh methods therefore return an empty list on false.
bool OrphanSearch::LoadKnownNames()
{
    known_.clear();
    QHash<QString, QString> canonical; // each folder resolved once
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("select id, file from recs where id > -1 order by id")))
        return false;
    while (q.next()) {
        const QString pair = GetFilePathName(q.value(1).toString());
        const qsizetype hash = pair.lastIndexOf(QLatin1Char('#'));
        // A stored path without a separator gives an empty pair, so the row has no folder to
        // compare and is passed over.
        if (hash <= 0)
            continue;
        QString folder = pair.left(hash);
        const QString name = pair.mid(hash + 1).toLower();
        if (folder.startsWith(QLatin1Char('/'))) {
            folder = asFolder(folder);
            // A row that names the folder through a link hides the set
            // found by its real path too: both name the same files.
            auto real = canonical.constFind(folder);
            if (real == canonical.constEnd())
                real = canonical.insert(folder, canonicalFolder(folder));
            if (!real->isEmpty())
                known_.emplace(*real, name);
        }
        // The folder as the row spells it is kept besides the resolved one, so IsKnown can often
        // answer without touching the file system.
        known_.emplace(folder, name);
    }
    return true;
}

// Tries the folder as given, then with its links resolved. Both sides of the name comparison are
// in lower case, so a row for "Cam1.dsc" hides "cam1" in that folder.
bool OrphanSearch::IsKnown(const QString& folder, const QString& name) const
{
    const QString lower = name.toLower();
    if (known_.count({asFolder(folder), lower}) != 0)
        return true;
    const QString real = canonicalFolder(asFolder(folder));
    return !real.isEmpty() && known_.count({real, lower}) != 0;
}

QStringList OrphanSearch::LoadRecordingFolders()
{
    QStringList out;
    // Drops the empty result localFolder gives for an unusable folder, as well as exact repeats. A
    // folder inside another one is still kept.
    const auto add = [&](const QString& folder) {
        if (!folder.isEmpty() && !out.contains(folder))
            out << folder;
    };
    for (const QString& root : bt::LocalDiskMounts())
        add(root);
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    if (q.exec(QStringLiteral("select pth from progcam where cpr >= 0")))
        while (q.next())
            add(localFolder(q.value(0).toString()));
    if (q.exec(QStringLiteral("select nm, val from prms where nm like 'F%'"))) {
        while (q.next()) {
            const QString unit = q.value(0).toString().mid(1);
            if (!unit.startsWith(QStringLiteral("\\\\"))) {
                add(localFolder(unit));
                continue;
            }
            // For a share unit the local folder comes from the value, not the name: "F\\srv\rec"
            // with the value "x#/mnt/rec" adds "/mnt/rec/".
            const QStringList fields = q.value(1).toString().split(QLatin1Char('#'));
            if (fields.size() != 2)
                break;
            add(localFolder(fields[1]));
        }
    }
    return out;
}

// Reports the recordings of a folder before going down into its subfolders. A false answer from
// `step` is handed up through all levels, so the whole walk ends at once.
bool OrphanSearch::walk(const QString& folder, dev_t device, const std::function<void(const OrphanRecording&)>& found,
                        const std::function<bool(const QString&)>& step)
{
    if (step && !step(folder))
        return false;
    const QDir dir(folder);
    // No hidden entries, no links (a link could lead back up or away).
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
    QStringList subfolders;
    QStringList names;
    for (const QFileInfo& e : entries) {
        if (e.isDir()) {
            // Keeps the walk on the file system it started on, so a disk or share mounted below is
            // not entered from here.
            if (deviceOf(e.filePath()) == device)
                subfolders << asFolder(e.filePath());
        } else {
            names << e.fileName();
        }
    }
    for (const OrphanRecording& r : recordingsOf(folder, names)) {
        if (step && !step(folder))
            return false;
        if (!IsKnown(r.folder, r.name))
            found(r);
    }
    for (const QString& sub : subfolders)
        if (!walk(sub, device, found, step))
            return false;
    return true;
}

void OrphanSearch::SearchFolder(const QString& folder, const std::function<void(const OrphanRecording&)>& found,
                                const std::function<bool(const QString&)>& step)
{
    const QString f = asFolder(folder);
    // The trailing slash makes lstat look through a link, so a start folder that is itself a link
    // is compared by the device of its target. Links met further down are left out of the listing.
    walk(f, deviceOf(f), found, step);
}

QList<OrphanRecording> OrphanSearch::RefreshRecordings(const std::function<bool(const QString&)>& step)
{
    QList<OrphanRecording> out;
    if (!LoadKnownNames())
        return out;
    QSet<QString> seen; // a folder below another entry is walked twice
    // SearchFolder returns nothing, so the step wrapper records the answer here; otherwise a stop
    // would end only the current folder and the next one would still be walked. What was found
    // until then is returned.
    bool go = true;
    for (const QString& folder : LoadRecordingFolders()) {
        SearchFolder(
            folder,
            [&](const OrphanRecording& r) {
                if (!seen.contains(r.path())) {
                    seen.insert(r.path());
                    out.append(r);
                }
            },
            [&](const QString& f) { return go = !step || step(f); });
        if (!go)
            break;
    }
    return out;
}

QList<OrphanRecording> OrphanSearch::RefreshRecordingsManual(const QString& folder,
                                                             const std::function<bool(const QString&)>& step)
{
    QList<OrphanRecording> out;
    // An empty folder would turn into "/" in SearchFolder and walk the whole root file system.
    if (folder.isEmpty() || !LoadKnownNames())
        return out;
    SearchFolder(folder, [&](const OrphanRecording& r) { out.append(r); }, step);
    return out;
}

// Judges the file by the set around it, using the same rules as the walk. For "x.dsc" an index
// must lie beside it; "x.hhh" stands for a recording only in an older set, and "x.h00000" never
// does. The recs rows are not consulted, so a recording already listed is returned too.
std::optional<OrphanRecording> OrphanSearch::CheckRecordingFile(const QString& folder, const QString& name)
{
    const QString f = asFolder(folder);
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot <= 0)
        return std::nullopt;
    const QString base = name.left(dot);
    QStringList names;
    // The dot belongs to the prefix, so that "cam1" does not pick up the files of "cam10".
    for (const QString& n : QDir(f).entryList(QDir::Files | QDir::NoSymLinks))
        if (n.startsWith(base + QLatin1Char('.')))
            names << n;
    for (const OrphanRecording& r : recordingsOf(f, names))
        if (r.name == base && (name.mid(dot) .compare(r.ext, Qt::CaseInsensitive) == 0 ||
                               (r.ext == QLatin1String(".dat") &&
                                name.mid(dot).compare(QLatin1String(".hhh"), Qt::CaseInsensitive) == 0)))
            return r;
    return std::nullopt;
}

} // namespace mrv::recovery
