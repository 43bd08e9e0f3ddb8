#pragma once
// The rate at which a camera task writes, measured over a few seconds of
// its recording at a time: what retention keeps free on a unit for it, and
// what a recording that ended for lack of room waits for.
#include <cstdint>

namespace mrv::recording {

class WriteRate {
public:
    static constexpr std::int64_t kWindowMs = 5000;

    // `bytes` written at `nowMs` (a steady clock's milliseconds).
    void note(std::int64_t bytes, std::int64_t nowMs);
    // The next recording is measured over its own frames; the last figure
    // stands until then.
    void restart() { sinceMs_ = -1; }
    // Bytes a second as last measured; 0 until a window was full.
    double bytesPerSecond() const { return bytesPerSecond_; }

private:
    std::int64_t bytes_ = 0;
    std::int64_t sinceMs_ = -1;
    double bytesPerSecond_ = 0;
};

} // namespace mrv::recording
