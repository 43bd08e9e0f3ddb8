#pragma once
// The standard error of the programs a test runs, kept so that a failing
// test shows it: a child that failed (a sanitizer's report, an error it
// printed) is otherwise lost with the pipe that took it. The helpers that
// run programs for tests hand each run's standard error here; a test
// program's failure listener (ProgramOutputListener.cpp, linked into every
// test program) prints those of the failing test. Elsewhere (benchmarks,
// tools) nothing listens and nothing is kept. Header-only.
#include <atomic>
#include <string>
#include <vector>

namespace mrv::test {

// (what ran, how it ended, its standard error)
using ProgramOutputSink = void (*)(const std::string& program, const std::string& ending, const std::string& err);

inline std::atomic<ProgramOutputSink>& programOutputSink()
{
    static std::atomic<ProgramOutputSink> sink{nullptr};
    return sink;
}

// A command line as a failure names it: the program's file name and its
// first arguments.
inline std::string commandName(const std::vector<std::string>& argv)
{
    std::string text;
    for (const auto& a : argv) {
        const std::string word = text.empty() ? a.substr(a.rfind('/') + 1) : a;
        if (text.size() + word.size() > 160) {
            text += " ...";
            break;
        }
        text += (text.empty() ? "" : " ") + word;
    }
    return text;
}

// `ending` says how the run ended ("exit 66", "killed by signal 9", ...).
inline void keepProgramOutput(const std::string& program, const std::string& ending, const std::string& err)
{
    if (err.empty())
        return;
    if (const ProgramOutputSink sink = programOutputSink().load())
        sink(program, ending, err);
}

} // namespace mrv::test
