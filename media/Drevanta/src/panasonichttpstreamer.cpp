#include "mrv/drevanta/panasonichttpstreamer.h"

#include "mrv/drevanta/StreamIo.h"
#include "mrv/drevanta/axisrtpstreamer.h"

#include <strings.h>
#include <vector>

namespace mrv::drevanta {

namespace {

constexpr std::int32_t kMaxPacket = 100000;


} // namespace

panasonichttpstreamer::panasonichttpstreamer()
{
    props_.streamkind = 22;
    props_.vcodec = 29;
    props_.vclock = 90000;
    props_.aclock = 8000;
}

panasonichttpstreamer::~panasonichttpstreamer()
{
    panasonichttpstreamer::OnDisconnect();
}

std::int32_t panasonichttpstreamer::IsAudioEnabled()
{
    return delegating_ ? inner_.IsAudioEnabled() : audioOpen_ ? 1 : 0;
}

std::int32_t panasonichttpstreamer::IsVideoEnabled()
{
    return delegating_ ? inner_.IsVideoEnabled() : videoOpen_ ? 1 : 0;
}

std::int32_t panasonichttpstreamer::OnConnect()
{
    OnDisconnect();
    if (strncasecmp(path_.c_str(), "/MediaInput/Mpeg4", 17) == 0) {
        props_.vcodec = 29;
        return connectDelegated();
    }
    if (strncasecmp(path_.c_str(), "/MediaInput/h264", 16) == 0) {
        props_.vcodec = 31;
        return connectDelegated();
    }
    return connectDescribed();
}

std::int32_t panasonichttpstreamer::connectDelegated()
{
    delegating_ = true;
    {
        std::lock_guard<std::mutex> g(lock_);
        forwardCallbacks(inner_);
    }
    inner_.SetBrand(brand_);
    const std::int32_t rc = connectInner(inner_);
    // Kind and video codec stay this client's; what the description said
    // (payload types, clocks, audio codec) is the inner client's, without
    // which an H.264 parser would take no packet.
    _Drevantamproperties inner{};
    inner_.GetProperties(&inner);
    props_.acodec = inner.acodec;
    props_.vpayload = inner.vpayload;
    props_.apayload = inner.apayload;
    props_.vclock = inner.vclock;
    props_.aclock = inner.aclock;
    return rc;
}

std::int32_t panasonichttpstreamer::connectDescribed()
{
    delegating_ = false;
    props_.vcodec = 29;
    videoOpen_ = audioOpen_ = false;
    const panasonic::Camera camera{host_, port_ ? port_ : 80, host_, user_, password_};
    net::MRV_HTTPResponse answer;
    if (panasonic::Get(control_connection_, camera, timeout_, path_, &answer) != 0) {
        control_connection_.Disconnect();
        return 0;
    }
    const int length = answer.GetResponseHeaderInt("Content-length");
    if (answer.GetStatus() != 200 || length <= 0) {
        control_connection_.Disconnect();
        return 0;
    }
    const bool whole = ReadBody(control_connection_, length, sdpText_);
    control_connection_.Disconnect();
    if (!whole)
        return 0;
    sdp_ = net::SDP();
    sdp_.LoadSDP(sdpText_.data(), length);
    props_.acodec = axisrtpstreamer::AudioCodecOf(sdp_.GetAudioFormat());
    props_.vpayload = sdp_.GetVideoPayloadType();
    props_.apayload = sdp_.GetAudioPayloadType();

    // Each channel the flags ask for and the description names; the sink
    // may be bound later, until then its packets are dropped.
    auto open = [&](net::MRV_TCPClient& c, const panasonic::Camera& where, const std::string& target) {
        net::MRV_HTTPResponse a;
        if (panasonic::Get(c, where, timeout_, target, &a) != 0 || a.GetStatus() != 200) {
            c.Disconnect();
            return false;
        }
        return true;
    };
    if ((flags_ & kFlagAudio) && sdp_.GetAudioControl()[0]) {
        const panasonic::Camera audioCamera{host_, audioPort_ ? audioPort_ : 80, host_, user_, password_};
        if (!open(audio_, audioCamera, std::string("/") + sdp_.GetAudioControl()))
            return 0;
        audioOpen_ = true;
    }
    if ((flags_ & kFlagVideo) && sdp_.GetVideoControl()[0]) {
        if (!open(video_, camera, _makelocationfromurl() + sdp_.GetVideoControl()))
            return 0;
        videoOpen_ = true;
    }
    return 1;
}

std::int32_t panasonichttpstreamer::OnStart()
{
    if (delegating_)
        return inner_.Start();
    if (videoThread_.joinable())
        return 0;
    try {
        if (audioOpen_ && !audioThread_.joinable())
            audioThread_ = std::thread([this] { receive(kChannelAudio, &audio_); });
        if (videoOpen_)
            videoThread_ = std::thread([this] { receive(kChannelVideo, &video_); });
    } catch (...) {
        return 0;
    }
    return 1;
}

void panasonichttpstreamer::receive(std::int32_t channel, net::MRV_TCPClient* connection)
{
    {
        std::lock_guard<std::mutex> g(lock_);
        report(kEventStarted, channel);
    }
    std::vector<std::uint8_t> packet;
    int last = 0;
    for (;;) {
        std::uint8_t head[4];
        last = ReadExact(*connection, head, 4);
        if (last != 4)
            break;
        if (head[0] != '$') {
            last = -101; // not a frame: ends as a local stop
            break;
        }
        const std::int32_t length = (head[2] << 8) | head[3];
        if (length == 0 || length > kMaxPacket) {
            last = -101;
            break;
        }
        if (packet.size() < static_cast<std::size_t>(length))
            packet.resize(static_cast<std::size_t>(length));
        last = ReadExact(*connection, packet.data(), length);
        if (last != length)
            break;
        // Packets shorter than an RTP header go whole.
        const std::int32_t header = axisrtpstreamer::RtpHeaderLength(packet.data(), length);
        DrevantaSink sink;
        void* user;
        {
            std::lock_guard<std::mutex> g(lock_);
            sink = channel == kChannelVideo ? videoSink_ : audioSink_;
            user = channel == kChannelVideo ? videoUser_ : audioUser_;
        }
        sink(user, packet.data() + header, packet.data(), length - header);
    }
    const std::int32_t event = last == -101 ? kEventStopped : last == -102 ? kEventRemoteStopped : kEventError;
    std::lock_guard<std::mutex> g(lock_);
    report(event, channel);
}

void panasonichttpstreamer::OnCallBackChange()
{
    if (delegating_)
        forwardCallbacks(inner_);
}

void panasonichttpstreamer::OnDisconnect()
{
    if (delegating_) {
        inner_.Disconnect();
        return;
    }
    video_.Disconnect();
    audio_.Disconnect();
    if (videoThread_.joinable())
        videoThread_.join();
    if (audioThread_.joinable())
        audioThread_.join();
}

} // namespace mrv::drevanta
