// Finds and ends the processes test programs marked (mrv/test/Leftovers.h).
#include "mrv/test/Leftovers.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <optional>
#include <filesystem>
#include <set>
#include <string>

namespace mrv::test {

namespace {

std::string readWhole(const std::string& path)
{
    std::string text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char buf[8192];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0)
        text.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
    return text;
}

// Field 22 of /proc/PID/stat: when the process started, in clock ticks
// since boot; with the pid it names one process for good.
std::optional<std::string> startTime(long pid)
{
    const std::string stat = readWhole("/proc/" + std::to_string(pid) + "/stat");
    const auto end = stat.rfind(')');
    if (end == std::string::npos)
        return std::nullopt;
    std::size_t at = end + 2;
    for (int field = 3; field < 22; ++field) {
        at = stat.find(' ', at);
        if (at == std::string::npos)
            return std::nullopt;
        ++at;
    }
    return stat.substr(at, stat.find(' ', at) - at);
}

bool markerAlive(const std::string& mark)
{
    const auto dot = mark.find('.');
    if (dot == std::string::npos)
        return false;
    const long pid = std::strtol(mark.c_str(), nullptr, 10);
    const auto start = startTime(pid);
    return start && *start == mark.substr(dot + 1);
}

} // namespace

std::string markOf(long pid)
{
    const auto start = startTime(pid);
    return std::to_string(pid) + '.' + (start ? *start : std::string("0"));
}

std::vector<std::string> endMarkedProcesses(bool mine, bool orphaned)
{
    std::vector<std::string> ended;
    const std::string prefix = std::string(kOwnerVariable) + '=';
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return ended;
    const long self = ::getpid();
    const char* marked = std::getenv(kOwnerVariable);
    const std::string own = marked ? marked : "";
    while (const dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0' || pid == self)
            continue;
        const std::string environ = readWhole("/proc/" + std::to_string(pid) + "/environ");
        std::string mark;
        for (std::size_t at = 0; at < environ.size();) {
            const std::size_t next = environ.find('\0', at);
            const std::size_t len = (next == std::string::npos ? environ.size() : next) - at;
            if (environ.compare(at, prefix.size(), prefix) == 0 && len >= prefix.size())
                mark = environ.substr(at + prefix.size(), len - prefix.size());
            at += len + 1;
        }
        if (mark.empty())
            continue;
        // Never the marking program itself (a child it forked runs this too).
        if (std::strtol(mark.c_str(), nullptr, 10) == pid)
            continue;
        const bool ours = mark == own;
        if ((mine && ours && !own.empty()) || (orphaned && !ours && !markerAlive(mark))) {
            std::string command = readWhole("/proc/" + std::to_string(pid) + "/cmdline");
            for (char& c : command)
                if (c == '\0')
                    c = ' ';
            if (::kill(static_cast<pid_t>(pid), SIGKILL) == 0)
                ended.push_back(std::to_string(pid) + ' ' + command);
        }
    }
    ::closedir(proc);
    return ended;
}

namespace {

// A mount point as mountinfo writes it: blanks, tabs, new lines and
// backslashes as three octal digits after a backslash.
std::string unescapeMountPoint(const std::string& field)
{
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string digits = field.substr(i + 1, 3);
            if (digits.find_first_not_of("01234567") == std::string::npos) {
                out += static_cast<char>(std::stoi(digits, nullptr, 8));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

} // namespace

std::vector<std::string> driveIdentitiesSince(const std::string& mountinfo, const std::string& stamp,
                                              const std::string& tempFolder)
{
    std::vector<std::string> found;
    const std::string tempRoot =
        tempFolder.empty() ? std::string() : (tempFolder.ends_with('/') ? tempFolder : tempFolder + "/");
    struct stat since {};
    if (::stat(stamp.c_str(), &since) != 0)
        return found;
    std::istringstream lines(readWhole(mountinfo));
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string id, parent, device, root, point;
        if (!(fields >> id >> parent >> device >> root >> point))
            continue;
        const std::string folder = unescapeMountPoint(point);
        // The tests' own disks are mounted inside their homes in the
        // temporary folder (and a run beside this one may have some mounted
        // still).
        if (!tempRoot.empty() && folder.rfind(tempRoot, 0) == 0)
            continue;
        // The file, and the new one the monitor writes beside it under a
        // name nobody can guess (".uvistal.id.<random>") before the rename.
        std::vector<std::string> names{"uvistal.id"};
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
            if (entry.path().filename().string().rfind(".uvistal.id.", 0) == 0)
                names.push_back(entry.path().filename().string());
        for (const std::string& name : names) {
            const std::string path = folder + (folder.ends_with('/') ? "" : "/") + name;
            struct stat st {};
            if (::lstat(path.c_str(), &st) != 0)
                continue;
            const bool newer = st.st_mtim.tv_sec > since.st_mtim.tv_sec ||
                               (st.st_mtim.tv_sec == since.st_mtim.tv_sec && st.st_mtim.tv_nsec >= since.st_mtim.tv_nsec);
            if (newer)
                found.push_back(path);
        }
    }
    return found;
}

std::string installationKey(const std::string& folder)
{
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (const char c : folder) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ULL;
    }
    char key[24];
    std::snprintf(key, sizeof key, "%012llx", static_cast<unsigned long long>(h & 0xFFFFFFFFFFFFULL));
    return key;
}

namespace {

std::set<std::string> entriesOf(const std::string& folder)
{
    std::set<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* e = ::readdir(dir))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                names.insert(e->d_name);
        ::closedir(dir);
    }
    return names;
}

} // namespace

std::string listFolder(const std::string& folder)
{
    std::string text;
    for (const std::string& name : entriesOf(folder))
        text += name + '\n';
    return text;
}

std::vector<std::string> entriesSince(const std::string& folder, const std::string& before)
{
    std::set<std::string> known;
    std::istringstream lines(before);
    for (std::string line; std::getline(lines, line);)
        known.insert(line);
    // The X server's own folders, which the first display of a new machine
    // makes and every later one shares.
    for (const char* x : {".X11-unix", ".ICE-unix", ".XIM-unix", ".font-unix", ".Test-unix"})
        known.insert(x);
    std::vector<std::string> made;
    for (const std::string& name : entriesOf(folder))
        if (!known.count(name))
            made.push_back(folder + (folder.ends_with('/') ? "" : "/") + name);
    return made;
}

} // namespace mrv::test
