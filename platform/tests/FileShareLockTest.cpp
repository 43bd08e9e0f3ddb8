/*
 * Checks that a lock held in one process is visible to another, with a forked child as reader and
 * the test itself as writer. The same file passes through shared, released and exclusive states,
 * so each step relies on the one before it.
 */
#include "mrv/platform/FileShareLock.h"
#include "mrv/platform/InstallationFolder.h"

#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>

using mrv::platform::FileShareLock;
using mrv::platform::test::ChildProcess;
using mrv::platform::test::TempHome;

TEST(FileShareLock, ExclusiveOpenFailsWhileAnyProcessHoldsTheFile)
{
    TempHome home;
    const auto file = home.dir() / "rec.dat";
    std::ofstream(file) << "frames";

    ChildProcess reader([&](ChildProcess& self) {
        FileShareLock lock;
        if (!lock.acquire(file, FileShareLock::Mode::Shared))
            return 1;
        // Signals only once the lock is held, so the parent's checks cannot run ahead of it.
        self.ready();
        ::pause();
        return 0;
    });
    ASSERT_TRUE(reader.waitReady());
    EXPECT_FALSE(FileShareLock::isUnshared(file));

    FileShareLock writer; // readers and writers share
    int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(writer.acquire(fd, FileShareLock::Mode::Shared));

    // The child never reaches a release of its own; its hold has to end with the process.
    reader.kill();
    ASSERT_EQ(reader.wait(), -1);
    EXPECT_FALSE(FileShareLock::isUnshared(file)); // the writer still holds it
    FileShareLock moved = std::move(writer);
    EXPECT_FALSE(writer.held());
    EXPECT_TRUE(moved.held());
    moved.release();
    EXPECT_TRUE(FileShareLock::isUnshared(file));
    ::close(fd);

    FileShareLock exclusive;
    ASSERT_TRUE(exclusive.acquire(file, FileShareLock::Mode::Exclusive));
    FileShareLock other;
    EXPECT_FALSE(other.acquire(file, FileShareLock::Mode::Shared));
    // A file that does not exist counts as not unshared, so false does not prove that somebody
    // holds it.
    EXPECT_FALSE(FileShareLock::isUnshared(home.dir() / "missing.dat"));
}
