#include "mrv/drevanta/ciscortpstreamer.h"

#include "mrv/log/mrvlog.h"
#include "mrv/net/MRV_HTTPResponse.h"
#include "mrv/url/Url.h"

#include <cstdlib>

namespace mrv::drevanta {

template <class Rtsp> CiscoLoginStreamer<Rtsp>::~CiscoLoginStreamer()
{
    Rtsp::OnDisconnect();
    logout();
}

template <class Rtsp> void CiscoLoginStreamer<Rtsp>::prepare(const std::string& uri)
{
    request_.Reset();
    request_.SetCommand("GET");
    request_.SetVersion("HTTP/1.0");
    request_.SetUri(uri);
    if (!challenge_.empty()) {
        request_.SetAuthorizationType(challenge_.c_str());
        request_.SetAuthorization(this->user_.c_str(), this->password_.c_str());
    }
}

template <class Rtsp> bool CiscoLoginStreamer<Rtsp>::login()
{
    // The login goes in the query: percent-encoded, so that "&" or "=" in it
    // stay part of it.
    const std::string uri = "/System.xml?version=1.0&action=login&userName=" + url::encode(this->user_)
        + "&password=" + url::encode(this->password_);
    challenge_.clear();
    net::MRV_HTTPResponse answer;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (http_.Connect(this->host_.c_str(), httpPort_, 30000, nullptr) != 0)
            return false;
        prepare(uri);
        const bool answered = request_.SendRequest(&http_) == 0 && answer.ReceiveResponse(&http_) == 0;
        http_.Disconnect();
        if (!answered)
            return false;
        // The login goes with a request only once the camera asked for it.
        if (answer.GetStatus() != 401 || attempt > 0 || this->user_.empty())
            break;
        challenge_ = answer.GetResponseHeader("WWW-Authenticate");
        if (challenge_.empty())
            challenge_ = "Basic";
    }
    // The camera's id goes into the RTSP path and the logout's query: bounded
    // and percent-encoded, so that it can only ever be the parameter's value.
    const std::string id = answer.GetResponseHeader("sessionID");
    if (answer.GetStatus() != 200 || id.empty() || id.size() > kMaxSessionId)
        return false;
    session_ = "&sessionID=" + url::encode(id);
    return true;
}

template <class Rtsp> void CiscoLoginStreamer<Rtsp>::logout()
{
    if (!loggedIn_)
        return;
    loggedIn_ = false;
    if (http_.Connect(this->host_.c_str(), httpPort_, 5000, nullptr) != 0)
        return;
    prepare("/System.xml?version=1.0&action=logout" + session_);
    request_.SendRequest(&http_);
    http_.Disconnect();
}

template <class Rtsp> std::int32_t CiscoLoginStreamer<Rtsp>::OnConnect()
{
    OnDisconnect();
    std::string& path = this->path_;
    if (path.find(".sav") == std::string::npos) {
        if (const auto at = path.find("&HTTPPort="); at != std::string::npos) {
            httpPort_ = std::atoi(path.c_str() + at + 10);
            path.erase(at);
        }
        if (!login()) {
            mrv::log::ilog_info("Cisco login refused by %s", this->host_.c_str());
            return 0;
        }
        loggedIn_ = true;
        if (path.find("&sessionID=") == std::string::npos) {
            // In front of the channel when the path names one, else at its end.
            const auto channel = path.find("&ChannelID=");
            path.insert(channel == std::string::npos ? path.size() : channel, session_);
        }
    }
    // The RTSP connect begins with a teardown of its own, which must not end
    // the camera session just opened.
    connecting_ = true;
    const std::int32_t rc = Rtsp::OnConnect();
    connecting_ = false;
    return rc;
}

template <class Rtsp> void CiscoLoginStreamer<Rtsp>::OnDisconnect()
{
    Rtsp::OnDisconnect();
    if (!connecting_)
        logout();
}

template class CiscoLoginStreamer<axisrtpstreamer>;
template class CiscoLoginStreamer<AxisRTSPStreamer>;

} // namespace mrv::drevanta
