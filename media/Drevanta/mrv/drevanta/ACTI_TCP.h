#pragma once
// ACTi TCP client. A path beginning "/cgi-bin/cmd/encoder?snapshot" is handed
// to an inner MJPEG client; any other path logs in to the encoder's TCP video
// port (6002 by default) with a 128-byte block and passes the raw byte stream
// (MPEG-4, H.264 or JPEG by the path's "VFMT") to the video sink.
#include "mrv/drevanta/AxisMJPGStreamer.h"
#include "mrv/drevanta/AxisRTPHTTPStreamer.h"
#include "mrv/net/MRV_TCPClient.h"

#include <array>
#include <thread>

namespace mrv::drevanta {

class ACTI_TCP : public AxisRTPHTTPStreamer {
public:
    static constexpr std::int32_t kLoginSize = 128;
    static constexpr std::int32_t kDefaultPort = 6002;

    ACTI_TCP();
    ~ACTI_TCP() override;

    // The login block: user name (59 characters at most) at 0, the camera
    // index (32-bit little-endian) at 60, password (63 at most) at 64.
    static std::array<std::uint8_t, kLoginSize> LoginBlock(const std::string& user, const std::string& password,
                                                          std::int32_t cameraIndex);

    std::int32_t IsAudioEnabled() override;
    std::int32_t IsVideoEnabled() override;

protected:
    std::int32_t OnConnect() override;
    void OnDisconnect() override;
    void OnCallBackChange() override;
    std::int32_t OnStart() override;

private:
    void receiveLoop();

    net::MRV_TCPClient video_;
    AxisMJPGStreamer snapshot_;
    std::thread thread_;
    bool snapshotMode_ = false;
};

} // namespace mrv::drevanta
