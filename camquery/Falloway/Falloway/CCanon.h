#pragma once
// Canon cameras take a command only inside a WebView session: open the camera
// server, take the camera control, send the request with the session's
// connection id, release the control and close the server. URLs of the
// camera's own control CGI need no session and go to a plain handler.
#include "Falloway/CNone.h"
#include "Falloway/CSessionCamera.h"

namespace mrv::falloway {

class CCanon : public CSessionCamera {
public:
    int32_t request(const std::string& url, int32_t method, const char* body, size_t length) override;

private:
    // Its own session, time-out, no keep-alive and no proxy; the owner's
    // abort does not reach it.
    CNone m_plain;
};

} // namespace mrv::falloway
