#pragma once
// Fetches single JPEG pictures over HTTP at a fixed rate ("fps=" in the
// path, 25 by default) and hands their bytes to the video sink.
#include "mrv/drevanta/Drevanta.h"
#include "mrv/net/MRV_TCPClient.h"

#include <thread>

namespace mrv::drevanta {

class GenericSPJPEGStreamer : public MRV_Drevanta {
public:
    // `perPicture` true: a new connection per picture, credentials sent from
    // the start; false: one kept connection, credentials after a 401.
    explicit GenericSPJPEGStreamer(bool perPicture);
    ~GenericSPJPEGStreamer() override;

    std::int32_t IsVideoEnabled() override { return videoRunning_; }
    // Polling period for a "fps=" value (clamped to 1..1000 pictures per second).
    static std::int32_t PeriodMs(std::int32_t fps);

protected:
    std::int32_t OnConnect() override;
    void OnDisconnect() override;
    std::int32_t OnStart() override;

private:
    void poll();

    net::MRV_TCPClient connection_;
    std::thread thread_;
    Event stop_, start_;
    std::int32_t fps_ = 25;
    std::int32_t videoRunning_ = 0;
    bool perPicture_;
};

} // namespace mrv::drevanta
