// The build step that turns data/models.txt into the database text: what it
// writes, and the lines it refuses.
#include "Fixture.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <fstream>
#include <sstream>
#include <string>
#include <mrv/test/TestPaths.h>

using namespace hawkridge_test;

namespace {

// Holds fields 2 to 38, so a brand and a model in front make a record of 39. Each resolution list
// has two entries and the default number 2, the highest that passes; IconNumber, field 21, is 1.
const std::string kLineRest = "0;1;640x480*1280x720*2;640x480*1280x720*2;25;30;2;/;0;0;0;1;0;1;0;1;1;1;1;1;0;0;0;;0;0;;394;"
                          "7;0;7;7;0;1;1;1;1";

// What one run of the tool left behind, read back from files so that a test can compare it after
// the process has ended.
struct Result {
    int exitCode;
    std::string output; // the text written
    std::string errors;
};

// Writes `source` unchanged, runs the real program through the shell and collects its exit code
// and both texts. File names are fixed, so runs in one folder must follow each other.
Result mkdb(const DbFolder& folder, const std::string& source)
{
    const auto src = folder.dir() / "models.src";
    const auto out = folder.dir() / "out.txt";
    const auto err = folder.dir() / "err.txt";
    std::ofstream(src, std::ios::binary | std::ios::trunc) << source;
    // Output left by an earlier run in this folder would otherwise pass for the output of a run
    // that wrote nothing.
    fs::remove(out);
    const std::string cmd = std::string(mrv::test::program("hawkridge_mkdb")) + " '" + src.string() + "' '" + out.string() + "' 2>'"
                            + err.string() + "'";
    // std::system returns a wait status, not the exit code itself; WEXITSTATUS below takes the
    // code out of it.
    const int status = std::system(cmd.c_str());
    const auto slurp = [](const fs::path& p) {
        std::stringstream ss;
        ss << std::ifstream(p, std::ios::binary).rdbuf();
        return ss.str();
    };
    // An output file that does not exist reads as an empty string.
    return {WEXITSTATUS(status), fs::exists(out) ? slurp(out) : "", slurp(err)};
}

TEST(Mkdb, WritesWindows1252LinesWithCrLfAndDropsComments)
{
    // One input line ends in CR LF and the other in a lone LF; both must come out with exactly one
    // CR LF.
    DbFolder folder;
    const Result r = mkdb(folder, "# fields...\n\nAXIS;Caméra;" + kLineRest + "\r\n# more\nCANON;C1;" + kLineRest + "\n");
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    // The two UTF-8 bytes of the accented letter become the single byte E9. The 'r' after it is no
    // hex digit, so it ends the escape.
    EXPECT_EQ(r.output, "AXIS;Cam\xE9ra;" + kLineRest + "\r\nCANON;C1;" + kLineRest + "\r\n");
}

TEST(Mkdb, RefusesLinesTheModelRecordOrTheDriversCouldNotUse)
{
    DbFolder folder;
    struct Case {
        const char* what;
        std::string source;
        const char* message;
    };
    // The tool reports the first check that fails, so each source is meant to reach the check its
    // message belongs to. For "38 fields" the cut at the last ';' removes field 38; "A1" and "a1"
    // collide because names are compared in upper case.
    const Case cases[] = {
        {"38 fields", "AXIS;A1;" + kLineRest.substr(0, kLineRest.rfind(';')), "38 fields, 39 expected"},
        {"frame rate not a number", "AXIS;A1;0;1;640x480*1;640x480*1;25fps;30;2;/;0;0;0;1;0;1;0;1;1;1;1;1;0;0;0;;0;0;;394;7;0;7;7;0;1;1;1;1",
         "field 6 (MaxFR0)"},
        {"flag of 2", "AXIS;A1;2;1;640x480*1;640x480*1;25;30;2;/;0;0;0;1;0;1;0;1;1;1;1;1;0;0;0;;0;0;;394;7;0;7;7;0;1;1;1;1",
         "must be 0 or 1"},
        {"default beyond the list", "AXIS;A1;0;1;640x480*2;640x480*2;25;30;2;/;0;0;0;1;0;1;0;1;1;1;1;1;0;0;0;;0;0;;394;7;0;7;7;0;1;1;1;1",
         "not an entry number"},
        {"lists of different shape", "AXIS;A1;0;1;CIF=352x288*1;352x240*1;25;30;2;/;0;0;0;1;0;1;0;1;1;1;1;1;0;0;0;;0;0;;394;7;0;7;7;0;1;1;1;1",
         "differ in shape"},
        {"icon of no model type", "AXIS;A1;0;1;640x480*1;640x480*1;25;30;2;/;0;0;0;1;0;1;0;1;1;1;1;10;0;0;0;;0;0;;394;7;0;7;7;0;1;1;1;1",
         "IconNumber 10 names no model type"},
        {"model twice", "AXIS;A1;" + kLineRest + "\nAXIS;a1;" + kLineRest, "listed twice"},
        {"no Windows-1252 form", "AXIS;A\xCE\xA9;" + kLineRest, "Windows-1252"},
        {"lower-case brand", "Axis;A1;" + kLineRest, "upper case"},
        {"'#' in a model name", "AXIS;A#1;" + kLineRest, "'#'"},
        {"no models", "# only a comment\n", "no models"},
    };
    // Output must stay empty even where a good line comes before the bad one, as in "model twice":
    // the tool writes only after all lines have passed.
    for (const auto& c : cases) {
        const Result r = mkdb(folder, c.source + "\n");
        EXPECT_EQ(r.exitCode, 1) << c.what;
        EXPECT_NE(r.errors.find(c.message), std::string::npos) << c.what << ": " << r.errors;
        EXPECT_TRUE(r.output.empty()) << c.what;
    }
}

} // namespace
