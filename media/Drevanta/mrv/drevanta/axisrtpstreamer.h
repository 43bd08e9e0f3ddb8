#pragma once
// Generic RTSP client: OPTIONS, DESCRIBE, SETUP per medium, PLAY, periodic
// keep-alive and TEARDOWN on a TCP control connection, RTP over UDP (unicast
// or multicast) on one thread per medium. Derived classes replace the
// transport (interleaved RTP, RTSP tunnelled over HTTP).
#include "mrv/drevanta/Drevanta.h"
#include "mrv/net/MRV_HTTPRequest.h"
#include "mrv/net/MRV_HTTPResponse.h"
#include "mrv/net/MRV_NetClient.h"
#include "mrv/net/MRV_UDPClient.h"
#include "mrv/net/SDP.h"

#include <memory>
#include <thread>
#include <vector>

namespace mrv::drevanta {

class axisrtpstreamer : public MRV_Drevanta {
public:
    axisrtpstreamer();
    ~axisrtpstreamer() override;

    std::int32_t IsAudioEnabled() override;
    std::int32_t IsVideoEnabled() override;
    void SetMulticast(bool on) { multicast_ = on ? 1 : 0; }

    const std::string& keepAliveMethod() const { return keepAliveMethod_; }
    const std::string& session() const { return session_; }
    std::int32_t sessionTimeout() const { return sessionTimeout_; }
    const std::vector<std::uint8_t>& parameterBlock() const { return paramBlock_; }
    // Builds the codec set-up block from "sprop-parameter-sets": 32-bit total
    // length, then each set behind a 00 00 00 01 start code, and a closing
    // start code.
    static std::vector<std::uint8_t> MakeH264Block(const std::string& sets);
    // Length of the RTP header of a packet (0 for packets under 12 bytes).
    static std::int32_t RtpHeaderLength(const std::uint8_t* packet, std::int32_t length);
    // Audio codec id of a session description's audio map ("0 PCMU/8000"):
    // 0 G.711 mu-law (also for no map), 5 A-law, 1 and 2 G.726 at 32 and 24
    // kbit/s, 6 any other.
    static std::int32_t AudioCodecOf(const char* rtpmap);

protected:
    std::int32_t OnConnect() override;
    void OnDisconnect() override;
    std::int32_t OnStart() override;

    // Transport slots.
    virtual std::int32_t SendRequestSlot(net::MRV_HTTPRequest& request);
    virtual std::int32_t OpenControlConnection();
    virtual std::int32_t StartReceivers();
    virtual void StopReceivers();
    virtual void SendKeepAlive();

    // Sends `request` and reads the answer, retrying once with
    // authorisation after a 401. 0 on a transport failure, else 1 with the
    // answer in `response`.
    std::int32_t exchange(net::MRV_HTTPRequest& request, net::MRV_HTTPResponse& response);
    void authorize(net::MRV_HTTPRequest& request, net::MRV_HTTPResponse* answer);
    std::int32_t setup(bool video, const std::string& control, std::int32_t channelBase);
    std::int32_t singleRequest(const char* command, bool wait);
    std::string baseUrl() const;
    std::string sessionUrl() const;
    void keepAliveLoop();
    void udpReceiver(bool video);
    std::int32_t deliverVideo(std::uint8_t* packet, std::int32_t length, DrevantaSink sink, void* user);
    std::int32_t deliverAudio(std::uint8_t* packet, std::int32_t length, DrevantaSink sink, void* user);
    void skipBody(net::MRV_HTTPResponse& response);
    std::uint32_t nextCSeq() { return cseq_++; }

    // The control connection is shared with whoever is using it: a
    // Disconnect from another thread shuts it down (the blocked read
    // returns) and drops its reference, and the object goes when the last
    // user lets go of its copy.
    std::shared_ptr<net::MRV_NetClient> controlConnection();
    void setControlConnection(std::shared_ptr<net::MRV_NetClient> connection);

    std::mutex authLock_;
    std::mutex sendLock_;
    std::string keepAliveMethod_ = "OPTIONS";
    std::string description_;
    net::MRV_HTTPRequest request_;
    std::uint32_t cseq_ = 1;
    std::string contentBase_;
    std::string challenge_;
    std::int32_t authMode_ = 0; // 0 undecided, 1 Basic, 2 Digest
    std::int32_t nonceCount_ = -1;
    std::string session_;
    std::int32_t sessionTimeout_ = 15;
    std::thread videoThread_, audioThread_, keepAliveThread_;
    Event stop_;
    std::vector<std::uint8_t> paramBlock_;
    net::SDP sdp_;
    std::int32_t udpTransport_ = 1;
    std::mutex connectionLock_; // the connection pointers below
    std::mutex disconnectLock_; // one Disconnect at a time
    std::shared_ptr<net::MRV_NetClient> control_connection_;
    std::unique_ptr<net::MRV_UDPClient> videoConn_, audioConn_;
    std::int32_t authActive_ = 0, authRetried_ = 0;
    std::int32_t channels_[4] = {0, 1, 2, 3};
    std::int32_t lowChannel_ = 16777215, highChannel_ = 0;
    std::int32_t multicast_ = 0;
    std::string cameraAddress_; // dotted address of the camera (UDP sender filter)
    bool videoSetUp_ = false, audioSetUp_ = false;
};

} // namespace mrv::drevanta
