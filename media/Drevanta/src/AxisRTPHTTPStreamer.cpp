// RTSP tunnelled over HTTP: the GET connection, the POSTs and their session cookie.
#include "mrv/drevanta/AxisRTPHTTPStreamer.h"

#include "mrv/url/Url.h"

#include <cstdio>
#include <memory>
#include <sys/random.h>

namespace mrv::drevanta {

AxisRTPHTTPStreamer::AxisRTPHTTPStreamer(bool postPerRequest) : postPerRequest_(postPerRequest) {}

AxisRTPHTTPStreamer::~AxisRTPHTTPStreamer()
{
    // The reader thread uses this object's connections, so it is stopped here, before the members
    // it works on are destroyed.
    AxisRTPHTTPStreamer::OnDisconnect();
}

void AxisRTPHTTPStreamer::tunnelAuthorize(net::MRV_HTTPRequest& request, net::MRV_HTTPResponse* answer)
{
    authorize(request, answer);
}

std::int32_t AxisRTPHTTPStreamer::OpenControlConnection()
{
    // Goes round at most twice: the first 401 sets both auth flags and starts again with a new
    // connection and a fresh request, which then carries credentials. A second 401 clears the
    // retry flag and gives up.
    for (;;) {
        auto get = std::make_unique<net::MRV_TCPClient>();
        {
            std::lock_guard<std::mutex> g(tunnelLock_);
            if (get->Connect(host_.c_str(), port_ ? port_ : 80, timeout_, nullptr) != 0)
                return 0;
        }
        // The cookie ties GET and POST together; 64 random bits keep other
        // clients from joining the session.
        std::uint64_t r = 0;
        if (getrandom(&r, sizeof r, 0) != sizeof r)
            r = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&r)) ^ 0x9E3779B97F4A7C15ull;
        char cookie[24];
        std::snprintf(cookie, sizeof cookie, "%016llx", static_cast<unsigned long long>(r));
        cookie_ = cookie;
        tunnel_ = net::MRV_HTTPRequest();
        tunnel_.AddHeader("Accept", "application/x-rtsp-tunnelled");
        tunnel_.AddHeader("x-sessioncookie", cookie_);
        tunnel_.base64Body = 1;
        tunnel_.SetCommand("GET");
        if (path_.find("://") != std::string::npos) {
            mrv::url::Parts target;
            tunnel_.AddHeader("Host", mrv::url::split(path_, target) ? mrv::url::hostHeader(target.host, target.port)
                                                                     : _geturl(0, path_));
        }
        std::string uri = path_;
        // The codec hint is meant for this client, so it is cut off together with the separator
        // before it: in "/a?forcecodec=h264" the match is at 3 and the path shrinks to 2
        // characters, "/a". Whatever follows the hint goes too.
        if (const auto pos = uri.find("forcecodec="); pos != std::string::npos)
            uri.resize(pos > 0 ? pos - 1 : 0);
        tunnel_.SetUri(uri.empty() ? "/" : uri);
        if (tunnelAuthActive_)
            tunnelAuthorize(tunnel_, nullptr);
        net::MRV_HTTPResponse resp;
        if (tunnel_.SendRequest(get.get()) != 0 || resp.ReceiveResponse(get.get()) != 0)
            return 0;
        if (resp.GetStatus() == 200) {
            setControlConnection(std::move(get));
            // The same request object, with its cookie and URI, now turns into the POST that
            // SendRequestSlot fills again for each RTSP request.
            tunnel_.SetCommand("POST");
            tunnel_.AddHeader("Content-Type", "application/x-rtsp-tunnelled");
            tunnel_.AddHeader("Accept", "");
            return 1;
        }
        if (resp.GetStatus() == 401 && !tunnelAuthRetried_) {
            tunnelAuthActive_ = tunnelAuthRetried_ = 1;
            tunnelAuthorize(tunnel_, &resp);
            continue;
        }
        tunnelAuthRetried_ = 0;
        return 0;
    }
}

std::int32_t AxisRTPHTTPStreamer::SendRequestSlot(net::MRV_HTTPRequest& request)
{
    if (authActive_)
        authorize(request, nullptr);
    std::lock_guard<std::mutex> g(tunnelLock_);
    if (post_.GetState() == 0 || postPerRequest_) {
        if (post_.Connect(host_.c_str(), port_ ? port_ : 80, timeout_, nullptr) != 0)
            return 0;
        // A new connection has seen no header yet, so the next send must be a full POST and not a
        // bare body.
        tunnel_.bodyOnly = 0;
        tunnel_.autoContentLength = 1;
    }
    tunnel_.SetContent(nullptr, 0);
    tunnel_.AddRequest(request);
    if (tunnelAuthActive_ && !tunnel_.bodyOnly)
        tunnelAuthorize(tunnel_, nullptr);
    // A lasting POST carries requests not yet known, so a fixed length is announced once and later
    // requests follow as body only.
    if (!postPerRequest_ && !tunnel_.bodyOnly) {
        tunnel_.autoContentLength = 0;
        tunnel_.AddHeader("Content-Length", 32767);
    }
    if (tunnel_.SendRequest(&post_) != 0) {
        // Closing makes the next call connect again and send a full header instead of going on in
        // a broken POST.
        post_.Disconnect();
        return 0;
    }
    if (!postPerRequest_)
        tunnel_.bodyOnly = 1;
    return 1;
}

void AxisRTPHTTPStreamer::OnDisconnect()
{
    std::lock_guard<std::mutex> serial(disconnectLock_);
    const auto control = controlConnection();
    // TEARDOWN needs the connections, so it goes out before they close; clearing sessionOpen_
    // keeps a repeated call from sending another.
    if (control && sessionOpen_)
        singleRequest("TEARDOWN", false);
    sessionOpen_ = false;
    post_.Disconnect();
    if (control)
        control->Disconnect();
    { std::lock_guard<std::mutex> g(tunnelLock_); }
    // The control connection is closed before this join, since the reader may be blocked in a
    // receive on it. The pointer is reset only afterwards, because the reader uses it until it
    // ends.
    AxisRTSPStreamer::StopReceivers();
    setControlConnection(nullptr);
    description_.clear();
}

} // namespace mrv::drevanta
