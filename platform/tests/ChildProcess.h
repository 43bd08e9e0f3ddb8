#pragma once
// Test helpers for the inter-process objects: a forked child that runs a
// function and reports through a pipe, and a private installation folder.
#include "mrv/platform/SiteFiles.h"

#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace mrv::platform::test {

// Points MORVANE_HOME at a fresh temporary folder for one test.
class TempHome {
public:
    TempHome()
    {
        char pattern[] = "/tmp/mrv-plat-XXXXXX";
        dir_ = ::mkdtemp(pattern);
        if (const char* old = std::getenv("MORVANE_HOME"))
            old_ = old;
        ::setenv("MORVANE_HOME", dir_.c_str(), 1);
    }
    ~TempHome()
    {
        if (old_)
            ::setenv("MORVANE_HOME", old_->c_str(), 1);
        else
            ::unsetenv("MORVANE_HOME");
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    const std::filesystem::path& dir() const { return dir_; }

private:
    std::filesystem::path dir_;
    std::optional<std::string> old_;
};

// A forked child running `body`; its return value is the exit code. The child
// may call ready() to wake a parent blocked in waitReady().
class ChildProcess {
public:
    explicit ChildProcess(const std::function<int(ChildProcess&)>& body)
    {
        if (::pipe(pipe_) != 0)
            std::abort();
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(pipe_[0]);
            int code = body(*this);
            ::_exit(code);
        }
        ::close(pipe_[1]);
        pipe_[1] = -1;
    }
    ~ChildProcess()
    {
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (pipe_[0] >= 0)
            ::close(pipe_[0]);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }

    // In the child: tells the parent one step is done.
    void ready() { [[maybe_unused]] auto n = ::write(pipe_[1], "r", 1); }

    // In the parent: true when the child called ready() within `timeout`.
    bool waitReady(std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        pollfd p{pipe_[0], POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(timeout.count())) != 1)
            return false;
        char c;
        return ::read(pipe_[0], &c, 1) == 1;
    }

    // Exit code, or -1 when it did not end in time or ended by a signal.
    int wait(std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!exited_) {
            int status = 0;
            pid_t r = ::waitpid(pid_, &status, WNOHANG);
            if (r == pid_) {
                exited_ = true;
                status_ = status;
                break;
            }
            if (std::chrono::steady_clock::now() >= deadline)
                return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
    }

    void kill(int sig = SIGKILL) { ::kill(pid_, sig); }

private:
    pid_t pid_ = -1;
    int pipe_[2] = {-1, -1};
    bool exited_ = false;
    int status_ = 0;
};

// In a child run as root: goes on as `uid` with the group `gid` and the
// further groups `groups`, for good.
inline bool becomeUser(uid_t uid, gid_t gid, const std::vector<gid_t>& groups = {})
{
    return ::setgroups(groups.size(), groups.data()) == 0 && ::setresgid(gid, gid, gid) == 0 &&
           ::setresuid(uid, uid, uid) == 0;
}

// What a writer of `file` killed after its first bytes leaves behind (a kill
// -9, a power cut): its hidden part beside the name. False when the writer
// did not get that far.
inline bool leaveKilledWritersPart(const std::filesystem::path& file)
{
    ChildProcess writer([&](ChildProcess& self) {
        AtomicSiteFile part(file, 0640);
        if (part.fd() < 0 || ::write(part.fd(), "part", 4) != 4)
            return 1;
        self.ready();
        ::pause();
        return 0;
    });
    return writer.waitReady(); // and killed as it goes
}

} // namespace mrv::platform::test
