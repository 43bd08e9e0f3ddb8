// A test that fails shows the standard error of the programs it ran; one
// that passes shows none. The cases run in a child of this program (the
// same test program, filtered to one case), whose output is what a person
// reading the failure would see.
#include <mrv/test/PeerProcess.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr const char* kChildCase = "MRV_PROGRAM_OUTPUT_CASE";

// The cases the child runs: a program that complains on its standard error
// and ends as told, then the test fails or not.
TEST(ProgramOutputChild, RunsAComplainingProgram)
{
    const char* which = std::getenv(kChildCase);
    if (!which)
        GTEST_SKIP() << "run by ProgramOutput.AFailingTestShowsTheStandardErrorOfItsPrograms";
    const std::string how = which;
    mrv::test::runProgram({"/bin/sh", "-c", "echo 'first report' >&2; exit 66"});
    mrv::test::runProgram({"/bin/sh", "-c", "echo 'second report' >&2; kill -9 $$"});
    mrv::test::runProgram({"/bin/sh", "-c", "exit 0"}); // nothing on its standard error
    if (how == "fails")
        ADD_FAILURE() << "the test fails";
}

} // namespace

TEST(ProgramOutput, AFailingTestShowsTheStandardErrorOfItsPrograms)
{
    struct Case {
        const char* how;
        bool shown;
    };
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    for (const Case c : {Case{"fails", true}, Case{"passes", false}}) {
        const auto child = mrv::test::runProgram({"/usr/bin/env", std::string(kChildCase) + "=" + c.how, self,
                                                  "--gtest_filter=ProgramOutputChild.RunsAComplainingProgram"});
        EXPECT_EQ(child.exit, c.shown ? 1 : 0) << c.how << "\n" << child.out;
        for (const char* line : {"--- standard error of sh -c echo 'first report' >&2; exit 66 (exit 66) ---\nfirst report\n",
                                 "--- standard error of sh -c echo 'second report' >&2; kill -9 $$ (killed by signal 9) ---\n"
                                 "second report\n"})
            EXPECT_EQ(child.out.find(line) != std::string::npos, c.shown) << c.how << ": " << line << "\n" << child.out;
        EXPECT_EQ(child.out.find("exit 0)"), std::string::npos) << "a program that said nothing is not shown\n"
                                                               << child.out;
    }
}
