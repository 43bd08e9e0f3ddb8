#include "Falloway/CCisco.h"

#include "mrv/url/Url.h"

namespace mrv::falloway {
namespace {

// A session id longer than this is refused.
constexpr size_t kMaxId = 15;

} // namespace

int32_t CCisco::request(const std::string& url, int32_t method, const char*, size_t)
{
    if (method != HTTP_GET)
        return -1;
    if (!begin(url))
        return -1;

    int32_t result = 0;
    std::string id;
    const bool login = url.find(".xml") != std::string::npos;
    if (login) {
        Step step = send("GET", "/System.xml?version=1.0&action=login&userName=" + url::encode(m_parts.user)
                                    + "&password=" + url::encode(m_parts.password));
        if (!step.ok()) {
            result = standardFailure(step);
            finish(result);
            return result;
        }
        id = step.response.header("sessionID").value_or(std::string());
        if (id.empty() || id.size() > kMaxId || step.response.body.empty()) {
            m_info = 0;
            finish(-1);
            return -1;
        }
    }

    Step camera = send("GET", login ? withParam(m_parts.path, "sessionID", id) : m_parts.path);
    if (camera.ok())
        setAnswer(std::move(camera.response.body));
    else
        result = tolerantFailure(camera, result, true);

    if (login && connected()) {
        Step logout = sendClosing(withParam("/System.xml?version=1.0&action=logout", "sessionID", id));
        if (!logout.ok())
            result = tolerantFailure(logout, result);
    }
    finish(result);
    return result;
}

} // namespace mrv::falloway
