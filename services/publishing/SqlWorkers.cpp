#include "SqlWorkers.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>

namespace mrv::lindqvar {

SqlWorkers::SqlWorkers(QString databaseFile, const Limits& limits)
    : file_(std::move(databaseFile))
    , limits_(limits)
    , workers_(static_cast<std::size_t>(std::max(1, limits.workers)))
{
    for (std::size_t i = 0; i < workers_.size(); ++i)
        threads_.emplace_back([this, i] { run(i); });
    if (limits_.slice.count() > 0)
        watcher_ = std::thread([this] { watch(); });
}

SqlWorkers::~SqlWorkers()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        queue_.clear();
        for (const Worker& w : workers_)
            if (w.connection)
                w.connection->stop();
    }
    wake_.notify_all();
    watchWake_.notify_all();
    for (std::thread& t : threads_)
        t.join();
    if (watcher_.joinable())
        watcher_.join();
}

double SqlWorkers::usage(Source& source, Clock::time_point now) const
{
    if (source.usageMs > 0) {
        const double halves = std::chrono::duration<double>(now - source.usageAt) /
                              std::chrono::duration<double>(std::max(limits_.usageHalfLife, std::chrono::milliseconds(1)));
        source.usageMs *= std::exp2(-halves);
    }
    source.usageAt = now;
    return source.usageMs;
}

bool SqlWorkers::submit(const QString& source, const QString& network, std::uint64_t connection, Job job,
                        bool known)
{
    QString refusal;
    Job lost; // the job whose place this one takes
    {
        std::lock_guard lock(mutex_);
        const auto now = Clock::now();
        for (auto* shares : {&sources_, &networks_})
            for (auto it = shares->begin(); it != shares->end();)
                it = it->second.held == 0 && usage(it->second, now) < 1 ? shares->erase(it) : std::next(it);
        Source& mine = sources_[source];
        Source& mineNet = networks_[network];
        if (stopping_) {
            refusal = QStringLiteral("refused: the service is stopping");
        } else if (mine.held >= limits_.perSource) {
            refusal = QStringLiteral("refused: %1 statements of this address wait or run").arg(mine.held);
        } else if (static_cast<int>(queue_.size()) >= limits_.queued) {
            // A known job takes the place of the newest never-seen one's.
            // Else, within its tier, the newest waiting job of the network
            // that holds the most waiting ones gives way, when that is more
            // than this one's; else of the address that does.
            const auto newestOf = [&](auto&& match) {
                return std::find_if(queue_.rbegin(), queue_.rend(),
                                    [&](const Entry& e) { return (known || !e.known) && match(e); });
            };
            auto it = known ? newestOf([](const Entry& e) { return !e.known; }) : queue_.rend();
            const auto crowding = [](const std::map<QString, Source>& shares, int than) {
                const QString* crowded = nullptr;
                for (const auto& [name, s] : shares)
                    if (s.held - s.running > than) {
                        than = s.held - s.running;
                        crowded = &name;
                    }
                return crowded;
            };
            if (it == queue_.rend()) {
                const QString* crowdedNet = crowding(networks_, mineNet.held - mineNet.running + 1);
                const QString* crowded = crowdedNet ? nullptr : crowding(sources_, mine.held - mine.running + 1);
                if (crowdedNet || crowded)
                    it = newestOf([&](const Entry& e) {
                        return crowded ? e.source == *crowded : e.network == *crowdedNet;
                    });
            }
            if (it == queue_.rend()) {
                refusal = QStringLiteral("refused: %1 statements wait already").arg(queue_.size());
            } else {
                lost = std::move(it->job);
                --sources_[it->source].held;
                --networks_[it->network].held;
                queue_.erase(std::next(it).base());
            }
        }
        if (refusal.isEmpty()) {
            ++mine.held;
            ++mineNet.held;
            queue_.push_back({source, network, connection, std::move(job), known});
        } else {
            if (mine.held == 0 && mine.usageMs < 1)
                sources_.erase(source);
            if (mineNet.held == 0 && mineNet.usageMs < 1)
                networks_.erase(network);
        }
    }
    if (!refusal.isEmpty()) {
        job(nullptr, refusal);
        return false;
    }
    if (lost)
        lost(nullptr, QStringLiteral("refused: the queue is full and other addresses' statements go first"));
    wake_.notify_one();
    watchWake_.notify_one();
    return true;
}

void SqlWorkers::cancel(std::uint64_t connection)
{
    std::lock_guard lock(mutex_);
    for (auto it = queue_.begin(); it != queue_.end();) {
        if (it->connection == connection) {
            --sources_[it->source].held;
            --networks_[it->network].held;
            it = queue_.erase(it);
        } else {
            ++it;
        }
    }
    for (Worker& w : workers_)
        if (w.running == connection) {
            w.cancelled = true;
            if (w.connection)
                w.connection->interrupt();
        }
}

std::optional<SqlWorkers::Standing> SqlWorkers::lead()
{
    const int most = std::max(1, limits_.workers - 1);
    std::optional<Standing> first;
    for (const Entry& e : queue_)
        if (sources_[e.source].running < most) {
            const Source& n = networks_[e.network];
            const Standing standing{!e.known, n.running, n.held};
            if (!first || standing < *first)
                first = standing;
        }
    return first;
}

bool SqlWorkers::leads(const Entry& e, const std::optional<Standing>& first)
{
    const Source& n = networks_[e.network];
    return first && Standing{!e.known, n.running, n.held} == *first;
}

std::deque<SqlWorkers::Entry>::iterator SqlWorkers::next(Clock::time_point now, bool madeWay)
{
    const int most = std::max(1, limits_.workers - 1);
    const auto first = lead();
    auto best = queue_.end();
    // The jobs that made way go in the order they were first stopped.
    if (madeWay) {
        for (auto it = queue_.begin(); it != queue_.end(); ++it)
            if (it->lost > Clock::duration::zero() && sources_[it->source].running < most && leads(*it, first) &&
                (best == queue_.end() || it->stopped < best->stopped))
                best = it;
        return best;
    }
    Rank bestRank{};
    // A source's rank is the same for each of its jobs: its oldest that may
    // run now is taken (an older one may be of the tier that does not lead).
    std::map<QString, bool> seen;
    for (auto it = queue_.begin(); it != queue_.end(); ++it) {
        if (it->lost > Clock::duration::zero() || sources_[it->source].running >= most || !leads(*it, first) ||
            !seen.emplace(it->source, true).second)
            continue;
        const Rank r = rank(it->source, it->network, now);
        if (best == queue_.end() || r < bestRank) {
            best = it;
            bestRank = r;
        }
    }
    return best;
}

SqlWorkers::Rank SqlWorkers::rank(const QString& source, const QString& network, Clock::time_point now)
{
    Source& n = networks_[network];
    Source& s = sources_[source];
    return {n.running, n.held, usage(n, now), s.running, usage(s, now)};
}

std::deque<SqlWorkers::Entry>::iterator SqlWorkers::next(Clock::time_point now)
{
    const auto fresh = next(now, false);
    return fresh != queue_.end() ? fresh : next(now, true);
}

void SqlWorkers::release(const QString& source, const QString& network)
{
    for (auto [shares, name] : {std::pair{&sources_, &source}, std::pair{&networks_, &network}}) {
        const auto it = shares->find(*name);
        if (it == shares->end())
            continue;
        --it->second.held;
        --it->second.running;
    }
}

void SqlWorkers::run(std::size_t index)
{
    mrv::brennix::SqlConnection connection;
    bool tried = false;
    bool ready = false;
    for (;;) {
        Entry entry;
        {
            std::unique_lock lock(mutex_);
            auto it = queue_.end();
            Worker& w = workers_[index];
            wake_.wait(lock, [&] {
                if (stopping_)
                    return true;
                // The job a statement here made way for, while it waits.
                it = std::find_if(queue_.begin(), queue_.end(),
                                  [&](const Entry& e) { return w.madeWayFor != 0 && e.connection == w.madeWayFor; });
                w.madeWayFor = 0;
                if (it == queue_.end())
                    it = next(Clock::now());
                return it != queue_.end();
            });
            if (stopping_)
                break;
            entry = std::move(*it);
            queue_.erase(it);
            ++sources_[entry.source].running;
            ++networks_[entry.network].running;
            w.running = entry.connection;
            w.source = entry.source;
            w.network = entry.network;
            w.known = entry.known;
            w.since = Clock::now();
            w.share = std::max<Clock::duration>(limits_.slice, 2 * entry.lost);
            w.again = entry.lost > Clock::duration::zero();
        }
        watchWake_.notify_one();
        if (!tried) {
            // Opened by the thread that uses it, as the driver wants.
            tried = true;
            ready = connection.open(file_) && connection.restrictToRemoteStatements(limits_.bounds);
            std::lock_guard lock(mutex_);
            if (ready)
                workers_[index].connection = &connection;
            if (stopping_)
                connection.stop();
        }
        const auto start = Clock::now();
        const bool done = entry.job(ready ? &connection : nullptr,
                                    ready ? QString() : QStringLiteral("refused: the database cannot be opened"));
        if (ready) {
            std::lock_guard lock(mutex_);
            connection.interrupt(false);
            connection.makeWay(false);
        }
        // Nothing a client's job began holds the file for the next one.
        if (ready)
            connection.endOpenTransaction();
        {
            std::lock_guard lock(mutex_);
            Worker& w = workers_[index];
            // A job that made way runs again in its turn, unless its
            // connection went meanwhile.
            const bool again = !done && !w.cancelled && !stopping_;
            if (w.cancelled && ready)
                connection.interrupt(false);
            w.running = 0;
            w.makingWay = false;
            w.cancelled = false;
            const auto now = Clock::now();
            Source& s = sources_[entry.source];
            Source& n = networks_[entry.network];
            const double ran = std::chrono::duration<double, std::milli>(now - start).count();
            s.usageMs = usage(s, now) + ran;
            n.usageMs = usage(n, now) + ran;
            if (again) {
                --s.running;
                --n.running;
                if (entry.lost == Clock::duration::zero())
                    entry.stopped = now;
                entry.lost = now - start;
                queue_.push_front(std::move(entry));
            } else {
                release(entry.source, entry.network);
            }
        }
        // A job of its source may run now.
        wake_.notify_all();
        watchWake_.notify_one();
    }
    std::lock_guard lock(mutex_);
    workers_[index].connection = nullptr;
}

SqlWorkers::Worker* SqlWorkers::toStop(const Entry& waiting, Clock::time_point now, Clock::time_point& again)
{
    const QString& waiter = waiting.source;
    // A job that made way waits as one whose address has used nothing, for
    // a statement that did not.
    const bool madeWay = waiting.lost > Clock::duration::zero();
    const double slice = std::chrono::duration<double, std::milli>(limits_.slice).count();
    // The statement that used up its share, else, when every other keeps a
    // longer one, the one of those that is past the slice.
    Worker* chosen = nullptr;
    Worker* keeping = nullptr;
    std::tuple<bool, int, int, double> worst{false, 0, 0, 0.0};
    std::tuple<bool, int, int, double> worstKeeping{false, 0, 0, 0.0};
    bool another = false;
    bool below = false; // a never-seen one's statement makes way for this known job
    for (Worker& w : workers_) {
        // Between tiers nothing but the slice counts: a known job's
        // statement never makes way for a never-seen one, a never-seen
        // one's makes way for a known job once past the slice, before any
        // known one does.
        if (!w.connection || w.source == waiter || (w.known && !waiting.known))
            continue;
        if (waiting.known && !w.known) {
            below = true;
            const auto ran = now - w.since;
            Source& s = networks_[w.network];
            const std::tuple<bool, int, int, double> rank{
                true, s.running, s.held, usage(s, now) + std::chrono::duration<double, std::milli>(ran).count()};
            if (ran < limits_.slice)
                again = std::min(again, w.since + limits_.slice);
            else if (!chosen || rank > worst) {
                chosen = &w;
                worst = rank;
            }
            continue;
        }
        // Between networks their shares are weighed, within one network
        // its addresses'. A network that holds more jobs than the waiter's
        // makes way whatever it used: ever new addresses have used little,
        // and a client's network that asks one thing at a time would else
        // lose its worker to each new one.
        const bool across = w.network != waiting.network;
        Source& s = across ? networks_[w.network] : sources_[w.source];
        Source& mine = across ? networks_[waiting.network] : sources_[waiter];
        if ((madeWay && w.again) || s.running <= mine.running)
            continue;
        const double margin =
            across && s.held > mine.held ? 0.0 : (madeWay ? 0.0 : usage(mine, now)) + slice;
        const auto ran = now - w.since;
        const double used = usage(s, now) + std::chrono::duration<double, std::milli>(ran).count();
        const std::tuple<bool, int, int, double> rank{false, s.running, s.held, used};
        if (ran < w.share || used <= margin) {
            // Looked at again when it may have to make way: past the slice
            // for want of another, at the end of its share anyway.
            const auto by = now + std::chrono::milliseconds(1 + static_cast<long long>(std::max(0.0, margin - used)));
            again = std::min(again, std::max(w.since + (ran < limits_.slice ? limits_.slice : w.share), by));
            if (ran >= limits_.slice && used > margin) {
                if (!keeping || rank > worstKeeping) {
                    keeping = &w;
                    worstKeeping = rank;
                }
            } else if (w.share <= limits_.slice || ran >= w.share) {
                another = true;
            }
            continue;
        }
        if (!chosen || rank > worst) {
            chosen = &w;
            worst = rank;
        }
    }
    if (below)
        return chosen && std::get<0>(worst) ? chosen : nullptr;
    return chosen || another ? chosen : keeping;
}

SqlWorkers::Clock::time_point SqlWorkers::makeWay(Clock::time_point now)
{
    constexpr auto never = Clock::time_point::max();
    const auto fresh = next(now, false);
    const auto stopped = next(now, true);
    if (fresh == queue_.end() && stopped == queue_.end())
        return never;
    // A worker that is free, or about to be, takes it.
    for (const Worker& w : workers_)
        if (w.running == 0 || w.makingWay)
            return never;
    // The job that did not make way yet goes first; when it finds nothing
    // to stop, the one that made way first. Of the addresses that have used
    // the workers less than a slice, each as good as new, it is the newest
    // job: else a client's short statement would wait for every address that
    // came at once before it to have its first slice, however many. All of
    // them are jobs of the networks that go first, so that ever new
    // addresses of a few networks do not go before every other network's
    // client.
    const int most = std::max(1, limits_.workers - 1);
    const double little = std::chrono::duration<double, std::milli>(limits_.slice).count();
    const auto first = lead();
    auto newest = queue_.end();
    for (auto it = queue_.begin(); it != queue_.end(); ++it) {
        Source& s = sources_[it->source];
        if (it->lost == Clock::duration::zero() && s.running < most && usage(s, now) < little && leads(*it, first))
            newest = it;
    }
    auto again = never;
    auto waiter = newest;
    Worker* chosen = newest != queue_.end() ? toStop(*newest, now, again) : nullptr;
    // It waits for a statement that will have to make way for it soon (its
    // use is below the slice), rather than lose it to an older one's.
    if (!chosen && again != never)
        return again;
    if (!chosen && fresh != queue_.end() && fresh != newest) {
        waiter = fresh;
        chosen = toStop(*fresh, now, again);
    }
    if (!chosen && stopped != queue_.end()) {
        waiter = stopped;
        chosen = toStop(*stopped, now, again);
    }
    if (!chosen)
        return again;
    // The worker goes to the job it was freed for.
    chosen->madeWayFor = waiter->connection;
    chosen->makingWay = true;
    chosen->connection->makeWay();
    return never;
}

void SqlWorkers::watch()
{
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        const auto at = makeWay(Clock::now());
        if (at == Clock::time_point::max())
            watchWake_.wait(lock);
        else
            watchWake_.wait_until(lock, at);
    }
}

} // namespace mrv::lindqvar
