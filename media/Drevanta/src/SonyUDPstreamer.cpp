/*
 * Receives a camera's video and audio over UDP, controlled by HTTP requests. OnConnect asks the
 * camera for its port numbers and multicast address, opens the sockets, starts the video over the
 * same HTTP connection and the audio over a second one. Each running medium has a receive thread
 * that passes packets to its sink under lock_ and records SSRC and sequence number under rtpLock_;
 * a further thread turns those records into periodic RTCP receiver reports. teardown() stops and
 * joins the threads, and OnConnect runs it first so that a reconnect never meets threads of the
 * previous run.
 */
#include "mrv/drevanta/SonyUDPstreamer.h"

#include "mrv/url/Url.h"

#include "mrv/drevanta/StreamIo.h"
#include "mrv/log/mrvlog.h"
#include "mrv/net/MRV_HTTPRequest.h"
#include "mrv/net/MRV_HTTPResponse.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace mrv::drevanta {
namespace {

constexpr char kInquiry[] = "inq=camera&inq=presetposition&inq=alarmout&inq=ftpclient&inq=smtp&inq=imagememory";
constexpr std::uint8_t kGoodbye[8] = {0x81, 0xCB, 0x00, 0x01, 0, 0, 0, 0};

// A datagram socket bound to `localPort` (address reuse) that sends to
// `address`:`port`; -1 on failure.
int rtcpSocket(const std::string& address, std::int32_t localPort, std::int32_t port)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    // inet_pton takes only a dotted IPv4 address, so an empty one fails here, before there is a
    // descriptor to close.
    if (inet_pton(AF_INET, address.c_str(), &to.sin_addr) != 1)
        return -1;
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // Address reuse has to be set before bind() to have an effect on it.
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(static_cast<std::uint16_t>(localPort));
    // connect() on a datagram socket sends nothing; it fixes the peer so that rtcpLoop can use
    // send() without an address.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0
        || ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

SonyUDPstreamer::SonyUDPstreamer(bool unicast)
    : unicast_(unicast)
{
    props_.streamkind = 24;
    props_.acodec = 0;
    props_.vcodec = 0;
    video_.id = kChannelVideo;
    audio_.id = kChannelAudio;
}

SonyUDPstreamer::~SonyUDPstreamer()
{
    // The threads capture this, and destroying a joinable std::thread ends the process, so they
    // are joined before the members go.
    teardown();
}

std::array<std::uint8_t, SonyUDPstreamer::kReportSize> SonyUDPstreamer::ReceiverReport(const std::uint8_t ssrc[4],
                                                                                      const std::uint8_t sequence[2])
{
    std::array<std::uint8_t, kReportSize> r{};
    r[0] = 0x81; // version 2, one report block
    r[1] = 0xC9; // receiver report
    // RTCP counts 32-bit words less one: 7 stands for 8 words, or 32 bytes.
    r[3] = 0x07; // 7 words follow
    // Offset 8 starts the report block with the SSRC of the source reported on; bytes 4-7, the
    // reporter's own SSRC, stay 0.
    std::memcpy(r.data() + 8, ssrc, 4);
    // Bytes 12-15: fraction and cumulative loss 0; 16-19: 0 cycles and the
    // last sequence number; jitter, last report and delay stay 0.
    r[18] = sequence[0];
    // Both sequence bytes are still in network order as they came from the packet, so nothing is
    // swapped.
    r[19] = sequence[1];
    return r;
}

// A port that is absent, or from which leadingInt gets no number, comes back as 0.
std::int32_t SonyUDPstreamer::InquiryPort(const std::string& answer, const std::string& name)
{
    return mrv::url::leadingInt(InquiryText(answer, name, 15)).value_or(0);
}

std::string SonyUDPstreamer::InquiryText(const std::string& answer, const std::string& name, std::size_t max)
{
    // The name with its "=": "UcVideoPort1=..." is not "UcVideoPort".
    const std::string key = name + "=";
    const std::size_t at = answer.find(key);
    if (at == std::string::npos)
        return {};
    // In "a=12&b=345" the name "b" is found at 5, its value starts at 7, and with no further '&'
    // it runs to the end, giving "345". The result is cut to max characters.
    const std::size_t from = at + key.size();
    const std::size_t end = answer.find('&', from);
    return answer.substr(from, std::min((end == std::string::npos ? answer.size() : end) - from, max));
}

// On success the connection stays open, because OnConnect sends the video start request over it.
bool SonyUDPstreamer::inquire()
{
    std::lock_guard<std::mutex> g(inquiryLock_);
    if (inquiry_.Connect(host_.c_str(), port_ ? port_ : 80, timeout_, nullptr) != 0)
        return false;
    net::MRV_HTTPRequest request("HTTP/1.1");
    request.SetCommand("POST");
    request.SetUri("/command/inquiry.cgi");
    request.AddHeader("Connection", "Keep-Alive");
    request.AddHeader("Accept", "*/*");
    request.AddHeader("Cache-Control", "no-cache");
    request.AddHeader("Host", hostHeader());
    if (!user_.empty())
        request.SetAuthorization(user_.c_str(), password_.c_str());
    // sizeof counts the terminating NUL, which must not go into the body.
    request.SetContent(kInquiry, static_cast<std::int32_t>(sizeof kInquiry - 1));
    net::MRV_HTTPResponse answer;
    if (request.SendRequest(&inquiry_) != 0 || answer.ReceiveResponse(&inquiry_) != 0 || answer.GetStatus() != 200)
        return false;
    const std::int32_t length = answer.GetResponseHeaderInt("content-length");
    std::string body;
    // The ports come from the body, so a 200 without a positive length is a failure too.
    if (length <= 0 || !ReadBody(inquiry_, length, body))
        return false;
    ucVideo_ = InquiryPort(body, "UcVideoPort");
    ucVideo1_ = InquiryPort(body, "UcVideoPort1");
    ucVideo2_ = InquiryPort(body, "UcVideoPort2");
    ucAudio_ = InquiryPort(body, "UcAudioPort");
    mcVideo_ = InquiryPort(body, "McVideoPort");
    mcVideo1_ = InquiryPort(body, "McVideoPort1");
    mcVideo2_ = InquiryPort(body, "McVideoPort2");
    mcAudio_ = InquiryPort(body, "McAudioPort");
    mcAddress_ = InquiryText(body, "McAddress", 15);
    props_.acodec = 0;
    return true;
}

bool SonyUDPstreamer::startRequest(net::MRV_TCPClient& connection, const std::string& uri)
{
    net::MRV_HTTPRequest request("HTTP/1.1");
    request.SetCommand("GET");
    request.SetUri(uri);
    request.AddHeader("User-Agent", "SNC ActiveX Viewer");
    request.AddHeader("Host", hostHeader());
    if (!user_.empty())
        request.SetAuthorization(user_.c_str(), password_.c_str());
    net::MRV_HTTPResponse answer;
    if (request.SendRequest(&connection) != 0 || answer.ReceiveResponse(&connection) != 0)
        return false;
    // A camera that answers 503 is not sending.
    const int status = answer.GetStatus();
    if (status != 200 && status != 204)
        return false;
    std::string body;
    // The body is read only to take it off the connection; the status has already decided the
    // result, so a failed read does not change it.
    ReadBody(connection, answer.GetResponseHeaderInt("content-length"), body);
    return true;
}

std::int32_t SonyUDPstreamer::OnConnect()
{
    video_.sequence = {};
    audio_.sequence = {};
    // The old threads have to be joined before new ones are assigned below, since assigning to a
    // joinable std::thread ends the process.
    teardown();
    if (!inquire())
        return 0;
    // ResolveDotted gives an empty string on failure; the unicast branch then returns 0, while
    // multicast uses the address from the inquiry.
    camera_ = ResolveDotted(host_);
    const bool wantAudio = (flags_ & kFlagAudio) != 0;
    // Datagrams count only when they come from the camera.
    video_.udp.SetSourceFilter(camera_.c_str());
    audio_.udp.SetSourceFilter(camera_.c_str());
    const std::int32_t mcVideo = path_.find("/image2") != std::string::npos ? mcVideo2_
        : path_.find("/image1") != std::string::npos                     ? mcVideo1_
                                                                           : mcVideo_;
    if (unicast_) {
        if (camera_.empty() || video_.udp.Connect(camera_.c_str(), ucVideo_, 30000, nullptr) != 0)
            return 0;
        if (wantAudio)
            audio_.udp.Connect(camera_.c_str(), ucAudio_, 30000, nullptr);
    } else {
        if (video_.udp.Connect(mcAddress_.c_str(), mcVideo, 30000, nullptr) != 0)
            return 0;
        if (wantAudio)
            audio_.udp.Connect(mcAddress_.c_str(), mcAudio_, 30000, nullptr);
    }

    std::string uri = path_.substr(0, 127);
    if (const auto at = uri.find("videocodec=h264"); at != std::string::npos) {
        // The cut starts at the separator before the match and takes everything after it:
        // "/video?a=1&videocodec=h264" becomes "/video?a=1".
        uri.erase(at > 0 ? at - 1 : 0);
        props_.streamkind = 40;
    } else {
        props_.streamkind = 24;
    }
    if (unicast_)
        uri += "&UdpPort=" + std::to_string(ucVideo_);
    {
        std::lock_guard<std::mutex> g(inquiryLock_);
        if (!startRequest(inquiry_, uri))
            return 0;
    }
    stop_.reset();
    // The previous video thread left videoEnded_ set; without this reset the new RTCP loop would
    // quit at its first wait.
    videoEnded_.reset();
    videoRunning_ = 1;
    video_.thread = std::thread([this] { receiveLoop(video_); });
    rtcpThread_ = std::thread([this, mcVideo, wantAudio] { rtcpLoop(mcVideo, wantAudio); });

    // Audio is optional: if its socket, connection or request fails, the video keeps running and
    // OnConnect still returns 1.
    if (wantAudio && audio_.udp.GetState()
        && audioRequest_.Connect(host_.c_str(), port_ ? port_ : 80, timeout_, nullptr) == 0
        && startRequest(audioRequest_, unicast_ ? "/audio?UdpMode=unicast&UdpPort=" + std::to_string(ucAudio_)
                                                : std::string("/audio?UdpMode=multicast"))) {
        audioRunning_ = 1;
        audio_.thread = std::thread([this] { receiveLoop(audio_); });
    }
    return 1;
}

void SonyUDPstreamer::receiveLoop(Channel& channel)
{
    {
        std::lock_guard<std::mutex> g(lock_);
        report(kEventStarted, channel.id);
    }
    std::int32_t sinkResult = 0;
    const int rc = ReceiveDatagrams(channel.udp, 8192, [&](std::uint8_t* packet, std::int32_t length) {
        // The fixed RTP header has 12 bytes, with the sequence number at 2 and the SSRC at 8.
        // rtpLock_ is released at the end of this block, so a slow sink does not hold up the RTCP
        // reports.
        if (length >= 12) {
            std::lock_guard<std::mutex> g(rtpLock_);
            // The SSRC is taken from the first packet and kept until teardown() clears firstSeen,
            // while the sequence number follows each packet.
            if (!channel.firstSeen) {
                std::memcpy(channel.ssrc.data(), packet + 8, 4);
                channel.firstSeen = true;
            }
            std::memcpy(channel.sequence.data(), packet + 2, 2);
        }
        std::lock_guard<std::mutex> g(lock_);
        sinkResult = DeliverRtp(channel.id == kChannelVideo ? videoSink_ : audioSink_,
                                channel.id == kChannelVideo ? videoUser_ : audioUser_, packet, length);
        // A nonzero sink result ends the loop with 1, which is reported below as kEventError.
        return sinkResult == 0;
    });
    // This ends rtcpLoop, even if audio is still being received.
    if (channel.id == kChannelVideo)
        videoEnded_.set();
    std::lock_guard<std::mutex> g(lock_);
    report(rc == 0 ? kEventStopped : kEventError, channel.id);
}

void SonyUDPstreamer::rtcpLoop(std::int32_t videoPort, bool audio)
{
    // RTCP uses the port after the RTP port, so video on 5000 is reported on 5001. A socket that
    // fails stays -1 and is skipped, without affecting the other.
    const int videoFd = rtcpSocket(mcAddress_, videoPort + 1, videoPort + 1);
    const int audioFd = audio ? rtcpSocket(mcAddress_, mcAudio_ + 1, mcAudio_ + 1) : -1;
    auto sendReport = [this](int fd, Channel& channel) {
        if (fd < 0)
            return;
        std::array<std::uint8_t, kReportSize> r;
        {
            std::lock_guard<std::mutex> g(rtpLock_);
            r = ReceiverReport(channel.ssrc.data(), channel.sequence.data());
        }
        ::send(fd, r.data(), r.size(), MSG_NOSIGNAL);
    };
    // Reports while the video receive thread runs.
    while (Event::waitAny(stop_, videoEnded_, kReportIntervalMs) == -1) {
        sendReport(videoFd, video_);
        sendReport(audioFd, audio_);
    }
    for (const int fd : {videoFd, audioFd}) {
        if (fd >= 0) {
            ::send(fd, kGoodbye, sizeof kGoodbye, MSG_NOSIGNAL);
            ::close(fd);
        }
    }
}

void SonyUDPstreamer::teardown()
{
    // Order matters here. stop_ wakes rtcpLoop, but the receive loops do not check it and depend
    // on their sockets being disconnected; joining before that could block forever.
    stop_.set();
    video_.udp.Disconnect();
    audio_.udp.Disconnect();
    inquiry_.Disconnect();
    audioRequest_.Disconnect();
    spare_.Disconnect();
    for (std::thread* t : {&video_.thread, &audio_.thread, &rtcpThread_})
        if (t->joinable())
            t->join();
    videoRunning_ = audioRunning_ = 0;
    video_.firstSeen = audio_.firstSeen = false;
    // Reset only after the joins, or rtcpLoop could miss the stop.
    stop_.reset();
}

} // namespace mrv::drevanta
