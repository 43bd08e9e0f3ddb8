#include "mrv/platform/ServiceControl.h"
#include "mrv/platform/TrustedFile.h"

#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <thread>

using namespace std::chrono_literals;
using mrv::platform::isTrustedFile;
using mrv::platform::ServiceControl;
using mrv::platform::test::TempHome;
namespace fs = std::filesystem;

namespace {

void write(const fs::path& file, const std::string& text, mode_t mode)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
    ::chmod(file.c_str(), mode);
}

} // namespace

TEST(TrustedFile, OnlyFilesNobodyButRootOrTheOwnUserCanWrite)
{
    TempHome home;
    const fs::path file = home.dir() / "f";
    const struct {
        const char* what;
        mode_t mode;
        uid_t owner; // -1: the test's own user
        bool trusted;
    } cases[] = {
        {"0644", 0644, static_cast<uid_t>(-1), true},
        {"0755", 0755, static_cast<uid_t>(-1), true},
        {"group-writable", 0664, static_cast<uid_t>(-1), false},
        {"world-writable", 0646, static_cast<uid_t>(-1), false},
        {"another user's", 0644, 65534, false},
    };
    for (const auto& c : cases) {
        write(file, "x", c.mode);
        if (c.owner != static_cast<uid_t>(-1) && ::chown(file.c_str(), c.owner, static_cast<gid_t>(-1)) != 0) {
            EXPECT_NE(::geteuid(), 0u) << c.what;
            continue; // only root gives a file away
        }
        std::string why;
        EXPECT_EQ(isTrustedFile(file, &why), c.trusted) << c.what << ": " << why;
        EXPECT_EQ(why.empty(), c.trusted) << c.what;
        fs::remove(file);
    }
    fs::create_directories(home.dir() / "folder");
    EXPECT_FALSE(isTrustedFile(home.dir() / "folder"));
    EXPECT_FALSE(isTrustedFile(home.dir() / "missing"));
}

// A service description names what the service runs: one that others could
// have written starts nothing; nor does what a member put under a
// description's name where it could (a folder of its own making): a pipe,
// whose open for reading would hold the caller until a writer came, or a
// link to a description. The refusal says why.
TEST(TrustedFile, ServiceDescriptionsOthersCouldWriteStartNothing)
{
    TempHome home;
    ::setenv("MORVANE_SERVICE_BACKEND", "pidfiles", 1);
    const fs::path marker = home.dir() / "ran";
    const fs::path description = home.dir() / "run/services/planted.ini";
    write(description, "executable=/bin/sh\narg=-c\narg=touch " + marker.string() + "\n", 0664);
    ASSERT_EQ(::mkfifo((home.dir() / "run/services/piped.ini").c_str(), 0660), 0);
    ASSERT_EQ(::symlink(description.c_str(), (home.dir() / "run/services/linked.ini").c_str()), 0);
    const std::pair<const char*, const char*> refused[] = {
        {"planted", "written by its group"}, {"piped", "no regular file"}, {"linked", "is a link"}};
    for (const auto& [name, why] : refused) {
        std::string error;
        EXPECT_FALSE(ServiceControl::start(name, &error)) << name;
        EXPECT_NE(error.find("refused its description"), std::string::npos) << error;
        EXPECT_NE(error.find(why), std::string::npos) << error;
    }
    EXPECT_FALSE(fs::exists(marker));
    std::string error;
    ::chmod(description.c_str(), 0644);
    ServiceControl::start("planted", &error);
    for (int i = 0; i < 3000 && !fs::exists(marker); ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(fs::exists(marker)) << "the same description, written by the suite's user only, runs: " << error;
    ServiceControl::stop("planted", 10s, &error);
    ::unsetenv("MORVANE_SERVICE_BACKEND");
}
