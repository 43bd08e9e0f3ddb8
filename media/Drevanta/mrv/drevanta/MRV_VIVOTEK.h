#pragma once
// Vivotek streams. A path beginning "/downstream.cgi" speaks the camera's VCM
// control protocol: requests ("COMMAND  VCM/1.0" with headers) go
// base64-encoded behind a 16-bit length in a long HTTP POST to
// "/cgi-bin/control.cgi", the camera's messages arrive length-framed in the
// answer of a GET of the same script, and video arrives in 5-byte-header
// packets in the answer of "/cgi-bin/downstream.cgi". Any other path is RTSP
// tunnelled over HTTP through an inner client.
#include "mrv/drevanta/AxisRTPHTTPStreamer.h"
#include "mrv/drevanta/Drevanta.h"
#include "mrv/net/MRV_HTTPRequest.h"
#include "mrv/net/MRV_TCPClient.h"

#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace mrv::drevanta {

class MRV_VIVOTEK : public MRV_Drevanta {
public:
    MRV_VIVOTEK();
    ~MRV_VIVOTEK() override;

    std::int32_t IsAudioEnabled() override;
    std::int32_t IsVideoEnabled() override;

    // The VCM framing (also used by the tests).
    // "COMMAND  VCM/1.0" CR LF, the header lines, an empty line.
    static std::string RequestText(const std::string& command,
                                   const std::vector<std::pair<std::string, std::string>>& headers);
    // The request as it goes on the wire: 16-bit big-endian length, then the
    // base64 text of that length.
    static std::string FrameRequest(const std::string& text);
    // Status of a camera message: the integer that begins its third field
    // (fields separated by single spaces), 0 when there is none.
    static std::int32_t ReplyStatus(const std::string& message);
    // Where the payload of a downstream packet begins in its body (the bytes
    // behind the 5-byte header); -1 when the body is too short to hold it.
    static std::int32_t PayloadOffset(std::uint8_t typeByte, const std::uint8_t* body, std::int32_t bodyLength);

    // Inspection (tests).
    bool delegating() const { return delegating_; }
    const std::string& sessionCookie() const { return cookie_; }
    std::int32_t channelId() const { return channelId_; }
    std::int32_t sessionId() const { return sessionId_; }
    std::int32_t sequence() const { return sequence_.load(); }

protected:
    std::int32_t OnConnect() override;
    void OnDisconnect() override;
    void OnCallBackChange() override;
    std::int32_t OnStart() override;

private:
    std::int32_t connectDelegated();
    std::int32_t connectTunnel();
    // Opens `connection` and sends `request`; after a 401 (with a user) once
    // more with the authorization the challenge asks for, which every later
    // request of the session then carries. The answer's status, -1 when the
    // exchange failed.
    int openChannel(net::MRV_TCPClient& connection, net::MRV_HTTPRequest& request, net::MRV_HTTPResponse& answer);
    // Sends one VCM request on the control-up connection; true when sent.
    bool sendVcm(const std::string& command, const std::vector<std::pair<std::string, std::string>>& headers);
    // Reads one camera message of at most `space` bytes; false on failure.
    bool readMessage(std::string& text, std::int32_t space);
    void downstream();
    void keepAlive();

    AxisRTPHTTPStreamer inner_;
    net::MRV_TCPClient up_, down_, stream_;
    Event stop_;
    std::thread streamThread_, keepAliveThread_;
    std::atomic<bool> streamEnded_{false};
    std::mutex sendLock_;
    bool delegating_ = false;
    bool started_ = false, openDone_ = false;
    std::string vfmt_;
    std::string cookie_;
    // The camera asked for a login (answered 401): every later request of
    // the session carries the authorization.
    bool authorize_ = false;
    std::string challenge_;
    std::int32_t channelId_ = 0;
    std::int32_t sessionId_ = 0;
    std::atomic<std::int32_t> sequence_{1};
};

} // namespace mrv::drevanta
