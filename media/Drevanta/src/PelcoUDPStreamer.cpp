#include "mrv/drevanta/PelcoUDPStreamer.h"

#include "mrv/drevanta/StreamIo.h"
#include "mrv/log/mrvlog.h"
#include "mrv/url/Url.h"

#include <pelcosoap/PelcoSoap.h>

#include <arpa/inet.h>
#include <cstdlib>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace mrv::drevanta {
namespace {

constexpr std::int32_t kFirstLocalPort = 30000;
constexpr std::int32_t kLastLocalPort = 65000;

} // namespace

PelcoUDPStreamer::PelcoUDPStreamer(bool multicast)
    : multicast_(multicast)
{
    props_.streamkind = 22;
    props_.vcodec = 29;
}

PelcoUDPStreamer::~PelcoUDPStreamer()
{
    teardown();
}

std::string PelcoUDPStreamer::endpoint(const char* service) const
{
    return pelcosoap::endpoint(host_, port_ ? port_ : 49152, service);
}

bool PelcoUDPStreamer::openUnicastPort()
{
    const std::string camera = ResolveDotted(host_);
    if (camera.empty())
        return false;
    // Datagrams count only when they come from the camera.
    rtp_.SetSourceFilter(camera.c_str());
    for (std::int32_t port = kFirstLocalPort; port <= kLastLocalPort; ++port) {
        const int rc = rtp_.Connect(camera.c_str(), port, timeout_, nullptr);
        if (rc == 0)
            return true;
        if (rc != -3)
            return false;
    }
    return false;
}

// The address of the adapter this machine reaches the camera through.
std::string PelcoUDPStreamer::localAddress() const
{
    std::string given;
    if (_get_uri_param(path_, "UNIIP", given))
        return given.substr(0, 15);
    const std::string camera = ResolveDotted(host_);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(9);
    if (camera.empty() || inet_pton(AF_INET, camera.c_str(), &to.sin_addr) != 1)
        return {};
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return {};
    sockaddr_in local{};
    socklen_t size = sizeof local;
    std::string text;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size) == 0) {
        char buffer[INET_ADDRSTRLEN] = {};
        if (inet_ntop(AF_INET, &local.sin_addr, buffer, sizeof buffer))
            text = buffer;
    }
    ::close(fd);
    return text;
}

std::int32_t PelcoUDPStreamer::OnConnect()
{
    teardown();
    soap_ = std::make_unique<pelcosoap::Context>();
    soap_->setLogin(user_, password_);
    soap_->setTimeout(timeout_);
    if (!multicast_ && !openUnicastPort())
        return 0;

    VideoOutput__QueryResponse query;
    const std::string videoOutput = endpoint("VideoOutput");
    if (soap_call_VideoOutput__Query(soap_->get(), videoOutput.c_str(), nullptr,
                                     soap_new_VideoOutput__StreamQuery(soap_->get()), query)
            != SOAP_OK
        || !query.streamCatalog || query.streamCatalog->streamParameters.empty()
        || !query.streamCatalog->streamParameters.front()) {
        mrv::log::ilog_info("Pelco stream query failed at %s", host_.c_str());
        return 0;
    }
    struct soap* s = soap_->get();
    auto& catalog = query.streamCatalog->streamParameters;
    VideoOutput__StreamParameters* chosen = catalog.front();
    if (!chosen->videoQuality)
        chosen->videoQuality = soap_new_VideoOutput__VideoQuality(s);
    VideoOutput__VideoQuality& quality = *chosen->videoQuality;
    std::int32_t number = 0;
    std::string text;
    if (_get_int_uri_param(path_, "RES", number))
        quality.videosize = soap_new_int(s), *quality.videosize = number;
    if (_get_uri_param(path_, "FPS", text))
        quality.framerate = soap_new_std__string(s), *quality.framerate = text;
    if (_get_uri_param(path_, "GOP", text))
        quality.gop = soap_new_std__string(s), *quality.gop = text;
    if (_get_int_uri_param(path_, "KBPS", number))
        quality.bitrate = soap_new_int(s), *quality.bitrate = number;
    std::int32_t encoder = 0;
    if (_get_int_uri_param(path_, "encoder", encoder)) {
        if (encoder >= 1 && static_cast<std::size_t>(encoder) <= catalog.size() && catalog[encoder - 1])
            chosen = catalog[encoder - 1];
    } else {
        for (VideoOutput__StreamParameters* entry : catalog) {
            if (entry && entry->format && *entry->format == "Mpeg-4" && entry->videoQuality
                && entry->videoQuality->videosize && quality.videosize
                && *entry->videoQuality->videosize == *quality.videosize) {
                chosen = entry;
                break;
            }
        }
    }
    if (!chosen->streamSession)
        chosen->streamSession = soap_new_VideoOutput__StreamSession(s);
    chosen->streamSession->iFrameOnly = soap_new_bool(s);
    *chosen->streamSession->iFrameOnly = false;
    if (!multicast_) {
        const std::string local = localAddress();
        if (local.empty())
            return 0;
        chosen->streamSession->transportURL = soap_new_std__string(s);
        *chosen->streamSession->transportURL = "rtp://" + local + ":" + std::to_string(rtp_.GetPort());
    }

    VideoOutput__ConnectResponse connected;
    if (soap_call_VideoOutput__Connect(soap_->get(), videoOutput.c_str(), nullptr, chosen, connected) != SOAP_OK) {
        mrv::log::ilog_info("Pelco stream connect failed at %s", host_.c_str());
        return 0;
    }
    const VideoOutput__StreamSession* session = connected.streamParameters ? connected.streamParameters->streamSession : nullptr;
    sessionId_ = session && session->sessionId ? *session->sessionId : std::string();
    if (multicast_) {
        url::Parts group;
        const bool known = session && session->transportURL && url::split(*session->transportURL, group) && group.port > 0;
        rtp_.SetSourceFilter(ResolveDotted(host_).c_str());
        if (!known || rtp_.Connect(group.host.c_str(), group.port, 30000, nullptr) != 0) {
            std::lock_guard<std::mutex> g(lock_);
            report(kEventRemoteStopped, kChannelVideo);
            return 0;
        }
    }
    return 1;
}

std::int32_t PelcoUDPStreamer::OnStart()
{
    if (!soap_)
        return 0;
    StreamControl__PlayResponse played;
    const std::string streamControl = endpoint("StreamControl");
    if (soap_call_StreamControl__Play(soap_->get(), streamControl.c_str(), nullptr, sessionId_, 1, 52488, played)
        != SOAP_OK)
        return 0;
    streaming_ = true;
    try {
        receiveThread_ = std::thread([this] { receiveLoop(); });
    } catch (...) {
        return 0;
    }
    return 1;
}

void PelcoUDPStreamer::receiveLoop()
{
    {
        std::lock_guard<std::mutex> g(lock_);
        report(kEventStarted, kChannelVideo);
    }
    const int rc = ReceiveRtp(rtp_, 2048, [this] { return currentVideoSink(); });
    std::lock_guard<std::mutex> g(lock_);
    report(rc == 0 || rc == -101 ? kEventStopped : rc == -102 ? kEventRemoteStopped : kEventError, kChannelVideo);
}

void PelcoUDPStreamer::teardown()
{
    rtp_.Disconnect();
    spare_.Disconnect();
    if (receiveThread_.joinable())
        receiveThread_.join();
    if (soap_ && streaming_) {
        VideoOutput__DisconnectResponse done;
        const std::string videoOutput = endpoint("VideoOutput");
        soap_call_VideoOutput__Disconnect(soap_->get(), videoOutput.c_str(), nullptr, sessionId_, done);
    }
    streaming_ = false;
    soap_.reset();
}

} // namespace mrv::drevanta
