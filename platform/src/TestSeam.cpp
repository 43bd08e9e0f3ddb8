/*
 * Hands out environment variables meant for tests, but withholds them from a process that a
 * systemd unit started under the suite's user.
 */
#include "mrv/platform/TestSeam.h"

#include "mrv/platform/SiteFiles.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>

namespace mrv::platform {

// With no suiteUser given, nothing is refused, even under a unit.
bool testSeamsAllowed(uid_t user, std::optional<uid_t> suiteUser, bool fromUnit)
{
    return !(fromUnit && suiteUser && user == *suiteUser);
}

std::optional<std::string> testSeam(const char* name)
{
    const char* value = std::getenv(name);
    // A variable set to nothing still counts as set and comes back as an empty string.
    if (!value)
        return std::nullopt;
    const char* invocation = std::getenv("INVOCATION_ID");
    const bool fromUnit = invocation && *invocation;
    // Outside a unit the user lookup is skipped, as the answer is true whatever it finds.
    if (testSeamsAllowed(::geteuid(), fromUnit ? suiteUser() : std::nullopt, fromUnit))
        return std::string(value);
    // Once per seam: some are read at every look at the clock.
    static std::mutex mutex;
    static std::set<std::string> logged;
    const std::lock_guard<std::mutex> lock(mutex);
    if (logged.insert(name).second)
        std::fprintf(stderr, "refusing the test variable %s: a service started by a unit ignores it\n", name);
    return std::nullopt;
}

} // namespace mrv::platform
