#pragma once
// The statements remote clients send (commands 0, 1 and the statement
// batch) run here, off the service's thread, so that a long query of one
// client never holds up the requests of another. A few worker threads each
// keep a connection of their own to the shared database, restricted to what
// remote statements may do and bounded in time and memory
// (SqlConnection::restrictToRemoteStatements); whatever transaction a job
// leaves open on it is rolled back before the next job runs.
//
// Networks share the workers, and the addresses of a network share its part:
// one address runs on all workers but one at most, and the next job is that
// of the network running the fewest, then of the one that took the least
// worker time lately (forgotten by halves), then the same of its addresses,
// then the oldest. So a client that has waited for nothing yet goes before
// the addresses that keep the workers busy, however many of them there are,
// and ever new addresses of a few networks do not go before the clients of
// every other. The queue is bounded as a whole and for each address; when it
// is full, a job of a network holding fewer waiting jobs than another takes
// the place of that other's newest, else one of an address that does of the
// other address's. A job that is not taken, or loses its place, is answered
// at once as refused. A connection has one job at a time; when it ends, its
// waiting job is dropped and its running one stopped.
//
// A worker is not held for long against a client that waits: when every
// worker is busy and a job waits whose network (within its network: whose
// address) runs fewer statements and has used the workers clearly less
// lately, the statement that has run for at least a short slice, of the
// address holding the most workers and then having used them most, is stopped
// and its job queued again, to run anew in its turn (a stopped statement
// changes nothing; between networks, that of a network holding more jobs than
// the waiter's whatever it used, as ever new addresses have used little); of
// the jobs of addresses that have used the workers less than a slice, in the
// networks that go first, it is the newest that a statement makes way for, so
// a client's short statement waits for no crowd of new addresses that came at
// once before it, each to have its first slice. So long statements of any
// number of addresses keep no client waiting for more than the slice. A
// statement runs anew from its start, so a job whose statement was stopped
// for others keeps a share that lets it finish: when, of the networks that
// go first, no job that never made way waits, or none finds a statement to
// stop, the one that first made way goes next, as if its address had used nothing, in place of a statement that
// never made way; and running again, it keeps its worker for twice as long as
// it ran last, unless every statement that could make way keeps such a share
// (then the one past the slice that would have gone first does). Else
// newcomers, each of which has used the workers less, would stop a long
// statement each time it ran. A worker freed for a waiting job goes to that
// job.
//
// All this holds within a tier: the jobs of connections from networks that
// showed their right to be served before (known) go before those of never
// seen ones, which have all used nothing and so would always outrank a
// client's network that used the workers once. A known job's statement never
// makes way for a never-seen network's job, a never-seen network's statement
// that has run for the slice makes way for a waiting known job, and in a
// full queue a known job takes the place of the newest never-seen one's,
// while a never-seen one takes no known job's place.
#include "database/SqlConnection.h"

#include <QString>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace mrv::lindqvar {

class SqlWorkers {
public:
    struct Limits {
        int workers = 4;
        int queued = 256;   // jobs waiting for a worker, all sources together
        int perSource = 64; // jobs of one address, running or waiting
        std::chrono::milliseconds usageHalfLife{30000}; // how fast an address's worker time is forgotten
        std::chrono::milliseconds slice{200}; // a statement runs this long before it makes way (0: never)
        mrv::brennix::SqlConnection::RemoteBounds bounds;
    };
    // The job runs on a worker with its connection; with none and the reason
    // when it was not taken, lost its place or the database could not be
    // opened there. It returns false, having answered nothing, when its
    // statement was stopped to make way (SqlConnection::madeWay): it is
    // queued again.
    using Job = std::function<bool(mrv::brennix::SqlConnection*, const QString& refusal)>;

    SqlWorkers(QString databaseFile, const Limits& limits);
    // Stops the statements that run, drops the jobs that wait and ends the
    // workers.
    ~SqlWorkers();
    SqlWorkers(const SqlWorkers&) = delete;
    SqlWorkers& operator=(const SqlWorkers&) = delete;

    // Queues the job of connection `connection` of a source (an address) of
    // `network`, `known` when the connection's network showed its right to
    // be served before. When it is not taken the job has been run, refused,
    // before this returns (false).
    bool submit(const QString& source, const QString& network, std::uint64_t connection, Job job,
                bool known = false);
    // The same, the address a network of its own.
    bool submit(const QString& source, std::uint64_t connection, Job job)
    {
        return submit(source, source, connection, std::move(job));
    }
    // The connection is gone: its waiting job is dropped unanswered, its
    // running statement stopped.
    void cancel(std::uint64_t connection);

private:
    using Clock = std::chrono::steady_clock;
    struct Entry {
        QString source;
        QString network;
        std::uint64_t connection = 0;
        Job job;
        bool known = false; // its network showed its right to be served before
        std::chrono::steady_clock::duration lost{};    // how long its statement ran when last stopped for others
        std::chrono::steady_clock::time_point stopped{}; // when it was first stopped so
    };
    // An address's share, and its network's.
    struct Source {
        int held = 0;    // running or waiting
        int running = 0;
        double usageMs = 0; // worker time, halved every half-life
        Clock::time_point usageAt;
    };
    using Rank = std::tuple<int, int, double, int, double>;
    using Standing = std::tuple<bool, int, int>; // a job's tier (never seen), its network's running and held jobs
    struct Worker {
        mrv::brennix::SqlConnection* connection = nullptr; // null until open
        std::uint64_t running = 0;                         // the connection whose job runs
        QString source;                                    // and its address
        QString network;                                   // and network
        bool known = false;                                // and tier
        Clock::time_point since;                           // when the job began
        Clock::duration share{};                           // how long it runs before it may make way
        bool again = false;                                // its job made way before
        bool makingWay = false;                            // its statement was asked to make way
        std::uint64_t madeWayFor = 0;                      // for the waiting job of this connection
        bool cancelled = false;                            // its connection went meanwhile
    };
    void run(std::size_t index);
    // Looks for a statement to stop for a job that waits (the watcher's
    // thread); when to look again, Clock::time_point::max() for when
    // something changes.
    Clock::time_point makeWay(Clock::time_point now);
    void watch();
    // The standing of the networks that go first: of the known jobs' tier if
    // one may run now, the fewest running, then the fewest held, of those
    // with a job that may run now; none when no job may.
    std::optional<Standing> lead();
    bool leads(const Entry& e, const std::optional<Standing>& first);
    // The waiting job to run next, queue_.end() when none may run now: of
    // the networks that go first, one that did not make way yet, else one
    // that did.
    std::deque<Entry>::iterator next(Clock::time_point now);
    std::deque<Entry>::iterator next(Clock::time_point now, bool madeWay);
    // The statement to stop for the waiting job, null when none is now;
    // `again` gets when one may be.
    Worker* toStop(const Entry& waiting, Clock::time_point now, Clock::time_point& again);
    double usage(Source& source, Clock::time_point now) const;
    // Who goes first: the network running the fewest statements, then
    // holding the fewest jobs, then the one that took the least worker time
    // lately, then the same of the address.
    Rank rank(const QString& source, const QString& network, Clock::time_point now);
    void release(const QString& source, const QString& network);

    const QString file_;
    const Limits limits_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable watchWake_;
    std::deque<Entry> queue_;
    std::map<QString, Source> sources_;
    std::map<QString, Source> networks_;
    std::vector<Worker> workers_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
    std::thread watcher_;
};

} // namespace mrv::lindqvar
