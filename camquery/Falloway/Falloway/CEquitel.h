#pragma once
// Equitel devices take their commands over plain TCP: text commands on port
// 3000 (the query of a "/Command.cgi" path; the device greets, then answers
// one line) and pan-tilt-zoom telemetry as Pelco-D frames on port 4000. One
// connection per request; connecting, sending and receiving wait at most the
// time-out, and an abort shuts the running connection down.
#include "Falloway/CCamera.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace mrv::falloway {

class CEquitel : public CCamera {
public:
    ~CEquitel() override;

    void abort() override;
    void closeKeptRequest() override {}
    void rearm() override;
    int32_t request(const std::string& url, int32_t method, const char* body, size_t length) override;

    // The devices' ports are fixed; tests move them to free ports.
    void setPortsForTest(uint16_t textPort, uint16_t ptzPort)
    {
        m_textPort = textPort;
        m_ptzPort = ptzPort;
    }

private:
    int32_t exchange(const std::string& host, const std::vector<uint8_t>& bytes, bool text);

    uint16_t m_textPort = 3000;
    uint16_t m_ptzPort = 4000;
    int32_t m_protocol = -1;
    std::mutex m_socketLock;
    int m_socket = -1;
    std::atomic<bool> m_aborted{false};
};

} // namespace mrv::falloway
