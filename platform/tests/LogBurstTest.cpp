#include "mrv/platform/LogBurst.h"
#include "mrv/platform/LogFiles.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

using mrv::platform::LogBurst;
using namespace std::chrono_literals;

TEST(LogBurst, OneLineWhenABurstBeginsAndOneCountWhenItEnds)
{
    LogBurst burst(10s);
    const auto t0 = LogBurst::Clock::now();
    EXPECT_TRUE(burst.note(1, t0));
    // Events closer than the quiet time belong to one burst, however long.
    for (int i = 1; i < 1000; ++i)
        EXPECT_FALSE(burst.note(1, t0 + i * 100ms));
    const auto last = t0 + 999 * 100ms;
    // Another kind has a burst of its own.
    EXPECT_TRUE(burst.note(2, last + 5s));
    EXPECT_EQ(burst.nextEnd(), last + 10s);
    EXPECT_TRUE(burst.ended(last + 9s).empty());
    const auto over = burst.ended(last + 10s);
    ASSERT_EQ(over.size(), 1u);
    EXPECT_EQ(over[0].kind, 1);
    EXPECT_EQ(over[0].count, 1000);
    EXPECT_EQ(over[0].began, t0);
    EXPECT_EQ(over[0].last, last);
    // Reported once; the next event begins a new burst.
    EXPECT_TRUE(burst.ended(last + 11s).empty());
    EXPECT_TRUE(burst.note(1, last + 20s));
}

// A service's log files used to pile up without bound: a file that reached
// its size rolled over into another, as many as the lines asked for.
TEST(LogFiles, AServicesLogsStayWithinTheirBoundTheOldestGoingFirst)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("mrv-logfiles-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const auto write = [&](const std::string& name, std::size_t bytes, int age) {
        std::ofstream(folder / name) << std::string(bytes, 'x');
        fs::last_write_time(folder / name, fs::file_time_type::clock::now() - std::chrono::hours(age));
    };
    // Six parts of 100 bytes, the newest the one being written; another
    // service's file and a link beside them.
    for (int n = 1; n <= 5; ++n)
        write("20260101-" + std::to_string(n) + ".log", 100, 10 - n);
    write("20260101.log", 100, 0);
    write("other.log", 1000, 20);
    fs::create_symlink(folder / "other.log", folder / "20251231.log");
    const auto mine = [](const std::string& name) { return name.rfind("2026", 0) == 0 || name.rfind("2025", 0) == 0; };
    const auto removed = mrv::platform::boundLogFiles(folder, mine, "20260101.log", 100);
    EXPECT_EQ(removed, (std::vector<std::string>{"20260101-1.log", "20260101-2.log"}));
    std::int64_t left = 0;
    for (const auto& e : fs::directory_iterator(folder))
        if (mine(e.path().filename().string()) && e.is_regular_file() && !e.is_symlink())
            left += static_cast<std::int64_t>(e.file_size());
    EXPECT_LE(left, mrv::platform::kLogFilesKept * 100);
    EXPECT_TRUE(fs::exists(folder / "20260101.log"));
    EXPECT_TRUE(fs::exists(folder / "other.log"));
    EXPECT_TRUE(fs::is_symlink(folder / "20251231.log"));
    fs::remove_all(folder);
}
