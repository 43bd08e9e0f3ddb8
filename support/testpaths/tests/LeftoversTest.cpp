// A process a test program started, even one that left its session as a
// service does, ends with the program however the program ends. The
// programs here are this test program itself, filtered to one child case.
#include <mrv/test/Leftovers.h>
#include <mrv/test/PeerProcess.h>
#include <mrv/test/TestPaths.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <ctime>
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

// The file the child writes its daemon's pid into goes with the case.
struct Child {
    pid_t pid = -1;
    std::string daemonFile;
    Child() = default;
    Child(Child&& other) noexcept : pid(other.pid), daemonFile(std::move(other.daemonFile)) { other.daemonFile.clear(); }
    Child(const Child&) = delete;
    ~Child()
    {
        if (!daemonFile.empty())
            std::filesystem::remove(daemonFile);
    }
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

// The run's end names every identity file the disk monitor wrote at a mount
// point's root during the run, a mount point written with escapes included,
// and none that was there before the run began nor any in the temporary
// folder, where the tests' own disks are.
TEST(Leftovers, TheRunsEndNamesTheIdentityFilesWrittenAtMountPoints)
{
    namespace fs = std::filesystem;
    const fs::path base = fs::temp_directory_path() / ("mrv-identities-" + std::to_string(::getpid()));
    fs::remove_all(base);
    const fs::path older = base / "older", plain = base / "plain", blank = base / "with blank",
                   own = base / "tmp" / "home" / "disk1";
    for (const fs::path& d : {older, plain, blank, own})
        fs::create_directories(d);
    const auto write = [](const fs::path& file, std::time_t when) {
        std::ofstream(file) << "{ID}";
        const timespec times[2] = {{when, 0}, {when, 0}};
        return ::utimensat(AT_FDCWD, file.c_str(), times, 0) == 0;
    };
    const std::time_t now = std::time(nullptr);
    ASSERT_TRUE(write(older / "uvistal.id", now - 100));
    ASSERT_TRUE(write(base / "stamp", now - 50));
    ASSERT_TRUE(write(plain / ".uvistal.id.0123456789abcdef", now));
    ASSERT_TRUE(write(blank / "uvistal.id", now));
    ASSERT_TRUE(write(own / "uvistal.id", now));
    {
        std::ofstream info(base / "mountinfo");
        for (const std::string& point :
             {older.string(), plain.string(), base.string() + "/with\\040blank", own.string()})
            info << "30 1 7:0 / " << point << " rw,relatime shared:1 - ext4 /dev/loop0 rw\n";
    }
    const auto found = mrv::test::driveIdentitiesSince((base / "mountinfo").string(), (base / "stamp").string(),
                                                       (base / "tmp").string());
    EXPECT_EQ(found, (std::vector<std::string>{(plain / ".uvistal.id.0123456789abcdef").string(), (blank / "uvistal.id").string()}));
    fs::remove_all(base);
}

// The run's end removes the named objects of installations that are gone,
// never those of an installation still in the temporary folder (a test of
// another run beside this one, whose killed service left an event that its
// next start takes up).
TEST(Leftovers, TheRunsEndKeepsTheObjectsOfInstallationsThatStillExist)
{
    namespace fs = std::filesystem;
    const char* tmp = std::getenv("TMPDIR");
    const fs::path live = fs::path(tmp && *tmp ? tmp : "/tmp") / ("mrv-live-" + std::to_string(::getpid()));
    fs::create_directories(live);
    using mrv::test::installationKey;
    const fs::path stamp = live / "stamp";
    std::ofstream(stamp) << "";
    const fs::path kept = "/dev/shm/mrv." + installationKey(live.string()) + ".launchproc%ev";
    const fs::path gone = "/dev/shm/mrv." + installationKey(live.string() + "-gone") + ".launchproc%ev";
    const std::time_t later = std::time(nullptr) + 5;
    for (const fs::path& f : {kept, gone}) {
        std::ofstream(f) << "event";
        const timespec times[2] = {{later, 0}, {later, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, f.c_str(), times, 0), 0);
    }
    const auto run = mrv::test::runProgram({mrv::test::program("mrv_end_leftovers"), stamp.string()});
    EXPECT_TRUE(fs::exists(kept)) << run.out;
    EXPECT_FALSE(fs::exists(gone)) << run.out;
    fs::remove(kept);
    fs::remove(gone);
    fs::remove_all(live);
}

// The run's end names what was made in the temporary folder since the run's
// start stamp listed it, and fails for it; what was there before stays
// unnamed.
TEST(Leftovers, TheRunsEndNamesWhatItLeftInTheTemporaryFolder)
{
    namespace fs = std::filesystem;
    const fs::path base = fs::temp_directory_path() / ("mrv-tempcheck-" + std::to_string(::getpid()));
    const fs::path folder = base / "tmp";
    fs::create_directories(folder / "before-folder");
    std::ofstream(folder / "before") << "x";
    const std::string stamp = (base / "stamp").string();
    const std::string env = "TMPDIR=" + folder.string();
    const auto start = mrv::test::runProgram({"env", env, mrv::test::program("mrv_end_leftovers"), "--note-start", stamp});
    ASSERT_EQ(start.exit, 0) << start.err;
    const auto clean = mrv::test::runProgram({"env", env, mrv::test::program("mrv_end_leftovers"), "--temporary-files", stamp});
    EXPECT_EQ(clean.exit, 0) << clean.out;
    std::ofstream(folder / "camera-clip-1.mkv") << "x";
    fs::create_directories(folder / "mrv-fuzz-recovery-1");
    const auto left = mrv::test::runProgram({"env", env, mrv::test::program("mrv_end_leftovers"), "--temporary-files", stamp});
    EXPECT_NE(left.exit, 0) << left.out;
    EXPECT_NE(left.out.find((folder / "camera-clip-1.mkv").string()), std::string::npos) << left.out;
    EXPECT_NE(left.out.find((folder / "mrv-fuzz-recovery-1").string()), std::string::npos) << left.out;
    EXPECT_EQ(left.out.find((folder / "before").string() + "\n"), std::string::npos) << left.out;
    fs::remove_all(base);
}
