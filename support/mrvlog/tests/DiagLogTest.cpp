// The diagnostic log as its callers write to it: printf-style formats that
// end their line with "\n", texts of peers that hold control characters.
#include "mrv/log/mrvlog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

TEST(DiagLog, AFormatsOwnLineEndEndsTheLineAndAPeersTextStaysOnIt)
{
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("mrvlog-test-" + std::to_string(::getpid()) + ".log");
    std::filesystem::remove(file);
    ::setenv("MORVANE_DIAGLOG", file.c_str(), 1);
    mrv::log::ilog_reopen();
    mrv::log::ilog_info("Resynched\n");
    mrv::log::ilog_info("answer %s\r\n", "200 OK\r\nforged");
    mrv::log::ilog_info("no line end");
    ::unsetenv("MORVANE_DIAGLOG");
    mrv::log::ilog_reopen();
    std::ifstream in(file);
    std::stringstream all;
    all << in.rdbuf();
    std::filesystem::remove(file);
    std::istringstream lines(all.str());
    std::string line;
    const char* wanted[] = {"Resynched", "answer 200 OK\\r\\nforged", "no line end"};
    for (const char* w : wanted) {
        ASSERT_TRUE(std::getline(lines, line)) << all.str();
        // After the time stamp and its space.
        EXPECT_EQ(line.substr(line.find(' ', line.find(' ') + 1) + 1), w) << line;
    }
    EXPECT_FALSE(std::getline(lines, line)) << all.str();
}

} // namespace
