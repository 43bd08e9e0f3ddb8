// Starting, stopping and asking after services: systemctl where systemd
// runs, otherwise the pid-file backend, which starts a service detached from
// its start description and knows it running by its pid file.
#include "mrv/platform/ServiceControl.h"

#include "ServiceFiles.h"
#include "ObjectName.h"
#include "mrv/platform/InstallationFolder.h"
#include "mrv/platform/SiteFiles.h"
#include "mrv/platform/TestSeam.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono;

namespace mrv::platform {

using namespace servicefiles;

ServiceControl::Backend ServiceControl::backend()
{
    if (const auto forced = testSeam("MORVANE_SERVICE_BACKEND")) {
        if (*forced == "pidfiles")
            return Backend::PidFiles;
        if (*forced == "systemd")
            return Backend::Systemd;
    }
    // The test systemd itself uses for "booted with systemd".
    struct stat st{};
    if (::lstat("/run/systemd/system", &st) == 0 && S_ISDIR(st.st_mode))
        return Backend::Systemd;
    return Backend::PidFiles;
}

std::optional<int> ServiceControl::pid(std::string_view name)
{
    if (!validName(name, nullptr))
        return std::nullopt;
    if (backend() == Backend::Systemd) {
        std::string out;
        if (!systemctl({"show", "--property=MainPID", std::string(name) + ".service"}, nullptr, &out))
            return std::nullopt;
        const int value = std::atoi(out.c_str() + (out.find('=') == std::string::npos ? 0 : out.find('=') + 1));
        return value > 0 ? std::optional<int>(value) : std::nullopt;
    }
    auto r = readPidFile(name);
    if (!r || !alive(*r))
        return std::nullopt;
    return r->pid;
}

ServiceControl::State ServiceControl::query(std::string_view name) { return query(name, nullptr); }

ServiceControl::State ServiceControl::query(std::string_view name, bool* accessDenied)
{
    if (accessDenied)
        *accessDenied = false;
    if (!validName(name, nullptr))
        return State::Unknown;
    if (backend() == Backend::Systemd) {
        std::string out;
        if (!systemctl({"show", "--property=LoadState,ActiveState", std::string(name) + ".service"}, nullptr, &out)) {
            if (accessDenied)
                *accessDenied = out.find("Access denied") != std::string::npos;
            return State::Unknown;
        }
        if (out.find("LoadState=not-found") != std::string::npos)
            return State::NotInstalled;
        for (const char* active : {"ActiveState=active", "ActiveState=activating", "ActiveState=reloading",
                                   "ActiveState=deactivating"})
            if (out.find(std::string(active) + "\n") != std::string::npos)
                return State::Running;
        if (out.find("ActiveState=inactive") != std::string::npos || out.find("ActiveState=failed") != std::string::npos)
            return State::Stopped;
        return State::Unknown;
    }
    // A file that exists but may not be read says nothing of the state.
    for (const fs::path& file : {pidFilePath(name), descriptionPath(name)}) {
        if (::access(file.c_str(), R_OK) != 0 && errno == EACCES) {
            if (accessDenied)
                *accessDenied = true;
            return State::Unknown;
        }
    }
    if (pid(name))
        return State::Running;
    return readDescription(name) ? State::Stopped : State::NotInstalled;
}

namespace {

bool startFromPidFiles(std::string_view name, int depth, std::string* error)
{
    if (ServiceControl::pid(name))
        return true;
    std::string refusal;
    const auto desc = readDescription(name, &refusal);
    if (!desc) {
        setError(error, refusal.empty() ? "service " + std::string(name) + " is not installed" : refusal);
        return false;
    }
    if (depth > 8) {
        setError(error, "service " + std::string(name) + ": dependencies form a loop");
        return false;
    }
    for (const auto& dep : desc->dependsOn)
        if (!startFromPidFiles(dep, depth + 1, error))
            return false;

    // Everything the children need is prepared before fork(): after it only
    // async-signal-safe calls are allowed.
    std::vector<std::string> argStrings = {desc->executable};
    argStrings.insert(argStrings.end(), desc->args.begin(), desc->args.end());
    std::vector<char*> argv;
    for (auto& a : argStrings)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string home = "MORVANE_HOME=" + InstallationFolder::root().string();
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "MORVANE_HOME=", 13) != 0)
            envp.push_back(*e);
    envp.push_back(const_cast<char*>(home.c_str()));
    envp.push_back(nullptr);

    const fs::path logFile = InstallationFolder::runDir() / (std::string(name) + ".out");
    const int nullFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    // Never through a link or into a file another user put under the name.
    const int outFd = openOwnLogFile(logFile, 0644);
    int pidPipe[2];
    if (nullFd < 0 || outFd < 0 || ::pipe2(pidPipe, O_CLOEXEC) != 0) {
        setError(error, "cannot start service " + std::string(name) + ": " + detail::errnoText(errno));
        for (int fd : {nullFd, outFd})
            if (fd >= 0)
                ::close(fd);
        return false;
    }

    const pid_t middle = ::fork();
    if (middle == 0) {
        // Detach: a new session, then a grandchild that init adopts.
        ::setsid();
        const pid_t service = ::fork();
        if (service == 0) {
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            ::signal(SIGTERM, SIG_DFL);
            ::signal(SIGINT, SIG_DFL);
            ::dup2(nullFd, 0);
            ::dup2(outFd, 1);
            ::dup2(outFd, 2);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        [[maybe_unused]] auto n = ::write(pidPipe[1], &service, sizeof service);
        ::_exit(service > 0 ? 0 : 1);
    }
    ::close(pidPipe[1]);
    ::close(nullFd);
    ::close(outFd);
    pid_t service = -1;
    if (middle > 0) {
        while (::waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
        }
        if (::read(pidPipe[0], &service, sizeof service) != sizeof service)
            service = -1;
    }
    ::close(pidPipe[0]);
    if (service <= 0) {
        setError(error, "cannot start service " + std::string(name) + ": fork failed");
        return false;
    }

    // Running means: the service wrote its pid file.
    const auto deadline = steady_clock::now() + seconds(20);
    while (steady_clock::now() < deadline) {
        if (auto r = readPidFile(name); r && r->pid == service && alive(*r))
            return true;
        if (!processStartTime(service)) {
            setError(error, "service " + std::string(name) + " ended while starting (see " + logFile.string() + ")");
            return false;
        }
        std::this_thread::sleep_for(milliseconds(10));
    }
    setError(error, "service " + std::string(name) + " did not report running within 20 s (see " +
                        logFile.string() + ")");
    return false;
}

} // namespace

bool ServiceControl::start(std::string_view name, std::string* error)
{
    if (!validName(name, error))
        return false;
    if (backend() == Backend::Systemd)
        return systemctl({"start", std::string(name) + ".service"}, error);
    return startFromPidFiles(name, 0, error);
}

bool ServiceControl::stop(std::string_view name, milliseconds timeout, std::string* error)
{
    if (!validName(name, error))
        return false;
    if (backend() == Backend::Systemd)
        return systemctl({"stop", std::string(name) + ".service"}, error);
    const auto r = readPidFile(name);
    if (!r || !alive(*r)) {
        if (r)
            ::unlink(pidFilePath(name).c_str()); // left by a service that died
        return true;
    }
    if (::kill(r->pid, SIGTERM) != 0) {
        setError(error, "cannot stop service " + std::string(name) + ": " + detail::errnoText(errno));
        return false;
    }
    const auto deadline = steady_clock::now() + timeout;
    while (alive(*r)) {
        if (steady_clock::now() >= deadline) {
            setError(error, "service " + std::string(name) + " did not stop within " +
                                std::to_string(timeout.count()) + " ms");
            return false;
        }
        std::this_thread::sleep_for(milliseconds(10));
    }
    if (auto now = readPidFile(name); now && now->pid == r->pid)
        ::unlink(pidFilePath(name).c_str());
    return true;
}

bool ServiceControl::restart(std::string_view name, std::string* error)
{
    return stop(name, milliseconds(15000), error) && start(name, error);
}

bool ServiceControl::setAutoStart(std::string_view name, bool automatic, std::string* error)
{
    if (!validName(name, error))
        return false;
    if (backend() == Backend::Systemd)
        return systemctl({automatic ? "enable" : "disable", std::string(name) + ".service"}, error);
    auto desc = readDescription(name);
    if (!desc) {
        setError(error, "service " + std::string(name) + " is not installed");
        return false;
    }
    desc->autoStart = automatic;
    return writeDescription(name, *desc, error);
}

} // namespace mrv::platform
