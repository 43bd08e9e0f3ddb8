/*
 * Signals events and waits for them under one shared lock. A wait that succeeds clears an
 * auto-reset event before unlocking, so one set releases one waiter.
 */
#include "MorvaneCamControl/EventSet.h"

#include <chrono>

namespace mrv::camctrl {

void EventSet::set(Event& e)
{
    std::lock_guard g(m_);
    e.set = true;
    // All waiters wake, since they may be waiting for different events.
    cv_.notify_all();
}

void EventSet::reset(Event& e)
{
    std::lock_guard g(m_);
    e.set = false;
}

bool EventSet::isSet(const Event& e)
{
    std::lock_guard g(m_);
    return e.set;
}

int EventSet::waitAny(Event& a, Event& b, int timeoutMs)
{
    std::unique_lock g(m_);
    auto ready = [&] { return a.set || b.set; };
    if (timeoutMs < 0)
        cv_.wait(g, ready);
    else if (!cv_.wait_for(g, std::chrono::milliseconds(timeoutMs), ready))
        return -1;
    // With both set, `a` wins and `b` stays set for a later wait.
    if (a.set) {
        if (!a.manual)
            a.set = false;
        return 0;
    }
    if (!b.manual)
        b.set = false;
    return 1;
}

bool EventSet::wait(Event& e, int timeoutMs)
{
    std::unique_lock g(m_);
    if (!cv_.wait_for(g, std::chrono::milliseconds(timeoutMs), [&] { return e.set; }))
        return false;
    if (!e.manual)
        e.set = false;
    return true;
}

} // namespace mrv::camctrl
