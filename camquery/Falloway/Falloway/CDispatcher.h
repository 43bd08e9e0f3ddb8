#pragma once
// Handler used while a relay is set: packs the camera request (URL,
// credentials, brand, keep-alive flag and proxy) into one "/camquery.cgi"
// request to the first relay of the list; each relay forwards to the next,
// and the last one talks to the camera with its own query object and the
// brand's translation.
#include "Falloway/CNone.h"

namespace mrv::falloway {

class CDispatcher : public CNone {
public:
    // `relays`: one relay "host[:port]" or several separated by '|'.
    CDispatcher(std::string relays, int32_t brand);

    int32_t request(const std::string& url, int32_t method, const char* body, size_t length) override;
    // The proxy travels to the last relay, which applies it to the camera
    // request; the connection to the first relay goes without it.
    void setProxy(std::string_view proxy) override;

    // Takes a new relay list; the kept connection goes at the next request.
    void setRelays(const std::string& relays) { m_relays = relays.substr(0, 1023); }

    // The URL of the request to the first relay for a camera URL.
    std::string relayUrl(const std::string& cameraUrl) const;

private:
    std::string m_previousRelays;
    std::string m_relays;
    int32_t m_brand;
    std::string m_relayProxy;
};

} // namespace mrv::falloway
