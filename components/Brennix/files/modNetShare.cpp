#include "files/modNetShare.h"

namespace mrv::brennix::modNetShare {

SharePath ParseSharePath(const std::string& path)
{
    SharePath r;
    r.path = path;
    if (path.rfind("\\\\", 0) != 0)
        return r;
    std::string rest = path.substr(2);
    const auto colon = rest.find(':');
    const auto at = colon == std::string::npos ? std::string::npos : rest.find('@', colon);
    const auto firstSlash = rest.find('\\');
    if (colon != std::string::npos && at != std::string::npos && (firstSlash == std::string::npos || colon < firstSlash)) {
        r.user = rest.substr(0, colon);
        r.password = rest.substr(colon + 1, at - colon - 1);
        rest = rest.substr(at + 1);
        r.path = "\\\\" + rest;
    }
    const auto serverEnd = rest.find('\\');
    if (serverEnd == std::string::npos) {
        // No backslash after the server name: unchanged, no credentials.
        return SharePath{std::string(), std::string(), std::string(), path};
    }
    const auto shareEnd = rest.find('\\', serverEnd + 1);
    r.root = "\\\\" + (shareEnd == std::string::npos ? rest.substr(0, serverEnd) : rest.substr(0, shareEnd));
    return r;
}

void ConnectShare(const std::string&, const std::string&, const std::string&) {}

} // namespace mrv::brennix::modNetShare
