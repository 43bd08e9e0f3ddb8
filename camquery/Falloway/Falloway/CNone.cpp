#include "Falloway/CNone.h"

#include "Falloway/Trace.h"
#include "Falloway/UrlParts.h"

#include <mrv/platform/Redact.h>

namespace mrv::falloway {

const char* methodVerb(int32_t method)
{
    switch (method) {
    case HTTP_PUT:
        return "PUT";
    case HTTP_POST:
        return "POST";
    case HTTP_DELETE:
        return "DELETE";
    default:
        return "GET";
    }
}

CNone::~CNone()
{
    CNone::abort();
}

void CNone::abort()
{
    std::lock_guard lock(m_connectionLock);
    trace("Cancelling2");
    m_session.abort();
    m_hasConnection = false;
    trace("Cancelled2");
}

void CNone::closeKeptRequest()
{
    m_session.abortRequest();
}

void CNone::forgetKeptConnection()
{
    std::lock_guard lock(m_connectionLock);
    m_keptHost.clear();
}

int32_t CNone::request(const std::string& url, int32_t method, const char* body, size_t length)
{
    return plainRequest(url, method, body, length);
}

int32_t CNone::plainRequest(const std::string& url, int32_t method, const char* body, size_t length)
{
    trace("Enter OpenURL");
    trace(mrv::platform::redact(url));
    m_info = 0;
    UrlParts parts;
    if (!splitUrl(url, parts)) {
        clearAnswer();
        trace("Exit OpenURL");
        return -1;
    }
    {
        std::lock_guard lock(m_connectionLock);
        if (reuseKeptConnection(m_hasConnection, parts.host, parts.port, parts.user, parts.password)) {
            trace("Reusing connection");
        } else {
            if (m_hasConnection)
                m_session.closeConnections();
            m_hasConnection = false;
            trace("InternetConnect");
        }
    }

    camhttp::HttpConnection::Request req;
    req.method = methodVerb(method);
    req.scheme = parts.scheme;
    req.host = parts.host;
    req.port = parts.port;
    req.path = parts.path;
    req.user = parts.user;
    req.password = parts.password;
    req.body = body;
    req.bodyLength = body ? length : 0;
    req.keepAlive = m_keepAlive;
    req.timeoutMs = m_timeout;
    req.maxBodyBytes = m_maxAnswer;
    camhttp::HttpConnection::Response response;
    const int code = m_session.perform(req, response, &m_receivedLength);

    int32_t result;
    if (code != 0) {
        // Also a body that ended early or was cut off by an abort: a partial
        // answer is never handed out as the camera's answer.
        result = code;
        clearAnswer();
    } else {
        m_contentLength = response.contentLength > 0 && response.contentLength <= INT32_MAX
            ? static_cast<int32_t>(response.contentLength)
            : 0;
        if (response.status == 200 || response.status == 204) {
            m_receivedLength = static_cast<int32_t>(std::min<size_t>(response.body.size(), INT32_MAX));
            setAnswer(std::move(response.body));
            result = 0;
        } else {
            result = -1;
            m_info = static_cast<int32_t>(response.status);
            clearAnswer();
        }
    }
    {
        std::lock_guard lock(m_connectionLock);
        m_hasConnection = m_keepAlive && result == 0;
    }
    trace("Exit OpenURL");
    return result;
}

} // namespace mrv::falloway
