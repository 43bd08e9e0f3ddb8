#pragma once
// RTSP tunnelled over HTTP: a GET connection receives the RTSP answers and
// the interleaved media; each RTSP request goes base64-encoded in an HTTP
// POST carrying the same session cookie.
#include "mrv/drevanta/AxisRTSPStreamer.h"
#include "mrv/net/MRV_HTTPRequest.h"
#include "mrv/net/MRV_HTTPResponse.h"
#include "mrv/net/MRV_TCPClient.h"

#include <cstdint>
#include <mutex>
#include <string>

namespace mrv::drevanta {

class AxisRTPHTTPStreamer : public AxisRTSPStreamer {
public:
    // `postPerRequest` true: each RTSP request opens its own POST; false:
    // one long-lived POST.
    explicit AxisRTPHTTPStreamer(bool postPerRequest = true);
    ~AxisRTPHTTPStreamer() override;

    const std::string& sessionCookie() const { return cookie_; }

protected:
    void OnDisconnect() override;
    std::int32_t SendRequestSlot(net::MRV_HTTPRequest& request) override;
    std::int32_t OpenControlConnection() override;

private:
    void tunnelAuthorize(net::MRV_HTTPRequest& request, net::MRV_HTTPResponse* answer);

    net::MRV_HTTPRequest tunnel_;
    net::MRV_TCPClient post_;
    std::mutex tunnelLock_;
    bool postPerRequest_;
    std::int32_t tunnelAuthActive_ = 0, tunnelAuthRetried_ = 0;
    std::string cookie_;
};

} // namespace mrv::drevanta
