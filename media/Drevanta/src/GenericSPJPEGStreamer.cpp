#include "mrv/drevanta/GenericSPJPEGStreamer.h"

#include "mrv/url/Url.h"

#include "mrv/net/MRV_HTTPRequest.h"
#include "mrv/net/MRV_HTTPResponse.h"

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace mrv::drevanta {

GenericSPJPEGStreamer::GenericSPJPEGStreamer(bool perPicture) : perPicture_(perPicture)
{
    props_.streamkind = 21;
    props_.vcodec = 28;
}

GenericSPJPEGStreamer::~GenericSPJPEGStreamer()
{
    GenericSPJPEGStreamer::OnDisconnect();
}

std::int32_t GenericSPJPEGStreamer::PeriodMs(std::int32_t fps)
{
    if (fps < 1)
        fps = 1;
    if (fps > 1000)
        fps = 1000;
    return 1000 / fps;
}

std::int32_t GenericSPJPEGStreamer::OnConnect()
{
    OnDisconnect();
    videoRunning_ = 0;
    if (!(flags_ & kFlagVideo) || path_.empty())
        return 1;
    if (connection_.Connect(host_.c_str(), port_ ? port_ : 80, timeout_, nullptr) != 0)
        return 0;
    connection_.Disconnect();
    videoRunning_ = 1;
    try {
        thread_ = std::thread([this] { poll(); });
    } catch (...) {
        videoRunning_ = 0;
        return 0;
    }
    return 1;
}

std::int32_t GenericSPJPEGStreamer::OnStart()
{
    start_.set();
    return 1;
}

void GenericSPJPEGStreamer::OnDisconnect()
{
    // The stop is raised before the connection is cut, so that whatever the
    // poll thread sees fail from then on counts as the stop and not as a
    // camera fault; the abort also keeps it from opening the next picture's
    // connection and waiting on that.
    stop_.set();
    connection_.Abort();
    if (thread_.joinable())
        thread_.join();
    connection_.ClearAbort();
    stop_.reset();
    start_.reset();
}

void GenericSPJPEGStreamer::poll()
{
    const auto fpsAt = path_.find("fps=");
    if (fpsAt != std::string::npos)
        fps_ = std::atoi(path_.c_str() + fpsAt + 4);
    const auto period = std::chrono::milliseconds(PeriodMs(fps_));
    if (Event::waitAny(stop_, start_, -1) == 0)
        return;
    const std::int32_t port = port_ ? port_ : 80;
    std::int32_t event = kEventError;
    auto finish = [&](std::int32_t e) {
        connection_.Disconnect();
        std::lock_guard<std::mutex> g(lock_);
        report(e, kChannelVideo);
    };
    if (connection_.Connect(host_.c_str(), port, timeout_, nullptr) != 0)
        return finish(stop_.isSet() ? kEventStopped : kEventError);
    net::MRV_HTTPRequest req;
    req.SetCommand("GET");
    req.SetUri(path_);
    req.AddHeader("Connection", "Keep-Alive");
    req.AddHeader("Host", mrv::url::hostHeader(host_, port));
    if (perPicture_ && !user_.empty())
        req.SetAuthorization(user_.c_str(), password_.c_str());
    {
        std::lock_guard<std::mutex> g(lock_);
        report(kEventStarted, kChannelVideo);
    }
    bool retried = false;
    int last = 0;
    auto next = std::chrono::steady_clock::now();
    char buffer[8192];
    for (;;) {
        net::MRV_HTTPResponse resp;
        if (req.SendRequest(&connection_) != 0) {
            event = stop_.isSet() ? kEventStopped : kEventError;
            break;
        }
        if (resp.ReceiveResponse(&connection_) != 0) {
            last = -102;
            event = stop_.isSet() ? kEventStopped : kEventRemoteStopped;
            break;
        }
        bool reopened = false;
        if (resp.GetStatus() == 401) {
            if (perPicture_ || user_.empty() || retried) {
                event = kEventError;
                break;
            }
            retried = true;
            connection_.Disconnect();
            if (connection_.Connect(host_.c_str(), port, timeout_, nullptr) != 0) {
                event = kEventError;
                break;
            }
            req.SetAuthorizationType(resp.GetResponseHeader("WWW-Authenticate").c_str());
            req.SetAuthorization(user_.c_str(), password_.c_str());
            reopened = true;
        } else {
            // Only pictures reach the sink: other answers are read and dropped.
            const bool picture = resp.GetStatus() == 200;
            const int announced = resp.GetResponseHeaderInt("Content-Length");
            int left = announced;
            int n = resp.ReceiveData(buffer, sizeof buffer);
            if (n < 1) {
                last = n == -101 ? -101 : -102;
                break;
            }
            for (;;) {
                if (picture) {
                    DrevantaSink sink;
                    void* user;
                    {
                        std::lock_guard<std::mutex> g(lock_);
                        sink = videoSink_;
                        user = videoUser_;
                    }
                    sink(user, nullptr, buffer, n);
                }
                left -= n;
                if (left <= 0)
                    break;
                n = resp.ReceiveData(buffer, left < static_cast<int>(sizeof buffer) ? left : sizeof buffer);
                if (n < 1) {
                    last = n;
                    break;
                }
            }
            if (perPicture_)
                connection_.Disconnect();
            if (left < 0 || announced == 0) {
                last = -102;
                break;
            }
            if (last < 0)
                break;
        }
        if (perPicture_ && !reopened) {
            if (connection_.Connect(host_.c_str(), port, timeout_, nullptr) != 0) {
                event = kEventError;
                break;
            }
        }
        next += period;
        const auto now = std::chrono::steady_clock::now();
        if (next < now)
            next = now;
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count();
        if (stop_.wait(static_cast<int>(wait))) {
            event = kEventStopped;
            last = 0;
            break;
        }
    }
    if (stop_.isSet() || last == -101)
        event = kEventStopped;
    else if (last == -102)
        event = kEventRemoteStopped;
    finish(event);
}

} // namespace mrv::drevanta
