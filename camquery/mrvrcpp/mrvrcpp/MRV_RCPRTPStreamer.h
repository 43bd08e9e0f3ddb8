#pragma once
// The RTP video (and audio) connection of a Bosch camera or encoder.
//
// Transport: the camera's RTSP service at the URL's host and the given port
// delivers the RTP packets; the suite's RTSP/RTP client, which lives in the
// stream library above this one, carries them: that library hands its client
// to this one through SetRTPSourceFactory (an RTPSource). The transport
// selector picks the RTP transport: 1 UDP unicast, 2 UDP multicast, 4 over
// the RTSP connection (interleaved); any other value 4.
//
// Data reach the RTP callback as (user value, first, second, length, media
// type): media type 1 video, 2 audio; `second` is the whole RTP packet,
// `first` the client's header block (the H.264 parameter sets, when known)
// and `length` the packet's payload bytes behind its RTP header, as the
// suite's RTP clients hand packets to the RTP parsers. For a stream whose
// path holds "/h264" the length of a video packet also counts the 12 bytes of
// the RTP fixed header (so it stays inside the packet). The end of a channel
// is one call with a length of 0 (stopped), -2 (the camera ended it) or -1
// (an error).
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace rcpplus {

using RTPCallback = std::int32_t (*)(void* user, void* first, void* second, std::int32_t length, std::int32_t mediaType);

// An RTP connection as the stream library makes it.
class RTPSource {
public:
    // (media type, header block or null, RTP packet, payload length); a
    // length of 0 or below ends the channel as the RTP callback's does.
    using Deliver = std::function<void(std::int32_t mediaType, void* header, void* packet, std::int32_t length)>;
    virtual ~RTPSource() = default;
    // Opens the stream and starts its delivery; false when it cannot be had.
    virtual bool Open(const std::string& url, const std::string& user, const std::string& password,
                      std::int32_t timeoutMs, std::int32_t selector, std::uint32_t flags, Deliver deliver) = 0;
    // Stops the delivery; no call of `deliver` follows its return.
    virtual void Close() = 0;
};
using RTPSourceFactory = std::unique_ptr<RTPSource> (*)();
// Installs the maker of RTP connections (the stream library does at its
// first Bosch client).
void SetRTPSourceFactory(RTPSourceFactory factory);
RTPSourceFactory GetRTPSourceFactory();

class MRV_RCPRTPStreamer {
public:
    MRV_RCPRTPStreamer();
    ~MRV_RCPRTPStreamer();
    MRV_RCPRTPStreamer(const MRV_RCPRTPStreamer&) = delete;
    MRV_RCPRTPStreamer& operator=(const MRV_RCPRTPStreamer&) = delete;

    void SetRTPCallback(RTPCallback callback, void* user);
    // `url` is scheme, "://", host and path (no port). 0 on failure; any
    // other value: connected, data arrive through the callback.
    std::int32_t ConnectVideo(const char* url, std::int32_t port, const char* user, const char* password,
                              std::int32_t timeoutMs, std::int32_t selector, std::uint32_t flags);
    // Stops delivery; no callback follows its return.
    void DisconnectVideo();
    // The camera's resolution code; this transport reads none (0).
    std::int32_t GetVideoResolution() const { return 0; }

    // "rtsp://host:port/path" of the camera's stream.
    static std::string streamUrl(const std::string& url, std::int32_t port);

private:
    void deliver(std::int32_t mediaType, void* header, void* packet, std::int32_t length);

    RTPCallback m_callback = nullptr;
    void* m_user = nullptr;
    std::mutex m_lock; // the source
    std::unique_ptr<RTPSource> m_source;
    bool m_h264 = false;
};

} // namespace rcpplus
