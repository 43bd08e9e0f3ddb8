#include "files/C_FileSystem.h"

#include "files/modNetShare.h"

#include <fnmatch.h>
#include <sys/stat.h>

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace mrv::brennix {

namespace {
std::string localPath(const std::string& path)
{
    if (path.rfind("\\\\", 0) != 0)
        return path;
    const auto share = modNetShare::ParseSharePath(path);
    modNetShare::ConnectShare(share.root, share.user, share.password);
    return share.path;
}
} // namespace

bool C_FileSystem::ExistFile(const std::string& p_FileName) const
{
    if (remote_)
        return false; // the remote command channel is not available
    struct stat st {};
    return !p_FileName.empty() && ::stat(localPath(p_FileName).c_str(), &st) == 0;
}

std::int32_t C_FileSystem::KillFile(const std::string& p_FileName) const
{
    if (remote_ || p_FileName.empty())
        return -1;
    const fs::path pattern(localPath(p_FileName));
    const std::string name = pattern.filename().string();
    const fs::path dir = pattern.has_parent_path() ? pattern.parent_path() : fs::path(".");
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec)
        return -1;
    std::int32_t result = 0;
    for (const auto& entry : it) {
        const std::string candidate = entry.path().filename().string();
        if (::fnmatch(name.c_str(), candidate.c_str(), FNM_PERIOD) != 0)
            continue;
        std::error_code fileEc;
        if (entry.is_directory(fileEc) || !fs::remove(entry.path(), fileEc))
            result = -1;
    }
    return result;
}

} // namespace mrv::brennix
