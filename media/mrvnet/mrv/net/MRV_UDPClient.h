#pragma once
// Datagram socket client, optionally joined to a multicast group (RTP/RTCP).
#include "mrv/net/MRV_NetClient.h"
#include "mrv/net/SocketHandle.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace mrv::net {

class MRV_UDPClient : public MRV_NetClient {
public:
    MRV_UDPClient();
    ~MRV_UDPClient() override;
    MRV_UDPClient(const MRV_UDPClient&) = delete;
    MRV_UDPClient& operator=(const MRV_UDPClient&) = delete;

    // `address` (dotted form) is a multicast group to join or a peer address;
    // the socket is bound to `localPort` on every local address (0: any
    // free port, see GetPort). With `source` a multicast join is
    // source-specific. 0 ready, -1 failure, -3 the local port is in use.
    int Connect(const char* address, std::int32_t localPort, std::int32_t timeoutMs, const char* source) override;
    // Bytes sent; -1 failure, -2 time-out, 0 interrupted.
    int send(const void* data, std::int32_t length) override;
    // Bytes of one datagram; -1 failure or no socket, -2 time-out, 0 the
    // socket was closed by another thread.
    int receive(void* buffer, std::int32_t size) override;
    void Disconnect() override;
    int GetState() override { return state_.load(); }
    // Local port in host order; 0 without socket.
    int GetPort();

    // Accept datagrams only from this IPv4 address (dotted); null or empty
    // accepts every sender. Kept across Connect.
    void SetSourceFilter(const char* address);
    // True when the last Connect joined a multicast group (tests).
    bool joinedGroup() const { return joined_; }
    bool reuseAddress() const { return reuse_; }

private:
    SocketHandle socket_;
    std::mutex lock_;
    std::atomic<int> state_{0};
    std::uint32_t filter_ = 0; // network order, 0: none
    std::int32_t timeoutMs_ = 0;
    bool joined_ = false;
    bool reuse_ = false;
};

} // namespace mrv::net
