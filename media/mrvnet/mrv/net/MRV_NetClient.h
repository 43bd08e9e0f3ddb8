#pragma once
// Socket client interface of the network classes, and the byte-order helpers.
#include <cstdint>

namespace mrv::net {

std::uint16_t MRV_htons(std::uint16_t v);
std::uint16_t MRV_ntohs(std::uint16_t v);
std::uint32_t MRV_htonl(std::uint32_t v);
std::uint32_t MRV_ntohl(std::uint32_t v);

class MRV_NetClient {
public:
    virtual ~MRV_NetClient() = default;
    // host, port, time-out in ms, and a source address (datagram clients).
    virtual int Connect(const char* host, std::int32_t port, std::int32_t timeoutMs, const char* source) = 0;
    virtual int send(const void* data, std::int32_t length) = 0;
    virtual int receive(void* buffer, std::int32_t size) = 0;
    // Hands bytes back: the next receive calls return them first.
    virtual void setbuff(const void* /*data*/, std::int32_t /*count*/) {}
    virtual void Disconnect() = 0;
    virtual int GetState() { return 0; }
    virtual void WaitToComplete() {}
    // Hands bytes back in front of any bytes still held (a reader that read
    // too far returns what it must not consume). Defaults to setbuff.
    virtual void unreceive(const void* data, std::int32_t count) { setbuff(data, count); }
    // For a reader that wants bytes in bursts rather than as they come: a
    // receive waits until `bytes` are there or `maxWaitMs` passed since it
    // began (whatever arrived is then returned), so a steady stream wakes
    // the reader about once per `maxWaitMs`. 0 bytes: as they come. Call it
    // on the thread that receives. Clients that cannot ignore it.
    virtual void setBurstReading(std::int32_t /*bytes*/, std::int32_t /*maxWaitMs*/) {}
};

} // namespace mrv::net
