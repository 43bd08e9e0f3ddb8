#include "mrv/platform/SuiteServices.h"

#include <strings.h>

namespace mrv::platform {

const std::vector<SuiteService>& suiteServices()
{
    static const std::vector<SuiteService> services{
        {"u_vssvcpro", "corrimar"},              // recording and event service
        {"u_vssvcpubpro", "lindqvar"},           // publishing service
        {"u_diskmonpro", "brastel"},             // disk monitor service
        {"u_vssvcsmspro", "mellory"},            // SMS service
        {"u_vssvcsuppro", "tebbrin"},            // supervision service
        {"u_vsvssvc", "thornvale"},              // stream relay service
        {"VZEMBINSVC", "zennor"},                // virtual I/O input service
        {"MRVVPNClientSvc", "quarrendon"},       // VPN client service
        {"MRVPnPClientSvc", "mrvpnpclientsvc"},  // plug-and-play client service
    };
    return services;
}

std::optional<std::string> suiteServiceUnit(std::string_view name)
{
    const std::string text(name);
    for (const SuiteService& service : suiteServices()) {
        if (::strcasecmp(text.c_str(), service.serviceName) == 0 || text == service.unit)
            return std::string(service.unit);
    }
    return std::nullopt;
}

} // namespace mrv::platform
