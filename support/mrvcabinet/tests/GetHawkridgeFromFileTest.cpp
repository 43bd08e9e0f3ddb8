// GetHawkridgeFromFile against cabinets made by gcab, the usual packer.
#include "mrvcabinet.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Gives each test a scratch folder, with helpers that write files there and pack them into
// cabinets by running gcab through the shell. Members must be written before they are packed.
class Cabinets : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Process id and test name together keep tests that run at the same time out of each
        // other's folders.
        dir_ = fs::temp_directory_path()
               / ("mrvcabinet-" + std::to_string(getpid()) + "-"
                  + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path write(const std::string& name, const std::string& bytes)
    {
        fs::path p = dir_ / name;
        // The temporary stream closes at the end of this statement, so the bytes are in the file
        // before gcab or the extractor opens it.
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    // Packs the given members (already written into the folder) with gcab.
    fs::path pack(const std::string& cab, const std::vector<std::string>& members, bool compress = true)
    {
        // Changing folder first lets bare names work for the members and the cabinet. Names are
        // not quoted, so they must hold no blanks or shell characters.
        std::string cmd = "cd '" + dir_.string() + "' && gcab -c " + (compress ? "-z " : "") + cab;
        for (const auto& m : members)
            cmd += " " + m;
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
        return dir_ / cab;
    }

    fs::path dir_;
};

const std::string kText = "AXIS;AXIS M1065-L Network Camera;0;1\r\nAXIS;AXIS 241Q Video Server;0;4\r\n";

TEST_F(Cabinets, SizeProbeThenExactBufferExtractsTheMemberWithAZeroByte)
{
    for (bool compress : {true, false}) {
        write("db.txt", kText);
        const std::string cab = pack(compress ? "z.cab" : "plain.cab", {"db.txt"}, compress).string();
        const int n = GetHawkridgeFromFile(cab.c_str(), nullptr, 0);
        ASSERT_EQ(n, int(kText.size()) + 1);

        // The '#' filling makes sure the closing zero checked below was written by the extraction.
        std::vector<char> buf(n, '#');
        ASSERT_EQ(GetHawkridgeFromFile(cab.c_str(), buf.data(), n), 0);
        EXPECT_EQ(std::string(buf.data(), kText.size()), kText);
        EXPECT_EQ(buf.back(), '\0');
    }
}

TEST_F(Cabinets, ABufferOneShortIsReportedAndLeftUntouched)
{
    write("db.txt", kText);
    const std::string cab = pack("db.cab", {"db.txt"}).string();
    const int need = int(kText.size()) + 1;
    // The buffer sits inside a larger block whose guard bytes must survive.
    std::vector<char> block(need + 64, '#');
    // The buffer starts 32 bytes into the block and is told one byte less than needed, so a stray
    // write on either side, or a partial extraction, changes a '#'.
    EXPECT_EQ(GetHawkridgeFromFile(cab.c_str(), block.data() + 32, need - 1), need);
    EXPECT_EQ(std::string(block.begin(), block.end()), std::string(block.size(), '#'));
}

TEST_F(Cabinets, BadPathsAndFilesGiveMinusOne)
{
    write("db.txt", kText);
    pack("db.cab", {"db.txt"});
    const fs::path notCab = write("plain.txt", "this is no cabinet, just text\r\n");
    const std::string longName = (dir_ / std::string(256, 'n')).string();
    // The folder part counts its slash: 261 characters against a limit of 259. The file name above
    // has 256 against 255.
    const std::string longFolder = std::string(260, 'd') + "/db.cab";
    std::vector<char> buf(4096);

    struct Case {
        const char* what;
        std::string path;
    };
    const Case cases[] = {
        {"missing file", (dir_ / "none.cab").string()},
        {"not a cabinet", notCab.string()},
        {"empty file", write("empty.cab", "").string()},
        {"file name only", "db.cab"}, // exists in the working folder below
        {"file name too long", longName},
        {"folder too long", longFolder},
        {"folder only", dir_.string() + "/"},
    };
    const fs::path before = fs::current_path();
    // With this folder current, "db.cab" could be opened, so its -1 comes from the missing folder
    // part. The checks in the loop do not end the test on failure, so the old working folder is
    // always restored after it.
    fs::current_path(dir_);
    for (const auto& c : cases) {
        EXPECT_EQ(GetHawkridgeFromFile(c.path.c_str(), nullptr, 0), -1) << c.what;
        EXPECT_EQ(GetHawkridgeFromFile(c.path.c_str(), buf.data(), int(buf.size())), -1) << c.what;
    }
    fs::current_path(before);
}

TEST_F(Cabinets, FurtherMembersFollowEachWithItsZeroByteAndNeverOverrun)
{
    write("a.txt", "first");
    write("b.txt", "second!");
    const std::string cab = pack("two.cab", {"a.txt", "b.txt"}).string();
    const int n = GetHawkridgeFromFile(cab.c_str(), nullptr, 0);
    // "first" takes 5 + 1 bytes and "second!" 7 + 1, so the probe reports 14 for both members
    // together.
    ASSERT_EQ(n, 6 + 8);
    std::vector<char> block(n + 16, '#');
    // With 13 bytes the first member alone would fit, yet the answer is the full size again.
    EXPECT_EQ(GetHawkridgeFromFile(cab.c_str(), block.data(), n - 1), n);
    EXPECT_EQ(block[n - 1], '#');
    ASSERT_EQ(GetHawkridgeFromFile(cab.c_str(), block.data(), n), 0);
    // The explicit length of 14 keeps the zero between the members and the one at the end in the
    // comparison.
    EXPECT_EQ(std::string(block.data(), n), std::string("first\0second!\0", 14));
    EXPECT_EQ(block[n], '#');
}

} // namespace
