#pragma once
// Test seams: environment variables by which the tests steer a service (the
// drives it watches, its clock, its beeper, its service backend, its ticks).
// docs/ARCHITECTURE.md lists them. An installed service never obeys one: a
// process running as the suite's user from a systemd unit refuses every seam,
// so a variable left in a unit's or the manager's environment never changes
// what a real service does.
#include <sys/types.h>

#include <optional>
#include <string>

namespace mrv::platform {

// Whether a process may obey test seams: refused only when it runs as the
// suite's user (`suiteUser`, when the system has that user) and was started
// by a systemd unit (`fromUnit`: systemd gives every unit process
// INVOCATION_ID). The test site runs services as the suite's user too, but
// not from units, and keeps its seams.
bool testSeamsAllowed(uid_t user, std::optional<uid_t> suiteUser, bool fromUnit);

// The value of the seam `name`; nothing when it is unset, or when this
// process may not obey seams (then the refusal goes to the standard error,
// the unit's journal, once per seam).
std::optional<std::string> testSeam(const char* name);

} // namespace mrv::platform
