// Local file access with 1-based positions, file existence and deletion,
// share paths; the remote side reports failure until it exists.
#include "RecordingTestSupport.h"

#include "files/C_File.h"
#include "files/C_FileSystem.h"
#include "files/modNetShare.h"

#include "mrv/platform/FileShareLock.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace mrv::brennix;
using namespace mrv::brennix::test;
namespace fs = std::filesystem;

TEST(LocalFiles, ReadsWithOneBasedPositions)
{
    TestHome home;
    const std::string path = home.path("f.bin").toStdString();
    writeFile(path, "0123456789");
    C_File f;
    // A result above 0 means the file is open; 0 or less is a failure, as for the missing file at
    // the end.
    ASSERT_GT(f.FileOpen(path, AMREAD + AMBINARY), 0);
    EXPECT_EQ(f.FileLOF(), 10);
    QByteArray buf(4, '\0');
    // The buffer's size sets how much is read: four bytes from position 3, the third byte, are
    // "2345".
    EXPECT_EQ(f.FileGetAt(3, buf), 4);
    EXPECT_EQ(buf, "2345");
    EXPECT_EQ(f.FileGet(buf), 4); // goes on behind the last read
    EXPECT_EQ(buf, "6789");
    // Ten bytes give the positions 1 to 11, so 12 is refused with -1.
    EXPECT_EQ(f.FileSeek(11), 11); // just past the end is a position
    EXPECT_EQ(f.FileSeek(12), -1);
    EXPECT_EQ(f.FileGetAt(9, buf), 2); // fewer bytes at the end, told as such
    // The buffer is still four bytes long after the short read, so only the two bytes reported are
    // compared.
    EXPECT_EQ(buf.left(2), "89");
    EXPECT_EQ(f.FileClose(), 0);
    EXPECT_LT(f.FileGetAt(1, buf), 0);
    EXPECT_LE(f.FileOpen(home.path("missing").toStdString(), AMREAD + AMBINARY), 0);
}

// The file does exist locally, so each failure below also shows that a remote object does not fall
// back to the local disk.
TEST(LocalFiles, RemoteAccessReportsFailure)
{
    TestHome home;
    const std::string path = home.path("f.bin").toStdString();
    writeFile(path, "data");
    C_File f;
    f.setRemote(true);
    f.setRemoteHost("127.0.0.1");
    f.setRemotePort(900);
    EXPECT_LE(f.FileOpen(path, AMREAD + AMBINARY), 0);
    EXPECT_LT(f.FileLOF(), 0);
    // 5 is a marker: the failed search must return 0 and leave the caller's date as it was.
    std::int64_t date = 5;
    EXPECT_EQ(f.GetFrameIndexByDate(date), 0);
    EXPECT_EQ(date, 5);
    C_FileSystem fsys;
    fsys.setRemote(true);
    EXPECT_FALSE(fsys.ExistFile(path));
    EXPECT_EQ(fsys.KillFile(path), -1);
    // KillFile's -1 has to mean that nothing was deleted.
    EXPECT_TRUE(fs::exists(path));
}

TEST(LocalFiles, ExistAndKillWithWildcards)
{
    TestHome home;
    // rec2.dsc shares its first letters with the set but has no dot behind "rec", so the pattern
    // rec.* must leave it alone.
    for (const char* name : {"rec.dsc", "rec.hhh", "rec.d00001", "rec2.dsc", "other.txt"})
        writeFile(home.path(name).toStdString(), "x");
    C_FileSystem fsys;
    EXPECT_TRUE(fsys.ExistFile(home.path("rec.dsc").toStdString()));
    EXPECT_TRUE(fsys.ExistFile(home.root().toStdString())); // folders count
    EXPECT_FALSE(fsys.ExistFile(home.path("nothing").toStdString()));
    EXPECT_EQ(fsys.KillFile(home.path("rec.*").toStdString()), 0);
    EXPECT_FALSE(fs::exists(home.path("rec.hhh").toStdString()));
    EXPECT_FALSE(fs::exists(home.path("rec.d00001").toStdString()));
    EXPECT_TRUE(fs::exists(home.path("rec2.dsc").toStdString()));
    EXPECT_EQ(fsys.KillFile(home.path("missing-folder/x.*").toStdString()), -1);
    // While a writer holds a file of the set open, no file of it goes, and
    // the call says so.
    writeFile(home.path("rec2.hhh").toStdString(), "x");
    {
        // The lock is on rec2.hhh alone and merely shared, yet rec2.dsc, which nobody holds, must
        // stay too: the deletion takes the whole set or none of it. The block ends the lock's
        // life, and the same call then succeeds.
        mrv::platform::FileShareLock writer;
        ASSERT_TRUE(writer.acquire(home.path("rec2.hhh").toStdString(), mrv::platform::FileShareLock::Mode::Shared));
        EXPECT_EQ(fsys.KillFile(home.path("rec2.*").toStdString()), -1);
        EXPECT_TRUE(fs::exists(home.path("rec2.hhh").toStdString()));
        EXPECT_TRUE(fs::exists(home.path("rec2.dsc").toStdString()));
    }
    EXPECT_EQ(fsys.KillFile(home.path("rec2.*").toStdString()), 0);
    EXPECT_FALSE(fs::exists(home.path("rec2.hhh").toStdString()));
}

TEST(LocalFiles, SharePaths)
{
    struct Case {
        const char* path;
        const char* root;
        const char* user;
        const char* password;
        const char* plain;
    };
    // The root is host and share without the login, and the plain path is the full path with the
    // login taken out: for the first case \\nas\video and \\nas\video\cam1\rec. A host without a
    // share, or a local path, has an empty root and comes back unchanged.
    const Case cases[] = {
        {"\\\\bob:s3cret@nas\\video\\cam1\\rec", "\\\\nas\\video", "bob", "s3cret", "\\\\nas\\video\\cam1\\rec"},
        {"\\\\nas\\video\\rec", "\\\\nas\\video", "", "", "\\\\nas\\video\\rec"},
        {"\\\\nas\\video", "\\\\nas\\video", "", "", "\\\\nas\\video"},
        {"\\\\nas", "", "", "", "\\\\nas"},
        {"/var/rec/x", "", "", "", "/var/rec/x"},
    };
    for (const auto& c : cases) {
        const auto s = modNetShare::ParseSharePath(c.path);
        EXPECT_EQ(s.root, c.root) << c.path;
        EXPECT_EQ(s.user, c.user) << c.path;
        EXPECT_EQ(s.password, c.password) << c.path;
        EXPECT_EQ(s.path, c.plain) << c.path;
    }
}
