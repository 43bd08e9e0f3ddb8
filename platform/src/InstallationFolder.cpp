#include "mrv/platform/InstallationFolder.h"
#include "mrv/platform/Mailslot.h"
#include "mrv/platform/SiteFiles.h"
#include "mrv/platform/SiteLayout.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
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

namespace {

bool ownedByUs(const fs::path& path)
{
    struct stat st{};
    return ::lstat(path.c_str(), &st) == 0 && (::geteuid() == 0 || st.st_uid == ::geteuid());
}

// What the administrator alone writes: no write bit for the group or others.
void keepAdminOnly(const fs::path& file)
{
    struct stat st{};
    if (::lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & (S_IWGRP | S_IWOTH)) &&
        ownedByUs(file))
        setSiteMode(file, kAdminFileMode);
}

} // namespace

std::vector<LayoutFolder> siteLayout()
{
    // Every folder where processes keep files of their own is sticky, so no
    // member of the suite's group can move another's socket, lock, pid
    // file, log or database side file aside; the catalogues are the
    // administrator's alone.
    return {{"", kSharedFolderMode},          {"log", kSharedFolderMode},
            {"tmp", kSharedFolderMode},       {"run", kSharedFolderMode},
            {"run/locks", kSharedFolderMode}, {"run/mailslots", kSharedFolderMode},
            {"run/channels", kSharedFolderMode}, {"run/apps", kSharedFolderMode},
            {"run/alarms", kSharedFolderMode},
            {"registry", kSharedFolderMode},  {"lang", kAdminFolderMode},
            // Map pictures: every operator adds pictures, none moves
            // another's. Clips fetched from the cameras and the operators'
            // recordings are recordings: an operator's player deletes any
            // of them, as in the recording folders.
            {"Maps", kSharedFolderMode},      {"CamAlarms", kSiteFolderMode},
            {"Records", kSiteFolderMode}};
}

std::optional<mode_t> siteLayoutMode(const fs::path& folder)
{
    const fs::path home = InstallationFolder::root();
    const fs::path normal = folder.lexically_normal();
    for (const LayoutFolder& entry : siteLayout())
        if ((entry.relative.empty() ? home : home / entry.relative) == normal ||
            (home / entry.relative / "") == normal)
            return entry.mode;
    return std::nullopt;
}

bool InstallationFolder::ensureLayout(std::string* error)
{
    // Folders of an older set-up get these modes too.
    for (const LayoutFolder& entry : siteLayout()) {
        const fs::path dir = entry.relative.empty() ? root() : root() / entry.relative;
        if (!makeSiteFolders(dir, error, entry.mode))
            return false;
        if (ownedByUs(dir))
            setSiteMode(dir, entry.mode);
    }
    keepAdminOnly(registryDir() / "HKLM.ini");
    // The alarm console's mailslot is read by an operator: its claim keeps a
    // member who binds the name later from the alarms of a running console.
    const auto suite = suiteUser();
    if (::geteuid() == 0 || (suite && ::geteuid() == *suite))
        makeMailslotClaim(kAlarmMailslot, nullptr);
    // The folders the services delete in and serve, the shares' mount points
    // and logins, the serial ports; the relay's port and lists of clients
    // and targets. The installation folder is the group's too: made here,
    // by the administrator, they are nobody else's to make first (a file
    // another user made is refused by the services that read it).
    for (const char* settings : {"config.ini", "thornvale.ini"}) {
        const fs::path file = root() / settings;
        if (::geteuid() == 0) {
            const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kAdminFileMode);
            if (fd >= 0) {
                ::fchmod(fd, kAdminFileMode);
                ::close(fd);
            }
        }
        keepAdminOnly(file);
    }
    std::error_code ec;
    for (const auto& file : fs::directory_iterator(langDir(), ec))
        if (file.path().extension() == ".txt")
            keepAdminOnly(file.path());
    return true;
}

} // namespace mrv::platform
