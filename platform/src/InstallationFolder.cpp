#include "mrv/platform/InstallationFolder.h"
#include "mrv/platform/SiteFiles.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

namespace fs = std::filesystem;

namespace mrv::platform {

fs::path InstallationFolder::executableDir()
{
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        return fs::current_path();
    return exe.parent_path();
}

fs::path InstallationFolder::moduleDirOf(const void* address)
{
    Dl_info info{};
    if (dladdr(address, &info) != 0 && info.dli_fname && *info.dli_fname) {
        std::error_code ec;
        fs::path p = fs::canonical(info.dli_fname, ec);
        if (!ec)
            return p.parent_path();
        return fs::absolute(info.dli_fname).parent_path();
    }
    return executableDir();
}

fs::path InstallationFolder::root()
{
    if (const char* home = std::getenv("MORVANE_HOME"); home && *home) {
        fs::path p = fs::absolute(home).lexically_normal();
        if (p.has_filename())
            return p;
        return p.parent_path();
    }
    return executableDir().parent_path();
}

fs::path InstallationFolder::path(std::string_view windowsStylePath)
{
    fs::path result = root();
    std::string part;
    auto flush = [&] {
        if (part.empty() || part == ".")
            return;
        // The log folder is written "LOG" by some callers; it is one folder.
        if (part == "LOG" || part == "Log")
            part = "log";
        if (part == "..") // never climb out of the installation folder
            return;
        result /= part;
        part.clear();
    };
    for (char c : windowsStylePath) {
        if (c == '\\' || c == '/') {
            flush();
            part.clear();
        } else {
            part += c;
        }
    }
    flush();
    return result;
}

fs::path InstallationFolder::logDir() { return root() / "log"; }
fs::path InstallationFolder::tmpDir() { return root() / "tmp"; }
fs::path InstallationFolder::runDir() { return root() / "run"; }
fs::path InstallationFolder::registryDir() { return root() / "registry"; }
fs::path InstallationFolder::langDir() { return root() / "lang"; }

bool InstallationFolder::ensureLayout(std::string* error)
{
    for (const fs::path& dir : {root(), logDir(), tmpDir(), runDir(), runDir() / "locks", runDir() / "mailslots",
                                registryDir(), langDir()}) {
        if (!makeSiteFolders(dir, error))
            return false;
    }
    return true;
}

} // namespace mrv::platform
