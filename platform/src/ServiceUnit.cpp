// The service's unit: the systemd unit text (what the service may do, how it
// restarts), its install and removal, and the installation's data folders
// given to the suite's user the installed services run as.
#include "mrv/platform/ServiceHost.h"

#include "ServiceFiles.h"
#include "mrv/platform/InstallationFolder.h"
#include "mrv/platform/ServiceControl.h"
#include "mrv/platform/SuiteUser.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace fs = std::filesystem;

namespace mrv::platform {

using namespace servicefiles;

namespace {

fs::path unitDir()
{
    if (const char* dir = std::getenv("MORVANE_UNIT_DIR"); dir && *dir)
        return dir;
    return "/etc/systemd/system";
}
bool unitDirOverridden()
{
    const char* dir = std::getenv("MORVANE_UNIT_DIR");
    return dir && *dir;
}

// Gives what `dirFd` holds, and everything under it, to the user: links
// themselves, never what they name, and no folder entered through a link.
// Programs that run meanwhile make and remove temporary files there: a name
// gone between the listing and its change was nobody's to give. The first
// other failure goes to *failure with its file's name; the walk goes on.
void giveFolderContents(int dirFd, const fs::path& shown, uid_t uid, gid_t gid, const fs::path& skip,
                        std::string* failure)
{
    const auto fail = [failure](const fs::path& file, int err) {
        if (failure->empty())
            *failure = file.string() + ": " + std::strerror(err);
    };
    DIR* dir = ::fdopendir(dirFd);
    if (dir == nullptr) {
        fail(shown, errno);
        ::close(dirFd);
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        const fs::path child = shown / name;
        if (child == skip)
            continue;
        if (::fchownat(dirFd, name.c_str(), uid, gid, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                fail(child, errno);
            continue;
        }
        if (entry->d_type != DT_DIR && entry->d_type != DT_UNKNOWN)
            continue;
        const int sub = ::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub < 0) {
            // Gone, or not a folder (a link, or a file made under the name).
            if (errno != ENOENT && errno != ENOTDIR && errno != ELOOP)
                fail(child, errno);
            continue;
        }
        giveFolderContents(sub, child, uid, gid, skip, failure);
    }
    ::closedir(dir);
}

// The suite's system user (ensureSuiteUser), and the installation's data
// folders given to it: the folder itself, log/, tmp/, run/, registry/ and the
// database files. Programs and libraries stay root's, so the services cannot
// change what they run; so do the pid-file backend's start descriptions
// (run/services), which name what root's service control starts.
bool prepareServiceUser(std::string* error)
{
    if (!ensureSuiteUser(error))
        return false;
    const passwd* user = ::getpwnam(kServiceUser);
    if (user == nullptr) {
        setError(error, std::string("the user ") + kServiceUser + " is missing");
        return false;
    }
    InstallationFolder::ensureLayout(nullptr);
    const fs::path root = InstallationFolder::root();
    const uid_t uid = user->pw_uid;
    const gid_t gid = user->pw_gid;
    std::string failure;
    const auto give = [&](const fs::path& file) {
        if (::lchown(file.c_str(), uid, gid) != 0 && errno != ENOENT && failure.empty())
            failure = file.string() + ": " + std::strerror(errno);
    };
    give(root);
    const fs::path descriptions = descriptionPath("x").parent_path();
    for (const fs::path& dir : {InstallationFolder::logDir(), InstallationFolder::tmpDir(), InstallationFolder::runDir(),
                                InstallationFolder::registryDir()}) {
        give(dir);
        const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0)
            giveFolderContents(fd, dir, uid, gid, descriptions, &failure);
        else if (errno != ENOENT && failure.empty())
            failure = dir.string() + ": " + std::strerror(errno);
    }
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(root, ec))
        if (entry.is_regular_file(ec) && entry.path().extension() == ".ddd")
            give(entry.path());
    if (!failure.empty())
        setError(error, "cannot give the installation's data folders to " + std::string(kServiceUser) + ": " + failure);
    return failure.empty();
}

// systemd's quoting for ExecStart and Environment: specifiers (%) and
// variables ($) are taken literally.
std::string systemdQuote(std::string_view text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        if (c == '%')
            out += '%';
        if (c == '$')
            out += '$';
        out += c;
    }
    return out + "\"";
}

std::string systemdWord(std::string_view text)
{
    bool plain = !text.empty();
    for (char c : text)
        plain = plain && c > ' ' && c != '"' && c != '\'' && c != '\\' && c != '%' && c != '$' && c != ';';
    return plain ? std::string(text) : systemdQuote(text);
}

std::string singleLine(std::string text)
{
    for (char& c : text)
        if (c == '\n' || c == '\r')
            c = ' ';
    return text;
}

// What none of the services needs, shut away: another user's home, the
// machine's devices and clock, the kernel's log, new namespaces, memory both
// written and run, system calls outside a service's, address families
// beyond local, IP and netlink (adapters, neighbours). A service with a
// serial port (in the group dialout) keeps the devices (and the clock's,
// which the clock protection would close); the dialer, which starts the
// system's PPP daemon to set up a link, keeps its system calls and address
// families too.
std::string unitConfinement(const ServiceDescription& desc, const fs::path& installation)
{
    const bool serial = std::find(desc.supplementaryGroups.begin(), desc.supplementaryGroups.end(), "dialout") !=
                        desc.supplementaryGroups.end();
    const bool dialer = desc.allowNewPrivileges;
    std::string t;
    const std::string root = installation.lexically_normal().string();
    const bool underHome = root == "/root" || root.starts_with("/root/") || root == "/home" ||
                           root.starts_with("/home/") || root.starts_with("/run/user/");
    if (!underHome)
        t += "ProtectHome=yes\n";
    if (!serial && !dialer)
        t += "PrivateDevices=yes\nProtectClock=yes\n";
    t += "ProtectKernelLogs=yes\nProtectHostname=yes\nProtectProc=invisible\nRestrictNamespaces=yes\n"
         "MemoryDenyWriteExecute=yes\nSystemCallArchitectures=native\n";
    if (!dialer)
        t += "SystemCallFilter=@system-service\nSystemCallErrorNumber=EPERM\n"
             "RestrictAddressFamilies=AF_UNIX AF_INET AF_INET6 AF_NETLINK\n";
    return t;
}

std::string runningExecutable()
{
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec).string();
}

// systemd and the detached start both need an absolute path.
std::string executableOf(const ServiceDescription& desc)
{
    return desc.executable.empty() ? runningExecutable() : fs::absolute(desc.executable).lexically_normal().string();
}

std::vector<std::string> argumentsOf(const ServiceDescription& desc)
{
    if (desc.runWithoutArguments)
        return {};
    return desc.args.empty() ? std::vector<std::string>{"-DEBUG"} : desc.args;
}

} // namespace

std::string ServiceHost::unitText(const ServiceDescription& desc)
{
    const std::string exe = executableOf(desc);
    const std::vector<std::string> args = argumentsOf(desc);
    std::string deps;
    for (const auto& dep : desc.dependsOn)
        deps += " " + dep + ".service";

    std::string t = "[Unit]\n";
    t += "Description=" + singleLine(desc.displayName.empty() ? desc.name : desc.displayName) + "\n";
    if (!deps.empty())
        t += "Requires=" + deps.substr(1) + "\n";
    t += "After=network.target" + deps + "\n";
    if (desc.restartOnFailure) {
        // The first start and `restartCount` restarts within the reset period.
        t += "StartLimitIntervalSec=" + std::to_string(desc.restartResetPeriod.count()) + "\n";
        t += "StartLimitBurst=" + std::to_string(desc.restartCount + 1) + "\n";
    }
    t += "\n[Service]\nType=simple\n";
    t += "Environment=" + systemdQuote("MORVANE_HOME=" + InstallationFolder::root().string()) + "\n";
    t += "ExecStart=" + systemdWord(exe);
    for (const auto& a : args)
        t += " " + systemdWord(a);
    t += "\nKillSignal=SIGTERM\nTimeoutStopSec=30\n";
    // Unprivileged, with what a network daemon does not need shut away.
    t += std::string("User=") + kServiceUser + "\nGroup=" + kServiceUser + "\n";
    if (!desc.supplementaryGroups.empty()) {
        t += "SupplementaryGroups=";
        for (std::size_t i = 0; i < desc.supplementaryGroups.size(); ++i)
            t += (i ? " " : "") + systemdWord(desc.supplementaryGroups[i]);
        t += "\n";
    }
    std::string caps;
    for (const auto& c : desc.capabilities)
        caps += (caps.empty() ? "" : " ") + systemdWord(c);
    t += "CapabilityBoundingSet=" + caps + "\n";
    if (!caps.empty())
        t += "AmbientCapabilities=" + caps + "\n";
    t += desc.allowNewPrivileges ? "NoNewPrivileges=no\n" : "NoNewPrivileges=yes\n";
    t += "PrivateTmp=yes\nProtectSystem=full\nProtectKernelTunables=yes\nProtectKernelModules=yes\n"
         "ProtectControlGroups=yes\nRestrictSUIDSGID=" + std::string(desc.allowNewPrivileges ? "no" : "yes") + "\n"
         "RestrictRealtime=yes\nLockPersonality=yes\nUMask=0007\n";
    t += unitConfinement(desc, InstallationFolder::root());
    if (desc.restartOnFailure) {
        t += desc.restartWhen == ServiceDescription::RestartWhen::Always ? "Restart=always\n" : "Restart=on-failure\n";
        t += "RestartSec=" + std::to_string(desc.restartDelay.count()) + "ms\n";
    } else {
        t += "Restart=no\n";
    }
    t += "\n[Install]\nWantedBy=multi-user.target\n";
    return t;
}

bool ServiceHost::install(const ServiceDescription& desc, std::string* error)
{
    if (!validName(desc.name, error))
        return false;
    for (const auto& dep : desc.dependsOn)
        if (!validName(dep, error))
            return false;
    StartDescription start{executableOf(desc), argumentsOf(desc), desc.dependsOn, true};
    for (const auto& a : start.args)
        if (a.find_first_of("\r\n") != std::string::npos) {
            setError(error, "service " + desc.name + ": arguments must not hold line breaks");
            return false;
        }

    const ServiceControl::Backend backend = ServiceControl::backend();
    const bool systemd = backend == ServiceControl::Backend::Systemd && !unitDirOverridden();
    // Whichever way the unit is started, it runs as the suite's user, which
    // must own what the installing program made as root before this point
    // (the day's log a service opens first, the database made by the
    // administrator). Only root can give them; an ordinary user's pid-file
    // installation runs its services as that user. Given first, so that a
    // failure leaves no unit that would start a service without them.
    if ((systemd || ::geteuid() == 0) && !prepareServiceUser(error))
        return false;
    if ((backend == ServiceControl::Backend::Systemd || unitDirOverridden()) &&
        !writeFileAtomically(unitDir() / (desc.name + ".service"), unitText(desc), 0644, error))
        return false;
    if (systemd)
        return systemctl({"daemon-reload"}, error) && systemctl({"enable", desc.name + ".service"}, error);
    // The start description names what root's control starts: written after
    // the data folders were given, it stays root's.
    if (backend == ServiceControl::Backend::PidFiles)
        return writeDescription(desc.name, start, error);
    return true;
}

bool ServiceHost::uninstall(std::string_view name, std::string* error)
{
    if (!validName(name, error))
        return false;
    const std::string unit = std::string(name) + ".service";
    const fs::path unitFile = unitDir() / unit;
    const bool systemd = ServiceControl::backend() == ServiceControl::Backend::Systemd && !unitDirOverridden();
    bool found = false;
    std::error_code ec;
    if (fs::exists(unitFile, ec)) {
        found = true;
        if (systemd)
            systemctl({"disable", unit}, nullptr);
        if (!fs::remove(unitFile, ec) && ec) {
            setError(error, "cannot remove " + unitFile.string() + ": " + ec.message());
            return false;
        }
        if (systemd)
            systemctl({"daemon-reload"}, nullptr);
    }
    if (fs::remove(descriptionPath(name), ec))
        found = true;
    if (!found)
        setError(error, "service " + std::string(name) + " is not installed");
    return found;
}

} // namespace mrv::platform
