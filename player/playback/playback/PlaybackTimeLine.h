#pragma once
// The time line of a playback window's position slider: whole seconds from
// the recording's first frame, the first second counted as 1. Times are
// FILETIME counts (100 ns ticks).
#include <cstdint>

namespace mrv::player {

class PlaybackTimeLine {
public:
    static constexpr std::int64_t kTicksPerSecond = 10000000;

    explicit PlaybackTimeLine(std::int64_t first = 0) : first_(first) {}
    std::int64_t first() const { return first_; }

    // The seconds from the first frame to `last` (whole milliseconds, the
    // half second rounded to even).
    int span(std::int64_t last) const;
    // The slider's value at `utc`: its second less the first frame's, plus 1.
    int valueAt(std::int64_t utc) const;
    // The time a slider value stands for.
    std::int64_t timeAt(int value) const;
    // The start of the second `utc` is in, as texts are stored.
    static std::int64_t secondOf(std::int64_t utc) { return utc - utc % kTicksPerSecond; }

private:
    std::int64_t first_;
};

} // namespace mrv::player
