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
}

} // namespace mrv::falloway
