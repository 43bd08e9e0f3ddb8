#pragma once
// Panasonic RTP over UDP: the session's UID from "/cgi-bin/getuid", then an
// HTTP start request naming the client's UDP port (the first free one from
// 11936 up), keep-alive requests every 30 s and a stop request on
// Disconnect, all on one HTTP connection object. Datagrams are taken only
// from the camera's address.
#include "mrv/drevanta/Drevanta.h"
#include "mrv/drevanta/PanasonicCommon.h"
#include "mrv/net/MRV_UDPClient.h"

#include <atomic>
#include <thread>

namespace mrv::drevanta {

class PanasonicRUDP : public MRV_Drevanta {
public:
    static constexpr std::int32_t kFirstPort = 11936;

    PanasonicRUDP();
    ~PanasonicRUDP() override;

    std::int32_t IsAudioEnabled() override { return 0; }
    std::int32_t IsVideoEnabled() override { return 1; }

    // Inspection and test settings.
    const std::string& uid() const { return uid_; }
    std::int32_t localPort() const { return localPort_; }
    void SetKeepAlivePeriod(std::int32_t ms) { keepAlivePeriod_ = ms; }

protected:
    std::int32_t OnConnect() override;
    void OnDisconnect() override;
    std::int32_t OnStart() override;

private:
    panasonic::Camera camera() const;
    bool startRequest();
    void stopAll();
    void receiveLoop();
    void keepAlive();

    net::MRV_TCPClient http_;
    net::MRV_UDPClient udp_;
    std::string uid_;
    std::int32_t localPort_ = kFirstPort;
    std::atomic<bool> connecting_{false};
    Event stop_{true};
    // What the receive thread delivers to, taken at Start.
    DrevantaSink sink_ = nullptr;
    void* sinkUser_ = nullptr;
    std::thread receiveThread_, keepAliveThread_;
    std::int32_t keepAlivePeriod_ = 30000;
};

} // namespace mrv::drevanta
