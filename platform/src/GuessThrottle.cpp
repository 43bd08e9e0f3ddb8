#include "mrv/platform/GuessThrottle.h"

#include "mrv/platform/ConnectionAdmission.h"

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

std::string GuessThrottle::networkOf(const std::string& source) const
{
    return ConnectionAdmission::networkOf(source, {.ipv4Prefix = limits_.ipv4Prefix, .ipv6Prefix = limits_.ipv6Prefix});
}

bool GuessThrottle::unmarked(const Source* s, const std::string& source, Clock::time_point now)
{
    if (s && s->failures > 0)
        return false;
    if (networks_.size() >= kNetworksKept)
        forgetQuiet(now);
    if (networks_.size() >= kNetworksKept)
        return false; // too many to tell a new one from a forgotten one
    const auto it = networks_.find(networkOf(source));
    return it == networks_.end() || now - it->second >= limits_.forgetAfter;
}

bool GuessThrottle::spend(Clock::time_point now)
{
    if (!refilled_)
        refilled_ = now;
    if (now > *refilled_) {
        const double seconds = std::chrono::duration<double>(now - *refilled_).count();
        tokens_ = std::min<double>(limits_.globalBurst, tokens_ + seconds * limits_.globalPerSecond);
        refilled_ = now;
    }
    if (tokens_ < 1)
        return false;
    tokens_ -= 1;
    return true;
}

std::optional<GuessThrottle::Clock::time_point> GuessThrottle::checkAt(const std::string& source,
                                                                       Clock::time_point now)
{
    const Source* s = find(source, now);
    if (s && now < s->waitUntil)
        return s->waitUntil;
    if ((s && s->passed) || unmarked(s, source, now))
        return now;
    if (spend(now))
        return now;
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
    // A guess looked at without drawing on the budget is charged to it now.
    if (unmarked(s, source, now))
        spend(now);
    if (networks_.size() < kNetworksKept)
        networks_[networkOf(source)] = now;
    if (!s) {
        // Checked guesses are few (the budget, and one of each network
        // remembered), so this stays small.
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
    for (auto it = networks_.begin(); it != networks_.end();)
        it = now - it->second >= limits_.forgetAfter ? networks_.erase(it) : std::next(it);
}

} // namespace mrv::platform
