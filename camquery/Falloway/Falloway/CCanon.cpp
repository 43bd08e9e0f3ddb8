#include "Falloway/CCanon.h"

namespace mrv::falloway {
namespace {

// A connection id longer than this is refused.
constexpr size_t kMaxId = 9;

} // namespace

int32_t CCanon::request(const std::string& url, int32_t method, const char*, size_t)
{
    if (method != HTTP_GET)
        return -1;
    if (url.find("/control.cgi?") != std::string::npos) {
        return passThrough(m_plain, url);
    }
    if (!begin(url))
        return -1;

    int32_t result = 0;
    Step open = send("GET", "/-wvhttp-01-/OpenCameraServer");
    if (!open.ok()) {
        result = standardFailure(open);
        finish(result);
        return result;
    }
    // The answer names the session: "connection_id=<id>".
    const std::string text = open.response.body.substr(0, 1024);
    const size_t eq = text.find('=');
    const size_t end = eq == std::string::npos ? eq : text.find_first_of("&\r\n \t", eq + 1);
    const std::string id = eq == std::string::npos ? std::string() : text.substr(eq + 1, end == std::string::npos ? end : end - eq - 1);
    if (id.empty() || id.size() > kMaxId) {
        m_info = 0;
        finish(-1);
        return -1;
    }

    bool closeServer = true;
    Step control = send("GET", withParam("/-wvhttp-01-/GetCameraControl", "connection_id", id));
    if (!control.ok()) {
        result = standardFailure(control);
    } else if (control.response.body.empty()) {
        m_info = 0;
        finish(-1);
        return -1;
    } else {
        Step camera = send("GET", withParam(m_parts.path, "connection_id", id));
        if (camera.ok()) {
            setAnswer(std::move(camera.response.body));
        } else {
            result = tolerantFailure(camera, result, true);
        }
        if (connected()) {
            Step release = sendClosing(withParam("/-wvhttp-01-/ReleaseCameraControl", "connection_id", id));
            if (!release.ok()) {
                if (!isCutConnection(release.code))
                    closeServer = false;
                result = tolerantFailure(release, result);
            }
        }
    }
    if (closeServer && connected()) {
        Step close = sendClosing(withParam("/-wvhttp-01-/CloseCameraServer", "connection_id", id));
        if (!close.ok())
            result = tolerantFailure(close, result);
    }
    finish(result);
    return result;
}

} // namespace mrv::falloway
