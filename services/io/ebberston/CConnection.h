#pragma once
// The module's HTTP interface: one listener thread accepts (CMainListener),
// every accepted connection serves one request on a thread of its own.
// Requests need the module's login (Basic, ZEMBUser/ZEMBPassword); only the
// path of the request line selects the request and only its query gives
// parameters.
//
// A connection's request (head and upload body) must be whole within the
// settings' request time however slowly its bytes come, each read waits at
// most the idle time, and a reply that stands still for the send time ends
// the connection; one address holds at most maxPerSource connections, so
// that silent or slow clients of one host cannot take every thread. When
// every place is taken, a connection whose request head is not in yet makes
// room for a new one, taken from the address that floods hardest (its own
// oldest when the address holds its share), or else one whose head is in
// from an address holding clearly more than the newcomer's; a quarter of
// the places are kept for connections whose head is in (CConnectionArray,
// through ConnectionAdmission).
#include "CRunProtocol.h"
#include "ModuleContext.h"

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace mrv::ebberston {

struct HttpRequest {
    int kind = -1;
    std::int64_t contentLength = 0;
    std::int32_t sensor = -1;
    std::int32_t refreshInterval = 1000;
    std::int32_t device = -1;
    std::int32_t port = -1;
    std::int32_t action = -1;
    bool authorized = false;
};

// Reads a complete header (up to and including the blank line, or 8191
// bytes) with the login expected.
HttpRequest ParseHttpRequest(std::string_view header, std::string_view user, std::string_view password);
// One part of the state push for a block.
std::string StatePart(const CVZEMBIPC::Block& block);

inline constexpr std::string_view kTextHeader = "HTTP/1.0 200 OK\n"
                                                "Cache-Control: no-cache\r\n"
                                                "Pragma: no-cache\r\n"
                                                "Connection: close\r\n"
                                                "Content-Type: text/plain\r\n"
                                                "\r\n";
inline constexpr std::string_view kPushHeader = "HTTP/1.0 200 OK\n"
                                                "Cache-Control: no-cache\r\n"
                                                "Pragma: no-cache\r\n"
                                                "Connection: close\r\n"
                                                "Content-Type: multipart/x-mixed-replace;boundary=myboundary\r\n"
                                                "\r\n";

class CConnection {
public:
    // `peer`: the client's address, as the per-address bound counts it.
    CConnection(ModuleContext& ctx, int socket, std::string peer = {});
    ~CConnection();
    void Start();
    // Ends a running connection (its socket is shut down) and waits up to
    // 20 s for its thread.
    void Close();
    // Shuts a running connection's socket down without waiting: its thread
    // ends soon after.
    void Interrupt();
    // Its number in the admission of the connections, and what to call once
    // its request head is in.
    void setAdmission(std::uint64_t id, std::function<void()> headIn)
    {
        admission_ = id;
        headIn_ = std::move(headIn);
    }
    std::uint64_t admission() const { return admission_; }
    bool IsFinished() const { return finished_; }
    const std::string& peer() const { return peer_; }

private:
    void run();
    bool ParseRequest();
    void HandleRequest();
    bool Send(std::string_view bytes);
    // recv within the idle time and what is left of the request's time; -1
    // when either ran out.
    ssize_t Receive(void* buffer, std::size_t size);
    void upload(const std::filesystem::path& target, bool append);
    void statePush();
    bool sleepUnlessStopped(std::chrono::milliseconds d);

    ModuleContext& ctx_;
    int socket_;
    std::string peer_;
    std::chrono::steady_clock::time_point requestDeadline_;
    std::atomic<bool> stopped_{true};
    std::atomic<bool> finished_{true};
    std::thread thread_;
    std::mutex m_;
    std::condition_variable cv_;
    HttpRequest request_;
    std::unique_ptr<CRunProtocol> forceAlarm_;
    std::uint64_t admission_ = 0;
    std::function<void()> headIn_;
};

} // namespace mrv::ebberston
