#pragma once
// Sony RTP over UDP client: asks the camera for its stream ports
// ("/command/inquiry.cgi"), starts video (and audio) with HTTP requests that
// name the UDP mode (unicast for transport type 2, multicast otherwise),
// receives the RTP datagrams and sends RTCP receiver reports every 10 s as
// keep-alive, and a goodbye at the end. Streaming begins inside Connect;
// Start does nothing and returns 0.
#include "mrv/drevanta/Drevanta.h"
#include "mrv/net/MRV_TCPClient.h"
#include "mrv/net/MRV_UDPClient.h"

#include <array>
#include <thread>

namespace mrv::drevanta {

class SonyUDPstreamer : public MRV_Drevanta {
public:
    static constexpr std::int32_t kReportSize = 32;
    static constexpr std::int32_t kReportIntervalMs = 10000;

    explicit SonyUDPstreamer(bool unicast);
    ~SonyUDPstreamer() override;

    std::int32_t IsAudioEnabled() override { return audioRunning_; }
    std::int32_t IsVideoEnabled() override { return videoRunning_; }

    // The receiver report for one channel: version 2, one report block, the
    // channel's source and its last sequence number (both as received).
    static std::array<std::uint8_t, kReportSize> ReceiverReport(const std::uint8_t ssrc[4], const std::uint8_t sequence[2]);
    // Port value of `name` in an inquiry answer ("...&name=value&..."): the
    // first place the text begins with the name and "=", 0 when missing.
    static std::int32_t InquiryPort(const std::string& answer, const std::string& name);
    static std::string InquiryText(const std::string& answer, const std::string& name, std::size_t max);

protected:
    std::int32_t OnConnect() override;
    void OnDisconnect() override { teardown(); }
    void OnCallBackChange() override {}
    std::int32_t OnStart() override { return 0; }

private:
    struct Channel {
        std::int32_t id = 0;
        net::MRV_UDPClient udp;
        std::thread thread;
        std::array<std::uint8_t, 4> ssrc{};
        std::array<std::uint8_t, 2> sequence{};
        bool firstSeen = false;
    };

    bool inquire();
    // GET `uri` with the start request's headers on `connection`; true for
    // an accepted answer.
    bool startRequest(net::MRV_TCPClient& connection, const std::string& uri);
    void receiveLoop(Channel& channel);
    void rtcpLoop(std::int32_t videoPort, bool audio);
    void teardown();

    Channel video_, audio_;
    net::MRV_TCPClient inquiry_, audioRequest_, spare_;
    std::thread rtcpThread_;
    Event stop_, videoEnded_;
    std::mutex inquiryLock_, rtpLock_;
    bool unicast_;
    std::int32_t ucVideo_ = 0, ucVideo1_ = 0, ucVideo2_ = 0, ucAudio_ = 0;
    std::int32_t mcVideo_ = 0, mcVideo1_ = 0, mcVideo2_ = 0, mcAudio_ = 0;
    std::string mcAddress_;
    std::string camera_; // dotted address of the camera
    std::int32_t videoRunning_ = 0, audioRunning_ = 0;
};

} // namespace mrv::drevanta
