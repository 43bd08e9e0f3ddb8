#include "mrvrcpp/MRV_RCPRTPStreamer.h"

#include <mrv/log/mrvlog.h>
#include <mrv/url/Url.h>

#include <atomic>

namespace rcpplus {
namespace {

std::atomic<RTPSourceFactory> gFactory{nullptr};

constexpr std::int32_t kFixedHeader = 12;

} // namespace

void SetRTPSourceFactory(RTPSourceFactory factory)
{
    gFactory = factory;
}

RTPSourceFactory GetRTPSourceFactory()
{
    return gFactory.load();
}

MRV_RCPRTPStreamer::MRV_RCPRTPStreamer() = default;

MRV_RCPRTPStreamer::~MRV_RCPRTPStreamer()
{
    DisconnectVideo();
}

void MRV_RCPRTPStreamer::SetRTPCallback(RTPCallback callback, void* user)
{
    m_callback = callback;
    m_user = user;
}

std::string MRV_RCPRTPStreamer::streamUrl(const std::string& url, std::int32_t port)
{
    mrv::url::Parts parts;
    if (!mrv::url::split(url, parts))
        return {};
    const int p = port > 0 && port <= 65535 ? port : mrv::url::defaultPort("rtsp");
    return "rtsp://" + parts.host + ":" + std::to_string(p) + (parts.path.empty() ? "/" : parts.path);
}

std::int32_t MRV_RCPRTPStreamer::ConnectVideo(const char* url, std::int32_t port, const char* user,
                                              const char* password, std::int32_t timeoutMs, std::int32_t selector,
                                              std::uint32_t flags)
{
    DisconnectVideo();
    const RTPSourceFactory factory = gFactory.load();
    const std::string address = streamUrl(url ? url : "", port);
    m_resolution = 0;
    if (!factory || address.empty())
        return 0;
    std::unique_ptr<RTPSource> source = factory();
    if (!source)
        return 0;
    m_h264 = address.find("/h264") != std::string::npos;
    const bool open = source->Open(address, user ? user : "", password ? password : "", timeoutMs,
                                   selector == 1 || selector == 2 ? selector : 4, flags,
                                   [this](std::int32_t media, void* header, void* packet, std::int32_t length) {
                                       deliver(media, header, packet, length);
                                   });
    if (!open) {
        mrv::log::ilog_info("Bosch video connection refused: %s", address.c_str());
        return 0;
    }
    std::int32_t width = 0, height = 0;
    m_resolution = source->PictureSize(width, height) ? ResolutionCode(width, height) : 0;
    std::lock_guard lock(m_lock);
    m_source = std::move(source);
    return 1;
}

std::int32_t MRV_RCPRTPStreamer::ResolutionCode(std::int32_t width, std::int32_t height)
{
    struct Size {
        std::int32_t code, width, height;
    };
    // Both line counts of the analogue standards (625 and 525 lines) for the
    // sizes encoders digitise them at.
    static constexpr Size kSizes[] = {
        {1, 176, 144}, {1, 176, 120}, {2, 352, 288}, {2, 352, 240}, {3, 704, 576}, {3, 704, 480},
        {3, 720, 576}, {3, 720, 480}, {4, 320, 240}, {5, 640, 480}, {6, 1280, 720}, {7, 1920, 1080},
        {8, 704, 288}, {8, 704, 240}, {8, 720, 288}, {8, 720, 240},
    };
    for (const Size& s : kSizes)
        if (s.width == width && s.height == height)
            return s.code;
    return 0;
}

void MRV_RCPRTPStreamer::DisconnectVideo()
{
    std::unique_ptr<RTPSource> source;
    {
        std::lock_guard lock(m_lock);
        source = std::move(m_source);
    }
    if (source)
        source->Close();
    m_resolution = 0;
}

void MRV_RCPRTPStreamer::deliver(std::int32_t mediaType, void* header, void* packet, std::int32_t length)
{
    const RTPCallback callback = m_callback;
    if (!callback)
        return;
    if (mediaType == 1 && length > 0 && m_h264)
        length += kFixedHeader;
    callback(m_user, header, packet, length, mediaType);
}

} // namespace rcpplus
