#include "Falloway/CSessionCamera.h"

#include "Falloway/Trace.h"
#include "mrv/url/Url.h"

namespace mrv::falloway {
namespace {

// Closing steps cut by the camera are sent again at most this often.
constexpr int kClosingTries = 3;

} // namespace

CSessionCamera::~CSessionCamera()
{
    CSessionCamera::abort();
}

void CSessionCamera::abort()
{
    m_aborted = true;
    m_session.abort();
}

void CSessionCamera::closeKeptRequest()
{
    m_session.abortRequest();
}

void CSessionCamera::rearm()
{
    m_aborted = false;
    CCamera::rearm();
}

bool CSessionCamera::begin(const std::string& url)
{
    m_info = 0;
    if (!splitUrl(url, m_parts))
        return false;
    std::lock_guard lock(m_connectionLock);
    if (reuseKeptConnection(m_hasConnection, m_parts.host, m_parts.port, m_parts.user, m_parts.password)) {
        trace("Reusing connection");
    } else {
        if (m_hasConnection)
            m_session.closeConnections();
        m_hasConnection = false;
    }
    return true;
}

CSessionCamera::Step CSessionCamera::send(const std::string& method, const std::string& pathAndQuery,
                                          std::vector<std::string> headers, const std::string* body)
{
    camhttp::HttpConnection::Request req;
    req.method = method;
    req.scheme = m_parts.scheme;
    req.host = m_parts.host;
    req.port = m_parts.port;
    req.path = pathAndQuery;
    req.user = m_parts.user;
    req.password = m_parts.password;
    req.keepAlive = true; // the session's steps share the connection
    req.timeoutMs = m_timeout;
    req.maxBodyBytes = m_maxAnswer;
    req.headers = std::move(headers);
    if (body) {
        req.body = body->data();
        req.bodyLength = body->size();
    }
    Step step;
    step.code = m_session.perform(req, step.response, &m_receivedLength);
    if (step.code == 0) {
        const int64_t length = step.response.contentLength;
        m_contentLength = length > 0 && length <= INT32_MAX ? static_cast<int32_t>(length) : 0;
        std::lock_guard lock(m_connectionLock);
        m_hasConnection = true;
    }
    return step;
}

void CSessionCamera::finish(int32_t result)
{
    std::lock_guard lock(m_connectionLock);
    if (!(m_keepAlive && result == 0) && m_hasConnection) {
        m_session.closeConnections();
        m_hasConnection = false;
    }
}

int32_t CSessionCamera::standardFailure(const Step& step)
{
    if (step.code != 0) {
        m_info = 0;
        return step.code;
    }
    m_info = static_cast<int32_t>(step.response.status);
    return -1;
}

bool CSessionCamera::isCutConnection(int code)
{
    return code == 6 || code == wininet::kOperationCancelled || code == wininet::kConnectionAborted;
}

int32_t CSessionCamera::tolerantFailure(const Step& step, int32_t current, bool cancelIsResult)
{
    if (step.code == 0) {
        m_info = static_cast<int32_t>(step.response.status);
        return -1;
    }
    if (cancelIsResult && step.code == wininet::kOperationCancelled) {
        m_info = 0;
        return step.code;
    }
    if (isCutConnection(step.code))
        return current;
    m_info = 0;
    return step.code;
}

CSessionCamera::Step CSessionCamera::sendClosing(const std::string& pathAndQuery, std::vector<std::string> headers)
{
    Step step = send("GET", pathAndQuery, headers);
    for (int tries = 1; tries < kClosingTries && isCutConnection(step.code) && connected(); ++tries)
        step = send("GET", pathAndQuery, headers);
    return step;
}

int32_t CSessionCamera::passThrough(CCamera& plain, const std::string& url)
{
    const int32_t result = plain.request(url, HTTP_GET, nullptr, 0);
    m_info = plain.info();
    if (result == 0)
        setAnswer(plain.answer());
    return result;
}

std::string CSessionCamera::withParam(const std::string& path, const std::string& name, const std::string& value)
{
    return path + (path.find('?') != std::string::npos ? '&' : '?') + name + "=" + url::encode(value);
}

} // namespace mrv::falloway
