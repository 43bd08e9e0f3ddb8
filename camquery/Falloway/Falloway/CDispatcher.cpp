#include "Falloway/CDispatcher.h"

#include "Falloway/UrlParts.h"

#include <mrv/net/RelayRequest.h>

namespace mrv::falloway {

CDispatcher::CDispatcher(std::string relays, int32_t brand)
    : m_relays(relays.substr(0, 1023))
    , m_brand(brand)
{
}

void CDispatcher::setProxy(std::string_view proxy)
{
    m_relayProxy.assign(proxy.substr(0, 1023));
}

std::string CDispatcher::relayUrl(const std::string& cameraUrl) const
{
    UrlParts parts;
    if (!splitUrl(cameraUrl, parts))
        return {};
    mrv::net::CamQueryRequest camera;
    camera.url = cameraUrl;
    camera.user = parts.user;
    camera.password = parts.password;
    camera.brand = m_brand;
    camera.keepAlive = m_keepAlive;
    camera.proxy = m_relayProxy;
    return mrv::net::MakeCamQueryUrl(m_relays, camera);
}

int32_t CDispatcher::request(const std::string& url, int32_t method, const char* body, size_t length)
{
    m_info = 0;
    const std::string target = relayUrl(url);
    if (target.empty()) {
        clearAnswer();
        return -1;
    }
    if (m_relays != m_previousRelays) {
        forgetKeptConnection();
        m_previousRelays = m_relays;
    }
    int32_t result = plainRequest(target, method, body, length);
    if (result == 0) {
        const auto error = withAnswer([](std::string_view a) { return mrv::net::ParseCamQueryAnswer(a); });
        if (error) {
            result = error->code;
            m_info = error->info;
        }
    }
    return result;
}

} // namespace mrv::falloway
