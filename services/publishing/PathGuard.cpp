/*
 * Decides which client paths may be reached and hands back either a resolved path or a folder
 * opened for it. The constructor resolves the configured lists once, and every later query
 * compares against those stored forms. A client path is first resolved, then held against the
 * forbidden and sealed folders, and only then matched to a root, so a refusal wins over any root
 * that contains the path. The write checks take paths that are already resolved and look at no
 * root, so they complement the reach checks and do not replace them.
 */
#include "PathGuard.h"

#include "files/modNetShare.h"
#include "recording/RecordingRoots.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace mrv::lindqvar {
namespace {

bool inside(const fs::path& path, const fs::path& root) { return mrv::brennix::IsPathUnder(path, root); }

// A share path ("\\[user:password@]server\share\...") as the file it names
// through the share's mount point, "" for a share without one; any other
// path as it is.
QString local(const QString& path)
{
    const QString share = QStringLiteral("\\\\");
    if (!path.startsWith(share))
        return path;
    // LocalPath's result counts as a mount point only if it no longer starts with two backslashes.
    // The empty text returned otherwise makes both callers fail: canonical() drops the root, and
    // resolvedPath() refuses the client path.
    const QString mounted = QString::fromStdString(mrv::brennix::modNetShare::LocalPath(path.toStdString()));
    return mounted.startsWith(share) ? QString() : mounted;
}

} // namespace

PathGuard::PathGuard(QStringList roots, QStringList readOnly, QStringList forbidden, const QString& sealed)
{
    for (const QString& root : roots) {
        std::error_code ec;
        const QString folder = local(root).replace(QLatin1Char('\\'), QLatin1Char('/'));
        // canonical() needs an existing path, so a root that is missing when the guard is built is
        // skipped without an error and stays unserved for the life of this object.
        const fs::path resolved = fs::canonical(fs::path(folder.toStdString()), ec);
        if (!ec && fs::is_directory(resolved, ec))
            roots_.append(QString::fromStdString(resolved.string()));
    }
    for (const QString& path : readOnly) {
        std::error_code ec;
        // The weak form also accepts a path that does not exist yet, so a file created later is
        // already covered.
        const fs::path resolved = fs::weakly_canonical(fs::path(path.toStdString()), ec);
        if (!ec)
            readOnly_.append(QString::fromStdString(resolved.string()));
    }
    for (const QString& path : forbidden) {
        std::error_code ec;
        const fs::path resolved = fs::weakly_canonical(fs::path(path.toStdString()), ec);
        if (!ec && !resolved.empty()) {
            forbidden_.append(QString::fromStdString(resolved.string()));
            // Forbidden paths join the read-only list as well, so writable() and writableSet()
            // refuse them without consulting forbidden_.
            readOnly_.append(forbidden_.back());
        }
    }
    if (!sealed.isEmpty()) {
        std::error_code ec;
        const fs::path resolved = fs::weakly_canonical(fs::path(sealed.toStdString()), ec);
        if (!ec)
            sealed_ = QString::fromStdString(resolved.string());
    }
}

// Null means only that nothing bars the path. The callers must still find a root that holds it.
const char* PathGuard::unreachable(const QString& resolved) const
{
    const fs::path path(resolved.toStdString());
    for (const QString& forbidden : forbidden_)
        if (inside(path, fs::path(forbidden.toStdString())))
            return "the path is one of the installation's programs, libraries or settings";
    if (sealed_.isEmpty())
        return nullptr;
    const fs::path sealed(sealed_.toStdString());
    if (!inside(path, sealed))
        return nullptr;
    for (const QString& root : roots_) {
        const fs::path rootPath(root.toStdString());
        // With /opt/app sealed and the roots /opt and /opt/app/log, /opt/app/log/a.txt passes
        // through the second root, while /opt/app/x matches only /opt, which is not inside the
        // sealed folder, and is refused. A root equal to the sealed folder opens nothing in it
        // either.
        if (rootPath != sealed && inside(rootPath, sealed) && inside(path, rootPath))
            return nullptr;
    }
    return "inside the installation folder only its data folders are served";
}

namespace {

// Every return without a value sets *why first; the callers pass it straight on as the reason.
std::optional<fs::path> resolvedPath(const QString& clientPath, PathGuard::Kind kind, const char** why)
{
    // Shares must be mapped before the slashes are turned, because local() recognises them by
    // their leading backslashes.
    QString text = local(clientPath);
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const fs::path path(text.toStdString());
    if (text.isEmpty() || !path.is_absolute()) {
        *why = "not an absolute path";
        return std::nullopt;
    }
    for (const auto& part : path) {
        // Refused even where the result would stay inside a root, and tested on the raw parts
        // because canonical() would resolve them away.
        if (part == "..") {
            *why = "the path climbs with ..";
            return std::nullopt;
        }
    }
    std::error_code ec;
    if (kind == PathGuard::Kind::Folder) {
        const fs::path folder = fs::canonical(path, ec);
        if (ec || !fs::is_directory(folder, ec)) {
            *why = "the folder does not exist";
            return std::nullopt;
        }
        return folder;
    }
    // Only the parent has to exist, so a file about to be created can be resolved: /data/new.avi
    // becomes the real path of /data plus new.avi.
    const fs::path folder = fs::canonical(path.parent_path(), ec);
    if (ec) {
        *why = "the folder does not exist";
        return std::nullopt;
    }
    fs::path resolved = folder / path.filename();
    // symlink_status() looks at the link itself. A missing file is no link and passes, but a link
    // is replaced by its target, so the later checks judge the file really meant. A dangling link
    // is refused, as its target cannot be resolved.
    if (fs::is_symlink(fs::symlink_status(resolved, ec))) {
        resolved = fs::canonical(resolved, ec);
        if (ec) {
            *why = "the path is a broken link";
            return std::nullopt;
        }
    }
    return resolved;
}

// Opens `folder` (inside `root`, both resolved) from the root down, one
// folder at a time, following no link: -1 when a part is no folder (any
// more), a link among them.
int openBeneath(const fs::path& root, const fs::path& folder)
{
    int fd = ::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    // For root /data and folder /data/a/b this gives a/b, opened in two steps. When both are equal
    // it gives ".", which the loop skips, so the root's own descriptor is returned.
    const fs::path rest = folder.lexically_relative(root);
    for (const auto& part : rest) {
        if (fd < 0)
            break;
        if (part.empty() || part == ".")
            continue;
        // O_NOFOLLOW together with O_DIRECTORY makes a link fail here instead of being entered.
        // Each step starts from the descriptor of the folder before, so renaming a parent
        // meanwhile cannot redirect it. On failure fd becomes -1 after the old descriptor is
        // closed, so nothing leaks.
        const int next = ::openat(fd, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(fd);
        fd = next;
    }
    return fd;
}

} // namespace

std::optional<QString> PathGuard::resolve(const QString& clientPath, QString* reason) const
{
    auto refuse = [reason](const char* why) -> std::optional<QString> {
        if (reason)
            *reason = QString::fromLatin1(why);
        return std::nullopt;
    };
    const char* why = "";
    const auto resolved = resolvedPath(clientPath, Kind::File, &why);
    if (!resolved)
        return refuse(why);
    const QString path = QString::fromStdString(resolved->string());
    if (const char* no = unreachable(path))
        return refuse(no);
    for (const QString& root : roots_)
        if (inside(*resolved, fs::path(root.toStdString())))
            return path;
    return refuse("the path lies outside the data folders");
}

std::optional<ConfinedPath> PathGuard::confine(const QString& clientPath, Kind kind, QString* reason) const
{
    auto refuse = [reason](const char* why) -> std::optional<ConfinedPath> {
        if (reason)
            *reason = QString::fromLatin1(why);
        return std::nullopt;
    };
    const char* why = "";
    const auto resolved = resolvedPath(clientPath, kind, &why);
    if (!resolved)
        return refuse(why);
    // Taken from the resolved path, not from the client's: when the file was a link, this is the
    // folder of its target.
    const fs::path folder = kind == Kind::Folder ? *resolved : resolved->parent_path();
    const std::string name = kind == Kind::Folder ? std::string(".") : resolved->filename().string();
    // A path ending in a slash, such as /data/a/, has an empty last part and is refused as a file.
    if (name.empty())
        return refuse("the path names no file");
    if (const char* no = unreachable(QString::fromStdString(resolved->string())))
        return refuse(no);
    for (const QString& root : roots_) {
        const fs::path rootPath(root.toStdString());
        // A root itself named as a file is its own folder's "." (it exists;
        // it opens as no file and is deleted by nobody).
        const bool isRoot = kind == Kind::File && *resolved == rootPath;
        if (!isRoot && !inside(folder, rootPath))
            continue;
        const int fd = openBeneath(rootPath, isRoot ? rootPath : folder);
        // The first root that holds the folder decides; after a failed walk no other root is
        // tried.
        if (fd < 0)
            return refuse("a folder of the path changed while it was checked");
        return ConfinedPath(fd, isRoot ? std::string(".") : name, QString::fromStdString(resolved->string()));
    }
    return refuse("the path lies outside the data folders");
}

bool PathGuard::writable(const QString& resolved) const
{
    const fs::path path(resolved.toStdString());
    for (const QString& readOnly : readOnly_)
        if (inside(path, fs::path(readOnly.toStdString())))
            return false;
    return true;
}

bool PathGuard::writableSet(const QString& resolvedBase) const
{
    const fs::path base(resolvedBase.toStdString());
    // The dot keeps neighbours apart: for base /rec/clip, a read-only /rec/clip.idx blocks the
    // set, while /rec/clip2.idx does not.
    const std::string prefix = base.filename().string() + ".";
    for (const QString& readOnly : readOnly_) {
        const fs::path path(readOnly.toStdString());
        if (inside(base.parent_path(), path))
            return false;
        // rfind() with position 0 can match only at the start, which makes it a prefix test.
        if (path.parent_path() == base.parent_path() && path.filename().string().rfind(prefix, 0) == 0)
            return false;
    }
    return true;
}

} // namespace mrv::lindqvar
