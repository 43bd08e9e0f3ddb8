#pragma once
// The handler for every make that needs no translation: sends the URL to the
// camera as an HTTP request and keeps the camera's answer. Also the transport
// under the relay, Hikvision and ONVIF handlers.
#include "Falloway/CCamera.h"

namespace mrv::falloway {

class CNone : public CCamera {
public:
    CNone() = default;
    ~CNone() override;

    void abort() override;
    void closeKeptRequest() override;
    int32_t request(const std::string& url, int32_t method, const char* body, size_t length) override;

protected:
    // The plain request, for derived handlers whose own request overrides it.
    int32_t plainRequest(const std::string& url, int32_t method, const char* body, size_t length);
    // Forgets the kept host so that the next request opens a new connection.
    void forgetKeptConnection();

private:
    bool m_hasConnection = false;
};

const char* methodVerb(int32_t method);

} // namespace mrv::falloway
