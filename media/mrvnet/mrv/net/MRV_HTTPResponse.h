#pragma once
// Reads an HTTP or RTSP response header from a socket client and hands every
// byte read past the header back to it, so the caller reads the body (or the
// media that follows) from the socket.
#include "mrv/net/MRV_NetRequest.h"

#include <string>

namespace mrv::net {

class MRV_HTTPResponse : public MRV_NetResponse {
public:
    // 1 header complete, 0 more bytes needed, -1 more than 2048 bytes
    // scanned without a header end.
    int IsCompleted() override;
    // 0 when a header was read (or 2048 bytes arrived without one: status
    // 0), -1 without client or when the connection delivered nothing more.
    int ReceiveResponse(MRV_NetClient* client) override;
    int ReceiveData(void* buffer, std::int32_t size) override;

    int GetStatus() const { return status_; }
    // Value of the first header line of that name (any case), empty when absent.
    std::string GetResponseHeader(const char* name) const;
    int GetResponseHeaderInt(const char* name) const;
    // The header as received, status line included (headers that occur more
    // than once, such as "Set-Cookie", are read from it).
    std::string HeaderText() const;

private:
    std::size_t headerEnd_ = 0;
    std::size_t statusOffset_ = 0;
    int status_ = 0;
    int contentLength_ = 0;
};

} // namespace mrv::net
