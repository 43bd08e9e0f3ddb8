#pragma once
// Panasonic JPEG streams: the HTTP stream of AxisMJPGStreamer, whose session
// the camera numbers with a UID fetched from "/cgi-bin/getuid" first and
// repeated in the stream path, in keep-alive requests ("cgi-bin/jpeg" paths,
// every 30 s) and in the stop request sent on Disconnect.
#include "mrv/drevanta/AxisMJPGStreamer.h"
#include "mrv/drevanta/PanasonicCommon.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace mrv::drevanta {

class PanasonicMJPGStreamer : public AxisMJPGStreamer {
public:
    PanasonicMJPGStreamer();
    ~PanasonicMJPGStreamer() override;

    // Inspection and test settings.
    std::int32_t mode() const { return mode_; }
    std::string uid()
    {
        std::lock_guard<std::mutex> g(uidLock_);
        return uid_;
    }
    void SetKeepAlivePeriod(std::int32_t ms) { keepAlivePeriod_ = ms; }

protected:
    std::int32_t OnConnect() override;
    void OnDisconnect() override;

private:
    panasonic::Camera camera() const;
    void keepAlive();

    std::int32_t mode_ = 0; // 0 none, 1 "cgi-bin/jpeg", 2 "cgi-bin/push"
    std::string uidPath_;
    net::MRV_TCPClient first_, keep_;
    std::mutex uidLock_;
    std::string uid_;
    std::atomic<bool> connecting_{false};
    std::thread keepAliveThread_;
    Event keepStop_;
    std::int32_t keepAlivePeriod_ = 30000;
};

} // namespace mrv::drevanta
