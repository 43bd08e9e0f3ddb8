// The shared block between real processes (forked children stand for the
// other programs that map it).
#include "mrv/vzemb/SharedBlock.h"

#include "mrv/platform/NamedEvent.h"
#include "mrv/platform/SharedMemory.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

using mrv::vzemb::SharedBlock;
using namespace std::chrono_literals;

namespace {

class VzembBlock : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/mrv-vzemb-XXXXXX";
        dir_ = ::mkdtemp(pattern);
        ::setenv("MORVANE_HOME", dir_.c_str(), 1);
    }
    void TearDown() override
    {
        for (const char* n : {SharedBlock::kInputEventName, SharedBlock::kOutputEventName})
            mrv::platform::NamedEvent::unlink(n);
        mrv::platform::SharedMemory::unlink(SharedBlock::kBlockName);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
        ::unsetenv("MORVANE_HOME");
    }
    std::filesystem::path dir_;
};

int waitChild(pid_t pid)
{
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST_F(VzembBlock, FourProcessesLoseNoReadModifyWrite)
{
    // Every process adds one to a 32-bit counter kept in input bytes 0..3,
    // 10^4 times; a write that put back a stale copy would lose a count.
    constexpr int kProcesses = 4, kRounds = 10000;
    SharedBlock block;
    ASSERT_EQ(block.Create(), 0);
    std::vector<pid_t> children;
    for (int k = 0; k < kProcesses; ++k) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            SharedBlock mine;
            if (mine.Create() != 0)
                ::_exit(1);
            mine.setLockTimeout(30s);
            for (int i = 0; i < kRounds; ++i) {
                if (mine.Lock() != 0 || mine.Read() != 0)
                    ::_exit(2);
                auto& b = mine.local();
                std::uint32_t v = b[0] | b[1] << 8 | b[2] << 16 | static_cast<std::uint32_t>(b[3]) << 24;
                ++v;
                for (int j = 0; j < 4; ++j)
                    b[static_cast<std::size_t>(j)] = static_cast<std::uint8_t>(v >> (8 * j));
                if (mine.Write() != 0)
                    ::_exit(3);
                mine.Unlock();
            }
            ::_exit(0);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children)
        EXPECT_EQ(waitChild(pid), 0);
    SharedBlock::Block now{};
    ASSERT_TRUE(block.Snapshot(now));
    const std::uint32_t total = now[0] | now[1] << 8 | now[2] << 16 | static_cast<std::uint32_t>(now[3]) << 24;
    EXPECT_EQ(total, static_cast<std::uint32_t>(kProcesses * kRounds));
}

TEST_F(VzembBlock, OutputsChangeAndSignalOnlyWhenTheStateDiffers)
{
    SharedBlock block;
    ASSERT_EQ(block.Create(), 0);
    auto outputs = mrv::platform::NamedEvent::open(SharedBlock::kOutputEventName);
    auto inputs = mrv::platform::NamedEvent::open(SharedBlock::kInputEventName);
    ASSERT_TRUE(outputs && inputs);
    EXPECT_EQ(block.SetOutput(3, true), 1);
    EXPECT_TRUE(outputs->wait(0ms));
    EXPECT_EQ(block.SetOutput(3, true), 0);
    EXPECT_FALSE(outputs->wait(0ms));
    EXPECT_EQ(block.SetOutput(256, true), -1);
    EXPECT_EQ(block.SetInput(256, 1), -1) << "inputs end at 255";
    EXPECT_EQ(block.SetInput(5, 256), -1) << "a state is one byte";
    EXPECT_FALSE(inputs->wait(0ms));
    EXPECT_EQ(block.SetInput(255, 1), 0);
    EXPECT_TRUE(inputs->wait(0ms));
    SharedBlock::Block now{};
    ASSERT_TRUE(block.Snapshot(now));
    EXPECT_EQ(now[255], 1);
    EXPECT_EQ(now[256], 0) << "output 0 untouched by input writes";
    EXPECT_EQ(now[256 + 3], 1);
}
