#include "SqlWorkers.h"

#include <algorithm>

namespace mrv::lindqvar {

SqlWorkers::SqlWorkers(QString databaseFile, const Limits& limits)
    : file_(std::move(databaseFile))
    , limits_(limits)
{
    for (int i = 0; i < std::max(1, limits_.workers); ++i)
        threads_.emplace_back([this] { run(); });
}

SqlWorkers::~SqlWorkers()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        queue_.clear();
        for (mrv::brennix::SqlConnection* connection : open_)
            connection->stop();
    }
    wake_.notify_all();
    for (std::thread& t : threads_)
        t.join();
}

bool SqlWorkers::submit(const QString& source, Job job, QString* refusal)
{
    {
        std::lock_guard lock(mutex_);
        int& held = perSource_[source];
        if (stopping_ || held >= limits_.perSource || static_cast<int>(queue_.size()) >= limits_.queued) {
            if (held == 0)
                perSource_.erase(source);
            if (refusal)
                *refusal = stopping_ ? QStringLiteral("refused: the service is stopping")
                           : held >= limits_.perSource
                               ? QStringLiteral("refused: %1 statements of this address wait or run").arg(held)
                               : QStringLiteral("refused: %1 statements wait already").arg(queue_.size());
            return false;
        }
        ++held;
        queue_.push_back({source, std::move(job)});
    }
    wake_.notify_one();
    return true;
}

std::deque<SqlWorkers::Entry>::iterator SqlWorkers::next()
{
    const int most = std::max(1, limits_.workers - 1);
    auto best = queue_.end();
    int fewest = most;
    for (auto it = queue_.begin(); it != queue_.end(); ++it) {
        const auto r = running_.find(it->source);
        const int n = r == running_.end() ? 0 : r->second;
        if (n < fewest) {
            fewest = n;
            best = it;
            if (n == 0)
                break;
        }
    }
    return best;
}

void SqlWorkers::run()
{
    mrv::brennix::SqlConnection connection;
    bool tried = false;
    bool ready = false;
    for (;;) {
        Entry entry;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || next() != queue_.end(); });
            if (stopping_)
                break;
            const auto it = next();
            entry = std::move(*it);
            queue_.erase(it);
            ++running_[entry.source];
        }
        if (!tried) {
            // Opened by the thread that uses it, as the driver wants.
            tried = true;
            ready = connection.open(file_) && connection.restrictToRemoteStatements(limits_.bounds);
            std::lock_guard lock(mutex_);
            if (ready)
                open_.push_back(&connection);
            if (stopping_)
                connection.stop();
        }
        entry.job(ready ? &connection : nullptr);
        {
            std::lock_guard lock(mutex_);
            if (--perSource_[entry.source] <= 0)
                perSource_.erase(entry.source);
            if (--running_[entry.source] <= 0)
                running_.erase(entry.source);
        }
        // A job of its source may run now.
        wake_.notify_all();
    }
    std::lock_guard lock(mutex_);
    open_.erase(std::remove(open_.begin(), open_.end(), &connection), open_.end());
}

} // namespace mrv::lindqvar
