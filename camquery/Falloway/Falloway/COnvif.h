#pragma once
// Handler for ONVIF devices: the generic camera commands become operations of
// the ONVIF client; any other URL is fetched as plain HTTP. A failed request
// leaves the answer "ERROR" and reports its code as every handler does: -1
// for a refusal, a SOAP fault or an HTTP error status (the status is then the
// info of a plain fetch), else the HTTP layer's WinINet number (12017 after
// an abort, 12030 when the camera broke the connection, 12002 time-out ...).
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
