#include "WriteRate.h"

namespace mrv::recording {

void WriteRate::note(std::int64_t bytes, std::int64_t nowMs)
{
    if (sinceMs_ < 0) {
        sinceMs_ = nowMs;
        bytes_ = 0;
    }
    bytes_ += bytes;
    if (const std::int64_t span = nowMs - sinceMs_; span >= kWindowMs) {
        bytesPerSecond_ = static_cast<double>(bytes_) * 1000.0 / static_cast<double>(span);
        sinceMs_ = nowMs;
        bytes_ = 0;
    }
}

} // namespace mrv::recording
