// mrvtool models | model against the shipped database and a gcab-made one.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <mrv/test/TestPaths.h>

namespace fs = std::filesystem;

namespace {

// The exit code stays -1 when the shell could not be started or the tool was ended by a signal, so
// a check against 0, 1 or 2 fails in both cases.
struct ToolRun {
    int exitCode = -1;
    std::string out; // stdout only
    std::string err;
};

ToolRun tool(const std::string& args)
{
    // popen hands back a single stream, so stderr takes a detour through a file. Keeping the two
    // apart lets the tests compare stdout exactly. The process id in the name separates test
    // processes running at the same time.
    const fs::path errFile = fs::temp_directory_path() / ("mrvtool-models-err-" + std::to_string(getpid()));
    const std::string cmd = std::string(mrv::test::program("mrvtool")) + " " + args + " 2>'" + errFile.string() + "'";
    ToolRun r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return r;
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0)
        r.out.append(buf.data(), n);
    // pclose waits for the tool to end, so the error file is complete when it is read below.
    const int status = pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream e(errFile);
    std::stringstream ss;
    ss << e.rdbuf();
    r.err = ss.str();
    fs::remove(errFile);
    return r;
}

// getline drops the newline, and a closing newline adds no empty entry: "a\nb\n" gives two lines.
// The row counts compared below rely on this.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> v;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        v.push_back(l);
    return v;
}

// Tests in one process share the same folder name, so SetUp empties it before use; a file left by
// an aborted run cannot leak into the next test.
class ModelsTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("mrvtool-models-" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    // A database of the given lines, packed by gcab.
    std::string database(const std::vector<std::string>& records)
    {
        std::ofstream text(dir_ / "models.txt", std::ios::binary);
        for (const auto& r : records)
            text << r << "\r\n";
        // gcab reads the file by its path, so the buffered records must be on disk before it
        // starts.
        text.close();
        const fs::path cab = dir_ / "test.bin";
        // With -n the cabinet stores the bare file name instead of the temporary path.
        const std::string cmd = "gcab -c -z -n '" + cab.string() + "' '" + (dir_ / "models.txt").string() + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
        return cab.string();
    }
    fs::path dir_;
};

// The part of a record after brand and model. It has no leading semicolon, so callers write
// "BRAND;MODEL;" in front of it.
const std::string kRest = "1;4;QCIF=176x144*4CIF=704x576*2;QCIF=176x120*4CIF=704x480*2;25;30;2;/admin;1;0;1;0;0;1;0;1;"
                          "0;4;1;6;0;0;500;;0;0;;425;7;0;0;0;0;1;0;0;0";

TEST_F(ModelsTool, ListsTheShippedDatabaseAndCountsItInAbout)
{
    const ToolRun models = tool("models");
    ASSERT_EQ(models.exitCode, 0) << models.err;
    const auto rows = lines(models.out);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front(), "AXIS;AXIS M1065-L Network Camera");
    for (const char* expected : {"3S;3S N1072", "MOBOTIX;MOBOTIX M25", "ARECONT;ARECONT AV2115", "CANON;CANON VB-H45",
                                 "MORVANE;MORVANE Virtual Matrix"})
        EXPECT_NE(std::find(rows.begin(), rows.end(), expected), rows.end()) << expected;

    const ToolRun about = tool("about");
    ASSERT_EQ(about.exitCode, 0);
    // The newlines on both sides pin the whole line: a count of 12 does not match "models=123".
    EXPECT_NE(about.out.find("\nmodels=" + std::to_string(rows.size()) + "\n"), std::string::npos) << about.out;
}

TEST_F(ModelsTool, ListsAGivenFileInFileOrder)
{
    // The brands are deliberately out of alphabetical order, so a listing that sorted them would
    // fail.
    const std::string file = database({"SONY;B1;" + kRest, "AXIS;A1;" + kRest, "CANON;B1;" + kRest});
    const ToolRun r = tool("models --file '" + file + "'");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "SONY;B1\nAXIS;A1\nCANON;B1\n");
}

TEST_F(ModelsTool, ModelPrintsEveryPropertyInInterfaceOrder)
{
    const std::string file = database({"AXIS;AXIS 241Q;" + kRest});
    // The lower-case name must find the record, while the output keeps the stored spelling.
    const ToolRun r = tool("model AXIS 'axis 241q' --file '" + file + "'");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto out = lines(r.out);
    ASSERT_EQ(out.size(), 45u) << r.out;
    // Output order is not record order: 25 and 30 are the fifth and sixth fields of kRest but are
    // printed first.
    EXPECT_EQ(out[0], "MaxFR0=25");
    EXPECT_EQ(out[1], "MaxFR1=30");
    EXPECT_EQ(out[2], "Brand=AXIS");
    EXPECT_EQ(out[3], "Model=AXIS 241Q");
    EXPECT_EQ(out[4], "HasPTZ=1");
    EXPECT_EQ(out[11], "NumOfCams=4");
    EXPECT_EQ(out[12], "Resolutions0=QCIF=176x144*4CIF=704x576*2");
    EXPECT_EQ(out[13], "Resolutions1=QCIF=176x120*4CIF=704x480*2");
    EXPECT_EQ(out.back(), "H265Capabilities=0");
}

TEST_F(ModelsTool, FailuresSayWhatFailed)
{
    const std::string file = database({"AXIS;A1;" + kRest});
    struct Case {
        std::string args;
        int exitCode;
        std::string message;
    };
    // Exit code 1 means the command ran and failed, 2 that its arguments were wrong. The cabinet
    // case uses the plain models.txt that database() leaves in the folder, so that call has to
    // come first.
    const Case cases[] = {
        {"model AXIS NOPE --file '" + file + "'", 1, "no model 'NOPE' of brand 'AXIS'"},
        {"models --file '" + (dir_ / "none.bin").string() + "'", 1, "cannot read the model database"},
        {"model AXIS A1 --file '" + (dir_ / "models.txt").string() + "'", 1, "not a cabinet"},
        {"model AXIS", 2, "usage: mrvtool model BRAND MODEL"},
        {"models extra", 2, "usage: mrvtool models"},
    };
    for (const auto& c : cases) {
        const ToolRun r = tool(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << ": " << r.err;
    }
}

} // namespace
