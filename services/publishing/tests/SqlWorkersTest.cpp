// The workers of the clients' statements on a real database file: which
// address's job runs next, what a full queue does, the jobs of a connection
// that went, and a transaction a job left open.
#include "SqlWorkers.h"

#include <gtest/gtest.h>

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <vector>

using mrv::brennix::SqlConnection;
using mrv::lindqvar::SqlWorkers;

namespace {

// Jobs that say when they start and wait until they are let go.
class Jobs {
public:
    SqlWorkers::Job job(const std::string& name)
    {
        return [this, name](SqlConnection* connection, const QString& refusal) {
            std::unique_lock lock(m_);
            if (!connection) {
                refused_.push_back({name, refusal});
                cv_.notify_all();
                return true;
            }
            started_.push_back(name);
            cv_.notify_all();
            cv_.wait(lock, [&] { return all_ || let_.count(name) > 0; });
            return true;
        };
    }
    // A job that runs `work` on the worker's connection and keeps the reason
    // it was stopped for.
    SqlWorkers::Job running(const std::string& name, std::function<void(SqlConnection&)> work)
    {
        return [this, name, work](SqlConnection* connection, const QString&) {
            {
                std::lock_guard lock(m_);
                started_.push_back(name);
                cv_.notify_all();
            }
            if (connection)
                work(*connection);
            std::lock_guard lock(m_);
            finished_.push_back({name, connection ? connection->refusal() : QString()});
            cv_.notify_all();
            return true;
        };
    }
    void let(const std::string& name)
    {
        std::lock_guard lock(m_);
        let_.insert(name);
        cv_.notify_all();
    }
    void letAll()
    {
        std::lock_guard lock(m_);
        all_ = true;
        cv_.notify_all();
    }
    // Waits (a minute at most, for a hung worker) until `n` jobs started.
    std::vector<std::string> started(std::size_t n)
    {
        std::unique_lock lock(m_);
        cv_.wait_for(lock, std::chrono::minutes(1), [&] { return started_.size() >= n; });
        return started_;
    }
    std::vector<std::pair<std::string, QString>> refused()
    {
        std::lock_guard lock(m_);
        return refused_;
    }
    std::vector<std::pair<std::string, QString>> finished(std::size_t n)
    {
        std::unique_lock lock(m_);
        cv_.wait_for(lock, std::chrono::minutes(1), [&] { return finished_.size() >= n; });
        return finished_;
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    std::vector<std::string> started_;
    std::vector<std::pair<std::string, QString>> refused_, finished_;
    std::set<std::string> let_;
    bool all_ = false;
};

class SqlWorkersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        file = dir.filePath(QStringLiteral("shared.ddd"));
        QString error;
        ASSERT_TRUE(setup.open(file, &error, true)) << error.toStdString();
        QSqlQuery q(setup.database());
        ASSERT_TRUE(q.exec(QStringLiteral("create table t (v integer)"))) << q.lastError().text().toStdString();
    }
    SqlWorkers::Limits limits(int workers, int queued = 256) const
    {
        SqlWorkers::Limits l;
        l.workers = workers;
        l.queued = queued;
        return l;
    }

    QTemporaryDir dir;
    QString file;
    SqlConnection setup;
    Jobs jobs;
};

// Two addresses kept both workers busy with more jobs waiting; a third
// address that has not run yet is next when a worker frees, not the next
// job of the address that just ran.
TEST_F(SqlWorkersTest, AnAddressThatRanLeastGoesNext)
{
    SqlWorkers workers(file, limits(2));
    std::uint64_t id = 1;
    for (const char* name : {"a1", "a2", "a3"})
        ASSERT_TRUE(workers.submit(QStringLiteral("10.0.0.1"), id++, jobs.job(name)));
    for (const char* name : {"b1", "b2"})
        ASSERT_TRUE(workers.submit(QStringLiteral("10.0.0.2"), id++, jobs.job(name)));
    ASSERT_EQ(jobs.started(2).size(), 2u);
    ASSERT_TRUE(workers.submit(QStringLiteral("10.0.0.3"), id++, jobs.job("c1")));
    jobs.let("a1");
    const auto started = jobs.started(3);
    ASSERT_EQ(started.size(), 3u);
    EXPECT_EQ(started[2], "c1");
    jobs.letAll();
}

// A full queue: a job of an address holding fewer waiting jobs takes the
// place of the crowding address's newest, which is refused with the reason;
// one that would hold as many is refused itself.
TEST_F(SqlWorkersTest, AFullQueueMakesRoomForAnotherAddress)
{
    SqlWorkers workers(file, limits(1, 3));
    ASSERT_TRUE(workers.submit(QStringLiteral("10.0.0.9"), 1, jobs.job("busy")));
    ASSERT_EQ(jobs.started(1).size(), 1u);
    for (std::uint64_t i = 0; i < 3; ++i)
        ASSERT_TRUE(workers.submit(QStringLiteral("10.0.0.1"), 10 + i, jobs.job("a" + std::to_string(i))));
    EXPECT_TRUE(workers.submit(QStringLiteral("10.0.0.2"), 20, jobs.job("b0")));
    EXPECT_FALSE(workers.submit(QStringLiteral("10.0.0.2"), 21, jobs.job("b1")));
    const auto refused = jobs.refused();
    ASSERT_EQ(refused.size(), 2u);
    EXPECT_EQ(refused[0].first, "a2");
    EXPECT_TRUE(refused[0].second.contains(QLatin1String("queue is full"))) << refused[0].second.toStdString();
    EXPECT_EQ(refused[1].first, "b1");
    jobs.letAll();
    const auto started = jobs.started(4);
    EXPECT_EQ(std::count(started.begin(), started.end(), "b0"), 1);
}

// The client of a connection went: its waiting job never runs and its
// running statement stops at once with the reason.
TEST_F(SqlWorkersTest, TheJobsOfAGoneConnectionAreDroppedAndStopped)
{
    SqlWorkers workers(file, limits(1));
    ASSERT_TRUE(workers.submit(QStringLiteral("10.0.0.1"), 1, jobs.running("endless", [](SqlConnection& c) {
        c.beginStatement();
        QSqlQuery q(c.database());
        q.exec(QStringLiteral("with recursive c(x) as (select 1 union all select x+1 from c where x<5000000000) "
                              "select count(*) from c"));
    })));
    ASSERT_EQ(jobs.started(1).size(), 1u);
    ASSERT_TRUE(workers.submit(QStringLiteral("10.0.0.1"), 2, jobs.job("queued")));
    workers.cancel(2);
    workers.cancel(1);
    const auto finished = jobs.finished(1);
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_TRUE(finished[0].second.contains(QLatin1String("its client went"))) << finished[0].second.toStdString();
    ASSERT_TRUE(workers.submit(QStringLiteral("10.0.0.1"), 3, jobs.job("next")));
    const auto started = jobs.started(2);
    EXPECT_EQ(started, (std::vector<std::string>{"endless", "next"}));
    jobs.letAll();
}

// A transaction a job began and left open is rolled back before the next
// job: its row is gone and every other writer of the file goes on at once.
TEST_F(SqlWorkersTest, NoTransactionOutlivesItsJob)
{
    SqlWorkers workers(file, limits(1));
    ASSERT_TRUE(workers.submit(QStringLiteral("10.0.0.1"), 1, jobs.running("open", [](SqlConnection& c) {
        c.transaction("BEGIN IMMEDIATE");
        QSqlQuery q(c.database());
        q.exec(QStringLiteral("insert into t values (1)"));
    })));
    ASSERT_TRUE(workers.submit(QStringLiteral("10.0.0.2"), 2, jobs.job("after")));
    ASSERT_EQ(jobs.started(2).size(), 2u);
    QSqlQuery timeout(setup.database());
    ASSERT_TRUE(timeout.exec(QStringLiteral("pragma busy_timeout=0")));
    QSqlQuery write(setup.database());
    EXPECT_TRUE(write.exec(QStringLiteral("insert into t values (2)"))) << write.lastError().text().toStdString();
    QSqlQuery count(setup.database());
    ASSERT_TRUE(count.exec(QStringLiteral("select group_concat(v) from t")) && count.next());
    EXPECT_EQ(count.value(0).toString(), QStringLiteral("2"));
    jobs.letAll();
}

} // namespace
