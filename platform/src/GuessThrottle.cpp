#include "mrv/platform/GuessThrottle.h"

#include <algorithm>

namespace mrv::platform {

GuessThrottle::GuessThrottle()
    : GuessThrottle(Limits{})
{
}

GuessThrottle::GuessThrottle(const Limits& limits)
    : limits_(limits)
    , tokens_(limits.globalBurst)
{
}

GuessThrottle::Source* GuessThrottle::find(const std::string& source, Clock::time_point now)
{
    const auto it = sources_.find(source);
    if (it == sources_.end())
        return nullptr;
    if (now - it->second.last >= limits_.forgetAfter) {
        sources_.erase(it);
        return nullptr;
    }
    return &it->second;
}

std::optional<GuessThrottle::Clock::time_point> GuessThrottle::checkAt(const std::string& source,
                                                                       Clock::time_point now)
{
    const Source* s = find(source, now);
    if (s && now < s->waitUntil)
        return s->waitUntil;
    if (s && s->passed)
        return now;
    if (!refilled_)
        refilled_ = now;
    if (now > *refilled_) {
        const double seconds = std::chrono::duration<double>(now - *refilled_).count();
        tokens_ = std::min<double>(limits_.globalBurst, tokens_ + seconds * limits_.globalPerSecond);
        refilled_ = now;
    }
    if (tokens_ >= 1) {
        tokens_ -= 1;
        return now;
    }
    if (limits_.globalPerSecond <= 0)
        return std::nullopt;
    const auto wait = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>((1 - tokens_) / limits_.globalPerSecond));
    if (wait > limits_.maxDelay)
        return std::nullopt;
    return now + std::max(wait, Clock::duration(1));
}

void GuessThrottle::failed(const std::string& source, Clock::time_point now)
{
    Source* s = find(source, now);
    if (!s) {
        // Checked guesses are few (the budget), so this stays small.
        if (sources_.size() >= 1024)
            forgetQuiet(now);
        s = &sources_[source];
    }
    s->passed = false;
    s->last = now;
    ++s->failures;
    if (s->failures > limits_.freeFailures) {
        const int doublings = std::min(s->failures - limits_.freeFailures - 1, 30);
        const auto delay = std::min<std::chrono::milliseconds>(limits_.firstDelay * (1LL << doublings), limits_.maxDelay);
        s->waitUntil = now + delay;
    }
}

void GuessThrottle::passed(const std::string& source, Clock::time_point now)
{
    sources_[source] = Source{0, now, {}, true};
}

void GuessThrottle::forgetQuiet(Clock::time_point now)
{
    for (auto it = sources_.begin(); it != sources_.end();)
        it = now - it->second.last >= limits_.forgetAfter ? sources_.erase(it) : std::next(it);
}

} // namespace mrv::platform
