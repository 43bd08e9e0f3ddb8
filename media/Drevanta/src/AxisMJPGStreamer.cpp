/*
 * Opens separate HTTP connections for video and audio and copies each answer's body to its sink on
 * a thread of its own. OnConnect sends the requests and starts the threads, which then wait until
 * OnStart sets start_. Each thread works from a ThreadRecord whose callbacks are guarded by lock_.
 * OnDisconnect closes the connections, wakes and joins the threads, and resets both events for the
 * next Connect.
 */
#include "mrv/drevanta/AxisMJPGStreamer.h"

#include "mrv/url/Url.h"

#include "mrv/net/MRV_HTTPRequest.h"
#include "mrv/net/MRV_HTTPResponse.h"

#include <cstdio>
#include <strings.h>

namespace mrv::drevanta {

AxisMJPGStreamer::AxisMJPGStreamer() : AxisMJPGStreamer(0) {}

AxisMJPGStreamer::AxisMJPGStreamer(std::int32_t retryPauseMs) : retryPause_(retryPauseMs)
{
    props_.streamkind = 21;
    props_.vcodec = 28;
    props_.acodec = 0;
}

AxisMJPGStreamer::~AxisMJPGStreamer()
{
    AxisMJPGStreamer::OnDisconnect();
}

MobotixJPEG::MobotixJPEG()
{
    props_.streamkind = 25;
    props_.acodec = 0;
}

// Returns 0 with the connection left open for receiveLoop to read the body, or -1 on any failure,
// when closing it is left to the caller.
int AxisMJPGStreamer::request(net::MRV_TCPClient& connection, const std::string& host, std::int32_t port,
                              const std::string& target)
{
    // Replaced before the Host header is built, so both the connection and the header use 80.
    if (port == 0)
        port = 80;
    if (connection.Connect(host.c_str(), port, timeout_, nullptr) != 0)
        return -1;
    net::MRV_HTTPRequest req;
    auto build = [&] {
        req.SetCommand("GET");
        req.SetUri(target);
        // An absolute target is a request through a proxy: Host then names the server inside the
        // target, not the one connected to.
        if (target.find("http://") != std::string::npos) {
            mrv::url::Parts proxied;
            req.AddHeader("Host", mrv::url::split(target, proxied) ? mrv::url::hostHeader(proxied.host, proxied.port)
                                                                  : target);
            req.AddHeader("Proxy-Connection", "Keep-Alive");
        } else {
            req.AddHeader("Host", mrv::url::hostHeader(host, port));
        }
        req.AddHeader("Connection", "Keep-Alive");
    };
    build();
    net::MRV_HTTPResponse resp;
    if (req.SendRequest(&connection) != 0 || resp.ReceiveResponse(&connection) != 0)
        return -1;
    // One retry only, and only with a user name; a second 401 fails the status check below.
    if (resp.GetStatus() == 401 && !user_.empty()) {
        // Copied out first, because resp is reused for the second answer.
        const std::string challenge = resp.GetResponseHeader("WWW-Authenticate");
        connection.Disconnect();
        // Setting stop_ cuts the pause short and gives up the request.
        if (retryPause_ > 0 && stop_.wait(retryPause_))
            return -1;
        if (connection.Connect(host.c_str(), port, timeout_, nullptr) != 0)
            return -1;
        build();
        req.SetAuthorizationType(challenge.c_str());
        req.SetAuthorization(user_.c_str(), password_.c_str());
        if (req.SendRequest(&connection) != 0 || resp.ReceiveResponse(&connection) != 0)
            return -1;
    }
    if (resp.GetStatus() != 200)
        return -1;
    const std::string channels = resp.GetResponseHeader("x-mrv-channels");
    if (!channels.empty()) {
        char v[32] = {}, a[32] = {};
        // "video=x;audio=audio/basic" gives n = 2 and turns audio on, while "video=x" gives 1 and
        // leaves it off. The width 31 leaves room for the terminator in each buffer.
        const int n = std::sscanf(channels.c_str(), "video=%31[^;];audio=%31[^;]", v, a);
        if (n < 1)
            return -1;
        videoEnabled_ = 1;
        audioEnabled_ = n == 2 ? 1 : 0;
        if (n == 2)
            mapAudioName(a);
    }
    contentType_ = resp.GetResponseHeader("Content-Type").substr(0, 255);
    return 0;
}

// A nonzero AudioNameHook result means a derived class has dealt with the name. Otherwise the part
// behind the slash is looked up regardless of case: "audio/32kadpcm" gives 1. A name without a
// slash or not in the table gives 6.
void AxisMJPGStreamer::mapAudioName(const char* text)
{
    if (AudioNameHook(text))
        return;
    char name[32] = {};
    if (std::sscanf(text, "%*[^/]/%31[^\r\n]", name) != 1) {
        props_.acodec = 6;
        return;
    }
    struct Map { const char* name; std::int32_t id; };
    static constexpr Map kMap[] = {{"basic", 0}, {"32kadpcm", 1}, {"G723", 2}, {"24kadpcm", 2},
                                   {"16kadpcm", 3}, {"40kadpcm", 4}};
    props_.acodec = 6;
    for (const auto& m : kMap)
        if (strcasecmp(name, m.name) == 0) {
            props_.acodec = m.id;
            break;
        }
}

// A failed video request fails the whole Connect, but a failed audio request only leaves audio off
// and still returns 1.
std::int32_t AxisMJPGStreamer::OnConnect()
{
    OnDisconnect();
    std::lock_guard<std::mutex> connectGuard(connectLock_);
    videoEnabled_ = audioEnabled_ = 0;
    if ((flags_ & kFlagVideo) && !path_.empty()) {
        const std::string& target = relays_.empty() ? path_ : relayRequest_;
        if (request(video_, host_, port_, target) != 0) {
            video_.Disconnect();
            return 0;
        }
        videoEnabled_ = 1;
        {
            std::lock_guard<std::mutex> g(lock_);
            // Filled before the thread starts, since the thread gets only a pointer to the record.
            videoRecord_ = {kChannelVideo, &video_, videoSink_, control_, videoUser_, controlUser_};
        }
        try {
            videoThread_ = std::thread([this] { receiveLoop(&videoRecord_); });
        } catch (...) {
            video_.Disconnect();
            videoEnabled_ = 0;
        }
    }
    if ((flags_ & kFlagAudio) && !audioPath_.empty()) {
        if (request(audio_, audioHost_, audioPort_, audioPath_) != 0) {
            audio_.Disconnect();
        } else {
            audioEnabled_ = 1;
            {
                std::lock_guard<std::mutex> g(lock_);
                audioRecord_ = {kChannelAudio, &audio_, audioSink_, control_, audioUser_, controlUser_};
            }
            try {
                audioThread_ = std::thread([this] { receiveLoop(&audioRecord_); });
            } catch (...) {
                audio_.Disconnect();
                audioEnabled_ = 0;
            }
        }
    }
    return 1;
}

void AxisMJPGStreamer::receiveLoop(ThreadRecord* r)
{
    {
        // The callbacks of the record change under lock_ (OnCallBackChange)
        // while this thread starts.
        std::lock_guard<std::mutex> g(lock_);
        // Without a sink the thread ends here and reports no event.
        if (!r->sink)
            return;
    }
    // Result 0 means stop_, so a Disconnect before Start ends the thread without a started event.
    if (Event::waitAny(stop_, start_, -1) == 0)
        return;
    {
        std::lock_guard<std::mutex> g(lock_);
        if (r->control)
            r->control(r->controlUser, kEventStarted, r->channel);
    }
    char buffer[8192];
    int rc = 0;
    bool sinkStopped = false;
    for (;;) {
        rc = r->connection->receive(buffer, sizeof buffer);
        if (rc < 1)
            break;
        // lock_ is held during the sink call, so callbacks cannot change halfway through a
        // delivery. A sink must therefore not call anything that takes lock_, or it deadlocks.
        std::lock_guard<std::mutex> g(lock_);
        // Video blocks carry the answer's content type as their header; audio blocks carry null.
        void* header = r->channel == kChannelVideo ? static_cast<void*>(contentType_.data()) : nullptr;
        if (r->sink(r->sinkUser, header, buffer, rc) != 0) {
            sinkStopped = true;
            break;
        }
    }
    std::lock_guard<std::mutex> g(lock_);
    // OnStreamEnd runs only when reading ended the stream, not when the sink refused a block.
    if (!sinkStopped)
        OnStreamEnd(r->channel);
    std::int32_t event;
    if (!sinkStopped && rc == -101)
        event = kEventStopped;
    else if (!sinkStopped && rc == -102)
        event = kEventRemoteStopped;
    else
        event = stop_.isSet() ? kEventStopped : kEventError;
    if (r->control)
        r->control(r->controlUser, event, r->channel);
}

std::int32_t AxisMJPGStreamer::OnStart()
{
    // Gives a pending stop 100 ms to show; if it does, the threads are not released, yet the
    // result is still 1.
    if (!stop_.wait(100))
        start_.set();
    return 1;
}

// Runs with lock_ already held by the caller. Without a running thread nothing needs updating, as
// OnConnect copies the current callbacks into the record.
void AxisMJPGStreamer::OnCallBackChange()
{
    if (videoThread_.joinable()) {
        videoRecord_.sink = videoSink_;
        videoRecord_.sinkUser = videoUser_;
        videoRecord_.control = control_;
        videoRecord_.controlUser = controlUser_;
    }
    if (audioThread_.joinable()) {
        audioRecord_.sink = audioSink_;
        audioRecord_.sinkUser = audioUser_;
        audioRecord_.control = control_;
        audioRecord_.controlUser = controlUser_;
    }
}

void AxisMJPGStreamer::OnDisconnect()
{
    // Closing ends a blocked receive, and stop_ wakes a thread still waiting for Start; the joins
    // need both.
    video_.Disconnect();
    audio_.Disconnect();
    stop_.set();
    if (videoThread_.joinable())
        videoThread_.join();
    if (audioThread_.joinable())
        audioThread_.join();
    // Reset only after both joins, or a waiting thread could miss the stop; a start_ left set
    // would release the next Connect's threads before Start.
    stop_.reset();
    start_.reset();
}

} // namespace mrv::drevanta
