#pragma once
// The recording time of each frame of one camera stream. Frames carry the
// camera's own millisecond stamps; the first frame of a stream (and the
// first written after frames that were not) fixes the base from the clock,
// later frames keep the camera's spacing, and every thousand frames the
// times are moved back to the clock when they drifted more than half a
// second from it.
#include <cstdint>
#include <functional>

namespace mrv::recording {

class FrameStamps {
public:
    // FILETIME ticks (100 ns) of the recording clock: UTC or the zone's.
    using Clock = std::function<std::int64_t()>;
    static constexpr std::int64_t kTicksPerMs = 10000;
    // Frames come half a second after the camera stamped them.
    static constexpr std::int64_t kDelayMs = 500;
    static constexpr std::int32_t kCheckEvery = 1000;

    explicit FrameStamps(Clock clock) : clock_(std::move(clock)) {}

    // The stream began again: its next frame takes a new base.
    void restart() { baseSet_ = false; }
    // The time to write the frame stamped `stamp` with; `lateMs` is how long
    // ago it came (the base is the time it came, not the time it is
    // written). `synchronized` is set when this frame moved the times back
    // to the clock.
    std::int64_t timeOf(std::uint32_t stamp, std::int64_t lateMs, bool* synchronized = nullptr);

private:
    Clock clock_;
    std::int64_t base_ = 0;
    std::int32_t count_ = 0;
    bool baseSet_ = false;
    std::uint32_t last_ = 0;
};

} // namespace mrv::recording
