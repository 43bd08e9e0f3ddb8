#pragma once
// Pelco JPEG client: logs in with a form POST ("/content/login.php", cookies
// from a 302 answer), then fetches one JPEG picture after another over a kept
// HTTP/1.1 connection at the path's "FPS" rate (25 by default). Every picture
// (or each chunk of a chunked answer) goes to the video sink once its answer
// was read whole.
#include "mrv/drevanta/Drevanta.h"
#include "mrv/net/MRV_HTTPRequest.h"
#include "mrv/net/MRV_TCPClient.h"

#include <thread>

namespace mrv::drevanta {

class PelcoJPEG : public MRV_Drevanta {
public:
    PelcoJPEG();
    ~PelcoJPEG() override;

    std::int32_t IsAudioEnabled() override { return 0; }
    std::int32_t IsVideoEnabled() override { return videoRunning_; }
    const std::string& sessionCookie() const { return sessionCookie_; }
    const std::string& tokenCookie() const { return tokenCookie_; }

protected:
    std::int32_t OnConnect() override;
    void OnDisconnect() override;
    // Lets the waiting receive thread start; returns 0.
    std::int32_t OnStart() override;

private:
    bool login();
    void receiveLoop();
    // One picture request and its answer; false when the stream must end.
    bool fetchPicture(net::MRV_HTTPRequest& request, std::string& connectionMode);

    net::MRV_TCPClient connection_;
    net::MRV_HTTPRequest login_;
    Event stop_, start_;
    std::thread thread_;
    std::int32_t videoRunning_ = 0;
    std::string sessionCookie_;
    std::string tokenCookie_;
};

} // namespace mrv::drevanta
