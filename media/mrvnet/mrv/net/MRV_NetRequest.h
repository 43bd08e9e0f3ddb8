#pragma once
#include "mrv/net/MRV_NetClient.h"

#include <cstdint>
#include <vector>

namespace mrv::net {

// A request that can serialise itself and send through a socket client.
class MRV_NetRequest {
public:
    // 0 sent completely, -1 failure.
    virtual int SendRequest(MRV_NetClient* client);
    // The serialised size when `buffer` is null or smaller than needed, else
    // writes the request and returns 0.
    virtual int GetRequest(char* buffer, std::int32_t size) = 0;
    virtual void Reset() = 0;
    virtual ~MRV_NetRequest() = default;

protected:
    std::vector<char> sendBuffer_;
};

// A response read from a socket client.
class MRV_NetResponse {
public:
    virtual int IsCompleted() { return -1; }
    virtual int ReceiveResponse(MRV_NetClient* client) = 0;
    virtual int ReceiveData(void*, std::int32_t) { return -1; }
    virtual void Reset() { received_ = 0; }
    virtual ~MRV_NetResponse() = default;

protected:
    std::vector<char> buffer_;
    std::int32_t received_ = 0;
    MRV_NetClient* client_ = nullptr;
};

} // namespace mrv::net
