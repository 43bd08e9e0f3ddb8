// mrvtool crc, b64 and key, run as a person would run them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <mrv/test/TestPaths.h>

namespace fs = std::filesystem;

namespace {

struct Outcome {
    int exitCode;
    std::string out; // stdout
    std::string err; // stderr
};

// The folder holds the three stream files that run() overwrites on the next call. Outcomes carry
// copies of their contents, so an earlier result stays valid and can be fed to a later run.
class SupportCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("mrvtool-support-" + std::to_string(getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The temporary stream is destroyed at the end of its statement, which flushes and closes the
    // file before the path is returned. The names stdin, stdout and stderr belong to run().
    fs::path write(const std::string& name, const std::string& bytes)
    {
        fs::path p = dir_ / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }

    static std::string slurp(const fs::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // Input comes from a file, so binary bytes pass the shell unchanged, and a command given no
    // input meets the end of file instead of waiting on a terminal.
    Outcome run(const std::string& args, const std::string& input = {})
    {
        const fs::path in = write("stdin", input);
        const std::string cmd = std::string(mrv::test::program("mrvtool")) + " " + args + " <" + in.string() + " >" +
                                (dir_ / "stdout").string() + " 2>" + (dir_ / "stderr").string();
        const int status = std::system(cmd.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(dir_ / "stdout"), slurp(dir_ / "stderr")};
    }

    fs::path dir_;
};

} // namespace

TEST_F(SupportCommands, Crc)
{
    const fs::path file = write("data", "123456789");
    // The first two cases agree, which fixes 04C11DB7 as the default polynomial. The register
    // starts at zero and is not inverted at the end, hence 0 for empty text.
    const struct {
        std::string args;
        std::string out;
    } cases[] = {
        {"--text 123456789", "crc=89A1897F\n"},
        {"--poly 04c11db7 --text 123456789", "crc=89A1897F\n"},
        {"--poly 0x04C11DB7 --file " + file.string(), "crc=89A1897F\n"},
        {"--text ''", "crc=00000000\n"},
        {"--poly 1 --text A", "crc=00000041\n"}, // polynomial 1 shifts the byte through
    };
    for (const auto& c : cases) {
        const Outcome r = run("crc " + c.args);
        EXPECT_EQ(r.exitCode, 0) << c.args << ": " << r.err;
        EXPECT_EQ(r.out, c.out) << c.args;
    }
}

TEST_F(SupportCommands, BadArgumentsFailWithOneLine)
{
    // Wrong usage exits with 2, a bad value or unreadable file with 1. The bad values lie just
    // past their limits: nine hexadecimal digits where eight fit, and offset 64 where 63 is the
    // highest.
    const struct {
        std::string args;
        int exitCode;
        std::string err;
    } cases[] = {
        {"crc", 2, "usage: mrvtool crc"},
        {"crc --text a --file b", 2, "usage: mrvtool crc"},
        {"crc --poly 123456789 --text a", 1, "--poly takes up to 8 hexadecimal digits"},
        {"crc --file /no/such/file", 1, "cannot read /no/such/file"},
        {"b64 encode --offset 64", 1, "--offset takes a number from 0 to 63"},
        {"b64 squeeze", 2, "usage: mrvtool b64"},
        {"key", 2, "usage: mrvtool key"},
    };
    for (const auto& c : cases) {
        const Outcome r = run(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << c.args << ": " << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.args << ": " << r.err;
    }
}

TEST_F(SupportCommands, Base64EncodeDecode)
{
    EXPECT_EQ(run("b64 encode", "foobar").out, "Zm9vYmFy\n");
    // The offset moves the alphabet index: "f" splits into 25 and 32, normally "Zg==", and adding
    // 1 gives 26 and 33, "ah==". Padding is not shifted.
    EXPECT_EQ(run("b64 encode --offset 1", "f").out, "ah==\n");
    EXPECT_EQ(run("b64 decode --offset 1", "ah==\n").out, "f");

    // Binary data, zero bytes included, round-trips through the tool.
    std::string binary;
    for (int i = 0; i < 256; ++i)
        binary += static_cast<char>(i);
    // With offset 17, indexes above 46 run past 63, so the round trip covers the end of the
    // alphabet too. The encoder's closing newline is passed on to the decoder as it is.
    const Outcome encoded = run("b64 encode --offset 17", binary);
    ASSERT_EQ(encoded.exitCode, 0) << encoded.err;
    const Outcome decoded = run("b64 decode --offset 17", encoded.out);
    ASSERT_EQ(decoded.exitCode, 0) << decoded.err;
    EXPECT_EQ(decoded.out, binary);

    // The asterisk is the fifth character, so the reported position counts from 1.
    const Outcome bad = run("b64 decode", "Zm9v*mFy");
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_EQ(bad.err, "mrvtool: not base64: character 5 is outside the alphabet\n");
}

TEST_F(SupportCommands, Key)
{
    // The dash makes the tool read the password from standard input. Comparing the whole output
    // also fixes the eight upper-case digits, leading zeros included.
    EXPECT_EQ(run("key -", "a\n").out, "key=A0000000\n");
    EXPECT_EQ(run("key -", "Secret!9\n").out, "key=6EDBF90A\n");
    EXPECT_EQ(run("key -", "\n").out, "key=00000004\n");
    // Never from the command line, where every user reads it.
    EXPECT_EQ(run("key Secret!9").exitCode, 2);
}
