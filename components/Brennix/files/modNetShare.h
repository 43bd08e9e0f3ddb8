#pragma once
// Paths of network shares written with credentials:
// "\\user:password@server\share\folder". Shares are mounted by the system
// administrator; connecting one is left to the system.
#include <string>

namespace mrv::brennix::modNetShare {

struct SharePath {
    std::string root;     // "\\server\share" (or "\\server")
    std::string user;
    std::string password;
    std::string path;     // the path without the credentials
};

SharePath ParseSharePath(const std::string& path);
// Nothing to do on this platform: shares are mounted beforehand.
void ConnectShare(const std::string& root, const std::string& user, const std::string& password);

} // namespace mrv::brennix::modNetShare
