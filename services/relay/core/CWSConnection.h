#pragma once
// Passes a TLS connection or a WebSocket request on to the local WebSocket
// server (127.0.0.1, `websock` `port`) and relays bytes both ways.
#include "CGenericWorker.h"

#include <atomic>
#include <mutex>

namespace mrv::relay {

class CWSConnection : public CGenericWorker {
public:
    ~CWSConnection() override;
    int Run() override;
    bool Stop() override;
    void RequestStop();
    void SetSocket(int fd);
    void SetSlot(short slot) { slot_ = slot; }

private:
    int client_ = -1;
    int server_ = -1;
    std::mutex fdLock_;
    short slot_ = -1;
    std::atomic<bool> stop_{false};
};

} // namespace mrv::relay
