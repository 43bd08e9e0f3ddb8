#include "Dialer.h"

#include "mrv/platform/LogText.h"
#include "mrv/platform/ServiceHost.h"
#include "mrv/platform/TrustedFile.h"

#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

extern char** environ;

namespace mrv::quarrendon {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPoll = std::chrono::milliseconds(100);
constexpr auto kHangUpGrace = std::chrono::seconds(10);

// A descriptor above the standard ones and the password slot, so that the
// child's dup2 onto the slot always makes a new, inheritable descriptor.
int raised(int fd)
{
    if (fd < 0)
        return fd;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
    ::close(fd);
    return moved;
}

} // namespace

std::string InterfaceOf(const QString& entry) { return entry.trimmed().toLower().toStdString(); }

long InterfaceHandle(const std::string& name)
{
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return -1;
    bool up = false;
    for (ifaddrs* it = list; it; it = it->ifa_next) {
        if (it->ifa_name && name == it->ifa_name && (it->ifa_flags & IFF_UP) && (it->ifa_flags & IFF_RUNNING)) {
            up = true;
            break;
        }
    }
    ::freeifaddrs(list);
    if (!up)
        return 0;
    const unsigned index = ::if_nametoindex(name.c_str());
    return index == 0 ? 0 : static_cast<long>(index);
}

int InterfaceUp(const std::string& name)
{
    const long handle = InterfaceHandle(name);
    return handle < 0 ? -1 : (handle > 0 ? 1 : 0);
}

Dialer::~Dialer() { HangUp(); }

bool Dialer::spawn(const Launch& launch)
{
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return false;
    const int readFd = raised(pipeFds[0]);
    const int writeFd = raised(pipeFds[1]);
    bool written = readFd >= 0 && writeFd >= 0;
    // The password fits the pipe's buffer: write it whole before the child
    // exists, so a child that never reads it cannot block this service.
    for (std::size_t done = 0; written && done < launch.passwordText.size();) {
        const ssize_t n = ::write(writeFd, launch.passwordText.data() + done, launch.passwordText.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            written = false;
        else
            done += static_cast<std::size_t>(n);
    }
    if (writeFd >= 0)
        ::close(writeFd);
    if (!written) {
        if (readFd >= 0)
            ::close(readFd);
        return false;
    }

    std::vector<std::string> envText;
    for (char** e = environ; *e; ++e) {
        const std::string item = *e;
        bool replaced = false;
        for (const std::string& added : launch.env)
            replaced = replaced || item.compare(0, added.find('=') + 1, added, 0, added.find('=') + 1) == 0;
        if (!replaced)
            envText.push_back(item);
    }
    envText.insert(envText.end(), launch.env.begin(), launch.env.end());
    std::vector<char*> envp;
    for (std::string& item : envText)
        envp.push_back(item.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = launch.argv;
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, readFd, launch.passwordFd);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // The link process gets the default signal handling, whatever this
    // service blocks or ignores.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), envp.data());
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    ::close(readFd);
    if (rc != 0)
        return false;
    pid_ = pid;
    return true;
}

bool Dialer::reap(bool block)
{
    if (pid_ <= 0)
        return true;
    int status = 0;
    for (;;) {
        const pid_t r = ::waitpid(pid_, &status, block ? 0 : WNOHANG);
        if (r == 0)
            return false;
        if (r < 0 && errno == EINTR)
            continue;
        pid_ = -1; // ended (or no longer our child)
        return true;
    }
}

bool Dialer::holdsLink() { return !reap(false); }

int Dialer::Dial(const DialRequest& request)
{
    HangUp();
    const Launch launch = launchFor(request);
    for (const std::string& file : launch.obeys) {
        if (std::string why; !platform::isTrustedFile(file, &why)) {
            std::fprintf(stderr, "quarrendon: refused to dial with %s: %s\n", platform::logText(file).c_str(),
                         why.c_str());
            return -1;
        }
    }
    if (!spawn(launch))
        return -1;
    const std::string ifname = InterfaceOf(request.entry);
    const auto deadline = Clock::now() + dialTimeout_;
    while (holdsLink()) {
        if (InterfaceUp(ifname) == 1)
            return 0;
        if (Clock::now() >= deadline || platform::ServiceHost::stopRequested())
            break;
        std::this_thread::sleep_for(kPoll);
    }
    HangUp();
    return -1;
}

void Dialer::HangUp()
{
    if (!holdsLink())
        return;
    ::kill(pid_, SIGTERM);
    const auto deadline = Clock::now() + kHangUpGrace;
    while (!reap(false)) {
        if (Clock::now() >= deadline) {
            ::kill(pid_, SIGKILL);
            reap(true);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace mrv::quarrendon
