#pragma once
// Panasonic RTP over HTTP. "/MediaInput/Mpeg4" and "/MediaInput/h264" paths
// are RTSP tunnelled over HTTP through an inner client; any other path names
// a session description fetched by GET, whose video and audio controls are
// then each fetched as an HTTP answer carrying '$'-framed RTP packets.
#include "mrv/drevanta/AxisRTPHTTPStreamer.h"
#include "mrv/drevanta/Drevanta.h"
#include "mrv/drevanta/PanasonicCommon.h"
#include "mrv/net/SDP.h"

#include <thread>

namespace mrv::drevanta {

class panasonichttpstreamer : public MRV_Drevanta {
public:
    panasonichttpstreamer();
    ~panasonichttpstreamer() override;

    std::int32_t IsAudioEnabled() override;
    std::int32_t IsVideoEnabled() override;
    bool delegating() const { return delegating_; }

protected:
    std::int32_t OnConnect() override;
    void OnDisconnect() override;
    void OnCallBackChange() override;
    std::int32_t OnStart() override;

private:
    std::int32_t connectDelegated();
    std::int32_t connectDescribed();
    // Reads '$' frames from `connection` and hands each RTP packet to the
    // channel's sink until the stream ends, then reports that end.
    void receive(std::int32_t channel, net::MRV_TCPClient* connection);

    AxisRTPHTTPStreamer inner_;
    bool delegating_ = false;
    net::SDP sdp_;
    std::string sdpText_;
    net::MRV_TCPClient control_connection_, video_, audio_;
    std::thread videoThread_, audioThread_;
    bool videoOpen_ = false, audioOpen_ = false;
};

} // namespace mrv::drevanta
