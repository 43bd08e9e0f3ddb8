#pragma once
// Stream socket client with poll-based time-outs and a push-back buffer that
// the HTTP/RTSP response reader uses to return bytes read past a header.
#include "mrv/net/MRV_NetClient.h"
#include "mrv/net/SocketHandle.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace mrv::net {

class MRV_TCPClient : public MRV_NetClient {
public:
    MRV_TCPClient();
    ~MRV_TCPClient() override;
    MRV_TCPClient(const MRV_TCPClient&) = delete;
    MRV_TCPClient& operator=(const MRV_TCPClient&) = delete;

    // 0 connected, -1 name resolution or socket creation failed, -2 connect
    // failed or did not finish within the time-out. `timeoutMs` also becomes
    // the receive and send time-out. `source` is ignored.
    // Fails at once with -2 while the client is aborted (see Abort).
    int Connect(const char* host, std::int32_t port, std::int32_t timeoutMs, const char* source) override;
    // Bytes sent (possibly fewer than `length`: only what the socket takes
    // at once); -1 not connected or not writable within the time-out, -2 the
    // send timed out, 0 any other send error. Never waits longer than the
    // time-out, whatever the length.
    int send(const void* data, std::int32_t length) override;
    // Bytes received (>= 1); -100 nothing within the receive time-out; -101 no
    // socket, or the connection ended after a local Disconnect; -102 the
    // connection ended or failed while connected.
    int receive(void* buffer, std::int32_t size) override;
    void setbuff(const void* data, std::int32_t count) override;
    void unreceive(const void* data, std::int32_t count) override;
    // Through the socket's receive low-water mark, so that the kernel wakes
    // the reader only for a burst; a stream that went quiet is waited for
    // byte by byte again until it sends.
    void setBurstReading(std::int32_t bytes, std::int32_t maxWaitMs) override;
    // Safe to call from another thread: a connect, send or receive waiting
    // there returns at once.
    void Disconnect() override;
    // For the thread that stops a worker using this client: disconnects and
    // makes every later Connect fail until ClearAbort, so a worker that was
    // between two connections cannot open a new one and wait on it.
    void Abort();
    void ClearAbort() { aborted_ = false; }
    int GetState() override { return state_.load(); }
    void WaitToComplete() override;

    std::int32_t receiveTimeout() const { return timeoutMs_; }
    // Bytes held in the push-back buffer.
    std::int32_t pushedBack() const
    {
        std::lock_guard<std::mutex> g(pushbackLock_);
        return static_cast<std::int32_t>(pushback_.size() - readPos_);
    }

private:
    int receiveBurst(int fd, void* buffer, std::int32_t size);
    void setLowWater(int fd, int bytes);

    SocketHandle socket_;
    mutable std::mutex pushbackLock_; // Disconnect may run on another thread
    std::vector<char> pushback_;
    std::size_t readPos_ = 0;
    std::atomic<int> state_{0};
    std::atomic<bool> aborted_{false};
    std::int32_t timeoutMs_ = 10000;
    std::int32_t burstBytes_ = 0, burstWaitMs_ = 0;
    bool lowWaterSet_ = false; // the socket's mark is burstBytes_, not 1
};

} // namespace mrv::net
