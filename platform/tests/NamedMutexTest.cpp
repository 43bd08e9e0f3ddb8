#include "mrv/platform/NamedMutex.h"
#include "mrv/platform/InstallationFolder.h"

#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

using namespace std::chrono_literals;
using mrv::platform::NamedMutex;
using mrv::platform::NamedMutexLocker;
using mrv::platform::test::ChildProcess;
using mrv::platform::test::TempHome;

namespace {

// A child's body that takes the mutex `name` at once, says so and keeps it
// until it is killed (1 when it could not take it).
std::function<int(ChildProcess&)> holdUntilKilled(std::string name)
{
    return [name](ChildProcess& self) {
        NamedMutex m(name);
        if (!m.lock(0ms))
            return 1;
        self.ready();
        ::pause();
        return 0;
    };
}

} // namespace

TEST(NamedMutex, HolderDyingReleasesItAndTimedWaitsTimeOut)
{
    TempHome home;
    ChildProcess holder(holdUntilKilled("Global\\UserLogMtx202612")); // killed while holding
    ASSERT_TRUE(holder.waitReady());

    NamedMutex m("Global\\UserLogMtx202612");
    EXPECT_FALSE(m.tryLock());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(m.lock(150ms));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 150ms);

    holder.kill();
    EXPECT_TRUE(m.lock(10s));
    m.unlock();
}

TEST(NamedMutex, WaiterGetsItWhenTheHolderReleases)
{
    TempHome home;
    ChildProcess holder([](ChildProcess& self) {
        NamedMutex m("Global\\abcMutex");
        m.lock();
        self.ready();
        std::this_thread::sleep_for(200ms);
        m.unlock();
        self.ready();
        ::pause(); // stays alive: the release, not the exit, frees it
        return 0;
    });
    ASSERT_TRUE(holder.waitReady());
    NamedMutex m("Global\\abcMutex");
    EXPECT_TRUE(m.lock(10s));
    EXPECT_TRUE(holder.waitReady(0ms)); // the child had released it
    m.unlock();
}

TEST(NamedMutex, ThreadsExcludeEachOtherAndEachThreadMayRecurse)
{
    TempHome home;
    NamedMutex a("Global\\rec0001Mutex");
    NamedMutex b("rec0001Mutex"); // same object without the prefix
    ASSERT_EQ(a.lockFile(), b.lockFile());

    ASSERT_TRUE(a.lock(0ms));
    ASSERT_TRUE(b.lock(0ms)); // same thread: recursion, even through another object
    auto tryFromOtherThread = [&] {
        bool got = false;
        std::thread([&] {
            got = a.lock(50ms);
            if (got)
                a.unlock();
        }).join();
        return got;
    };
    b.unlock();
    EXPECT_FALSE(tryFromOtherThread());
    a.unlock();
    EXPECT_TRUE(tryFromOtherThread());

    // A thread that does not hold it cannot release it.
    ASSERT_TRUE(a.lock(0ms));
    std::thread([&] { b.unlock(); }).join();
    EXPECT_FALSE(tryFromOtherThread());
    a.unlock();
}

TEST(NamedMutex, CountsRaceFreeAcrossProcessesAndThreads)
{
    TempHome home;
    const auto counter = home.dir() / "counter";
    std::ofstream(counter) << 0;
    auto work = [&] {
        NamedMutex m("Global\\counterMutex");
        for (int i = 0; i < 100; ++i) {
            NamedMutexLocker hold(m);
            int v = 0;
            std::ifstream(counter) >> v;
            std::ofstream(counter) << v + 1;
        }
    };
    ChildProcess other([&](ChildProcess&) {
        std::thread t(work);
        work();
        t.join();
        return 0;
    });
    std::thread t(work);
    work();
    t.join();
    ASSERT_EQ(other.wait(), 0);
    int v = 0;
    std::ifstream(counter) >> v;
    EXPECT_EQ(v, 400);
}

TEST(NamedMutex, NamesBecomeSafeFileNames)
{
    struct Case {
        const char* name;
        const char* file;
    } cases[] = {
        {"Global\\UserLogMtx202612", "UserLogMtx202612.lock"},
        {"Local\\UserLogMtx202612", "UserLogMtx202612.lock"},
        {"GLOBAL\\x", "x.lock"},
        {"a/b\\c", "a%2Fb%5Cc.lock"},
        {"..", "%2E..lock"},
        {"", "%00.lock"},
        {"Global\\1312854240302140509Mutex", "1312854240302140509Mutex.lock"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NamedMutex(c.name, "/locks").lockFile(), std::filesystem::path("/locks") / c.file) << c.name;
}

TEST(NamedMutex, PlantedLinkIsNeverFollowed)
{
    TempHome home;
    const auto dir = mrv::platform::InstallationFolder::runDir() / "locks";
    std::filesystem::create_directories(dir);
    const auto victim = dir / "victim.txt";
    { std::ofstream(victim) << "keep"; }
    std::filesystem::create_symlink(victim, dir / "Planted.lock");
    NamedMutex m("Global\\Planted");
    // Replaced, as this user may here: the lock is a file of its own.
    EXPECT_TRUE(m.tryLock());
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(m.lockFile())));
    m.unlock();
    std::ifstream in(victim);
    std::string text;
    in >> text;
    EXPECT_EQ(text, "keep");
}

// The suite's user replaces a lock file that another process keeps held
// (a member's): whoever had the old one open, waiting, takes the new one.
TEST(NamedMutex, ALockFileReplacedWhileKeptIsTakenUnderItsName)
{
    TempHome home;
    NamedMutex m("Global\\keptMutex");
    ASSERT_TRUE(m.tryLock());
    m.unlock();
    ChildProcess keeper(holdUntilKilled("Global\\keptMutex"));
    ASSERT_TRUE(keeper.waitReady());
    EXPECT_FALSE(m.tryLock());
    const auto fresh = m.lockFile().string() + ".new";
    { std::ofstream(fresh) << ""; }
    ASSERT_EQ(::rename(fresh.c_str(), m.lockFile().c_str()), 0);
    EXPECT_TRUE(m.lock(10s)) << "kept waiting on the file the name no longer holds";
    m.unlock();
}

// A lock file removed by its maker while nobody held it (a leftover) is
// no lock any more: a process that had it open finds the file under the
// name again, and another process holding that one keeps it out.
TEST(NamedMutex, ALockFileRemovedWhileFreeIsTakenUnderItsNameAgain)
{
    TempHome home;
    NamedMutex m("Global\\goneMutex");
    ASSERT_TRUE(m.tryLock());
    EXPECT_FALSE(mrv::platform::removeUnheldLockFile(m.lockFile())) << "removed while held";
    m.unlock();
    ASSERT_TRUE(mrv::platform::removeUnheldLockFile(m.lockFile()));
    EXPECT_FALSE(std::filesystem::exists(m.lockFile()));
    ChildProcess holder(holdUntilKilled("Global\\goneMutex"));
    ASSERT_TRUE(holder.waitReady());
    EXPECT_FALSE(m.tryLock()) << "took the removed file's lock beside the holder of the new one";
    holder.kill();
    EXPECT_TRUE(m.lock(10s));
    m.unlock();
}
