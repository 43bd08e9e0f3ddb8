#include "FrameStamps.h"

#include <algorithm>

namespace mrv::recording {

std::int64_t FrameStamps::timeOf(std::uint32_t stamp, std::int64_t lateMs, bool* synchronized)
{
    if (synchronized)
        *synchronized = false;
    // Whatever came before, no frame is dated before it came: a stream
    // without stamps, a new stream and one whose stamps went back take a
    // new base.
    if (stamp == 0 || !baseSet_ || stamp < last_) {
        base_ = clock_() - (std::max<std::int64_t>(0, lateMs) + kDelayMs + static_cast<std::int64_t>(stamp)) * kTicksPerMs;
        baseSet_ = true;
        count_ = 0;
    } else {
        ++count_;
    }
    last_ = stamp;
    std::int64_t time = base_ + static_cast<std::int64_t>(stamp) * kTicksPerMs;
    if (count_ >= kCheckEvery) {
        count_ = 0;
        const std::int64_t ref = clock_() - kDelayMs * kTicksPerMs;
        const std::int64_t drift = time - ref;
        if (drift > kDelayMs * kTicksPerMs || drift < -kDelayMs * kTicksPerMs) {
            base_ -= drift;
            time = ref;
            if (synchronized)
                *synchronized = true;
        }
    }
    return time;
}

} // namespace mrv::recording
