// The drives read from a mount table: block devices only, names with their
// escapes decoded, read-only mounts known, a mount point mounted over again
// listed once with what it shows now, a file system bound at a second place
// listed once.
#include "files/DiskMounts.h"

#include <gtest/gtest.h>

namespace {

using mrv::brennix::ParseDiskMounts;

TEST(DiskMounts, TheTableGivesTheBlockDeviceMountsAsTheyAreSeenNow)
{
    const QByteArray table =
        "22 28 0:21 / /proc rw,relatime - proc proc rw\n"
        "28 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n"
        "40 28 7:0 / /media/rec\\040disk rw,relatime shared:5 - ext4 /dev/loop0 rw\n"
        "41 28 7:1 / /media/back\\134slash ro,relatime - ext4 /dev/loop1 ro\n"
        "42 28 7:2 / /media/cd rw,relatime - iso9660 /dev/sr0 ro\n"
        "43 28 0:50 / /tmp/ram rw - tmpfs tmpfs rw\n"
        "44 40 7:3 / /media/rec\\040disk rw,relatime - ext4 /dev/loop3 rw\n"
        // The root file system again, a folder of it bound elsewhere.
        "45 28 254:0 /run/netns /run/netns rw,relatime shared:1 - ext4 /dev/vda rw\n"
        "broken line without separator\n";
    const auto mounts = ParseDiskMounts(table);
    struct Want {
        const char* root;
        const char* source;
        unsigned major, minor;
        bool readOnly;
    } want[] = {
        {"/", "/dev/vda", 254, 0, false},
        {"/media/rec disk/", "/dev/loop3", 7, 3, false}, // mounted over: the newer mount, the first place
        {"/media/back\\slash/", "/dev/loop1", 7, 1, true},
        {"/media/cd/", "/dev/sr0", 7, 2, true}, // read-only file system on a read-write mount
    };
    ASSERT_EQ(mounts.size(), std::size(want));
    for (std::size_t i = 0; i < std::size(want); ++i) {
        EXPECT_EQ(mounts[qsizetype(i)].root, QString::fromUtf8(want[i].root)) << i;
        EXPECT_EQ(mounts[qsizetype(i)].source, QString::fromUtf8(want[i].source)) << i;
        EXPECT_EQ(mounts[qsizetype(i)].major, want[i].major) << i;
        EXPECT_EQ(mounts[qsizetype(i)].minor, want[i].minor) << i;
        EXPECT_EQ(mounts[qsizetype(i)].readOnly, want[i].readOnly) << i;
    }
    EXPECT_EQ(mrv::brennix::ParseMountPoints(table), QStringList({"/proc/", "/", "/media/rec disk/", "/media/back\\slash/",
                                                                  "/media/cd/", "/tmp/ram/", "/run/netns/"}));
}

} // namespace
