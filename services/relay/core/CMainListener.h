#pragma once
// Accepts TCP connections on the relay's one or two ports and hands each to
// a new client connection in a slot of the connection manager.
#include "CGenericWorker.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace mrv::relay {

class CMainListener : public CGenericWorker {
public:
    CMainListener();
    ~CMainListener() override;
    // Binds and listens on all IPv4 addresses at `port` and, when not 0,
    // `port2`; false (with a message) when either fails.
    bool Open(std::uint16_t port, std::uint16_t port2, std::string* error = nullptr);
    int Run() override;
    bool Stop() override;
    // The bound ports (the first is the actual one when 0 was asked for).
    std::uint16_t Port() const { return boundPort_; }
    std::uint16_t Port2() const { return boundPort2_; }

private:
    int listen_ = -1;
    int listen2_ = -1;
    int wake_[2] = {-1, -1};
    std::uint16_t boundPort_ = 0;
    std::uint16_t boundPort2_ = 0;
    std::atomic<bool> stop_{true};
};

} // namespace mrv::relay
