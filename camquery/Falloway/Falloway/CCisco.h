#pragma once
// Cisco cameras answer their XML interface inside a session: a login gives a
// session id in an answer header, the request carries it, a logout ends it.
// Other URLs are sent without a session, on the same connection rules.
#include "Falloway/CSessionCamera.h"

namespace mrv::falloway {

class CCisco : public CSessionCamera {
public:
    int32_t request(const std::string& url, int32_t method, const char* body, size_t length) override;
};

} // namespace mrv::falloway
