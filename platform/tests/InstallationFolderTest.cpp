/*
 * Checks how the installation root is found, how Windows-style names are mapped below it, and
 * which folders and modes are made there. The root is steered through an environment variable, so
 * each test sets or clears it before asking for a path.
 */
#include "mrv/platform/InstallationFolder.h"
#include "mrv/platform/SiteFiles.h"
#include "mrv/platform/SiteLayout.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using mrv::platform::InstallationFolder;
namespace fs = std::filesystem;

namespace {
// The variable belongs to the whole process. The guard clears it at the end of the scope and does
// not restore an earlier value.
struct HomeGuard {
    explicit HomeGuard(const char* value) { setenv("MORVANE_HOME", value, 1); }
    ~HomeGuard() { unsetenv("MORVANE_HOME"); }
};
} // namespace

TEST(InstallationFolder, EnvironmentNamesTheRoot)
{
    HomeGuard g("/opt/mrv/");
    // The trailing slash is dropped; a path that kept it would compare unequal.
    EXPECT_EQ(InstallationFolder::root(), fs::path("/opt/mrv"));
}

TEST(InstallationFolder, WithoutEnvironmentIsParentOfExecutableFolder)
{
    // The environment the tests were started in may already name a root.
    unsetenv("MORVANE_HOME");
    EXPECT_EQ(InstallationFolder::root(), InstallationFolder::executableDir().parent_path());
}

TEST(InstallationFolder, WindowsPathsJoinWithSlashesAndLogIsOneFolder)
{
    HomeGuard g("/opt/mrv");
    // A leading backslash does not make the name absolute, `LOG` is folded to `log`, and parent
    // steps are dropped, so the last case stays below the root.
    struct Case { const char* in; const char* out; } cases[] = {
        {"\\log\\", "/opt/mrv/log"},
        {"\\LOG\\20261216.log", "/opt/mrv/log/20261216.log"},
        {"\\tmp\\def.lng", "/opt/mrv/tmp/def.lng"},
        {"config.ini", "/opt/mrv/config.ini"},
        {"\\..\\..\\etc\\passwd", "/opt/mrv/etc/passwd"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InstallationFolder::path(c.in), fs::path(c.out)) << c.in;
}

TEST(InstallationFolder, EnsureLayoutCreatesTheStandardFolders)
{
    // The root does not exist at this point, so ensureLayout has to create it as well.
    fs::path dir = fs::temp_directory_path() / ("mrv-home-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    HomeGuard g(dir.c_str());
    std::string error;
    ASSERT_TRUE(InstallationFolder::ensureLayout(&error)) << error;
    for (const char* sub : {"log", "tmp", "run/locks", "run/mailslots", "registry", "lang"})
        EXPECT_TRUE(fs::is_directory(dir / sub)) << sub;
    fs::remove_all(dir);
}

// Whoever makes a shared folder of the installation first (the set-up, a
// service, an operator's program), it has the set-up's mode: a program that
// asks for less gets the layout's.
TEST(InstallationFolder, ASharedFolderMadeByAnyProgramHasTheSetUpsMode)
{
    fs::path dir = fs::temp_directory_path() / ("mrv-home-modes-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    HomeGuard g(dir.c_str());
    fs::create_directories(dir);
    for (const auto& folder : mrv::platform::siteLayout()) {
        // An empty relative path stands for the root itself, which was created above without the
        // layout's mode.
        if (folder.relative.empty())
            continue;
        SCOPED_TRACE(folder.relative);
        ASSERT_TRUE(mrv::platform::makeSiteFolders(dir / folder.relative));
        struct stat st{};
        ASSERT_EQ(::lstat((dir / folder.relative).c_str(), &st), 0);
        // The mask 07777 also compares the set-id and sticky bits, which 0777 would hide.
        EXPECT_EQ(st.st_mode & 07777, folder.mode);
    }
    EXPECT_EQ(mrv::platform::siteLayoutMode(dir / "run/locks"), mrv::platform::kSharedFolderMode);
    EXPECT_EQ(mrv::platform::siteLayoutMode(dir / "Records"), mrv::platform::kSiteFolderMode);
    fs::remove_all(dir);
}
