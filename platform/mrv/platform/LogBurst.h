#pragma once
// One log line for a burst of like events instead of one per event: a
// listener flooded with connections it has to drop writes the first drop's
// line when the burst begins and, once `quiet` has passed without another,
// one line with the count. Each kind of event (keyed by a small number the
// caller picks) has its own burst. Not thread-safe: one owner.
#include <chrono>
#include <map>
#include <vector>

namespace mrv::platform {

class LogBurst {
public:
    using Clock = std::chrono::steady_clock;

    explicit LogBurst(std::chrono::milliseconds quiet = std::chrono::seconds(10))
        : quiet_(quiet)
    {
    }

    // An event of `kind`: true when it begins a burst (write its line now).
    bool note(int kind, Clock::time_point now = Clock::now());

    struct Ended {
        int kind = 0;
        int count = 0; // events of the burst, its first included
        Clock::time_point began{};
        Clock::time_point last{};
    };
    // The bursts over by `now`, each reported once and then forgotten.
    std::vector<Ended> ended(Clock::time_point now = Clock::now());
    // When the next running burst is over (max() when none runs), for a
    // listener that waits with a timer.
    Clock::time_point nextEnd() const;

private:
    struct Burst {
        int count = 0;
        Clock::time_point began{};
        Clock::time_point last{};
    };
    std::chrono::milliseconds quiet_;
    std::map<int, Burst> bursts_;
};

} // namespace mrv::platform
