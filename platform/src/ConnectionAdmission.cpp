#include "mrv/platform/ConnectionAdmission.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace mrv::platform {
namespace {

bool among(const std::vector<ConnectionAdmission::Id>& ids, ConnectionAdmission::Id id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

} // namespace

std::string ConnectionAdmission::networkOf(std::string_view address, const Limits& limits)
{
    const std::string text(address);
    unsigned char bytes[16] = {};
    int bits = 0;
    int length = 0;
    if (::inet_pton(AF_INET, text.c_str(), bytes) == 1) {
        bits = limits.ipv4Prefix;
        length = 4;
    } else if (::inet_pton(AF_INET6, text.c_str(), bytes) == 1) {
        static constexpr unsigned char kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
        if (std::equal(kMapped, kMapped + 12, bytes)) {
            std::copy(bytes + 12, bytes + 16, bytes);
            bits = limits.ipv4Prefix;
            length = 4;
        } else {
            bits = limits.ipv6Prefix;
            length = 16;
        }
    } else {
        return text;
    }
    bits = std::clamp(bits, 0, length * 8);
    if (bits == length * 8)
        return text;
    for (int i = 0; i < length; ++i) {
        const int keep = std::clamp(bits - 8 * i, 0, 8);
        bytes[i] &= static_cast<unsigned char>(0xff00u >> keep);
    }
    char out[INET6_ADDRSTRLEN + 8] = {};
    ::inet_ntop(length == 4 ? AF_INET : AF_INET6, bytes, out, INET6_ADDRSTRLEN);
    return std::string(out) + "/" + std::to_string(bits);
}

int ConnectionAdmission::prefixSetting(std::string_view text, int longest, int otherwise)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    if (text.empty() || text.size() > 3)
        return otherwise;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return otherwise;
        value = value * 10 + (c - '0');
    }
    return value <= longest ? value : otherwise;
}

ConnectionAdmission::ConnectionAdmission(const Limits& limits)
    : limits_(limits)
{
}

void ConnectionAdmission::setLimits(const Limits& limits)
{
    std::lock_guard lock(mutex_);
    limits_ = limits;
}

double ConnectionAdmission::lossesOf(const Source& s, Clock::time_point now) const
{
    if (s.losses <= 0)
        return 0;
    const double age = std::chrono::duration<double>(now - s.lossesAt).count();
    return age <= 0 ? s.losses : s.losses * std::exp(-age / static_cast<double>(kLossMemory.count()));
}

void ConnectionAdmission::lose(const std::string& source, Clock::time_point now)
{
    Source& s = sources_[source];
    s.losses = lossesOf(s, now) + 1;
    s.lossesAt = now;
}

void ConnectionAdmission::forget(std::map<Id, Entry>::iterator it, Clock::time_point now)
{
    const auto s = sources_.find(it->second.source);
    if (s != sources_.end()) {
        (it->second.authenticated ? s->second.authenticated : s->second.waiting) -= 1;
        if (s->second.waiting <= 0 && s->second.authenticated <= 0 && lossesOf(s->second, now) < 0.05)
            sources_.erase(s);
    }
    entries_.erase(it);
}

void ConnectionAdmission::pruneSources()
{
    if (sources_.size() <= kSourcesKept)
        return;
    // Addresses that hold nothing go, those that lost least first: a flood
    // from ever new addresses costs no more memory than kSourcesKept of them.
    std::vector<std::pair<double, std::string>> idle;
    const auto now = Clock::now();
    for (const auto& [name, s] : sources_)
        if (s.waiting <= 0 && s.authenticated <= 0)
            idle.emplace_back(lossesOf(s, now), name);
    std::sort(idle.begin(), idle.end());
    const std::size_t drop = std::min(idle.size(), sources_.size() - kSourcesKept / 2);
    for (std::size_t i = 0; i < drop; ++i)
        sources_.erase(idle[i].second);
}

std::map<ConnectionAdmission::Id, ConnectionAdmission::Entry>::const_iterator
ConnectionAdmission::oldest(const std::string& source, bool authenticated, const std::vector<Id>& skip) const
{
    auto found = entries_.end();
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
        if (it->second.authenticated == authenticated && it->second.source == source && !among(skip, it->first) &&
            (found == entries_.end() || it->second.order < found->second.order))
            found = it;
    return found;
}

std::map<ConnectionAdmission::Id, ConnectionAdmission::Entry>::const_iterator
ConnectionAdmission::victim(const std::string& source, bool known, Clock::time_point now,
                            const std::vector<Id>& skip) const
{
    // Each address's waiting connections: how many, the oldest, and the
    // oldest of those that came from a network never seen before.
    struct Waiting {
        int count = 0;
        std::map<Id, Entry>::const_iterator oldest, oldestNew;
    };
    std::map<std::string_view, Waiting> waiting;
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->second.authenticated || among(skip, it->first))
            continue;
        auto& w = waiting.try_emplace(it->second.source, Waiting{0, it, entries_.end()}).first->second;
        ++w.count;
        if (it->second.order < w.oldest->second.order)
            w.oldest = it;
        if (!it->second.known && (w.oldestNew == entries_.end() || it->second.order < w.oldestNew->second.order))
            w.oldestNew = it;
    }
    const auto pressureOf = [&](std::string_view name, int held) {
        const auto s = sources_.find(name);
        return held + (s == sources_.end() ? 0.0 : lossesOf(s->second, now));
    };
    // The newcomer counts with its address; it is the newest of all.
    const auto own = waiting.find(source);
    const double ownPressure = pressureOf(source, 1 + (own != waiting.end() ? own->second.count : 0));
    // The address that presses hardest goes, among alike its oldest
    // connection; `newOnly` looks at the connections of networks never seen
    // before alone (and at the newcomer when it is one of them).
    const auto hardest = [&](bool newOnly) {
        const auto candidate = [&](const Waiting& w) { return newOnly ? w.oldestNew : w.oldest; };
        double most = -1;
        auto chosen = entries_.end();
        std::uint64_t chosenOrder = 0;
        bool any = false;
        // The newcomer's own address, unless the newcomer is known and
        // only connections of networks never seen are looked at: then only
        // when it holds one of those.
        if (!newOnly || !known || (own != waiting.end() && own->second.oldestNew != entries_.end())) {
            any = true;
            most = ownPressure;
            chosen = own != waiting.end() ? candidate(own->second) : entries_.end();
            chosenOrder = chosen != entries_.end() ? chosen->second.order : order_ + 1;
        }
        for (const auto& [name, held] : waiting) {
            const auto c = candidate(held);
            if (name == source || c == entries_.end())
                continue;
            const double p = pressureOf(name, held.count);
            const std::uint64_t order = c->second.order;
            // Pressures closer than a faded trace of one loss are alike.
            if (!any || p > most + 1e-6 || (p > most - 1e-6 && order < chosenOrder)) {
                any = true;
                most = std::max(most, p);
                chosen = c;
                chosenOrder = order;
            }
        }
        return std::pair{any, chosen};
    };
    // Connections of networks never seen before go first: a flood from ever
    // new networks churns among itself, and a client of a network served
    // before keeps its place while it takes a moment to send.
    if (const auto [any, chosen] = hardest(true); any && (known || chosen != entries_.end()))
        return chosen;
    if (known)
        return hardest(false).second;
    // A newcomer never seen before, and nothing else of its kind to close:
    // a known network gives way only when it presses clearly harder.
    auto chosen = entries_.end();
    double most = ownPressure + 1e-6;
    for (const auto& [name, held] : waiting) {
        if (name == source)
            continue;
        if (const double p = pressureOf(name, held.count);
            p > most || (chosen != entries_.end() && p > most - 1e-6 && held.oldest->second.order < chosen->second.order)) {
            most = std::max(most, p);
            chosen = held.oldest;
        }
    }
    return chosen;
}

std::map<ConnectionAdmission::Id, ConnectionAdmission::Entry>::const_iterator
ConnectionAdmission::giver(const std::string& source, int ownHeld, Clock::time_point now, const std::vector<Id>& gone,
                           const std::vector<Id>& skip, const std::vector<Id>& behind) const
{
    // The authenticated connections an address other than the
    // newcomer's holds once `gone` is closed; counted from the addresses'
    // tallies, as a flood of a thousand addresses asks this at every
    // newcomer.
    const auto authenticatedOf = [&](const std::string& name) {
        const auto s = sources_.find(name);
        int held = s == sources_.end() ? 0 : s->second.authenticated;
        for (const Id g : gone)
            if (const auto e = entries_.find(g); e->second.authenticated && e->second.source == name)
                --held;
        return held;
    };
    // A connection that is behind goes before any that keeps up: that of
    // the address holding most, the first named among alike. A flood of
    // slow readers, from however many addresses, churns among itself,
    // not through the clients that take their streams.
    if (!behind.empty()) {
        auto late = entries_.cend();
        int lateHeld = 0;
        for (const Id named : behind) {
            const auto it = entries_.find(named);
            if (it == entries_.cend() || !it->second.authenticated || among(skip, it->first))
                continue;
            const int h = it->second.source == source ? ownHeld : authenticatedOf(it->second.source);
            // In the order named: among alike, the first stays chosen.
            if (late == entries_.cend() || h > lateHeld) {
                late = it;
                lateHeld = h;
            }
        }
        if (late != entries_.cend())
            return late;
    }
    auto widest = sources_.cend();
    int widestHeld = 0;
    for (auto it = sources_.cbegin(); it != sources_.cend(); ++it) {
        if (it->first == source || it->second.authenticated <= widestHeld)
            continue;
        if (const int h = authenticatedOf(it->first); h > widestHeld) {
            widest = it;
            widestHeld = h;
        }
    }
    if (widest != sources_.cend() && widestHeld >= ownHeld + 2)
        return oldest(widest->first, true, skip);
    // Every address holds one at most: an address that holds none and
    // has not lost one lately is owed one all the same. The address that
    // lost most lately gives up its connection, then the one that came
    // last, so that the clients that were there before a flood of many
    // addresses keep their places; one that lost its place this way must
    // stay away a while before it takes another's.
    const auto own = sources_.find(source);
    if (ownHeld > 0 || (own != sources_.end() && lossesOf(own->second, now) >= kOwedBelowLosses))
        return entries_.cend();
    // Of those that did not lose lately, a connection of a network never
    // seen before goes before a known one's: a flood of ever new networks
    // making requests churns among itself, not through a console that was
    // served before it came.
    auto given = entries_.cend();
    std::tuple<double, bool, double> givenRank{};
    for (auto it = entries_.cbegin(); it != entries_.cend(); ++it) {
        if (!it->second.authenticated || it->second.source == source || among(skip, it->first))
            continue;
        const auto s = sources_.find(it->second.source);
        const double l = s == sources_.end() ? 0.0 : lossesOf(s->second, now);
        const std::tuple<double, bool, double> rank{l >= kOwedBelowLosses ? l : 0.0, !it->second.known, l};
        const auto above = [](double a, double b) { return a > b + 1e-6; };
        const auto alike = [](double a, double b) { return a > b - 1e-6 && a < b + 1e-6; };
        const auto& [lately, fresh, traces] = rank;
        const auto& [givenLately, givenFresh, givenTraces] = givenRank;
        const bool before =
            above(lately, givenLately) ||
            (alike(lately, givenLately) &&
             (fresh > givenFresh ||
              (fresh == givenFresh && (above(traces, givenTraces) ||
                                       (alike(traces, givenTraces) && it->second.order > given->second.order)))));
        if (given == entries_.cend() || before) {
            given = it;
            givenRank = rank;
        }
    }
    return given;
}

std::map<ConnectionAdmission::Id, ConnectionAdmission::Entry>::const_iterator
ConnectionAdmission::overShare(const std::string& source, int ownHeld, const std::vector<Id>& gone) const
{
    if (ownHeld >= limits_.perSource)
        return entries_.end();
    std::map<std::string, int, std::less<>> held;
    for (const auto& [id, e] : entries_)
        if (e.source != source && !among(gone, id))
            ++held[e.source];
    const std::string* widest = nullptr;
    int most = limits_.perSource;
    for (const auto& [name, count] : held)
        if (count > most) {
            most = count;
            widest = &name;
        }
    if (!widest)
        return entries_.end();
    const auto waiting = oldest(*widest, false, gone);
    return waiting != entries_.end() ? waiting : oldest(*widest, true, gone);
}

std::string ConnectionAdmission::refusalText(Refusal why) const
{
    std::lock_guard lock(mutex_);
    switch (why) {
    case Refusal::none:
        break;
    case Refusal::full:
        return std::to_string(limits_.connections) + " connections already";
    case Refusal::waitingFull:
        return std::to_string(std::max(1, limits_.connections - limits_.reserved)) +
               " connections not yet served already";
    case Refusal::networkShare:
        return "its network holds its share of " + std::to_string(limits_.perSource) + " of the " +
               std::to_string(limits_.connections) + " connections, and other networks hold the rest";
    }
    return {};
}

ConnectionAdmission::Admission ConnectionAdmission::admit(Id id, const std::string& address, Clock::time_point now,
                                                          const std::vector<Id>& behind)
{
    std::lock_guard lock(mutex_);
    const std::string source = networkOf(address, limits_);
    const bool known = known_.count(source) != 0;
    pruneSources();
    // The connections to close are chosen first and closed only once the
    // newcomer is in: a refused newcomer costs nobody their place.
    std::vector<Id> gone;
    const auto refuse = [&](Refusal why) {
        lose(source, now);
        Admission out;
        out.refusal = why;
        return out;
    };
    // Counts as they will be once `gone` is closed.
    int waitingAll = 0;
    for (const auto& [name, s] : sources_)
        waitingAll += s.waiting;
    const auto ownSource = sources_.find(source);
    int ownHeld = ownSource == sources_.end() ? 0 : ownSource->second.waiting + ownSource->second.authenticated;
    const auto choose = [&](std::map<Id, Entry>::const_iterator it) {
        gone.push_back(it->first);
        waitingAll -= it->second.authenticated ? 0 : 1;
        ownHeld -= it->second.source == source ? 1 : 0;
    };
    const int unauthenticatedRoom = std::max(1, limits_.connections - limits_.reserved);
    const auto crowded = [&] {
        return static_cast<int>(entries_.size() - gone.size()) >= limits_.connections || waitingAll >= unauthenticatedRoom;
    };
    // A network holds more than its share only while the listener has room:
    // the clients of one network (a control room's subnet) are served up to
    // the whole listener while no other network wants a place. Once it is
    // full, a newcomer of a network at its share takes the place of its own
    // network's oldest waiting connection, or is refused.
    if (ownHeld >= limits_.perSource && crowded()) {
        const auto own = oldest(source, false, gone);
        if (own == entries_.end())
            return refuse(ownHeld >= static_cast<int>(entries_.size()) ? Refusal::full : Refusal::networkShare);
        choose(own);
    }
    // Room among all, and among the unauthenticated ones.
    while (crowded()) {
        if (const auto v = victim(source, known, now, gone); v != entries_.end()) {
            choose(v);
            continue;
        }
        const auto full = waitingAll >= unauthenticatedRoom ? Refusal::waitingFull : Refusal::full;
        if (!limits_.shareAuthenticated) {
            // A network beyond its share gives way to a newcomer of one
            // within its share, its oldest connection first: the share it
            // took while there was room is not kept from the others.
            if (const auto o = overShare(source, ownHeld, gone); o != entries_.end() && full == Refusal::full) {
                choose(o);
                continue;
            }
            return refuse(full);
        }
        // Nothing waiting to spare: an address holding clearly more than the
        // newcomer's gives up its oldest authenticated connection.
        if (waitingAll >= unauthenticatedRoom)
            return refuse(full);
        // A newcomer that has shown nothing yet takes no place from one that
        // has: it waits beyond the places until its request.
        if (limits_.placeOnRequest)
            break;
        const auto g = giver(source, ownHeld, now, gone, gone, behind);
        if (g == entries_.cend())
            return refuse(full);
        choose(g);
    }
    Admission out;
    for (const Id g : gone) {
        const auto it = entries_.find(g);
        lose(it->second.source, now);
        forget(it, now);
    }
    out.evicted = std::move(gone);
    entries_[id] = Entry{source, now, ++order_, false, known};
    ++sources_[source].waiting;
    out.admitted = true;
    return out;
}

std::vector<ConnectionAdmission::Id> ConnectionAdmission::authenticated(Id id)
{
    std::lock_guard lock(mutex_);
    std::vector<Id> gone;
    const auto it = entries_.find(id);
    if (it == entries_.end() || it->second.authenticated)
        return gone;
    it->second.authenticated = true;
    const std::string source = it->second.source;
    const bool known = it->second.known;
    remember(source);
    Source& s = sources_[source];
    --s.waiting;
    ++s.authenticated;
    if (!limits_.placeOnRequest)
        return gone;
    // Admitted beyond the places: it takes one now, a silent connection's
    // first, else as a newcomer would take an authenticated one's.
    const auto now = Clock::now();
    int ownHeld = s.waiting + s.authenticated - 1;
    std::vector<Id> skip{id};
    while (static_cast<int>(entries_.size() - gone.size()) > limits_.connections) {
        auto v = victim(source, known, now, skip);
        if (v == entries_.end())
            v = giver(source, ownHeld, now, gone, skip, {});
        if (v == entries_.end()) {
            gone.push_back(id); // none owes it a place
            break;
        }
        ownHeld -= v->second.source == source ? 1 : 0;
        gone.push_back(v->first);
        skip.push_back(v->first);
    }
    for (const Id g : gone) {
        const auto e = entries_.find(g);
        lose(e->second.source, now);
        forget(e, now);
    }
    return gone;
}

void ConnectionAdmission::remember(const std::string& source)
{
    auto [it, added] = known_.try_emplace(source);
    if (!added)
        knownRank_.erase({it->second.requests, ~it->second.order, source});
    it->second.requests += 1;
    it->second.order = ++knownOrder_;
    knownRank_.emplace(it->second.requests, ~it->second.order, source);
    if (known_.size() <= kKnownKept)
        return;
    // Full: the network of fewest requests goes, among alike the one known
    // last, so that ever new networks making a request each churn through
    // one place and leave the clients that came before them known.
    auto first = knownRank_.begin();
    if (std::get<2>(*first) == source)
        ++first;
    known_.erase(std::get<2>(*first));
    knownRank_.erase(first);
}

void ConnectionAdmission::served(Id id)
{
    std::lock_guard lock(mutex_);
    if (const auto it = entries_.find(id); it != entries_.end())
        remember(it->second.source);
}

bool ConnectionAdmission::knownNetwork(Id id) const
{
    std::lock_guard lock(mutex_);
    const auto it = entries_.find(id);
    return it != entries_.end() && it->second.known;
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
    const auto it = entries_.find(id);
    if (it == entries_.end())
        return;
    const auto now = Clock::now();
    // One that waited its whole time without authenticating counts against
    // its address as one evicted would.
    if (!it->second.authenticated && now - it->second.since >= limits_.authenticateWithin)
        lose(it->second.source, now);
    forget(it, now);
}

void ConnectionAdmission::retainOnly(const std::vector<Id>& live)
{
    // Sorted, so that a listener of a thousand connections that calls this
    // at each accept does not pay a thousand times a thousand.
    std::vector<Id> sorted(live);
    std::sort(sorted.begin(), sorted.end());
    std::lock_guard lock(mutex_);
    const auto now = Clock::now();
    for (auto it = entries_.begin(); it != entries_.end();) {
        const auto next = std::next(it);
        if (!std::binary_search(sorted.begin(), sorted.end(), it->first))
            forget(it, now);
        it = next;
    }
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

double ConnectionAdmission::pressure(const std::string& address, Clock::time_point now) const
{
    std::lock_guard lock(mutex_);
    const auto s = sources_.find(networkOf(address, limits_));
    return s == sources_.end() ? 0.0 : s->second.waiting + lossesOf(s->second, now);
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
