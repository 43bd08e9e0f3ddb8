/*
 * Decides when a source may have a password checked, by a growing delay for the source and two
 * token budgets that sources share. A caller asks checkAt() first, which charges nothing, and
 * reports the outcome to failed() or passed(). Networks that have passed before draw on reserve_,
 * so guesses from unknown networks that drain newcomers_ do not shut them out. The methods take no
 * lock of their own.
 */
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
{
    newcomers_.tokens = reserve_.tokens = limits.globalBurst;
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

GuessThrottle::Budget& GuessThrottle::budgetOf(const std::string& source)
{
    return known_.count(networkOf(source)) ? reserve_ : newcomers_;
}

bool GuessThrottle::hasRoom(Budget& budget, Clock::time_point now)
{
    // The first use starts the clock; the budget is already full then.
    if (!budget.refilled)
        budget.refilled = now;
    if (now > *budget.refilled) {
        const double seconds = std::chrono::duration<double>(now - *budget.refilled).count();
        // At a globalPerSecond of 2, half a second adds one token, up to globalBurst.
        budget.tokens = std::min<double>(limits_.globalBurst, budget.tokens + seconds * limits_.globalPerSecond);
        budget.refilled = now;
    }
    return budget.tokens >= 1;
}

std::optional<GuessThrottle::Clock::time_point> GuessThrottle::checkAt(const std::string& source,
                                                                       Clock::time_point now)
{
    const Source* s = find(source, now);
    // A later time means wait until then, now means go ahead, and no value means that the budget
    // is empty.
    if (s && now < s->waitUntil)
        return s->waitUntil;
    // A source whose last outcome was right needs no token.
    if (s && s->passed)
        return now;
    if (hasRoom(budgetOf(source), now))
        return now;
    return std::nullopt;
}

void GuessThrottle::failed(const std::string& source, Clock::time_point now)
{
    // A right password costs nothing; a wrong one is charged to the budget
    // of its network's kind.
    Budget& budget = budgetOf(source);
    // A token is taken only when a whole one is there, so the budget never goes below zero.
    if (hasRoom(budget, now))
        budget.tokens -= 1;
    Source* s = find(source, now);
    if (!s) {
        // Checked guesses are few (the budgets), so this stays small.
        if (sources_.size() >= 1024)
            forgetQuiet(now);
        s = &sources_[source];
    }
    s->passed = false;
    s->last = now;
    ++s->failures;
    if (s->failures > limits_.freeFailures) {
        // With freeFailures at 3, the fourth failure waits firstDelay, the fifth twice that and
        // the sixth four times, up to maxDelay. The cap of 30 keeps the shift in range.
        const int doublings = std::min(s->failures - limits_.freeFailures - 1, 30);
        const auto delay = std::min<std::chrono::milliseconds>(limits_.firstDelay * (1LL << doublings), limits_.maxDelay);
        s->waitUntil = now + delay;
    }
}

void GuessThrottle::passed(const std::string& source, Clock::time_point now)
{
    // Replaces the whole entry, which clears the failure count and any delay.
    sources_[source] = Source{0, now, {}, true};
    // Only right guesses add networks here, so guessers cannot fill it; when
    // it is full the network that passed longest ago makes room.
    const std::string network = networkOf(source);
    if (!known_.count(network) && known_.size() >= kNetworksKept)
        known_.erase(std::min_element(known_.begin(), known_.end(),
                                      [](const auto& a, const auto& b) { return a.second < b.second; }));
    known_[network] = now;
}

void GuessThrottle::forgetQuiet(Clock::time_point now)
{
    // Uses the same age rule as find(). Younger entries stay, so the map can still grow past the
    // size that triggers this sweep.
    for (auto it = sources_.begin(); it != sources_.end();)
        it = now - it->second.last >= limits_.forgetAfter ? sources_.erase(it) : std::next(it);
}

} // namespace mrv::platform
