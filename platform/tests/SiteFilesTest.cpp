#include "mrv/platform/SiteFiles.h"

#include "mrv/platform/Service.h"

#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using mrv::platform::test::TempHome;
namespace platform = mrv::platform;

namespace {

struct stat siteEntry(const std::filesystem::path& path)
{
    struct stat st{};
    ::lstat(path.c_str(), &st);
    return st;
}

} // namespace

// Whatever umask the program was started with, what it writes for the site
// has the suite's modes and, as root, the suite's group.
TEST(SiteFiles, TheSuitesModesAndGroupWhateverTheUmask)
{
    std::string error;
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_TRUE(platform::ensureSuiteUser(&error)) << error;
    }
    const auto group = platform::suiteGroup();
    for (const mode_t mask : {0000, 0022, 0077}) {
        SCOPED_TRACE(mask);
        TempHome home;
        const mode_t old = ::umask(mask);
        const auto folder = home.dir() / "a" / "b";
        const bool made = platform::makeSiteFolders(folder, &error);
        const int file = platform::openSiteFile(folder / "record", O_WRONLY | O_CLOEXEC);
        const int secret = platform::openSiteFile(folder / "secret", O_WRONLY | O_CLOEXEC, platform::kSecretFileMode);
        ::umask(old);
        ASSERT_TRUE(made) << error;
        ASSERT_GE(file, 0);
        ASSERT_GE(secret, 0);
        ::close(file);
        ::close(secret);
        const struct {
            std::filesystem::path path;
            mode_t mode;
        } cases[] = {{home.dir() / "a", 0770}, {folder, 0770}, {folder / "record", 0660}, {folder / "secret", 0600}};
        for (const auto& c : cases) {
            const struct stat st = siteEntry(c.path);
            EXPECT_EQ(st.st_mode & 07777, c.mode) << c.path;
            if (root) {
                EXPECT_EQ(st.st_gid, *group) << c.path;
            }
        }
        // An existing file is opened as it is; O_EXCL refuses it.
        ::chmod((folder / "record").c_str(), 0640);
        const int again = platform::openSiteFile(folder / "record", O_WRONLY | O_APPEND | O_CLOEXEC);
        EXPECT_GE(again, 0);
        ::close(again);
        EXPECT_EQ(siteEntry(folder / "record").st_mode & 07777, 0640u);
        EXPECT_EQ(platform::openSiteFile(folder / "record", O_WRONLY | O_EXCL | O_CLOEXEC), -1);
    }
}

TEST(SiteFiles, ALinkIsNeverGivenTheModes)
{
    TempHome home;
    const auto target = home.dir() / "target";
    ::close(::open(target.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    std::filesystem::create_symlink(target, home.dir() / "link");
    EXPECT_FALSE(platform::setSiteMode(home.dir() / "link", platform::kSiteFileMode));
    EXPECT_EQ(siteEntry(target).st_mode & 07777, 0600u);
}
