/*
 * Keeps one flag under a mutex; waiters test the flag itself, so a set that comes before the wait
 * still counts.
 */
#include "Event.h"

#include <chrono>

namespace mrv::relay {

void Event::set()
{
    {
        std::lock_guard<std::mutex> g(m_);
        set_ = true;
    }
    if (manual_)
        cv_.notify_all();
    else
        cv_.notify_one();
}

void Event::reset()
{
    std::lock_guard<std::mutex> g(m_);
    set_ = false;
}

bool Event::wait(long timeoutMs)
{
    std::unique_lock<std::mutex> l(m_);
    if (timeoutMs < 0)
        cv_.wait(l, [this] { return set_; });
    else if (!cv_.wait_for(l, std::chrono::milliseconds(timeoutMs), [this] { return set_; }))
        return false;
    // Cleared under the lock that saw it set, so one set lets one waiter through.
    if (!manual_)
        set_ = false;
    return true;
}

bool Event::isSet() const
{
    std::lock_guard<std::mutex> g(m_);
    return set_;
}

} // namespace mrv::relay
