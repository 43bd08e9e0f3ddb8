#pragma once
// Pelco REST client: asks the camera's HTTP API ("api/videoOutput.php") for an
// RTP stream (unicast unless the path's "UNICAST" is 0, quality from
// "QUALITY"), receives it on the transport port the camera names, refreshes
// the camera's session while it runs and ends the session at the teardown.
#include "mrv/drevanta/Drevanta.h"
#include "mrv/net/MRV_TCPClient.h"
#include "mrv/net/MRV_UDPClient.h"

#include <thread>

namespace mrv::drevanta {

class PelcoREST : public MRV_Drevanta {
public:
    PelcoREST();
    ~PelcoREST() override;

    std::int32_t IsAudioEnabled() override { return 0; }
    std::int32_t IsVideoEnabled() override { return 1; }
    const std::string& sessionId() const { return sessionId_; }
    std::int32_t refreshInterval() const { return refreshMs_; }

protected:
    std::int32_t OnConnect() override;
    void OnDisconnect() override { teardown(true); }
    std::int32_t OnStart() override;

private:
    // Sends a REST GET of "location + text" on the open connection; reads the
    // answer (status, and the body into `body` when given) unless `noAnswer`.
    int rest(const std::string& text, std::string* body, bool noAnswer);
    // Ends the camera's session and closes everything; `waitForConnect`
    // waits for a running Connect first (not from inside it).
    void teardown(bool waitForConnect);
    void receiveLoop();
    void refreshLoop();

    net::MRV_TCPClient rest_;
    std::mutex restLock_; // the REST connection: caller's thread and refresh thread
    net::MRV_UDPClient rtp_, spare_;
    std::string transportHost_;
    std::int32_t transportPort_ = 0;
    std::string sessionId_;
    std::int32_t refreshMs_ = 450000;
    std::thread receiveThread_, refreshThread_;
    Event stop_, receiveEnded_;
};

} // namespace mrv::drevanta
