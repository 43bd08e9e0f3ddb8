#pragma once
// An HTTP proxy: "/proxy.cgi?" carries the target URL in base64; the request
// is rewritten for that target (request line and Host header), sent there,
// and then bytes are relayed both ways.
#include "CGenericWorker.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace mrv::relay {

class CProxyConnection : public CGenericWorker {
public:
    ~CProxyConnection() override;
    int Run() override;
    bool Stop() override;
    void RequestStop();
    void SetSocket(int fd);
    void SetSlot(short slot) { slot_ = slot; }

    struct Rewritten {
        std::string request;
        std::string host;
        int port = 80;
        // Body bytes of the request still to come after those received
        // (its Content-Length less what followed the head).
        std::size_t bodyLeft = 0;
    };
    // The request for the target named by its "/proxy.cgi?" text, with the
    // body bytes received after its head; nullopt when it names none or its
    // head does not fit the 8192-byte buffer.
    static std::optional<Rewritten> Rewrite(std::string_view received);

private:
    bool Connect(const Rewritten& target);

    int client_ = -1;
    int target_ = -1;
    std::mutex fdLock_;
    short slot_ = -1;
    std::atomic<bool> stop_{false};
};

} // namespace mrv::relay
