#pragma once
// ZTE cameras serve their ".gch" pages inside a cookie session: a login posts
// the user name and password and gets the session cookie, the request carries
// it, a logout ends it. Other URLs need no session and go to a plain handler.
#include "Falloway/CNone.h"
#include "Falloway/CSessionCamera.h"

namespace mrv::falloway {

class CZTE : public CSessionCamera {
public:
    int32_t request(const std::string& url, int32_t method, const char* body, size_t length) override;

private:
    // Its own session, time-out, no keep-alive and no proxy; the owner's
    // abort does not reach it.
    CNone m_plain;
};

} // namespace mrv::falloway
