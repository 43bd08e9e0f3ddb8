#include "Falloway/CZTE.h"

#include "mrv/url/Url.h"

namespace mrv::falloway {
namespace {

// A session id longer than this is refused.
constexpr size_t kMaxId = 15;
constexpr size_t kMaxCookieHeader = 1023;

// The session id of a Set-Cookie value: the text behind "sessionid=" up to
// the first blank, carriage return or the end of the cookie's value.
std::string sessionIdOf(const std::string& cookie)
{
    const std::string text = cookie.substr(0, kMaxCookieHeader);
    const size_t at = text.find("sessionid=");
    if (at == std::string::npos)
        return {};
    const size_t begin = at + 10;
    const size_t end = text.find_first_of(" \r\n;", begin);
    return text.substr(begin, end == std::string::npos ? end : end - begin);
}

} // namespace

int32_t CZTE::request(const std::string& url, int32_t method, const char*, size_t)
{
    if (method != HTTP_GET)
        return -1;
    if (url.find(".gch") == std::string::npos) {
        return passThrough(m_plain, url);
    }
    if (!begin(url))
        return -1;

    const std::string form = "name=" + url::encode(m_parts.user) + "&password=" + url::encode(m_parts.password);
    Step login = send("POST", "/login.gch?op=1", {}, &form);
    if (!login.ok()) {
        const int32_t result = standardFailure(login);
        finish(result);
        return result;
    }
    const std::string id = sessionIdOf(login.response.header("Set-Cookie").value_or(std::string()));
    if (id.empty() || id.size() > kMaxId || login.response.body.empty()) {
        m_info = 0;
        finish(-1);
        return -1;
    }
    const std::string cookie = "Cookie: sessionid=" + id;

    int32_t result = 0;
    Step camera = send("GET", m_parts.path, {cookie});
    if (camera.ok())
        setAnswer(std::move(camera.response.body));
    else
        result = tolerantFailure(camera, result, true);

    // The camera request's result stands whatever the logout gives.
    if (connected()) {
        const int32_t info = m_info;
        send("GET", "/logout.gch?iptvloginname=" + url::encode(m_parts.user), {cookie});
        m_info = info;
    }
    finish(result);
    return result;
}

} // namespace mrv::falloway
