#pragma once
// The statements remote clients send (commands 0, 1 and the statement
// batch) run here, off the service's thread, so that a long query of one
// client never holds up the requests of another. A few worker threads each
// keep a connection of their own to the shared database, restricted to what
// remote statements may do and bounded in time and memory
// (SqlConnection::restrictToRemoteStatements). One source address runs on
// all workers but one at most, and a waiting job of the address running the
// fewest goes first, so that another client's statement starts as soon as a
// worker is free; an address has a share of the queue, and a job beyond it
// (or beyond the queue) is not taken: its request is answered at once as
// refused.
#include "database/SqlConnection.h"

#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace mrv::lindqvar {

class SqlWorkers {
public:
    struct Limits {
        int workers = 4;
        int queued = 256;   // jobs waiting for a worker, all sources together
        int perSource = 64; // jobs of one address, running or waiting
        mrv::brennix::SqlConnection::RemoteBounds bounds;
    };
    // The job runs on a worker with its connection, or with none when the
    // database could not be opened there.
    using Job = std::function<void(mrv::brennix::SqlConnection*)>;

    SqlWorkers(QString databaseFile, const Limits& limits);
    // Stops the statements that run, drops the jobs that wait and ends the
    // workers.
    ~SqlWorkers();
    SqlWorkers(const SqlWorkers&) = delete;
    SqlWorkers& operator=(const SqlWorkers&) = delete;

    // Queues the job of a source; false, with the reason, when the source
    // holds its share or the queue is full.
    bool submit(const QString& source, Job job, QString* refusal);

private:
    struct Entry {
        QString source;
        Job job;
    };
    void run();
    // The waiting job to run next, queue_.end() when none may run now.
    std::deque<Entry>::iterator next();

    const QString file_;
    const Limits limits_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Entry> queue_;
    std::map<QString, int> perSource_; // running or waiting
    std::map<QString, int> running_;
    std::vector<mrv::brennix::SqlConnection*> open_; // the workers' connections, for stopping
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

} // namespace mrv::lindqvar
