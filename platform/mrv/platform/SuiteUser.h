#pragma once
// The system user the installed services run as.
#include <string>

namespace mrv::platform {

// The system user every installed service runs as; made by -install when
// missing.
inline constexpr const char* kServiceUser = "morvane";
// Makes that user, with a group of its name, when the system lacks it
// (-install does; so do the tests that run processes as that user). Needs
// root.
bool ensureSuiteUser(std::string* error = nullptr);

} // namespace mrv::platform
