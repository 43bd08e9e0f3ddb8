/*
 * Checks named shared memory blocks end to end: one process creates a block, a child reaches it by
 * the same name, and bytes pass both ways. Names go through posixObjectName, whose result depends
 * on the current TempHome, so each test sets one up before touching a name. The last test looks at
 * the block's entry under /dev/shm to check its mode and owner, and part of it runs only as root.
 */
#include "mrv/platform/SharedMemory.h"

#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <cstring>

using mrv::platform::posixObjectName;
using mrv::platform::SharedMemory;
using mrv::platform::test::ChildProcess;
using mrv::platform::test::TempHome;

TEST(SharedMemory, AnotherProcessSeesTheBlock)
{
    TempHome home;
    const char* name = "Global\\_VZEMBFileMapping";
    // Starts as true so that the check below proves create() wrote false; the child's flag starts
    // as false for the same reason.
    bool existed = true;
    std::string error;
    auto block = SharedMemory::create(name, 64, &existed, &error);
    ASSERT_TRUE(block) << error;
    EXPECT_FALSE(existed);
    auto* bytes = static_cast<unsigned char*>(block->data());
    for (std::size_t i = 0; i < block->size(); ++i)
        ASSERT_EQ(bytes[i], 0) << "new blocks are zero-filled";
    std::memcpy(bytes, "inputs", 6);

    ChildProcess child([&](ChildProcess&) {
        bool childExisted = false;
        auto mine = SharedMemory::create(name, 64, &childExisted);
        if (!mine || !childExisted || std::memcmp(mine->data(), "inputs", 6) != 0)
            return 1;
        // Offset 32 is clear of "inputs" in bytes 0 to 5, so both texts can be checked in the one
        // 64-byte block.
        std::memcpy(static_cast<char*>(mine->data()) + 32, "outputs", 7);
        return 0;
    });
    ASSERT_EQ(child.wait(), 0);
    EXPECT_EQ(std::memcmp(bytes + 32, "outputs", 7), 0);

    auto opened = SharedMemory::open(name);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->size(), 64u);
    EXPECT_FALSE(SharedMemory::create(name, 128, nullptr, &error)) << "larger than the existing block";
    EXPECT_NE(error.find("64"), std::string::npos) << error;

    // block and opened are still alive here, so this shows the name going away while mappings
    // remain.
    SharedMemory::unlink(name);
    EXPECT_FALSE(SharedMemory::open(name, &error));
    EXPECT_FALSE(error.empty());
}

TEST(SharedMemory, PosixNamesSeparateInstallations)
{
    std::string first, second;
    {
        TempHome home;
        first = posixObjectName("Global\\NewCmdEvent");
        EXPECT_EQ(first, posixObjectName("NewCmdEvent"));
        // rfind with position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(first.rfind("/mrv.", 0), 0u) << first;
        EXPECT_EQ(first.find('/', 1), std::string::npos) << first;

        // The two names differ only in character 401, so merely cutting them to 250 would make
        // them equal.
        const std::string a = posixObjectName(std::string(400, 'a') + "1");
        const std::string b = posixObjectName(std::string(400, 'a') + "2");
        EXPECT_LE(a.size(), 250u);
        EXPECT_NE(a, b);
        EXPECT_EQ(posixObjectName("a/b").find('/', 1), std::string::npos);
    }
    {
        TempHome other;
        second = posixObjectName("Global\\NewCmdEvent");
    }
    EXPECT_NE(first, second);
}

// A block another user made first, or one anybody may write, is not used:
// whoever made it could read or change what the suite keeps there.
TEST(SharedMemory, ABlockOfAnotherUserIsRefused)
{
    TempHome home;
    const char* name = "Global\\_VZEMBFileMapping";
    std::string error;
    {
        auto mine = SharedMemory::create(name, 64, nullptr, &error);
        ASSERT_TRUE(mine) << error;
        struct stat st {};
        ASSERT_EQ(::stat(("/dev/shm" + posixObjectName(name)).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0660u) << "the suite's user and group only";
        ASSERT_EQ(::chmod(("/dev/shm" + posixObjectName(name)).c_str(), 0666), 0);
        EXPECT_FALSE(SharedMemory::open(name, &error)) << "anybody may write it";
        EXPECT_NE(error.find("refusing"), std::string::npos) << error;
        SharedMemory::unlink(name);
    }
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make a block as another user";
    ChildProcess squatter([&](ChildProcess&) {
        // The group must change first, since after setuid the process no longer has the right to
        // change it.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            return 2;
        return SharedMemory::create(name, 512) ? 0 : 1;
    });
    ASSERT_EQ(squatter.wait(), 0);
    error.clear();
    // Same size as the squatter's block, so the refusal cannot come from the size.
    EXPECT_FALSE(SharedMemory::create(name, 512, nullptr, &error));
    EXPECT_NE(error.find("owned by user 65534"), std::string::npos) << error;
    EXPECT_FALSE(SharedMemory::open(name));
    SharedMemory::unlink(name);
}
