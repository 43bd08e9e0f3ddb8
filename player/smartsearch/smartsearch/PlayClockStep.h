#pragma once
// The smart search window's play clock: how far it moves per timer tick.
#include <cstdint>

namespace mrv::smartsearch {

// The play clock's advance per tick: the tick count times the interval
// times the speed, with the part of a millisecond each tick leaves carried
// to the next, so that slow speeds move the clock and fast ones do not run
// ahead.
class PlayClockStep {
public:
    std::int32_t Advance(std::int64_t ticks, std::int32_t intervalMs, double speed);
    void Reset() { carry_ = 0; }

private:
    double carry_ = 0;
};

} // namespace mrv::smartsearch
