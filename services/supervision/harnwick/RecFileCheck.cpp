/*
 * Finds recordings on disk whose base name no database row carries, and reports each one as a
 * failure. A pass clears the earlier results, fills the set of known names from table recs, then
 * recurses through the drives; a folder is listed to its end and judged before its subfolders are
 * entered. Both sides are put in lower case before they are compared. A failed query ends the pass
 * before a folder is read, since an empty set would make every recording look unknown. A stop
 * request or an unreadable folder merely shortens the walk.
 */
#include "RecFileCheck.h"

#include "mrv/platform/ServiceHost.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace mrv::harnwick {

using mrv::monitor::kError;
using mrv::monitor::kFailedCheck;

namespace {

// Changes the letters A to Z alone, so the other bytes of a name, such as those of multi-byte
// characters, stay as the disk gave them.
std::string lowerAscii(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// What the names of one folder say about one base name.
struct BaseFiles {
    bool dsc = false;
    bool dat = false;
    bool index = false; // ".hhh" or ".h" + up to five characters
};

QString fromLocal(const std::string& s) { return QString::fromLocal8Bit(s.data(), qsizetype(s.size())); }

} // namespace

// "D:\rec\K12.part.dsc" gives "K12": the cut at the first dot matches the one findFiles makes on
// disk names, and both must change together.
QString RecFileCheck::BaseName(const QString& stored)
{
    qsizetype cut = stored.lastIndexOf(QLatin1Char('\\'));
    if (cut < 0)
        cut = stored.lastIndexOf(QLatin1Char('/'));
    if (cut < 0)
        return {};
    const QString name = stored.mid(cut + 1);
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

bool RecFileCheck::loadKnownNames()
{
    known_.clear();
    QSqlQuery q(frame_.db().ADODBConnection()->database());
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("select id, file from recs where id > -1 order by id asc"))) {
        frame_.log().ReportNonBlank(QStringLiteral("CheckRecFiles Error %1: %2")
                                        .arg(q.lastError().nativeErrorCode(), q.lastError().text()),
                                    kError, QString(), 0, 1);
        return false;
    }
    while (q.next()) {
        const QString base = BaseName(q.value(1).toString());
        // A path without a separator yields an empty base name and is left out here; rows that
        // share a base name fold into one entry.
        if (!base.isEmpty())
            known_.insert(base.toLower());
    }
    return true;
}

void RecFileCheck::checkFileDB(const std::string& folder, const std::string& base)
{
    const QString name = fromLocal(base);
    if (known_.contains(name.toLower()))
        return;
    const QString where = fromLocal(folder);
    frame_.log().addFailure();
    // The code joins folder and name with "$", so a "$" inside either is blanked first: folder
    // "/d/a$b/" and name "K1" give "/d/a b/$K1". The last argument carries the unaltered path to
    // the log line.
    frame_.ReportTextNonBlank(kTextOrphan, kFailedCheck,
                              mrv::monitor::SummaryName(where) + QLatin1Char('$') + mrv::monitor::SummaryName(name),
                              kOrphanKind, 1, QStringLiteral(" ") + where + name);
    orphans_ << mrv::monitor::SummaryName(where + name);
}

// `folder` must end in "/", because names are appended to it directly, both here and in
// checkFileDB.
void RecFileCheck::findFiles(const std::string& folder, unsigned long device)
{
    // Asked once per folder: a folder already begun is still judged and reported, and the calls
    // that follow return at once.
    if (mrv::platform::ServiceHost::stopRequested())
        return;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return; // gone meanwhile, or not ours to read
    // On success the stream owns the descriptor and closedir ends both; on failure it is still
    // ours to close.
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    std::vector<std::string> subfolders;
    std::vector<std::string> descriptors; // names ending in .dsc (any case)
    std::vector<std::string> indexes;     // names ending in .hhh (any case)
    std::unordered_map<std::string, BaseFiles> bases;
    int readError = 0;
    for (;;) {
        // readdir returns null at the end and on an error alike. Only errno tells them apart, and
        // the fstatat below may have left a value in it.
        errno = 0;
        const dirent* e = ::readdir(dir);
        if (!e) {
            readError = errno;
            break;
        }
        const char* n = e->d_name;
        if (n[0] == '.')
            continue; // ".", ".." and hidden entries
        unsigned char type = e->d_type;
        struct stat st{};
        // A directory is looked up too, because its device number is needed below; an entry
        // already known as a regular file costs no extra call.
        if (type == DT_UNKNOWN || type == DT_DIR) {
            if (::fstatat(fd, n, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
        }
        if (type == DT_DIR) {
            if (static_cast<unsigned long>(st.st_dev) == device)
                subfolders.emplace_back(n);
            continue;
        }
        if (type != DT_REG)
            continue; // links and anything else
        const char* dot = std::strchr(n, '.');
        if (!dot)
            continue;
        const std::string ext = lowerAscii(dot + 1);
        if (ext.empty() || ext[0] == '.')
            continue;
        // The index test takes "h" plus at most five characters: "h00001" (6) passes, "h000001"
        // (7) does not. "K1.x.dsc" has the extension "x.dsc" and matches none of the three.
        const bool dsc = ext == "dsc", dat = ext == "dat", index = ext[0] == 'h' && ext.size() <= 6;
        if (!dsc && !dat && !index)
            continue;
        // "Cam1.dsc" and "CAM1.HHH" meet under "cam1". Flags are only ever added, so the order of
        // the listing does not matter.
        BaseFiles& b = bases[lowerAscii(std::string(n, static_cast<std::size_t>(dot - n)))];
        b.dsc |= dsc;
        b.dat |= dat;
        b.index |= index;
        if (dsc)
            descriptors.emplace_back(n);
        else if (ext == "hhh")
            indexes.emplace_back(n);
    }
    ::closedir(dir);
    // A listing that broke off is reported, yet the names read up to then are still judged below.
    if (readError != 0)
        frame_.log().ReportNonBlank(QStringLiteral("FindFilesAPI Error %1: %2 (%3)")
                                        .arg(readError)
                                        .arg(QString::fromLocal8Bit(std::strerror(readError)), fromLocal(folder)),
                                    kError, QString(), 0, 1);

    // Recordings through their descriptors first, then older sets without.
    for (const std::string& name : descriptors) {
        const std::string base = name.substr(0, name.find('.'));
        if (bases[lowerAscii(base)].index)
            checkFileDB(folder, base);
    }
    for (const std::string& name : indexes) {
        const std::string base = name.substr(0, name.find('.'));
        const BaseFiles& b = bases[lowerAscii(base)];
        if (b.dat && !b.dsc)
            checkFileDB(folder, base);
    }
    // The directory is closed by now, so a deep tree does not hold one open descriptor per level.
    for (const std::string& sub : subfolders)
        findFiles(folder + sub + '/', device);
}

void RecFileCheck::Run()
{
    orphans_.clear();
    frame_.log().resetFailures();
    if (!loadKnownNames())
        return;
    for (QString drive : mrv::monitor::MonitorDrives()) {
        if (!drive.endsWith(QLatin1Char('/')))
            drive += QLatin1Char('/');
        const std::string root = drive.toLocal8Bit().toStdString();
        struct stat st{};
        // A drive that is absent or no folder is passed over without a report.
        if (::stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            continue;
        findFiles(root, static_cast<unsigned long>(st.st_dev));
    }
}

QString RecFileCheck::Summary() const
{
    if (orphans_.isEmpty())
        return {};
    // Two recordings "/d/a" and "/d/b" give "2$/d/a$/d/b$"; the names had their own "$" blanked
    // when they were stored.
    QString summary = QString::number(orphans_.size()) + QLatin1Char('$');
    for (const QString& o : orphans_)
        summary += o + QLatin1Char('$');
    return summary;
}

} // namespace mrv::harnwick
