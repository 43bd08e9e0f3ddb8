#pragma once
// A test's peer program (a scripted camera, a server) as a child process that
// announces itself with a line on its stdout, and a program run to its end.
// Header-only, tests only.
//
// Started with posix_spawn, never QProcess: QProcess starts its children with
// a vfork-style clone, and the ThreadSanitizer runtime of our compiler then
// runs the child's fork bookkeeping on the parent's thread state. From then
// on the starting thread's locks are invisible to it, so the thread-checked
// tests would report races that are not there and miss those that are.
// posix_spawn's child never enters the runtime.
#include "mrv/test/ProgramOutput.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace mrv::test {

class PeerProcess {
public:
    PeerProcess() = default;
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;
    ~PeerProcess() { stop(); }

    // Starts argv and waits up to `waitMs` for "PORT=<n>"; returns the port or 0.
    int start(const std::vector<std::string>& argv, int waitMs = 15000)
    {
        const std::string line = launch(argv, "PORT=", false, waitMs);
        return line.empty() ? 0 : std::atoi(line.c_str() + line.find("PORT=") + 5);
    }

    // Starts argv with its stdin a pipe held until stop(), for peers that end
    // when their stdin closes (so they also end with a test that crashed),
    // and waits up to `waitMs` for a line of output holding `marker`; returns
    // that line without its end, or nothing.
    std::string startHeld(const std::vector<std::string>& argv, const std::string& marker, int waitMs = 15000)
    {
        return launch(argv, marker, true, waitMs);
    }

    // The running peer's process id, or -1.
    pid_t pid() const { return pid_; }

    void stop()
    {
        closeFd(in_);
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
        closeFd(out_);
    }

private:
    static void closeFd(int& fd)
    {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }

    std::string launch(const std::vector<std::string>& argv, const std::string& marker, bool holdStdin, int waitMs)
    {
        stop();
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0)
            return {};
        int in[2] = {-1, -1};
        if (holdStdin && ::pipe2(in, O_CLOEXEC) != 0) {
            ::close(out[0]);
            ::close(out[1]);
            return {};
        }
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        if (holdStdin)
            posix_spawn_file_actions_adddup2(&fa, in[0], 0);
        std::vector<char*> args;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        const int rc = posix_spawn(&pid_, args[0], &fa, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&fa);
        ::close(out[1]);
        closeFd(in[0]);
        out_ = out[0];
        in_ = in[1];
        if (rc != 0) {
            pid_ = -1;
            stop();
            return {};
        }
        std::string text;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd p{out_, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            char buf[256];
            const ssize_t n = ::read(out_, buf, sizeof buf);
            if (n <= 0)
                break;
            text.append(buf, static_cast<std::size_t>(n));
            const auto pos = text.find(marker);
            const auto end = pos == std::string::npos ? pos : text.find('\n', pos);
            if (end != std::string::npos) {
                const auto begin = text.rfind('\n', pos);
                return text.substr(begin == std::string::npos ? 0 : begin + 1,
                                   end - (begin == std::string::npos ? 0 : begin + 1));
            }
        }
        return {};
    }

    pid_t pid_ = -1;
    int out_ = -1;
    int in_ = -1;
};

// What a program run to its end gave: its exit status (-1 when it could not
// start, was killed or outlasted the wait) and its two outputs.
struct ProgramRun {
    int exit = -1;
    std::string out, err;
};

// How a child that waitpid reported ended.
inline std::string endingOf(int status)
{
    if (WIFEXITED(status))
        return "exit " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return "killed by signal " + std::to_string(WTERMSIG(status));
    return "status " + std::to_string(status);
}

// Runs argv (argv[0] looked up in PATH) with `input` as its standard input
// (a few lines, such as the passwords given as "-"; empty by default) and
// waits up to `waitMs` for it to end; started as PeerProcess starts its
// peers, for the same reason. A test that fails shows the standard error of
// the runs it made (mrv/test/ProgramOutput.h).
inline ProgramRun runProgram(const std::vector<std::string>& argv, int waitMs = 60000, const std::string& input = {})
{
    ProgramRun run;
    int out[2], err[2], in[2] = {-1, -1};
    if (!input.empty() && ::pipe2(in, O_CLOEXEC) != 0)
        return run;
    if (::pipe2(out, O_CLOEXEC) != 0)
        return run;
    if (::pipe2(err, O_CLOEXEC) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        return run;
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (input.empty())
        posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    else
        posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_adddup2(&fa, err[1], 2);
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    ::close(out[1]);
    ::close(err[1]);
    if (!input.empty()) {
        // A few lines fit the pipe: written whole before the output is read.
        ::close(in[0]);
        if (rc == 0 && ::write(in[1], input.data(), input.size()) < 0)
            run.err = "the input could not be written";
        ::close(in[1]);
    }
    if (rc != 0) {
        ::close(out[0]);
        ::close(err[0]);
        return run;
    }
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* texts[2] = {&run.out, &run.err};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    bool timedOut = false;
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            timedOut = true;
            break;
        }
        if (::poll(fds, 2, 100) <= 0)
            continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buf[4096];
            const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                texts[i]->append(buf, static_cast<std::size_t>(n));
            } else {
                ::close(fds[i].fd);
                fds[i].fd = -1;
            }
        }
    }
    for (auto& f : fds)
        if (f.fd >= 0)
            ::close(f.fd);
    if (timedOut)
        ::kill(pid, SIGKILL);
    int status = 0;
    const bool waited = ::waitpid(pid, &status, 0) == pid;
    if (waited && !timedOut && WIFEXITED(status))
        run.exit = WEXITSTATUS(status);
    keepProgramOutput(commandName(argv),
                      timedOut ? "did not end within " + std::to_string(waitMs) + " ms" : waited ? endingOf(status) : "lost",
                      run.err);
    return run;
}

} // namespace mrv::test
