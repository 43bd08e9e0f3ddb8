#pragma once
// Equitel devices take their commands over plain TCP: text commands on port
// 3000 (the query of a "/Command.cgi" path; the device greets, then answers
// one line) and pan-tilt-zoom telemetry as Pelco-D frames on port 4000. One
// connection per request; connecting, sending and receiving wait at most the
// time-out, and an abort shuts the running connection down.
//
// A site whose devices are reached on other ports (port forwarding to
// several devices behind one address) sets the DWORDs "EquitelCommandPort"
// and "EquitelPTZPort" of the suite key; the port of a request URL is never
// used, because the camera drivers put the HTTP port there.
#include "Falloway/CCamera.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace mrv::falloway {

class CEquitel : public CCamera {
public:
    // Reads the port settings of the installation.
    CEquitel();
    ~CEquitel() override;

    void abort() override;
    void closeKeptRequest() override {}
    void rearm() override;
    int32_t request(const std::string& url, int32_t method, const char* body, size_t length) override;

    // Overrides the installation's ports (tests use free ports).
    void setPortsForTest(uint16_t textPort, uint16_t ptzPort)
    {
        m_textPort = textPort;
        m_ptzPort = ptzPort;
    }

private:
    int32_t exchange(const std::string& host, const std::vector<uint8_t>& bytes, bool text);

    uint16_t m_textPort;
    uint16_t m_ptzPort;
    int32_t m_protocol = -1;
    std::mutex m_socketLock;
    int m_socket = -1;
    std::atomic<bool> m_aborted{false};
};

} // namespace mrv::falloway
