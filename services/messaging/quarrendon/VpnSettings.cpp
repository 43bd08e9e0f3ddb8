#include "VpnSettings.h"

#include "mrv/platform/Registry.h"

namespace mrv::quarrendon {

VpnSettings VpnSettings::read()
{
    const platform::Registry registry;
    VpnSettings s;
    const auto text = [&](const char* name, const QString& fallback) {
        const auto value = registry.readString(platform::kSuiteKey, name);
        return value ? QString::fromStdString(*value) : fallback;
    };
    s.lookupServiceURL = text(kLookupServiceURL, s.lookupServiceURL);
    s.platformVPNAddress = text(kPlatformVPNAddress, s.platformVPNAddress);
    s.dialUserName = text(kDialUserName, s.dialUserName);
    s.dialPassword = text(kDialPassword, s.dialPassword);
    s.systemId = text(kSystemID, s.systemId);
    s.dialCommand = text(kDialCommand, s.dialCommand).trimmed();
    return s;
}

} // namespace mrv::quarrendon
