#include "mrv/platform/AppRegistry.h"

#include "mrv/platform/InstallationFolder.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <system_error>
#include <thread>

#include <signal.h>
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

} // namespace

fs::path AppRegistry::folder() { return InstallationFolder::runDir() / "apps"; }

bool AppRegistry::registerSelf(int appId, std::string* error)
{
    std::error_code ec;
    fs::create_directories(folder(), ec);
    const fs::path file = folder() / std::to_string(::getpid());
    const fs::path part = folder() / ("." + std::to_string(::getpid()) + ".part");
    {
        std::ofstream out(part, std::ios::trunc);
        out << appId << '\n';
        if (!out) {
            if (error)
                *error = "cannot write " + part.string();
            return false;
        }
    }
    fs::rename(part, file, ec);
    if (ec) {
        if (error)
            *error = "cannot register in " + folder().string() + ": " + ec.message();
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
        int appId = 0;
        std::ifstream in(e.path());
        in >> appId;
        if (!alive(pid)) {
            fs::remove(e.path(), ec);
            continue;
        }
        out.push_back({pid, appId});
    }
    return out;
}

bool AppRegistry::close(int pid, std::chrono::milliseconds timeout)
{
    if (!alive(pid))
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
