// A process a test program started, even one that left its session as a
// service does, ends with the program however the program ends. The
// programs here are this test program itself, filtered to one child case.
#include <mrv/test/Leftovers.h>
#include <mrv/test/PeerProcess.h>

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

constexpr const char* kDaemonFile = "MRV_LEFTOVERS_DAEMON_FILE";

// Started as a daemon is: its own session, adopted by init.
TEST(LeftoversChild, StartsADaemon)
{
    const char* file = std::getenv(kDaemonFile);
    if (!file)
        GTEST_SKIP() << "run by the Leftovers cases";
    const auto run = mrv::test::runProgram(
        {"/bin/sh", "-c", std::string("setsid sleep 600 </dev/null >/dev/null 2>&1 & echo $! >") + file + ".tmp; mv " +
                              file + ".tmp " + file});
    ASSERT_EQ(run.exit, 0) << run.err;
    if (std::getenv("MRV_LEFTOVERS_HANG"))
        std::this_thread::sleep_for(std::chrono::minutes(10));
}

bool running(long pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text))
        return false;
    const auto end = text.rfind(')');
    return end != std::string::npos && end + 2 < text.size() && text[end + 2] != 'Z';
}

template <class F>
bool waitUntil(F done)
{
    for (int i = 0; i < 600; ++i) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return done();
}

long readPid(const std::string& file)
{
    long pid = 0;
    waitUntil([&] {
        std::ifstream in(file);
        return static_cast<bool>(in >> pid);
    });
    return pid;
}

struct Child {
    pid_t pid = -1;
    std::string daemonFile;
};

Child startChild(bool hang)
{
    Child c;
    c.daemonFile = ::testing::TempDir() + "leftovers." + std::to_string(::getpid()) + (hang ? ".hang" : ".end");
    std::filesystem::remove(c.daemonFile);
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string fileVar = std::string(kDaemonFile) + '=' + c.daemonFile;
    std::vector<std::string> env{fileVar};
    if (hang)
        env.emplace_back("MRV_LEFTOVERS_HANG=1");
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string filter = "--gtest_filter=LeftoversChild.StartsADaemon";
    char* argv[] = {const_cast<char*>(self.c_str()), filter.data(), nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    ::posix_spawn(&c.pid, self.c_str(), &fa, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&fa);
    return c;
}

} // namespace

TEST(Leftovers, ADaemonEndsWithTheTestProgramThatStartedIt)
{
    const Child child = startChild(false);
    ASSERT_GT(child.pid, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child.pid, &status, 0), child.pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << mrv::test::endingOf(status);
    const long daemon = readPid(child.daemonFile);
    ASSERT_GT(daemon, 0);
    EXPECT_TRUE(waitUntil([&] { return !running(daemon); })) << "the daemon " << daemon << " still runs";
    ::kill(static_cast<pid_t>(daemon), SIGKILL);
}

TEST(Leftovers, WhatAKilledTestProgramLeftIsEndedByTheNextAndNamed)
{
    // Every test program that starts in a parallel run ends orphans too, so
    // another may end the daemon between the kill and this program's own
    // sweep: then it must be gone, and the case is tried again until this
    // program's sweep is the one that names it.
    bool named = false;
    for (int attempt = 0; attempt < 5 && !named; ++attempt) {
        const Child child = startChild(true);
        ASSERT_GT(child.pid, 0);
        const long daemon = readPid(child.daemonFile);
        ASSERT_GT(daemon, 0);
        const auto names = [&](const std::vector<std::string>& lines) {
            return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
                return line.rfind(std::to_string(daemon) + " sleep 600", 0) == 0;
            });
        };
        // A live program's processes are left alone.
        EXPECT_FALSE(names(mrv::test::endMarkedProcesses(false, true)));
        EXPECT_TRUE(running(daemon));
        // Killed as at a time-out: nothing of it runs at its end.
        ::kill(child.pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child.pid, &status, 0), child.pid);
        named = names(mrv::test::endMarkedProcesses(false, true));
        EXPECT_TRUE(waitUntil([&] { return !running(daemon); })) << "the daemon " << daemon << " still runs";
        ::kill(static_cast<pid_t>(daemon), SIGKILL);
    }
    EXPECT_TRUE(named) << "no sweep of this program named the daemon it ended";
}
