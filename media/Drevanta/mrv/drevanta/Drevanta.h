#pragma once
// Stream client base, properties record, callback contracts and factory.
//
// Order of use: CreateDrevanta -> SetStreamControl -> SetDispatcher (relay)
// -> SetHTTPProxy -> Set*RecivedCallback -> Connect -> IsVideoEnabled /
// IsAudioEnabled / GetProperties -> Start -> ... -> Disconnect ->
// DeleteDrevanta. Connect sets up the channels its flags ask for; a sink may
// come later (a parser binds itself once the stream is known), until then
// the channel's data is dropped. Hosts that parse the video connect through
// pellworth::ConnectPellworth.
#include "mrv/drevanta/Event.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>

namespace mrv::drevanta {

// Brand codes (first factory argument).
enum : std::int32_t {
    kBrandGeneric = 6, kBrandBosch = 7, kBrandSony = 8, kBrandPanasonic = 9, kBrandMobotix = 10, kBrandPelco = 11,
    kBrandFile = 12, kBrandAudioSource = 13, kBrandVivotek = 14, kBrandActi = 15, kBrandCisco = 16,
    kBrandGeneric36 = 36, kBrandVivotek37 = 37, kBrandSonyStyle = 38, kBrandServerPushJpeg = 39,
    kBrandRtspOverHttp = 41, kBrandMjpegPause = 42, kBrandRelay = 44,
};
// Transport types (second factory argument).
enum : std::int32_t {
    kTransportMulticast = 1, kTransportUnicast = 2, kTransportInterleaved = 3, kTransportHttpTunnel = 4,
    kTransportHttp = 5,
};
// Video codec id of H.265 streams (beside 28 JPEG, 29 MPEG-4, 30 H.263,
// 31 H.264, 35 MxPEG and 43 MPEG-2).
enum : std::int32_t { kCodecH265 = 45 };
// Stream-control events and channels.
enum : std::int32_t { kEventStarted = 17, kEventStopped = 18, kEventError = 19, kEventRemoteStopped = 20 };
enum : std::int32_t { kChannelAudio = 1, kChannelVideo = 2 };
// Connect flags.
enum : std::uint32_t { kFlagAudio = 1, kFlagVideo = 2 };

struct _Drevantamproperties {
    std::int32_t streamkind;  // 21 HTTP, 22 RTP, 25 MxPEG over HTTP, 26 Mobotix MJPEG, 27 Cisco MJPEG
    std::int32_t vcodec;      // 28 JPEG, 29 MPEG-4, 30 H.263, 31 H.264, 35 MxPEG, 43 MPEG-2, 45 H.265
    std::int32_t acodec;      // 0 G.711u, 1..4 G.726 32/24/16/40, 5 G.711a, 6 none/unknown, 33 PCM
    std::int32_t vformatlen;
    std::int32_t aformatlen;
    void* vformat;
    void* aformat;            // for PCM: sample rate, channels, bits per sample
    std::int32_t fps;
    std::int32_t relay;       // low byte 1 when read through the stream relay
    std::int32_t vpayload;
    std::int32_t apayload;
    std::int32_t vclock;
    std::int32_t aclock;
};

// A sink gets (user value, header, data, length); non-zero asks the receive
// thread to stop. The header argument depends on the client.
using DrevantaSink = std::int32_t (*)(void* user, void* header, void* data, std::int32_t length);
// Stream control gets (user value, event, channel).
using DrevantaStreamControl = std::int32_t (*)(void* user, std::int32_t event, std::int32_t channel);

// Resolves an "/onvifvideo?" URL to the camera's stream URL; empty on
// failure.
using OnvifResolver = std::string (*)(const std::string& url, const std::string& user, const std::string& password,
                                      std::int32_t timeoutMs, const std::string& proxy);
void SetOnvifResolver(OnvifResolver resolver);
// The resolver in force unless another is set: asks the device itself through
// the ONVIF client library (one translator per call; credentials, time-out and
// proxy handed over separately, never spliced into a logged URL).
std::string TranslateOnvifUrl(const std::string& url, const std::string& user, const std::string& password,
                              std::int32_t timeoutMs, const std::string& proxy);

class MRV_Drevanta {
public:
    MRV_Drevanta();
    virtual ~MRV_Drevanta();
    MRV_Drevanta(const MRV_Drevanta&) = delete;
    MRV_Drevanta& operator=(const MRV_Drevanta&) = delete;

    // Returns OnConnect's result (1 success, 0 failure), 0 for an empty URL.
    // An audio URL "mute" is emptied in the caller's buffer.
    std::int32_t Connect(const char* url, char* audioUrl, const char* user, const char* password, std::uint32_t flags,
                         std::int32_t timeoutMs);
    void Disconnect();
    std::int32_t Start();

    void SetVideoRecivedCallback(DrevantaSink sink, void* user);
    void SetAudioRecivedCallback(DrevantaSink sink, void* user);
    // Also forgets the relay and proxy: call it before SetDispatcher/SetHTTPProxy.
    void SetStreamControl(DrevantaStreamControl callback, void* user);
    void SetDispatcher(const char* relays, std::int32_t relayBrand);
    void SetHTTPProxy(const char* proxy);
    void SetBrand(std::int32_t brand) { brand_ = brand; }
    // A host that keeps frames rather than shows them may let the stream's
    // bytes wait in the socket up to `maxWaitMs`, so that they are read in
    // bursts (about one wake-up per frame) instead of per packet; 0 (the
    // default) reads them as they come. Set before Start; clients without
    // a reader of their own ignore it.
    void SetReadBatching(std::int32_t maxWaitMs) { readBatchMs_ = maxWaitMs; }
    std::int32_t GetProperties(_Drevantamproperties* out);
    static std::int32_t DefaultDataRecivedCallback(void* user, void* header, void* data, std::int32_t length);

    virtual std::int32_t IsAudioEnabled() { return 0; }
    virtual std::int32_t IsVideoEnabled() { return 0; }

    // Inspection (tests, diagnostics).
    const std::string& host() const { return host_; }
    const std::string& path() const { return path_; }
    const std::string& scheme() const { return scheme_; }
    std::int32_t port() const { return port_; }
    const std::string& relayRequest() const { return relayRequest_; }
    const std::string& relays() const { return relays_; }
    const std::string& audioHost() const { return audioHost_; }
    const std::string& audioPath() const { return audioPath_; }
    std::int32_t audioPort() const { return audioPort_; }
    bool muted() const { return mute_; }
    std::int32_t brand() const { return brand_; }

    // URL helpers over mrv::url. part 0 host (the whole URL when it cannot
    // be split), 1 path (from the first '/' after the host), 2 port digits,
    // 3 scheme; empty when absent.
    static std::string _geturl(int part, const std::string& url);
    // Value, as written, of the first query item named `name` (no case);
    // false when there is none or it is empty.
    static bool _get_uri_param(const std::string& url, const char* name, std::string& out);
    static bool _get_int_uri_param(const std::string& url, const char* name, std::int32_t& out);
    // The Host header of an HTTP request to host() at port() (mrv::url::hostHeader).
    std::string hostHeader() const;

protected:
    virtual std::int32_t OnConnect();
    virtual void OnDisconnect() {}
    virtual void OnCallBackChange() {}
    virtual std::int32_t OnStart() { return 1; }

    std::string _makehostfromurl() const;
    std::string _makepathfromurl() const;
    std::string _makelocationfromurl() const;

    // For clients that hand the whole stream to an inner client. Puts this
    // object's stream control, audio sink and video sink into `inner` as the
    // setters would (which empties its relay and proxy); call it under the
    // object lock.
    void forwardCallbacks(MRV_Drevanta& inner);
    // Connects `inner` to the URL (and audio URL) this object was given,
    // rebuilt from its parts, with the same user, password, flags and
    // time-out; the inner client's result.
    std::int32_t connectInner(MRV_Drevanta& inner);

    // Reports an event through the stream control (caller decides on locking).
    void report(std::int32_t event, std::int32_t channel);
    // The video sink and its user value in force, read under the object lock.
    std::pair<DrevantaSink, void*> currentVideoSink()
    {
        std::lock_guard<std::mutex> g(lock_);
        return {videoSink_, videoUser_};
    }

    _Drevantamproperties props_{};
    std::mutex lock_; // sinks, stream control and their user values
    std::string scheme_, host_, path_;
    std::string audioScheme_, audioHost_, audioPath_;
    std::string user_, password_;
    std::string relays_, relayRequest_, proxy_;
    std::int32_t relayBrand_ = 0;
    std::int32_t brand_ = 0;
    std::int32_t port_ = 0;
    std::int32_t readBatchMs_ = 0;
    std::int32_t audioPort_ = 0;
    std::int32_t timeout_ = 10000;
    std::uint16_t flags_ = 0;
    DrevantaSink videoSink_ = DefaultDataRecivedCallback;
    void* videoUser_ = nullptr;
    DrevantaSink audioSink_ = DefaultDataRecivedCallback;
    void* audioUser_ = nullptr;
    DrevantaStreamControl control_ = nullptr;
    void* controlUser_ = nullptr;
    // Written by the receiver threads too (a session the camera ends).
    std::atomic<bool> sessionOpen_{false};
    bool mute_ = false;
    Event connectIdle_{true};
    std::mutex connectLock_;
};

// nullptr when the pair is not supported.
MRV_Drevanta* CreateDrevanta(std::int32_t brand, std::int32_t transport);
void DeleteDrevanta(MRV_Drevanta* client);

} // namespace mrv::drevanta
