// Linked into every test program: at each failure of a test, prints the
// standard error of the programs the test ran so far (through the helpers
// that hand it to mrv::test::keepProgramOutput) and has not shown yet, so a
// child's sanitizer report or error message is there beside the failure.
#include "mrv/test/ProgramOutput.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <mutex>
#include <vector>

namespace {

struct Run {
    std::string program, ending, err;
};

std::mutex g_lock;
std::vector<Run> g_runs; // of the running test, not shown yet

// A report longer than this shows its end, where the summary is.
constexpr std::size_t kShown = 256 * 1024;

void keep(const std::string& program, const std::string& ending, const std::string& err)
{
    const std::lock_guard<std::mutex> hold(g_lock);
    g_runs.push_back({program, ending, err});
}

class ProgramOutputListener : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override
    {
        const std::lock_guard<std::mutex> hold(g_lock);
        g_runs.clear();
    }

    void OnTestPartResult(const testing::TestPartResult& result) override
    {
        if (!result.failed())
            return;
        std::vector<Run> runs;
        {
            const std::lock_guard<std::mutex> hold(g_lock);
            runs.swap(g_runs);
        }
        std::fflush(stdout);
        for (const Run& run : runs) {
            std::string err = run.err;
            if (err.size() > kShown)
                err = "[... the first " + std::to_string(err.size() - kShown) + " bytes left out ...]\n"
                      + err.substr(err.size() - kShown);
            if (err.back() != '\n')
                err += '\n';
            std::printf("--- standard error of %s (%s) ---\n%s--- end of the standard error of %s ---\n",
                        run.program.c_str(), run.ending.c_str(), err.c_str(), run.program.c_str());
        }
        std::fflush(stdout);
    }
};

[[maybe_unused]] const bool g_installed = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new ProgramOutputListener);
    mrv::test::programOutputSink().store(&keep);
    return true;
}();

} // namespace
