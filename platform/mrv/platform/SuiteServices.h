#pragma once
// The table of the suite's own services, by service name and by unit.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mrv::platform {

// The suite's own services: the service names its programs and clients use
// ("u_vssvcpro" ...: stored in settings and sent by peers) and the units they
// run as, in the order they are stopped.
struct SuiteService {
    const char* serviceName; // e.g. "u_vssvcpro"
    const char* unit;       // e.g. "corrimar"
};
const std::vector<SuiteService>& suiteServices();
// The unit of a suite service named by its service name (without regard to
// case, as service names are compared) or by its unit; nullopt for any other
// name.
std::optional<std::string> suiteServiceUnit(std::string_view name);

} // namespace mrv::platform
