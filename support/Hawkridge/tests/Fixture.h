#pragma once
// Model database fixtures: the given lines packed by gcab into a cabinet in a
// folder of the test's own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace hawkridge_test {

namespace fs = std::filesystem;

class DbFolder {
public:
    DbFolder()
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::temp_directory_path()
               / ("hawkridge-" + std::to_string(getpid()) + "-" + info->test_suite_name() + "-" + info->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    ~DbFolder() { fs::remove_all(dir_); }
    const fs::path& dir() const { return dir_; }

    // Packs `bytes` (Windows-1252 text as stored) as the one member of
    // `name`, replacing an earlier file of that name.
    fs::path packText(const std::string& bytes, const std::string& name = "HAWKRIDGE.BIN") const
    {
        const fs::path member = dir_ / "models.txt";
        std::ofstream(member, std::ios::binary | std::ios::trunc) << bytes;
        const fs::path cab = dir_ / name;
        fs::remove(cab);
        const std::string cmd = "gcab -c -z -n '" + cab.string() + "' '" + member.string() + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
        return cab;
    }
    // Lines joined with CR LF, each line ended by one.
    fs::path pack(const std::vector<std::string>& lines, const std::string& name = "HAWKRIDGE.BIN") const
    {
        std::string text;
        for (const auto& l : lines)
            text += l + "\r\n";
        return packText(text, name);
    }

private:
    fs::path dir_;
};

// A complete record: brand and model, then fields 2 to 38 as given.
inline std::string record(const std::string& brand, const std::string& model, const std::string& rest)
{
    return brand + ";" + model + ";" + rest;
}

} // namespace hawkridge_test
