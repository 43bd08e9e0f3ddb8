// The virtual I/O module's shared block between real processes: forked
// children stand for the other programs that map the block.
#include "modIPC.h"

#include "mrv/platform/NamedEvent.h"
#include "mrv/platform/NamedMutex.h"
#include "mrv/platform/SharedMemory.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

using mrv::recording::modIPC;
using namespace std::chrono_literals;

namespace {

// A private installation folder, so the named objects are this test's own.
class ModIpc : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/mrv-modipc-XXXXXX";
        dir_ = ::mkdtemp(pattern);
        ::setenv("MORVANE_HOME", dir_.c_str(), 1);
    }
    void TearDown() override
    {
        for (const char* n : {modIPC::kInputEventName, modIPC::kOutputEventName})
            mrv::platform::NamedEvent::unlink(n);
        mrv::platform::SharedMemory::unlink(modIPC::kBlockName);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
        ::unsetenv("MORVANE_HOME");
    }
    std::filesystem::path dir_;
};

// Runs `body` in a forked child; its result is the exit code.
pid_t spawn(const std::function<int()>& body)
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(body());
    return pid;
}

int exitCode(pid_t pid)
{
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST_F(ModIpc, InputFlagReachesAnotherProcessAndSetsTheInputEvent)
{
    modIPC link;
    ASSERT_EQ(link.OpenShared(), 0);
    auto inputEvent = mrv::platform::NamedEvent::open(modIPC::kInputEventName);
    ASSERT_TRUE(inputEvent);
    EXPECT_FALSE(inputEvent->isSet());

    ASSERT_EQ(link.SetInputFlag(7, true), 0);
    EXPECT_TRUE(inputEvent->wait(0ms)) << "a write signals the module service";

    const pid_t child = spawn([] {
        modIPC other;
        if (other.OpenShared() != 0 || other.Lock() != 0 || other.ReadBlock() != 0)
            return 1;
        const bool seen = other.local()[7] == 1 && other.local()[6] == 0;
        other.local()[255] = 1; // last input
        other.local()[modIPC::kOutputOffset] = 1; // the module service's side
        other.WriteBlock();
        other.Unlock();
        return seen ? 0 : 2;
    });
    ASSERT_EQ(exitCode(child), 0);

    ASSERT_EQ(link.Lock(), 0);
    ASSERT_EQ(link.ReadBlock(), 0);
    link.Unlock();
    EXPECT_EQ(link.local()[255], 1);
    EXPECT_EQ(link.local()[modIPC::kOutputOffset], 1);

    ASSERT_EQ(link.SetInputFlag(7, false), 0);
    ASSERT_EQ(link.Lock(), 0);
    link.ReadBlock();
    link.Unlock();
    EXPECT_EQ(link.local()[7], 0);
    EXPECT_EQ(link.local()[255], 1) << "only the named input changes";
}

TEST_F(ModIpc, ProcessesSwitchingDifferentInputsAtOnceKeepBothFlags)
{
    modIPC link;
    ASSERT_EQ(link.OpenShared(), 0);
    // Each child switches its own inputs many times while the others do the
    // same; without the mutex around read-change-write, some writes would
    // put back a stale copy and lose another program's flag.
    std::vector<pid_t> children;
    for (int k = 0; k < 4; ++k)
        children.push_back(spawn([k] {
            modIPC mine;
            if (mine.OpenShared() != 0)
                return 1;
            for (int round = 0; round < 200; ++round)
                for (int i = k; i < 64; i += 4)
                    if (mine.SetInputFlag(i, true) != 0)
                        return 2;
            return 0;
        }));
    for (pid_t pid : children)
        EXPECT_EQ(exitCode(pid), 0);
    ASSERT_EQ(link.Lock(), 0);
    ASSERT_EQ(link.ReadBlock(), 0);
    link.Unlock();
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(link.local()[static_cast<std::size_t>(i)], 1) << "input " << i;
}

TEST_F(ModIpc, FailuresLeaveTheBlockUntouched)
{
    modIPC closed;
    EXPECT_EQ(closed.Lock(), -1);
    EXPECT_EQ(closed.ReadBlock(), -1);
    EXPECT_EQ(closed.WriteBlock(), -1);
    EXPECT_EQ(closed.SetInputFlag(1, true), -1);
    EXPECT_EQ(closed.Unlock(), 0);
    EXPECT_EQ(closed.CloseShared(), 0);

    modIPC link;
    ASSERT_EQ(link.OpenShared(), 0);
    EXPECT_EQ(link.SetInputFlag(-1, true), -1);
    EXPECT_EQ(link.SetInputFlag(256, true), -1) << "outputs are the module service's";

    // Another program holds the mutex until told to let go: Lock gives up
    // and nothing is written.
    int held[2], release[2];
    ASSERT_EQ(::pipe(held), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t holder = spawn([&] {
        mrv::platform::NamedMutex m(modIPC::kMutexName);
        if (!m.lock(10s))
            return 1;
        char c = 1;
        if (::write(held[1], &c, 1) != 1 || ::read(release[0], &c, 1) != 1)
            return 2;
        m.unlock();
        return 0;
    });
    char c = 0;
    ASSERT_EQ(::read(held[0], &c, 1), 1);
    link.setLockTimeout(200ms);
    EXPECT_EQ(link.SetInputFlag(3, true), -1);
    ASSERT_EQ(::write(release[1], &c, 1), 1);
    EXPECT_EQ(exitCode(holder), 0);
    for (const int fd : {held[0], held[1], release[0], release[1]})
        ::close(fd);
    ASSERT_EQ(link.Lock(), 0);
    link.ReadBlock();
    link.Unlock();
    EXPECT_EQ(link.local()[3], 0);

    // A block laid out smaller than the module's by someone else is refused.
    link.CloseShared();
    mrv::platform::SharedMemory::unlink(modIPC::kBlockName);
    auto small = mrv::platform::SharedMemory::create(modIPC::kBlockName, 16);
    ASSERT_TRUE(small);
    EXPECT_EQ(link.OpenShared(), -1);
    EXPECT_FALSE(link.isOpen());
}
