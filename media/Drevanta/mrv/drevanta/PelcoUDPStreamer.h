#pragma once
// Pelco SOAP client: asks the camera's VideoOutput service for its stream
// catalog, connects the chosen stream (multicast for transport type 1,
// unicast to a local port for type 2), starts it with StreamControl's Play and
// receives the RTP datagrams. The camera's stream session is ended with
// VideoOutput's Disconnect when play had succeeded.
#include "mrv/drevanta/Drevanta.h"
#include "mrv/net/MRV_UDPClient.h"

#include <memory>
#include <thread>

namespace mrv::pelcosoap {
class Context;
}

namespace mrv::drevanta {

class PelcoUDPStreamer : public MRV_Drevanta {
public:
    explicit PelcoUDPStreamer(bool multicast);
    ~PelcoUDPStreamer() override;

    std::int32_t IsAudioEnabled() override { return 0; }
    std::int32_t IsVideoEnabled() override { return 1; }
    const std::string& sessionId() const { return sessionId_; }
    // The local port the unicast stream is sent to (0 before Connect).
    std::int32_t localPort() { return rtp_.GetPort(); }

protected:
    std::int32_t OnConnect() override;
    void OnDisconnect() override { teardown(); }
    std::int32_t OnStart() override;

private:
    bool openUnicastPort();
    std::string localAddress() const;
    std::string endpoint(const char* service) const;
    void teardown();
    void receiveLoop();

    net::MRV_UDPClient rtp_, spare_;
    std::unique_ptr<pelcosoap::Context> soap_;
    std::string sessionId_;
    bool multicast_;
    bool streaming_ = false;
    std::thread receiveThread_;
};

} // namespace mrv::drevanta
