#pragma once
// Client for streams served as one long HTTP GET answer (multipart MJPEG,
// MxPEG or any byte stream the parser frames). One connection and receive
// thread for video and, with a separate audio URL, one for audio; every
// received block goes to the sink unframed.
#include "mrv/drevanta/Drevanta.h"
#include "mrv/net/MRV_TCPClient.h"

#include <thread>

namespace mrv::drevanta {

class AxisMJPGStreamer : public MRV_Drevanta {
public:
    AxisMJPGStreamer();
    // The second form pauses `retryPauseMs` between closing the connection
    // and the authenticated retry.
    explicit AxisMJPGStreamer(std::int32_t retryPauseMs);
    ~AxisMJPGStreamer() override;

    std::int32_t IsAudioEnabled() override { return audioEnabled_; }
    std::int32_t IsVideoEnabled() override { return videoEnabled_; }
    void SetStreamKind(std::int32_t kind) { props_.streamkind = kind; }

protected:
    std::int32_t OnConnect() override;
    void OnDisconnect() override;
    void OnCallBackChange() override;
    std::int32_t OnStart() override;
    // Maps a maker's audio name; non-zero when handled.
    virtual std::int32_t AudioNameHook(const char* /*name*/) { return 0; }
    // Called under the object lock when a receive thread ends, before the end
    // is reported.
    virtual void OnStreamEnd(std::int32_t /*channel*/) {}

    struct ThreadRecord {
        std::int32_t channel = 0;
        net::MRV_TCPClient* connection = nullptr;
        DrevantaSink sink = nullptr;
        DrevantaStreamControl control = nullptr;
        void* sinkUser = nullptr;
        void* controlUser = nullptr;
    };

    // -1 on failure, 0 when the stream answer has begun.
    int request(net::MRV_TCPClient& connection, const std::string& host, std::int32_t port, const std::string& target);
    void receiveLoop(ThreadRecord* record);
    void mapAudioName(const char* text);

    net::MRV_TCPClient video_, audio_;
    std::thread videoThread_, audioThread_;
    ThreadRecord videoRecord_, audioRecord_;
    Event stop_, start_;
    std::string contentType_;
    std::int32_t retryPause_ = 0;
    std::int32_t videoEnabled_ = 0;
    std::int32_t audioEnabled_ = 0;
};

// The same client for Mobotix cameras (stream kind 25).
class MobotixJPEG : public AxisMJPGStreamer {
public:
    MobotixJPEG();
};

} // namespace mrv::drevanta
