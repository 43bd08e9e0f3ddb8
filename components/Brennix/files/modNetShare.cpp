/*
 * Turns network share paths into local paths below a mount point and back, using the Shares table
 * of config.ini. The forward way splits a share path into root, login and plain path, looks the
 * root up and puts the mount point in its place. The way back searches the table for the mount
 * point that holds a folder. Nothing is cached: each lookup loads the table again, and a table
 * that fails to load acts like one without entries.
 */
#include "files/modNetShare.h"

#include "mrv/platform/IniFile.h"
#include "mrv/platform/InstallationFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QString>

namespace mrv::brennix::modNetShare {

namespace {

bool isSharePath(const std::string& path) { return path.rfind("\\\\", 0) == 0; }

// The mount point the table gives a share root, or "".
std::string mountPoint(const std::string& root)
{
    // A path with only a server name gives an empty root, which has no mount point.
    if (root.empty())
        return {};
    const auto config = mrv::platform::InstallationFolder::root() / "config.ini";
    mrv::platform::IniFile file(config);
    return file.loadTrusted() ? file.value("Shares", root, "") : std::string();
}

} // namespace

SharePath ParseSharePath(const std::string& path)
{
    SharePath r;
    r.path = path;
    if (!isSharePath(path))
        return r;
    // Login: "user:password@" right after the two backslashes.
    const auto colon = path.find(':', 2);
    // The user ends at the first ':' and the password at the first '@' after it:
    // "\\ann:pw@srv\cam" gives "ann", "pw" and "\\srv\cam".
    const auto at = colon == std::string::npos ? std::string::npos : path.find('@', colon);
    if (colon != std::string::npos && at != std::string::npos) {
        r.user = path.substr(2, colon - 2);
        r.password = path.substr(colon + 1, at - colon - 1);
        r.path = "\\\\" + path.substr(at + 1);
    }
    const auto serverEnd = r.path.find('\\', 2);
    if (serverEnd == std::string::npos) {
        // A server name alone: no share to connect, the path as given.
        return SharePath{std::string(), std::string(), std::string(), path};
    }
    const auto shareEnd = r.path.find('\\', serverEnd + 1);
    // "\\server\share" without a further backslash still names the share.
    r.root = shareEnd == std::string::npos ? r.path : r.path.substr(0, shareEnd);
    return r;
}

bool IsShareConnected(const std::string& root)
{
    const std::string mount = mountPoint(root);
    return !mount.empty() && QFileInfo(QString::fromStdString(mount)).isDir();
}

void ConnectShare(const std::string&, const std::string&, const std::string&) {}

std::string MountedPath(const std::string& plain)
{
    if (!isSharePath(plain))
        return plain;
    const SharePath share = ParseSharePath(plain);
    const std::string mount = mountPoint(share.root);
    if (mount.empty())
        return plain;
    // The root is a prefix of the plain path, so the rest is empty or starts with a backslash:
    // "\\srv\cam\a" leaves "\a", appended as "/a".
    std::string rest = share.path.substr(share.root.size());
    for (char& c : rest)
        if (c == '\\')
            c = '/';
    return mount + rest;
}

std::string LocalPath(const std::string& path)
{
    if (!isSharePath(path))
        return path;
    const SharePath share = ParseSharePath(path);
    ConnectShare(share.root, share.user, share.password);
    return MountedPath(share.path);
}

std::string SharePathOf(const std::string& folder)
{
    const auto start = folder.find_first_not_of(" \t");
    if (start == std::string::npos || folder[start] != '/')
        return folder;
    std::string local = folder.substr(start);
    while (local.size() > 1 && local.back() == '/')
        local.pop_back();
    mrv::platform::IniFile config(mrv::platform::InstallationFolder::root() / "config.ini");
    if (!config.loadTrusted())
        return folder;
    // The deepest mount point that holds the folder names its share.
    std::string mount, root;
    for (const std::string& key : config.keys("Shares")) {
        std::string point = config.value("Shares", key, "");
        // A mount point of "/" becomes empty here and is then skipped below.
        while (!point.empty() && point.back() == '/')
            point.pop_back();
        // The character after the mount point must be '/', so "/mnt/cam" does not claim
        // "/mnt/cam1". Of equally long mount points the first one stays.
        if (!isSharePath(key) || point.size() <= mount.size() || local.rfind(point, 0) != 0
            || (local.size() > point.size() && local[point.size()] != '/'))
            continue;
        mount = point;
        root = key;
    }
    if (root.empty())
        return folder;
    std::string rest = local.substr(mount.size());
    for (char& c : rest)
        if (c == '/')
            c = '\\';
    // The rest brings its own leading backslash, so those ending the key go.
    while (root.size() > 2 && root.back() == '\\')
        root.pop_back();
    return root + rest;
}

} // namespace mrv::brennix::modNetShare
