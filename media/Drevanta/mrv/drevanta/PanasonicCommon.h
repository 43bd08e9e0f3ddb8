#pragma once
// The HTTP steps the Panasonic clients share: a GET with "Host" and, for a
// user, the login; the stream session's UID from "/cgi-bin/getuid".
#include "mrv/net/MRV_HTTPResponse.h"
#include "mrv/net/MRV_TCPClient.h"

#include <cstdint>
#include <string>

namespace mrv::drevanta::panasonic {

struct Camera {
    std::string host;
    std::int32_t port = 80;
    std::string hostHeader;
    std::string user, password;
};

// Connects `connection` (unless `connected`), sends a GET of `target` and,
// with `answer`, reads the answer's header. 0 on success, -1 on failure.
int Get(net::MRV_TCPClient& connection, const Camera& camera, std::int32_t timeoutMs, const std::string& target,
        net::MRV_HTTPResponse* answer);

// Runs the UID request on `connection`: status 200 (or 204 with
// `acceptNoContent`), at most 1024 bytes of the body in one read, the integer
// behind "UID=" (or, with `afterEquals`, behind the first '=' after "UID").
// The UID in decimal, empty on failure.
std::string RequestUid(net::MRV_TCPClient& connection, const Camera& camera, std::int32_t timeoutMs,
                       const std::string& target, bool acceptNoContent, bool afterEquals);

} // namespace mrv::drevanta::panasonic
