#include "mrv/drevanta/PelcoREST.h"

#include "mrv/drevanta/StreamIo.h"
#include "mrv/log/mrvlog.h"
#include "mrv/net/MRV_HTTPRequest.h"
#include "mrv/net/MRV_HTTPResponse.h"
#include "mrv/url/Url.h"

#include <climits>

#include <cstdlib>

namespace mrv::drevanta {
namespace {

// The text behind `key` and then `arrow` in a print_r style answer
// ("[key] => value"), up to the line end.
std::string itemOf(const std::string& body, const std::string& key, const std::string& arrow)
{
    auto at = body.find(key);
    if (at == std::string::npos)
        return {};
    at = body.find(arrow, at + key.size());
    if (at == std::string::npos)
        return {};
    at += arrow.size();
    const auto end = body.find_first_of("\r\n", at);
    std::string value = body.substr(at, end == std::string::npos ? std::string::npos : end - at);
    const auto first = value.find_first_not_of(" \t");
    return first == std::string::npos ? std::string() : value.substr(first);
}

} // namespace

PelcoREST::PelcoREST()
{
    props_.streamkind = 22;
    props_.vcodec = 29;
}

PelcoREST::~PelcoREST()
{
    teardown(true);
}

int PelcoREST::rest(const std::string& text, std::string* body, bool noAnswer)
{
    net::MRV_HTTPRequest request;
    request.SetCommand("GET");
    request.SetUri(_makelocationfromurl() + text);
    request.AddHeader("Host", hostHeader());
    if (!user_.empty())
        request.SetAuthorization(user_.c_str(), password_.c_str());
    request.AddHeader("Connection", "Keep-Alive");
    if (request.SendRequest(&rest_) != 0)
        return -1;
    if (noAnswer)
        return 0;
    net::MRV_HTTPResponse answer;
    if (answer.ReceiveResponse(&rest_) != 0)
        return -1;
    std::string content;
    const std::int32_t length = answer.GetResponseHeaderInt("content-length");
    if (!ReadBody(rest_, length, content))
        return -1;
    if (body) {
        if (length <= 0)
            return -1;
        *body = std::move(content);
    }
    return answer.GetStatus();
}

std::int32_t PelcoREST::OnConnect()
{
    teardown(false);
    std::lock_guard<std::mutex> connectGuard(connectLock_);
    if (rest_.Connect(host_.c_str(), port_ ? port_ : 80, timeout_, nullptr) != 0)
        return 0;
    std::string unicast;
    const bool multicast = _get_uri_param(path_, "UNICAST", unicast) && unicast == "0";
    std::string quality;
    if (!_get_uri_param(path_, "QUALITY", quality))
        quality = "low";
    std::string body;
    std::int32_t status;
    {
        std::lock_guard<std::mutex> g(restLock_);
        status = rest("api/videoOutput.php?action=connect&unicast=" + std::string(multicast ? "0" : "1") + "&quality="
                          + quality.substr(0, 15),
                      &body, false);
    }
    if (status != 200)
        return 0;
    const std::string transport = itemOf(body, "[transportURL]", "=>");
    url::Parts parts;
    if (!transport.empty() && url::split(transport, parts) && parts.host.size() <= 15 && parts.port > 0) {
        transportHost_ = parts.host;
        transportPort_ = parts.port;
    }
    std::string session = itemOf(body, "[sessionId]", "");
    const auto colon = session.find(':');
    sessionId_ = colon == std::string::npos ? std::string() : session.substr(colon + 1, 255);
    const std::string refresh = itemOf(body, "[refreshInterval]", "=>");
    const std::optional<int> seconds = mrv::url::leadingInt(refresh);
    // a refresh no int of milliseconds can hold keeps the default
    refreshMs_ = refresh.empty() || !seconds || *seconds > INT_MAX / 1000 || *seconds < INT_MIN / 1000 ? 450000 : *seconds * 1000;
    if (transportHost_.empty() || sessionId_.empty())
        return 0;
    // Datagrams count only when they come from the camera.
    rtp_.SetSourceFilter(ResolveDotted(host_).c_str());
    if (rtp_.Connect(transportHost_.c_str(), transportPort_, 30000, nullptr) != 0) {
        mrv::log::ilog_info("Pelco stream port %d cannot be opened", transportPort_);
        teardown(false);
        return 0;
    }
    return 1;
}

std::int32_t PelcoREST::OnStart()
{
    {
        std::lock_guard<std::mutex> g(restLock_);
        if (rest("api/streamControl.php?action=play&sessionId=uuid:" + sessionId_, nullptr, false) != 200)
            return 0;
    }
    stop_.reset();
    receiveEnded_.reset();
    try {
        receiveThread_ = std::thread([this] { receiveLoop(); });
        refreshThread_ = std::thread([this] { refreshLoop(); });
    } catch (...) {
        return 0;
    }
    return 1;
}

void PelcoREST::receiveLoop()
{
    {
        std::lock_guard<std::mutex> g(lock_);
        report(kEventStarted, kChannelVideo);
    }
    const int rc = ReceiveRtp(rtp_, 2048, [this] { return currentVideoSink(); });
    receiveEnded_.set();
    std::lock_guard<std::mutex> g(lock_);
    report(rc == 0 ? kEventStopped : kEventError, kChannelVideo);
}

void PelcoREST::refreshLoop()
{
    while (Event::waitAny(stop_, receiveEnded_, refreshMs_) == -1) {
        std::lock_guard<std::mutex> g(restLock_);
        if (rest_.Connect(host_.c_str(), port_ ? port_ : 80, timeout_, nullptr) == 0)
            rest("api/videoOutput.php?action=refreshSession&sessionId=uuid:" + sessionId_, nullptr, true);
        rest_.Disconnect();
    }
}

void PelcoREST::teardown(bool waitForConnect)
{
    stop_.set();
    {
        std::lock_guard<std::mutex> g(restLock_);
        if (!sessionId_.empty()) {
            rest_.Disconnect();
            if (rest_.Connect(host_.c_str(), port_ ? port_ : 80, timeout_, nullptr) == 0)
                rest("api/videoOutput.php?action=disconnect&sessionId=uuid:" + sessionId_, nullptr, true);
            sessionId_.clear();
        }
        rest_.Disconnect();
    }
    if (waitForConnect)
        connectIdle_.wait(-1);
    rtp_.Disconnect();
    spare_.Disconnect();
    if (receiveThread_.joinable())
        receiveThread_.join();
    if (refreshThread_.joinable())
        refreshThread_.join();
}

} // namespace mrv::drevanta
