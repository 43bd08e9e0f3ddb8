#pragma once
#include <condition_variable>
#include <mutex>

namespace mrv::camctrl {

// A set of events sharing one lock, so that a thread can wait for either of
// two of them (a work event or the stop event).
class EventSet {
public:
    struct Event {
        bool set;
        bool manual;
    };
    void set(Event& e);
    void reset(Event& e);
    bool isSet(const Event& e);
    // 0 when `a` was signalled (reset when auto), 1 when `b`, -1 on timeout.
    int waitAny(Event& a, Event& b, int timeoutMs = -1);
    bool wait(Event& e, int timeoutMs);

private:
    std::mutex m_;
    std::condition_variable cv_;
};

} // namespace mrv::camctrl
