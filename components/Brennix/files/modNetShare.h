#pragma once
// Paths of network shares, written "\\server\share\folder\file" and possibly
// carrying the share's login: "\\user:password@server\share\folder". On this
// platform the administrator mounts each share; the table [Shares] of
// config.ini in the installation folder names its mount point:
//   [Shares]
//   \\server\share=/mnt/server-share
// A share path is used through that mount point. Logins in share paths are
// taken apart here and never written anywhere.
#include <string>

namespace mrv::brennix::modNetShare {

struct SharePath {
    std::string root;     // "\\server\share" ("\\server" when no share follows)
    std::string user;
    std::string password;
    std::string path;     // the plain path: the path without the login
};

SharePath ParseSharePath(const std::string& path);
// True when the share has a mount point in the table and it is a folder.
bool IsShareConnected(const std::string& root);
// Shares are mounted by the system; nothing is connected here.
void ConnectShare(const std::string& root, const std::string& user, const std::string& password);
// The local path of a plain path: a share path through its mount point
// ("/" as separator); any other path unchanged. A share without a mount
// point keeps its path, which then names no file.
std::string MountedPath(const std::string& plain);
// The plain local path of any path, a share path with a login included.
std::string LocalPath(const std::string& path);
// The share path of a folder under a share's mount point, leading blanks
// removed ("/mnt/server-share/cam1" -> "\\server\share\cam1"), so that
// what is stored names the share, not this machine's mount; any other text
// unchanged.
std::string SharePathOf(const std::string& folder);

} // namespace mrv::brennix::modNetShare
