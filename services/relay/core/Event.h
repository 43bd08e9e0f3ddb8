#pragma once
// The relay's event: a Windows-style event that threads set, reset and wait
// for.
#include <condition_variable>
#include <mutex>

namespace mrv::relay {

// A Windows-style event: auto-reset events release one waiter and clear.
class Event {
public:
    explicit Event(bool manualReset = false, bool initial = false) : manual_(manualReset), set_(initial) {}
    void set();
    void reset();
    // True when the event was set within `timeoutMs` (negative: no limit).
    bool wait(long timeoutMs = -1);
    bool isSet() const;

private:
    const bool manual_;
    bool set_;
    mutable std::mutex m_;
    std::condition_variable cv_;
};

} // namespace mrv::relay
