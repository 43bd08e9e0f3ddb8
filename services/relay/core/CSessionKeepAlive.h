#pragma once
// Keeps a web session of the web server alive while any live stream of it is
// open: its keep-alive address is called every 120 seconds.
#include "CGenericWorker.h"
#include "Event.h"
#include "RelayCommon.h"

#include <mutex>
#include <string>

namespace mrv::relay {

class CSessionKeepAlive : public CGenericWorker {
public:
    explicit CSessionKeepAlive(std::string sessionId) : sessionId_(std::move(sessionId)) {}
    ~CSessionKeepAlive() override;
    int Run() override;
    // The first reference starts the thread; the count is returned.
    int AddRef();
    // At 0 the thread is stopped; the count is returned.
    int Release();
    const std::string& SessionId() const { return sessionId_; }
    // The keep-alive address for the session (tests).
    static std::string Address(const std::string& server, int port, const std::string& sessionId);
    static constexpr long kIntervalMs = 120000;

private:
    std::string sessionId_;
    Event stop_;
    std::mutex lock_;
    int count_ = 0;
};

} // namespace mrv::relay
