/*
 * Converts between FILETIME counts and slider seconds, all relative to the stored first frame.
 */
#include "playback/PlaybackTimeLine.h"

#include <cmath>

namespace mrv::player {
namespace {

constexpr std::int64_t kTicksPerMs = 10000;

} // namespace

int PlaybackTimeLine::span(std::int64_t last) const
{
    return static_cast<int>(std::nearbyint(static_cast<double>((last - first_) / kTicksPerMs) / 1000.0));
}

int PlaybackTimeLine::valueAt(std::int64_t utc) const
{
    // Each time is cut to whole seconds before subtracting: from a first frame at 10.9 s, 11.1 s
    // already gives 2.
    return static_cast<int>(utc / kTicksPerMs / 1000 - first_ / kTicksPerMs / 1000 + 1);
}

std::int64_t PlaybackTimeLine::timeAt(int value) const
{
    return first_ + static_cast<std::int64_t>(value - 1) * 1000 * kTicksPerMs;
}

} // namespace mrv::player
