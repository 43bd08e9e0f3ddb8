#pragma once
// Handler for ONVIF devices: the generic camera commands become operations of
// the ONVIF client; any other URL is fetched as plain HTTP. The request
// always returns 0: a failed command leaves the answer "ERROR".
#include "Falloway/CNone.h"
#include "Falloway/UrlParts.h"

#include <Wendaro/MRV_Wendaro.h>

#include <memory>

namespace mrv::falloway {

class COnvif : public CNone {
public:
    COnvif();
    ~COnvif() override;

    void abort() override;
    void closeKeptRequest() override {}
    void rearm() override;
    int32_t request(const std::string& url, int32_t method, const char* body, size_t length) override;

    // The stream URL handed to the client for an "/onvifvideo?..." command.
    static std::string streamUrl(const UrlParts& parts);

private:
    int32_t command(std::string_view name, std::string_view query);

    struct Deleter {
        void operator()(wendaro::MRV_Wendaro* client) const { wendaro::DeleteWendaro(client); }
    };
    std::unique_ptr<wendaro::MRV_Wendaro, Deleter> m_client;
    UrlParts m_parts;
    std::string m_url;
};

} // namespace mrv::falloway
