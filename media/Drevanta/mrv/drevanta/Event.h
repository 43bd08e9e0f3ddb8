#pragma once
// A manual-reset event for the clients' threads.
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace mrv::drevanta {

class Event {
public:
    explicit Event(bool signalled = false) : set_(signalled) {}
    void set()
    {
        std::lock_guard<std::mutex> g(m_);
        set_ = true;
        cv_.notify_all();
    }
    void reset()
    {
        std::lock_guard<std::mutex> g(m_);
        set_ = false;
    }
    bool isSet()
    {
        std::lock_guard<std::mutex> g(m_);
        return set_;
    }
    // True when set within `ms` (negative: no limit).
    bool wait(int ms)
    {
        std::unique_lock<std::mutex> l(m_);
        if (ms < 0) {
            cv_.wait(l, [&] { return set_; });
            return true;
        }
        return cv_.wait_for(l, std::chrono::milliseconds(ms), [&] { return set_; });
    }
    // Waits for either event; returns 0 for `a`, 1 for `b`, -1 on time-out.
    static int waitAny(Event& a, Event& b, int ms)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms < 0 ? 1 << 30 : ms);
        for (;;) {
            if (a.isSet())
                return 0;
            if (b.isSet())
                return 1;
            if (std::chrono::steady_clock::now() >= deadline)
                return -1;
            a.wait(5);
        }
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool set_;
};

} // namespace mrv::drevanta
