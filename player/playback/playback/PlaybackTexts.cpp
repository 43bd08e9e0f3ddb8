/*
 * Answers questions about moments by scanning the event list, with a small tolerance for times
 * that went through day numbers. The scans rely on events being appended in time order, which
 * nothing here enforces.
 */
#include "playback/PlaybackTexts.h"

#include <algorithm>
#include <cmath>

namespace mrv::player {

QString PlaybackTexts::textAt(std::int64_t utc) const
{
    QString text;
    for (const Event& e : events_) {
        // An event at 10 s matches from 10 s to 12 s, widened by kSameTicks at both ends.
        if (e.utc <= utc + kSameTicks && utc <= e.utc + kShownTicks + kSameTicks)
            text = e.text.trimmed(); // a later text of the moment wins
        else if (utc < e.utc)
            break;
    }
    return text;
}

std::optional<std::int64_t> PlaybackTexts::nextAfter(std::int64_t utc) const
{
    for (const Event& e : events_)
        if (e.utc - kSameTicks > utc)
            return e.utc;
    return std::nullopt;
}

std::optional<std::int64_t> PlaybackTexts::previousBefore(std::int64_t utc) const
{
    for (auto it = events_.crbegin(); it != events_.crend(); ++it)
        if (it->utc - kSameTicks < utc && it->utc + kShownTicks + kSameTicks <= utc)
            return it->utc;
    return std::nullopt;
}

QList<int> PlaybackTexts::markPositions(std::int64_t origin, int range, int width) const
{
    QList<int> xs;
    // A range of 0 counts as 1 to avoid dividing by zero.
    const double scale = static_cast<double>(width - 5) / std::max(1, range);
    // Rounds down for negative times too, where plain division would round towards zero: -0.5 s is
    // second -1.
    auto second = [](std::int64_t t) {
        return t >= 0 ? t / kTicksPerSecond : -((-t + kTicksPerSecond - 1) / kTicksPerSecond);
    };
    for (const Event& e : events_)
        xs << static_cast<int>(std::floor(static_cast<double>(second(e.utc) - second(origin)) * scale));
    return xs;
}

} // namespace mrv::player
