// The workers of the clients' statements on a real database file: which
// address's job runs next, what a full queue does, the jobs of a connection
// that went, a transaction a job left open, a statement that newcomers
// stop, a client behind many newcomers' long statements and a client of a
// network seen before among ever new networks'.
#include "SqlWorkers.h"

#include <gtest/gtest.h>

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <set>
#include <string>
#include <thread>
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
    // it was stopped for; one stopped to make way runs again in its turn,
    // as the service's do.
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
            if (connection && connection->madeWay())
                return false;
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

// An address whose oldest waiting job came before its network was known
// and whose newer one came after: the newer leads, and the worker skipped
// the address at its older job and ran neither, so both waited until their
// connections gave up (a client of several connections of one address lost
// some of its statements). Each address's oldest job that may run now is
// looked at.
TEST_F(SqlWorkersTest, AnAddressWithJobsOfBothTiersHasThemRun)
{
    auto l = limits(1);
    l.slice = std::chrono::milliseconds(0); // nothing makes way: only the order counts
    SqlWorkers workers(file, l);
    ASSERT_TRUE(workers.submit(QStringLiteral("10.0.0.9"), QStringLiteral("10.0.0.9"), 1, jobs.job("busy"), true));
    ASSERT_EQ(jobs.started(1).size(), 1u);
    ASSERT_TRUE(workers.submit(QStringLiteral("10.0.0.1"), QStringLiteral("10.0.0.1"), 2, jobs.job("older"), false));
    ASSERT_TRUE(workers.submit(QStringLiteral("10.0.0.1"), QStringLiteral("10.0.0.1"), 3, jobs.job("newer"), true));
    jobs.letAll();
    const auto started = jobs.started(3);
    ASSERT_EQ(started.size(), 3u) << "a job of the address was left waiting";
    EXPECT_EQ(started[1], "newer");
    EXPECT_EQ(started[2], "older");
}

const QString kEndless = QStringLiteral(
    "with recursive c(x) as (select 1 union all select x+1 from c where x<5000000000) select count(*) from c");

// A statement counting to `rows`.
QString counting(long long rows)
{
    return QStringLiteral("with recursive c(x) as (select 1 union all select x+1 from c where x<%1) "
                          "select count(*) from c")
        .arg(rows);
}

// Runs `sql` on `c` as a client's statement; the number it counted.
long long runStatement(SqlConnection& c, const QString& sql)
{
    c.beginStatement();
    QSqlQuery q(c.database());
    return q.exec(sql) && q.next() ? q.value(0).toLongLong() : -1;
}

// The rows a count of `client`'s (of `network`) takes about `seconds` for
// alone, found on the workers, so that its network has used them before;
// 0 when a count failed.
long long rowsTaking(SqlWorkers& workers, const QString& client, const QString& network, bool known, double seconds)
{
    long long rows = 10000;
    for (;;) {
        std::promise<double> took;
        if (!workers.submit(client, network, 1, [&](SqlConnection* c, const QString&) {
            const auto start = std::chrono::steady_clock::now();
            const bool counted = c && runStatement(*c, counting(rows)) == rows;
            took.set_value(counted ? std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() : -1);
            return true;
        }, known))
            return 0;
        auto done = took.get_future();
        if (done.wait_for(std::chrono::minutes(1)) != std::future_status::ready)
            return 0;
        const double ran = done.get();
        if (ran <= 0)
            return 0;
        if (ran >= 0.1)
            return static_cast<long long>(rows * seconds / ran);
        rows *= 4;
    }
}

// The client of a connection went: its waiting job never runs and its
// running statement stops at once with the reason.
TEST_F(SqlWorkersTest, TheJobsOfAGoneConnectionAreDroppedAndStopped)
{
    SqlWorkers workers(file, limits(1));
    ASSERT_TRUE(workers.submit(QStringLiteral("10.0.0.1"), 1,
                               jobs.running("endless", [](SqlConnection& c) { runStatement(c, kEndless); })));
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

// Every 0.2 s a job of an address never seen before, each an endless
// statement, beside a client's statement of about 0.34 s (counted alone):
// every newcomer had used the workers less than the client, so each one
// stopped the client's statement once it was past the slice, and it ran
// anew only to be stopped again, never finishing. A statement that was
// stopped for others now runs again before the jobs that were not, and
// keeps its worker for twice as long as it had run: it ends with its count.
TEST_F(SqlWorkersTest, AStatementStoppedForEverNewAddressesStillFinishes)
{
    SqlWorkers workers(file, limits(4));
    const QString client = QStringLiteral("10.0.0.1");
    std::uint64_t n = 0;
    const auto newcomer = [&] {
        workers.submit(QStringLiteral("10.1.%1.%2").arg(n / 250).arg(1 + n % 250), 100 + n,
                       [](SqlConnection* c, const QString&) {
                           if (c)
                               runStatement(*c, kEndless);
                           return !(c && c->madeWay());
                       });
        ++n;
    };
    // The client's rows, as many as take about 0.34 s alone: its address
    // has used the workers before.
    const long long rows = rowsTaking(workers, client, client, false, 0.34);
    ASSERT_GT(rows, 0);
    // The other workers busy, then the client's statement, then a newcomer
    // every 0.2 s until it ended (or a minute).
    for (int i = 0; i < 3; ++i)
        newcomer();
    long long counted = 0;
    ASSERT_TRUE(workers.submit(client, 1, jobs.running("client", [&](SqlConnection& c) {
        counted = runStatement(c, counting(rows));
    })));
    std::mutex m;
    std::condition_variable cv;
    bool over = false;
    std::thread newcomers([&] {
        std::unique_lock lock(m);
        while (!cv.wait_for(lock, std::chrono::milliseconds(200), [&] { return over; }))
            newcomer();
    });
    const auto finished = jobs.finished(1);
    {
        std::lock_guard lock(m);
        over = true;
        cv.notify_all();
    }
    newcomers.join();
    ASSERT_FALSE(finished.empty()) << "the client's statement did not finish within a minute";
    EXPECT_EQ(finished[0].first, "client") << finished[0].second.toStdString();
    EXPECT_EQ(counted, rows);
}

// Many addresses' endless statements submitted at once, more than the
// workers, then a short statement of a client:
// - each address its own network, the client having used the workers a
//   little: every address that had never run had used them less than the
//   client, so each one went first, one slice each, and the client waited
//   for them all (about 3 s with 64 of them). A statement now makes way for
//   the newest job of an address that has used the workers less than a
//   slice: the client's runs at the next slice.
// - the addresses all of one network, the client of another having used the
//   workers for longer than a slice (a count of 0.3 s): again each new
//   address went first. Networks now share the workers before their
//   addresses do: the client's network, running nothing, goes before the
//   one whose addresses hold every worker.
TEST_F(SqlWorkersTest, AClientIsNotHeldBehindEveryNewAddressesLongStatement)
{
    constexpr int kAttackers = 32;
    const struct {
        const char* name;
        std::chrono::milliseconds clientUsed;
        bool oneNetwork;
    } cases[] = {
        {"addresses of their own networks, a client that used little", std::chrono::milliseconds(5), false},
        {"addresses of one network, a client of another", std::chrono::milliseconds(300), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::mutex m; // before the workers, whose jobs use them until they end
        std::set<int> attackersRan;
        SqlWorkers workers(file, limits(4));
        const QString client = QStringLiteral("10.0.0.1");
        std::promise<void> used;
        ASSERT_TRUE(workers.submit(client, 1, [&](SqlConnection*, const QString&) {
            std::this_thread::sleep_for(c.clientUsed);
            used.set_value();
            return true;
        }));
        ASSERT_EQ(used.get_future().wait_for(std::chrono::minutes(1)), std::future_status::ready);
        for (int i = 0; i < kAttackers; ++i) {
            const QString address = QStringLiteral("10.1.0.%1").arg(1 + i);
            ASSERT_TRUE(workers.submit(address, c.oneNetwork ? QStringLiteral("10.1.0.0/24") : address, 100 + i,
                                       [&, i](SqlConnection* connection, const QString&) {
                                           {
                                               std::lock_guard lock(m);
                                               attackersRan.insert(i);
                                           }
                                           if (connection)
                                               runStatement(*connection, kEndless);
                                           return !(connection && connection->madeWay());
                                       }));
        }
        std::promise<std::size_t> before; // how many attackers had run when the client's job began
        ASSERT_TRUE(workers.submit(client, 2, [&](SqlConnection*, const QString&) {
            std::lock_guard lock(m);
            before.set_value(attackersRan.size());
            return true;
        }));
        auto ran = before.get_future();
        ASSERT_EQ(ran.wait_for(std::chrono::minutes(1)), std::future_status::ready);
        EXPECT_LT(ran.get(), static_cast<std::size_t>(kAttackers) / 2);
    }
}

// Every 0.2 s 64 jobs of networks never seen before, each an endless
// statement, the queue full of them, and then a count of about 0.6 s of a
// client whose network showed its right to be served before: the full queue
// refused it, and had it a place, each never-seen network, having used
// nothing, outranked the client's network and stopped its statement past the
// slice. A known job now takes the newest never-seen one's place, goes
// first, and its statement makes way for none of them: it runs once and
// ends with its count.
TEST_F(SqlWorkersTest, AKnownNetworksStatementFinishesAmongEverNewNetworks)
{
    std::mutex m; // before the workers, whose jobs use them until they end
    std::condition_variable cv;
    bool over = false;
    int refused = 0; // newcomers not taken: the queue is full
    SqlWorkers workers(file, limits(4));
    const QString client = QStringLiteral("10.0.0.1");
    const QString clientNet = QStringLiteral("10.0.0.0/24");
    const long long rows = rowsTaking(workers, client, clientNet, true, 0.6);
    ASSERT_GT(rows, 0);
    std::thread flood([&] {
        std::unique_lock lock(m);
        for (std::uint64_t n = 0; !over; n += 64) {
            lock.unlock();
            for (std::uint64_t i = n; i < n + 64; ++i) {
                const QString net = QStringLiteral("10.%1.%2").arg(1 + i / 256 % 250).arg(i % 256);
                workers.submit(net + QStringLiteral(".1"), net + QStringLiteral(".0/24"), 100 + i,
                               [&](SqlConnection* c, const QString&) {
                                   if (c)
                                       runStatement(*c, kEndless);
                                   if (!c) {
                                       std::lock_guard refusedLock(m);
                                       ++refused;
                                       cv.notify_all();
                                   }
                                   return !(c && c->madeWay());
                               });
            }
            lock.lock();
            cv.wait_for(lock, std::chrono::milliseconds(200), [&] { return over; });
        }
    });
    {
        std::unique_lock lock(m);
        cv.wait_for(lock, std::chrono::minutes(1), [&] { return refused > 0; });
    }
    long long counted = 0;
    const bool taken = workers.submit(client, clientNet, 1, jobs.running("client", [&](SqlConnection& c) {
        counted = runStatement(c, counting(rows));
    }), true);
    const auto finished = jobs.finished(1);
    const auto started = jobs.started(1);
    {
        std::lock_guard lock(m);
        over = true;
        cv.notify_all();
    }
    flood.join();
    EXPECT_TRUE(taken);
    ASSERT_FALSE(finished.empty()) << "the client's statement did not finish within a minute";
    EXPECT_EQ(finished[0].first, "client") << finished[0].second.toStdString();
    EXPECT_EQ(counted, rows);
    EXPECT_EQ(started.size(), 1u) << "the client's statement made way for never-seen networks";
}

} // namespace
