// The test run's last test: ends every process whose marking test program
// no longer runs, names each, and fails when there was one, since a test
// that leaves a process behind ends what it started too late.
#include "mrv/test/Leftovers.h"

#include <cstdio>

int main()
{
    const auto ended = mrv::test::endMarkedProcesses(false, true);
    for (const auto& line : ended)
        std::printf("left behind by a test program that ended: %s\n", line.c_str());
    std::printf("%zu processes left behind\n", ended.size());
    return ended.empty() ? 0 : 1;
}
