#pragma once
// Cisco clients: the RTSP clients with a camera login over HTTP in front. The
// login ("/System.xml?...action=login") gives a session id that goes into the
// RTSP path as "&sessionID=..."; a logout follows the RTSP teardown. A path
// with ".sav" needs no login; "&HTTPPort=N" names the login port (80) and is
// cut from the RTSP path. `ciscortpstreamer` receives RTP over UDP,
// `CiscoRTSPStreamer` interleaved on the RTSP connection.
#include "mrv/drevanta/AxisRTSPStreamer.h"
#include "mrv/drevanta/axisrtpstreamer.h"
#include "mrv/net/MRV_HTTPRequest.h"
#include "mrv/net/MRV_TCPClient.h"

namespace mrv::drevanta {

template <class Rtsp> class CiscoLoginStreamer : public Rtsp {
public:
    // The longest session id a camera may give; a longer one refuses the login.
    static constexpr std::size_t kMaxSessionId = 256;
    ~CiscoLoginStreamer() override;
    const std::string& sessionText() const { return session_; }
    std::int32_t httpPort() const { return httpPort_; }

protected:
    std::int32_t OnConnect() override;
    void OnDisconnect() override;

private:
    bool login();
    void logout();
    void prepare(const std::string& uri);

    net::MRV_HTTPRequest request_;
    net::MRV_TCPClient http_;
    std::string session_;
    std::string challenge_; // the camera's 401 challenge: the login goes with the requests
    std::int32_t httpPort_ = 80;
    bool loggedIn_ = false;
    bool connecting_ = false;
};

extern template class CiscoLoginStreamer<axisrtpstreamer>;
extern template class CiscoLoginStreamer<AxisRTSPStreamer>;

class ciscortpstreamer : public CiscoLoginStreamer<axisrtpstreamer> {};
class CiscoRTSPStreamer : public CiscoLoginStreamer<AxisRTSPStreamer> {};

} // namespace mrv::drevanta
