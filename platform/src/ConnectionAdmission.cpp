#include "mrv/platform/ConnectionAdmission.h"

#include <algorithm>

namespace mrv::platform {

ConnectionAdmission::ConnectionAdmission(const Limits& limits)
    : limits_(limits)
{
}

void ConnectionAdmission::setLimits(const Limits& limits)
{
    std::lock_guard lock(mutex_);
    limits_ = limits;
}

std::map<ConnectionAdmission::Id, ConnectionAdmission::Entry>::const_iterator
ConnectionAdmission::oldestUnauthenticated(const std::string* source, const std::vector<Id>& skip) const
{
    auto oldest = entries_.end();
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        const Entry& e = it->second;
        if (e.authenticated || (source && e.source != *source) ||
            std::find(skip.begin(), skip.end(), it->first) != skip.end())
            continue;
        if (oldest == entries_.end() || e.order < oldest->second.order)
            oldest = it;
    }
    return oldest;
}

ConnectionAdmission::Admission ConnectionAdmission::admit(Id id, const std::string& source, Clock::time_point now)
{
    std::lock_guard lock(mutex_);
    Admission out;
    int total = 0;
    int unauthenticated = 0;
    int ofSource = 0;
    for (const auto& [other, e] : entries_) {
        ++total;
        unauthenticated += e.authenticated ? 0 : 1;
        ofSource += e.source == source ? 1 : 0;
    }
    // Room for one more of the address: its own oldest waiting one goes.
    if (ofSource >= limits_.perSource) {
        const auto own = oldestUnauthenticated(&source, out.evicted);
        if (own == entries_.end())
            return {};
        out.evicted.push_back(own->first);
        --total;
        --unauthenticated;
    }
    // Room among all, and among the unauthenticated ones.
    const int unauthenticatedRoom = std::max(1, limits_.connections - limits_.reserved);
    while (total >= limits_.connections || unauthenticated >= unauthenticatedRoom) {
        const auto oldest = oldestUnauthenticated(nullptr, out.evicted);
        if (oldest == entries_.end())
            return {};
        out.evicted.push_back(oldest->first);
        --total;
        --unauthenticated;
    }
    for (const Id gone : out.evicted)
        entries_.erase(gone);
    entries_[id] = Entry{source, now, ++order_, false};
    out.admitted = true;
    return out;
}

void ConnectionAdmission::authenticated(Id id)
{
    std::lock_guard lock(mutex_);
    if (const auto it = entries_.find(id); it != entries_.end())
        it->second.authenticated = true;
}

bool ConnectionAdmission::isAuthenticated(Id id) const
{
    std::lock_guard lock(mutex_);
    const auto it = entries_.find(id);
    return it != entries_.end() && it->second.authenticated;
}

void ConnectionAdmission::closed(Id id)
{
    std::lock_guard lock(mutex_);
    entries_.erase(id);
}

void ConnectionAdmission::retainOnly(const std::vector<Id>& live)
{
    std::lock_guard lock(mutex_);
    for (auto it = entries_.begin(); it != entries_.end();)
        it = std::find(live.begin(), live.end(), it->first) == live.end() ? entries_.erase(it) : std::next(it);
}

std::vector<ConnectionAdmission::Id> ConnectionAdmission::overdue(Clock::time_point now) const
{
    std::lock_guard lock(mutex_);
    std::vector<std::pair<std::uint64_t, Id>> late;
    for (const auto& [id, e] : entries_)
        if (!e.authenticated && now - e.since >= limits_.authenticateWithin)
            late.emplace_back(e.order, id);
    std::sort(late.begin(), late.end());
    std::vector<Id> out;
    out.reserve(late.size());
    for (const auto& [order, id] : late)
        out.push_back(id);
    return out;
}

int ConnectionAdmission::count() const
{
    std::lock_guard lock(mutex_);
    return static_cast<int>(entries_.size());
}

ConnectionAdmission::Clock::time_point ConnectionAdmission::nextDeadline() const
{
    std::lock_guard lock(mutex_);
    auto next = Clock::time_point::max();
    for (const auto& [id, e] : entries_)
        if (!e.authenticated)
            next = std::min(next, e.since + limits_.authenticateWithin);
    return next;
}

} // namespace mrv::platform
