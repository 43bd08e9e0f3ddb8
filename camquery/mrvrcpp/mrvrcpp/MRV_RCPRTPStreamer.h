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
//
// Resolution codes (GetVideoResolution), the picture size class of the
// stream as the connection learnt it from the stream's codec configuration:
// 0 unknown, 1 QCIF (176 wide), 2 CIF (352 x 288/240), 3 4CIF (704 or 720 x
// 576/480), 4 QVGA (320 x 240), 5 VGA (640 x 480), 6 HD (1280 x 720), 7 full
// HD (1920 x 1080), 8 half-height 4CIF (704 or 720 x 288/240: each picture
// one field of the analogue frame, to be shown at twice its height).
#include <atomic>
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
    // The picture size of the opened stream's video; false when its set-up
    // does not tell.
    virtual bool PictureSize(std::int32_t& width, std::int32_t& height) const
    {
        (void)width;
        (void)height;
        return false;
    }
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
    // The resolution code (see above) of the video of the last successful
    // ConnectVideo; 0 when not connected or when the size is not known.
    std::int32_t GetVideoResolution() const { return m_resolution.load(); }
    // The resolution code of a picture size (0 for any size not listed).
    static std::int32_t ResolutionCode(std::int32_t width, std::int32_t height);

    // "rtsp://host:port/path" of the camera's stream.
    static std::string streamUrl(const std::string& url, std::int32_t port);

private:
    void deliver(std::int32_t mediaType, void* header, void* packet, std::int32_t length);

    RTPCallback m_callback = nullptr;
    void* m_user = nullptr;
    std::mutex m_lock; // the source
    std::unique_ptr<RTPSource> m_source;
    bool m_h264 = false;
    std::atomic<std::int32_t> m_resolution{0};
};

} // namespace rcpplus
