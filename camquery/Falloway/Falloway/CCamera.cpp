#include "Falloway/CCamera.h"

namespace mrv::falloway {

CCamera::CCamera() = default;

CCamera::~CCamera() = default;

void CCamera::setProxy(std::string_view proxy)
{
    std::string text(proxy.substr(0, 1023));
    if (text == m_proxy)
        return;
    m_proxy = text;
    m_session.setProxy(m_proxy);
}

std::string CCamera::answer() const
{
    std::lock_guard lock(m_responseLock);
    return m_answer;
}

void CCamera::setAnswer(std::string bytes)
{
    std::lock_guard lock(m_responseLock);
    m_answer = std::move(bytes);
    m_textOnly = false;
}

void CCamera::setTextAnswer(std::string text)
{
    std::lock_guard lock(m_responseLock);
    m_answer = std::move(text);
    m_textOnly = true;
}

bool CCamera::reuseKeptConnection(bool connected, const std::string& host, uint16_t port, const std::string& user,
                                  const std::string& password)
{
    if (m_keepAlive && connected && host == m_keptHost && user == m_keptUser && password == m_keptPassword
        && port == m_keptPort)
        return true;
    m_keptHost = host;
    m_keptUser = user;
    m_keptPassword = password;
    m_keptPort = port;
    return false;
}

} // namespace mrv::falloway
