// "/onvifvideo?" stream URLs name a media profile, not a stream: the device is
// asked for the profile's stream address before a client connects.
#include "mrv/drevanta/Drevanta.h"

#include "Wendaro/MRV_Wendaro.h"

#include <cstring>

namespace mrv::drevanta {

std::string TranslateOnvifUrl(const std::string& url, const std::string& user, const std::string& password,
                              std::int32_t timeoutMs, const std::string& proxy)
{
    wendaro::MRV_Wendaro* translator = wendaro::CreateWendaro();
    if (!translator)
        return {};
    translator->SetCredentials(user.c_str(), password.c_str());
    translator->SetTimeout(timeoutMs);
    if (!proxy.empty())
        translator->SetProxy(proxy.c_str());
    char buffer[1024] = {};
    int length = sizeof buffer;
    const int rc = translator->ResolveStreamUrl(url.c_str(), buffer, &length);
    wendaro::DeleteWendaro(translator);
    if (rc != 0)
        return {};
    return std::string(buffer, strnlen(buffer, sizeof buffer));
}

} // namespace mrv::drevanta
