// Linked into every test program: ends what earlier test programs left
// behind, marks this program's environment, and at its normal end ends
// what it left itself (mrv/test/Leftovers.h).
#include "mrv/test/Leftovers.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

long g_owner = 0;

[[maybe_unused]] const bool g_marked = [] {
    mrv::test::endMarkedProcesses(false, true);
    g_owner = ::getpid();
    ::setenv(mrv::test::kOwnerVariable, mrv::test::markOf(g_owner).c_str(), 1);
    // Only the marking program: a child it forked that ends through exit()
    // leaves its parent's processes alone.
    std::atexit([] {
        if (::getpid() == g_owner)
            mrv::test::endMarkedProcesses(true, false);
    });
    return true;
}();

} // namespace
