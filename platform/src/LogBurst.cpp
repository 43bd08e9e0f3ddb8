/*
 * Groups repeated events of a kind into bursts: note() counts them and tells when one begins,
 * ended() hands over and forgets those silent for `quiet_`, and nextEnd() tells when to ask again.
 */
#include "mrv/platform/LogBurst.h"

#include <algorithm>

namespace mrv::platform {

bool LogBurst::note(int kind, Clock::time_point now)
{
    auto [it, began] = bursts_.try_emplace(kind);
    Burst& b = it->second;
    // With a quiet time of 10 s, an event 9 s after the last joins the burst; one after 10 s
    // begins another.
    if (!began && now - b.last >= quiet_) {
        // The last one ended unreported (nobody asked): this starts afresh.
        b = Burst{};
        began = true;
    }
    if (began)
        b.began = now;
    ++b.count;
    b.last = now;
    return began;
}

std::vector<LogBurst::Ended> LogBurst::ended(Clock::time_point now)
{
    std::vector<Ended> out;
    for (auto it = bursts_.begin(); it != bursts_.end();) {
        if (now - it->second.last >= quiet_) {
            out.push_back({it->first, it->second.count, it->second.began, it->second.last});
            it = bursts_.erase(it);
        } else {
            ++it;
        }
    }
    return out;
}

LogBurst::Clock::time_point LogBurst::nextEnd() const
{
    // Stays at max() while no burst is open.
    auto next = Clock::time_point::max();
    for (const auto& [kind, b] : bursts_)
        next = std::min(next, b.last + quiet_);
    return next;
}

} // namespace mrv::platform
