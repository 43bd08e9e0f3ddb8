#include "mrv/platform/AppRegistry.h"

#include "mrv/platform/InstallationFolder.h"
#include "mrv/platform/ProcessIdentity.h"
#include "mrv/platform/SiteFiles.h"
#include "mrv/platform/TrustedFile.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace mrv::platform {
namespace {

bool alive(int pid)
{
    if (pid <= 0)
        return false;
    if (::kill(pid, 0) != 0 && errno == ESRCH)
        return false;
    // A zombie has ended as far as its windows go.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (std::getline(stat, line)) {
        const auto close = line.rfind(')');
        if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z')
            return false;
    }
    return true;
}

void removeOwnEntry() { AppRegistry::unregisterSelf(); }

// An entry: the program id, then the start time and the executable of the
// process that wrote it.
struct Recorded {
    int appId = 0;
    unsigned long long start = 0;
    std::string executable;
};

std::optional<Recorded> readEntry(const fs::path& file)
{
    // Only an entry nobody but root or the suite's user can have written
    // names a process the registry may signal.
    // Opened once, never through a link nor a pipe (whose open would wait),
    // and checked on what was opened. Every other operator's programs have
    // entries here too: passed over without a word, as the pid files are.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string text;
    char block[512];
    const bool trusted = isTrustedDescriptor(fd);
    for (ssize_t n; trusted && ((n = ::read(fd, block, sizeof block)) > 0 || (n < 0 && errno == EINTR));)
        if (n > 0)
            text.append(block, static_cast<std::size_t>(n));
    ::close(fd);
    if (!trusted)
        return std::nullopt;
    std::istringstream in(text);
    Recorded r;
    if (!(in >> r.appId >> r.start))
        return std::nullopt;
    in >> std::ws;
    std::getline(in, r.executable);
    return r;
}

// Whether the process now holding `pid` is the one that wrote the entry: the
// same start time and executable, so a pid reused by another program, or an
// entry naming someone else's process, is never taken for it.
bool isRegisteredProcess(int pid, const Recorded& r)
{
    const auto start = processStartTime(pid);
    return start && *start == r.start && !r.executable.empty() && processExecutable(pid) == r.executable;
}

// Entries of programs that ended without removing theirs (a crash, a kill)
// go at the next registration, so that the folder names live programs only.
// An entry this process may not trust (another operator's) is left alone
// while its pid lives.
void removeStaleEntries(const fs::path& folder)
{
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) {
        const std::string name = e.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const int pid = std::atoi(name.c_str());
        if (pid == ::getpid())
            continue;
        const auto recorded = readEntry(e.path());
        std::error_code rm;
        if (!alive(pid) || (recorded && !isRegisteredProcess(pid, *recorded)))
            fs::remove(e.path(), rm);
    }
}

} // namespace

fs::path AppRegistry::folder() { return InstallationFolder::runDir() / "apps"; }

bool AppRegistry::registerSelf(int appId, std::string* error)
{
    // The suite's user and group only: an entry names a process to signal.
    makeSiteFolders(folder(), nullptr, kSharedFolderMode);
    removeStaleEntries(folder());
    const fs::path file = folder() / std::to_string(::getpid());
    const auto start = processStartTime(::getpid());
    const std::string text = std::to_string(appId) + '\n' + std::to_string(start.value_or(0)) + '\n' +
                             processExecutable(::getpid()) + '\n';
    // Written whole under a new name nobody can guess, then renamed: the
    // folder is the group's, and a name one can guess is one a member can
    // plant a link at.
    std::string why;
    if (!writeSiteFileAtomically(file, text, 0640, &why)) {
        if (error)
            *error = "cannot register in " + folder().string() + ": " + why;
        return false;
    }
    static bool atExit = false;
    if (!atExit)
        atExit = std::atexit(removeOwnEntry) == 0;
    return true;
}

void AppRegistry::unregisterSelf()
{
    std::error_code ec;
    fs::remove(folder() / std::to_string(::getpid()), ec);
}

std::vector<AppRegistry::Entry> AppRegistry::list()
{
    std::vector<Entry> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder(), ec)) {
        const std::string name = e.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const int pid = std::atoi(name.c_str());
        const auto recorded = readEntry(e.path());
        if (!recorded || !alive(pid) || !isRegisteredProcess(pid, *recorded)) {
            fs::remove(e.path(), ec);
            continue;
        }
        out.push_back({pid, recorded->appId});
    }
    return out;
}

bool AppRegistry::close(int pid, std::chrono::milliseconds timeout)
{
    if (!alive(pid))
        return true;
    // Only the program that registered is asked to close; a process that
    // merely holds its pid now, or one a forged entry names, is left alone
    // (the registered program has gone).
    const auto recorded = readEntry(folder() / std::to_string(pid));
    if (!recorded || !isRegisteredProcess(pid, *recorded))
        return true;
    if (::kill(pid, SIGTERM) != 0 && errno == ESRCH)
        return true;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (alive(pid)) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::error_code ec;
    fs::remove(folder() / std::to_string(pid), ec);
    return true;
}

} // namespace mrv::platform
