#pragma once
// Executes camera queries ("/camquery.cgi" with a base64 camera request)
// through a camera query control of its own and answers with the camera's
// response; with keep-alive it serves further requests on the socket.
#include "CGenericWorker.h"
#include "Event.h"
#include "RelayCommon.h"

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>

namespace mrv::falloway {
class CCamQuery;
}

namespace mrv::relay {

class CCQConnection : public CGenericWorker {
public:
    ~CCQConnection() override;
    int Run() override;
    bool Stop() override;
    void RequestStop();
    // Takes the client socket (with 10 s time-outs).
    void SetSocket(int fd);
    void SetSlot(short slot) { slot_ = slot; }
    void SetDelay(int seconds) { delay_ = seconds; }

    // Reply forms (tests).
    static std::string ErrorReply(bool keepAlive, int code, int info);
    static std::string SuccessHead(bool keepAlive, std::size_t length);

private:
    struct Request {
        std::string url, user, password, proxy;
        int make = 0;
        bool keepAlive = false;
        int method = 0;
        std::string body;
    };
    bool ReadRequest(Request& request, bool first);

    int fd_ = -1;
    std::mutex fdLock_;
    short slot_ = -1;
    int delay_ = 0;
    std::atomic<bool> stop_{false};
    Event stopEvent_;
    falloway::CCamQuery* control_ = nullptr;
    std::mutex controlLock_;
};

} // namespace mrv::relay
