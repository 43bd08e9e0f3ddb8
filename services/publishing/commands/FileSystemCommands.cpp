// Commands 14, 16, 17, 18 and 21: deleting a file, testing whether one
// exists, listing a folder and the drives of this machine, and the MAC
// address of an IPv4 address in this machine's ARP table. Deleting, testing
// and listing are confined like the file commands: only inside the
// installation folder and the configured folders, reached without following
// links; outside the installation folder only files of a recording listed in
// table recs are deleted, and the installation's settings never. A
// recording's whole set ("<base>.*", as the recording reader asks) is
// deleted only for a recording listed in recs.
#include "Commands.h"
#include "ServiceContext.h"

#include "database/C_Rcd.h"
#include "files/DiskMounts.h"
#include "network/C_MacCam.h"
#include "recording/CRecording.h"
#include "recording/RecordingRoots.h"
#include "recording/RecordingSet.h"

#include "mrv/platform/InstallationFolder.h"

#include <QFile>
#include <QStringList>

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace mrv::lindqvar {
namespace {

// The path of a request: the text up to its first zero character.
std::optional<QString> requestPath(const Request& request)
{
    auto text = payloadText(request);
    if (!text)
        return std::nullopt;
    const qsizetype zero = text->indexOf(QChar(0));
    return zero < 0 ? *text : text->left(zero);
}

// Local paths come as the client writes them; "\" separates folders.
QString localPath(QString path)
{
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path;
}

// Whether some recording's descriptor path begins with the stem, matched
// literally (no character of the path acts as a pattern).
std::optional<bool> recordingStartsWith(ServiceContext& context, const QString& stem)
{
    QString pattern = stem;
    pattern.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('%'), QStringLiteral("\\%"))
        .replace(QLatin1Char('_'), QStringLiteral("\\_"));
    mrv::brennix::C_Rcd rcd;
    if (rcd.OpenRcd(mrv::brennix::Sql("select id from recs where file like ? escape '\\'") << pattern + QLatin1Char('%'),
                    context.db()) != 0)
        return std::nullopt;
    const bool found = !rcd.RECEOF();
    rcd.CloseRcd();
    return found;
}

// Refusals name the path as the client sent it and the client's address.
void logRefusal(ServiceContext& context, const char* what, const QString& path, const Request& request,
                const QString& reason)
{
    context.log().WriteLog(0, QStringLiteral("%1: refused %2 for %3: %4")
                                  .arg(QLatin1String(what), path, request.peerAddress, reason), 0);
}

// Whether the entry is there, not following a link.
bool exists(const ConfinedPath& path)
{
    struct stat st{};
    return ::fstatat(path.folder(), path.name().c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// A recording's set as the recording reader asks for it: the base name with
// '*', '?' and '[' each written in brackets, then ".*". The base name taken
// literally, or nothing for any other name (other patterns name no set).
std::optional<std::string> recordingSetName(const std::string& name)
{
    if (name.size() <= 2 || name.compare(name.size() - 2, 2, ".*") != 0)
        return std::nullopt;
    std::string base;
    for (std::size_t i = 0; i + 2 < name.size(); ++i) {
        const char c = name[i];
        if (c == '[' && i + 2 < name.size() - 2 && name[i + 2] == ']' &&
            (name[i + 1] == '*' || name[i + 1] == '?' || name[i + 1] == '[')) {
            base += name[i + 1];
            i += 2;
        } else if (c == '*' || c == '?' || c == '[') {
            return std::nullopt;
        } else {
            base += c;
        }
    }
    return base;
}

// Deletes a recording's set through the recording reader, under the
// recording's lock and only in the folders clients may use; the set must
// belong to a recording the database lists.
void killRecordingSet(ServiceContext& context, const Request& request, const QString& path, const PathGuard& guard,
                      const ConfinedPath& confined, const std::string& name, Reply& reply)
{
    const QString base = QString::fromStdString(
        (fs::path(confined.path().toStdString()).parent_path() / name).string());
    // The base as the client writes it, for the recordings' own paths.
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    const QString clientBase = path.left(slash + 1) + QString::fromStdString(name);
    const auto recorded = recordingStartsWith(context, clientBase);
    if (!recorded)
        return;
    if (!*recorded) {
        logRefusal(context, "Command14", QStringLiteral("to delete ") + path, request,
                   QStringLiteral("no recording holds it"));
        return;
    }
    if (!guard.writableSet(base)) {
        logRefusal(context, "Command14", QStringLiteral("to delete ") + path, request,
                   QStringLiteral("the files hold settings of the installation"));
        return;
    }
    std::vector<std::string> roots;
    for (const QString& root : guard.roots())
        roots.push_back(root.toStdString());
    mrv::brennix::CRecording recording;
    recording.setRecordingRoots(mrv::brennix::RecordingRoots(roots));
    const std::int32_t removed = recording.DeleteRecording(base.toStdString());
    if (removed == 0)
        reply.data = int32Bytes(0);
    else if (removed == mrv::brennix::CRecording::kDeleteInUse)
        logRefusal(context, "Command14", QStringLiteral("to delete ") + path, request,
                   QStringLiteral("the recording is still being recorded or is open in a player"));
    else if (removed == mrv::brennix::CRecording::kDeleteOutsideRoots)
        logRefusal(context, "Command14", QStringLiteral("to delete ") + path, request,
                   QStringLiteral("it lies outside the recording folders"));
}

void handleKillFile(ServiceContext& context, const Request& request, Reply& reply)
{
    reply.data = int32Bytes(-1);
    const auto path = requestPath(request);
    if (!path || path->isEmpty())
        return;
    QString reason;
    const PathGuard guard = context.pathGuard();
    const auto confined = guard.confine(*path, PathGuard::Kind::File, &reason);
    if (!confined) {
        logRefusal(context, "Command14", QStringLiteral("to delete ") + *path, request, reason);
        return;
    }
    if (const auto set = recordingSetName(confined->name())) {
        killRecordingSet(context, request, *path, guard, *confined, *set, reply);
        return;
    }
    if (!exists(*confined))
        return;
    if (!guard.writable(confined->path())) {
        logRefusal(context, "Command14", QStringLiteral("to delete ") + *path, request,
                   QStringLiteral("the file holds settings of the installation"));
        return;
    }
    const qsizetype dot = path->lastIndexOf(QLatin1Char('.'));
    const QString stem = dot < 0 ? *path : path->left(dot);
    const auto recorded = recordingStartsWith(context, stem);
    if (!recorded)
        return;
    // The resolved path is canonical: so must the folder be it is compared with.
    std::error_code ec;
    const QString home =
        QString::fromStdString(fs::weakly_canonical(mrv::platform::InstallationFolder::root(), ec).string());
    const bool inHome = confined->path().startsWith(home + QLatin1Char('/'), Qt::CaseInsensitive);
    if (!inHome && !*recorded) {
        logRefusal(context, "Command14", QStringLiteral("to delete ") + *path, request,
                   QStringLiteral("no recording holds it"));
        return;
    }
    // Never while a writer or a player has a file of its recording open: a
    // recording being made would go on into nothing.
    if (mrv::brennix::RecordingSetInUse(confined->folder(), confined->name())) {
        logRefusal(context, "Command14", QStringLiteral("to delete ") + *path, request,
                   QStringLiteral("its recording is still being recorded or is open in a player"));
        return;
    }
    // The one file named, taken literally: no character of the name is a
    // pattern.
    if (::unlinkat(confined->folder(), confined->name().c_str(), 0) == 0)
        reply.data = int32Bytes(0);
}

void handleExistFile(ServiceContext& context, const Request& request, Reply& reply)
{
    reply.data = int32Bytes(-1);
    const auto path = requestPath(request);
    if (!path || path->isEmpty())
        return;
    QString reason;
    const auto confined = context.pathGuard().confine(*path, PathGuard::Kind::File, &reason);
    if (!confined) {
        logRefusal(context, "Command16", QStringLiteral("to test ") + *path, request, reason);
        return;
    }
    if (exists(*confined))
        reply.data = int32Bytes(0);
}

struct Entry {
    QString name;
    bool folder = false;
    bool hidden = false;
};

// The entries of a folder in the order the system returns them ("." and
// ".." left out); nothing when it cannot be read.
std::optional<QList<Entry>> entries(const ConfinedPath& folder)
{
    const int fd = ::openat(folder.folder(), folder.name().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return std::nullopt;
    }
    QList<Entry> out;
    while (const dirent* e = ::readdir(dir)) {
        const std::string_view name(e->d_name);
        if (name == "." || name == "..")
            continue;
        Entry entry;
        entry.name = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
        bool isFolder = e->d_type == DT_DIR;
        if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
            struct stat st{};
            isFolder = ::fstatat(::dirfd(dir), e->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
        }
        entry.folder = isFolder;
        entry.hidden = entry.name.startsWith(QLatin1Char('.'));
        out.append(entry);
    }
    ::closedir(dir);
    return out;
}

// Patterns as the system's directory search takes them: without regard to
// case, "*.*" for every name.
bool matches(const QString& pattern, const QString& name)
{
    const QString p = pattern == QLatin1String("*.*") ? QStringLiteral("*") : pattern;
    return ::fnmatch(p.toStdString().c_str(), name.toStdString().c_str(), FNM_CASEFOLD) == 0;
}

void handleLookPath(ServiceContext& context, const Request& request, Reply& reply)
{
    const auto text = payloadText(request);
    if (!text)
        return;
    const QStringList parts = text->split(QChar(0));
    if (parts.size() < 2)
        return;
    bool ok = false;
    const int attributes = parts[1].trimmed().toInt(&ok);
    if (!ok)
        return;
    const QString base = localPath(parts[0]);
    // The folder searched, inside the folders clients may use.
    auto listed = [&](const QString& folder) -> std::optional<QList<Entry>> {
        QString reason;
        const auto confined = context.pathGuard().confine(folder, PathGuard::Kind::Folder, &reason);
        if (!confined) {
            logRefusal(context, "Command17", QStringLiteral("to list ") + folder, request, reason);
            return std::nullopt;
        }
        return entries(*confined);
    };
    QString list;
    std::optional<QList<Entry>> found;
    auto folders = [&]() -> bool {
        found = listed(parts[0]);
        if (!found)
            return false;
        for (const Entry& e : *found)
            if (e.folder)
                list += QLatin1Char('\\') + e.name + QChar(0);
        return true;
    };
    if (attributes == 16 || attributes == 48) {
        if (!folders())
            return;
        if (attributes == 48) {
            for (int i = 2; i < parts.size(); ++i) {
                const QString pattern = parts[i].isEmpty() ? QStringLiteral("*.*") : QLatin1Char('*') + parts[i];
                for (const Entry& e : *found)
                    if (!e.folder && !e.hidden && matches(pattern, e.name))
                        list += e.name + QChar(0);
            }
        }
    } else {
        const qsizetype slash = base.lastIndexOf(QLatin1Char('/'));
        const QString folder = slash < 0 ? QString() : parts[0].left(slash + 1); // as sent: shares too
        const QString pattern = slash < 0 ? base : base.mid(slash + 1);
        found = listed(folder);
        if (!found)
            return;
        for (const Entry& e : *found) {
            if ((e.folder && !(attributes & 16)) || (e.hidden && !(attributes & 2)))
                continue;
            if (matches(pattern.isEmpty() ? QStringLiteral("*") : pattern, e.name))
                list += e.name + QChar(0);
        }
    }
    reply.data = scrambledText(list.isEmpty() ? QStringLiteral("NOTHING") : list);
}

// The mount points of disks: file systems on a block device (fixed or
// removable), in the order the system lists them.
void handleGetDrives(ServiceContext&, const Request&, Reply& reply)
{
    QStringList roots = mrv::brennix::LocalDiskMounts();
    if (roots.size() > 100)
        roots = roots.mid(0, 100);
    if (roots.isEmpty())
        return;
    reply.data = scrambledText(roots.join(QChar(0)));
}

void handleMacByIp(ServiceContext&, const Request& request, Reply& reply)
{
    const auto address = payloadText(request);
    if (address) // no entry: no data
        reply.data = mrv::brennix::C_MacCam::lookupArpTable(QStringLiteral("/proc/net/arp"), *address);
}

const CommandRegistrar fileSystemCommands{{
    {14, FileMark::Clear, &handleKillFile},
    {16, FileMark::Clear, &handleExistFile},
    {17, FileMark::Clear, &handleLookPath},
    {18, FileMark::Clear, &handleGetDrives},
    {21, FileMark::Clear, &handleMacByIp},
}};

} // namespace
} // namespace mrv::lindqvar
