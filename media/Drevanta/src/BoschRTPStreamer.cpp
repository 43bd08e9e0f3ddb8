/*
 * Plays streams through the RCP+ library's streamer while the suite's own RTSP client does the
 * network work beneath it. RtspSource wraps that client and is offered to the library through a
 * factory; it passes on packets with their length, and stream events as null pointers with a
 * length of zero or less. BoschRTPStreamer gets the library's callbacks in OnData, sends packets
 * to the host's sinks and turns the special lengths back into events. Media type 1 is video and 2
 * is audio throughout.
 */
#include "mrv/drevanta/BoschRTPStreamer.h"

#include "mrv/drevanta/axisrtpstreamer.h"
#include "mrv/pellworth/StreamHeaders.h"

#include <memory>
#include <mutex>

namespace mrv::drevanta {
namespace {

// The RTP connection under the RCP+ library's streamer: the suite's own RTSP
// client, whose packets and events it hands on.
class RtspSource : public rcpplus::RTPSource {
public:
    ~RtspSource() override { RtspSource::Close(); }

    bool Open(const std::string& url, const std::string& user, const std::string& password, std::int32_t timeoutMs,
              std::int32_t selector, std::uint32_t flags, Deliver deliver) override
    {
        // The reverse of SelectorOf: 1 is unicast, 2 is multicast, and 4, like any other value,
        // means interleaved.
        const std::int32_t type = selector == 1 ? kTransportUnicast
                                  : selector == 2 ? kTransportMulticast
                                                  : kTransportInterleaved;
        client_ = CreateDrevanta(kBrandGeneric, type);
        if (!client_)
            return false;
        // Must be set before the callbacks are registered and the client connects, because
        // onVideo, onAudio and onEvent call it without a test.
        deliver_ = std::move(deliver);
        client_->SetStreamControl(&RtspSource::onEvent, this);
        client_->SetVideoRecivedCallback(&RtspSource::onVideo, this);
        client_->SetAudioRecivedCallback(&RtspSource::onAudio, this);
        if (client_->Connect(url.c_str(), nullptr, user.c_str(), password.c_str(), flags, timeoutMs) != 1
            || client_->Start() != 1) {
            Close();
            return false;
        }
        return true;
    }

    // From the codec configuration of the session description (H.264
    // parameter sets, MPEG-4 configuration), which the RTSP client keeps as
    // its parameter block: a 32-bit length, then the configuration.
    bool PictureSize(std::int32_t& width, std::int32_t& height) const override
    {
        // The cast of a null pointer gives null, so a source that is not open answers false here.
        // Width and height are written only on success.
        const auto* rtsp = dynamic_cast<const axisrtpstreamer*>(client_);
        if (!rtsp)
            return false;
        const std::vector<std::uint8_t>& block = rtsp->parameterBlock();
        if (block.size() <= 4)
            return false;
        _Drevantamproperties props{};
        client_->GetProperties(&props);
        if (props.vcodec != 31 && props.vcodec != 29)
            return false;
        int w = 0, h = 0;
        if (!pellworth::AnnouncedPictureSize(block.data() + 4, static_cast<int>(block.size() - 4), props.vcodec == 31,
                                             w, h))
            return false;
        width = w;
        height = h;
        return true;
    }

    void Close() override
    {
        // Clearing the pointer lets Close run again, as it does when the destructor follows a
        // failed Open.
        if (client_) {
            client_->Disconnect();
            DeleteDrevanta(client_);
            client_ = nullptr;
        }
    }

private:
    static std::int32_t onVideo(void* user, void* header, void* data, std::int32_t length)
    {
        static_cast<RtspSource*>(user)->deliver_(1, header, data, length);
        return 0;
    }
    static std::int32_t onAudio(void* user, void* header, void* data, std::int32_t length)
    {
        static_cast<RtspSource*>(user)->deliver_(2, header, data, length);
        return 0;
    }
    static std::int32_t onEvent(void* user, std::int32_t event, std::int32_t channel)
    {
        // Each channel other than audio counts as video. Events not listed below, such as a start,
        // are not passed on; OnConnect reports the start itself.
        const std::int32_t media = channel == kChannelAudio ? 2 : 1;
        auto* self = static_cast<RtspSource*>(user);
        if (event == kEventStopped)
            self->deliver_(media, nullptr, nullptr, 0);
        else if (event == kEventRemoteStopped)
            self->deliver_(media, nullptr, nullptr, -2);
        else if (event == kEventError)
            self->deliver_(media, nullptr, nullptr, -1);
        return 0;
    }

    MRV_Drevanta* client_ = nullptr;
    Deliver deliver_;
};

std::unique_ptr<rcpplus::RTPSource> makeRtspSource()
{
    return std::make_unique<RtspSource>();
}

} // namespace

BoschRTPStreamer::BoschRTPStreamer(std::int32_t transport)
    : selector_(SelectorOf(transport))
{
    // A factory that is already installed stays in force, so RtspSource is used only where nobody
    // has set another one.
    if (!rcpplus::GetRTPSourceFactory())
        rcpplus::SetRTPSourceFactory(&makeRtspSource);
    props_.streamkind = 22;
    props_.vcodec = 30;
    props_.acodec = 0;
    props_.vformatlen = 8;
    // The properties point into this object, so they must not be used after it is gone.
    props_.vformat = format_;
    streamer_.SetRTPCallback(&BoschRTPStreamer::OnData, this);
}

BoschRTPStreamer::~BoschRTPStreamer()
{
    BoschRTPStreamer::OnDisconnect();
}

std::int32_t BoschRTPStreamer::SelectorOf(std::int32_t transport)
{
    switch (transport) {
    case kTransportMulticast: return 2;
    case kTransportUnicast: return 1;
    default: return 4;
    }
}

std::int32_t BoschRTPStreamer::OnConnect()
{
    // Drops an earlier connection before its settings are overwritten; the callbacks read props_
    // while packets arrive.
    OnDisconnect();
    // The path alone selects the codec, and "/mpeg4" wins if both names occur. With neither, the
    // codec of the constructor or of the previous connect stays.
    if (path_.find("/mpeg4") != std::string::npos) {
        props_.vcodec = 30;
        props_.vpayload = 34;
    } else if (path_.find("/h264") != std::string::npos) {
        props_.vcodec = 31;
        props_.vpayload = 35;
    }
    props_.vclock = 90000;
    const std::string url = scheme_ + "://" + host_ + path_;
    const std::int32_t port = port_ > 0 ? port_ : 80;
    if (streamer_.ConnectVideo(url.c_str(), port, user_.c_str(), password_.c_str(), timeout_, selector_, flags_) == 0) {
        connected_ = false;
        return 0;
    }
    connected_ = true;
    format_[1] = streamer_.GetVideoResolution() == 8 ? 1 : 0;
    if (IsVideoEnabled())
        report(kEventStarted, kChannelVideo);
    if (IsAudioEnabled())
        report(kEventStarted, kChannelAudio);
    return 1;
}

void BoschRTPStreamer::OnDisconnect()
{
    // Must cope with a streamer that was never connected: OnConnect calls this before the first
    // connection too, and the destructor once more.
    streamer_.DisconnectVideo();
    started_.reset();
    connected_ = false;
}

std::int32_t BoschRTPStreamer::OnStart()
{
    started_.set();
    return 1;
}

std::int32_t BoschRTPStreamer::OnData(void* user, void* first, void* second, std::int32_t length,
                                      std::int32_t mediaType)
{
    auto* self = static_cast<BoschRTPStreamer*>(user);
    // A positive length is a packet, all else an event. A positive length with a media type other
    // than 1 or 2 also takes the event path and ends up as kEventError on the video channel.
    if (length > 0 && (mediaType == 1 || mediaType == 2)) {
        DrevantaSink sink;
        void* sinkUser;
        {
            // Copied under the lock but called after it is released, so that a slow sink does not
            // hold up other users of lock_. For H.264 video, a length of 1412 reaches the sink as
            // 1400 with a null header.
            std::lock_guard<std::mutex> g(self->lock_);
            sink = mediaType == 1 ? self->videoSink_ : self->audioSink_;
            sinkUser = mediaType == 1 ? self->videoUser_ : self->audioUser_;
        }
        // The library counts the RTP fixed header of H.264 packets.
        if (mediaType == 1 && self->props_.vcodec == 31)
            sink(sinkUser, nullptr, second, length - 12);
        else
            sink(sinkUser, first, second, length);
        return 0;
    }
    const std::int32_t channel = mediaType == 2 ? kChannelAudio : kChannelVideo;
    // Undoes the coding of RtspSource::onEvent: 0 is stopped, -2 is stopped by the peer, and
    // anything else is an error.
    const std::int32_t event = length == 0 ? kEventStopped : length == -2 ? kEventRemoteStopped : kEventError;
    DrevantaStreamControl control;
    void* controlUser;
    {
        std::lock_guard<std::mutex> g(self->lock_);
        control = self->control_;
        controlUser = self->controlUser_;
    }
    if (control)
        control(controlUser, event, channel);
    return 0;
}

} // namespace mrv::drevanta
