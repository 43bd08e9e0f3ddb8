// Runs the built mrvtool as a person would and checks its output contract.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
struct Result {
    int exitCode;
    std::string out;
};

Result run(const std::string& args, const std::string& env = {})
{
    std::string cmd = env + " " + MRVTOOL_PATH + " " + args + " 2>&1";
    Result r{-1, {}};
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return r;
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0)
        r.out.append(buf.data(), n);
    int status = pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}
} // namespace

TEST(Mrvtool, InitThenAboutDescribeTheInstallation)
{
    fs::path home = fs::temp_directory_path() / ("mrvtool-home-" + std::to_string(getpid()));
    fs::remove_all(home);
    std::string env = "MORVANE_HOME=" + home.string();
    Result init = run("init", env);
    ASSERT_EQ(init.exitCode, 0) << init.out;
    EXPECT_TRUE(fs::is_directory(home / "log"));
    Result about = run("about", env);
    ASSERT_EQ(about.exitCode, 0) << about.out;
    EXPECT_NE(about.out.find("home=" + home.string() + "\n"), std::string::npos) << about.out;
    EXPECT_NE(about.out.find("commands="), std::string::npos);
    fs::remove_all(home);
}

TEST(Mrvtool, UnknownCommandFailsWithOneLine)
{
    Result r = run("no-such-command");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.out.find("unknown command"), std::string::npos);
}
