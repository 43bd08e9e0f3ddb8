#include "database/StatementRetry.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSqlQuery>
#include <QThread>

#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace mrv::brennix {

namespace {

constexpr int kSqliteBusy = 5, kSqliteLocked = 6;

// The queues, per thread and connection name. Each lives until its thread's
// application object goes, or the end of the process.
struct Registry {
    std::mutex lock;
    std::map<std::pair<QThread*, QString>, std::unique_ptr<StatementRetry>> queues;
};

Registry& registry()
{
    static Registry r;
    return r;
}

} // namespace

StatementRetry::StatementRetry(QString connection) : connection_(std::move(connection))
{
    timer_.setSingleShot(true);
    timer_.setInterval(kRetryMs);
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { onTimer(); });
}

void StatementRetry::limitWait(const QSqlDatabase& db)
{
    QSqlQuery(db).exec(QStringLiteral("PRAGMA busy_timeout=%1").arg(kEngineWaitMs));
}

bool StatementRetry::isBusy(const QSqlError& error)
{
    if (error.type() == QSqlError::NoError)
        return false;
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok) & 0xFF;
    return ok && (code == kSqliteBusy || code == kSqliteLocked);
}

StatementRetry::Outcome StatementRetry::runOnce(QSqlQuery& query, const QString& sql, const QVariantList& values)
{
    Outcome out;
    if (query.prepare(sql)) {
        for (const QVariant& v : values)
            query.addBindValue(v);
        if (query.exec()) {
            out.ok = true;
            return out;
        }
    }
    const QSqlError error = query.lastError();
    out.busy = isBusy(error);
    out.error = error.text().trimmed();
    out.code = error.nativeErrorCode().toInt() & 0xFF;
    return out;
}

StatementRetry::Outcome StatementRetry::runOnce(const QString& connection, const QString& sql,
                                                const QVariantList& values)
{
    const QSqlDatabase db = QSqlDatabase::database(connection, false);
    if (!db.isOpen()) {
        Outcome out;
        out.error = QStringLiteral("database not open");
        return out;
    }
    QSqlQuery query(db);
    return runOnce(query, sql, values);
}

StatementRetry& StatementRetry::of(const QString& connection)
{
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    auto& slot = r.queues[{QThread::currentThread(), connection}];
    if (!slot)
        slot = std::make_unique<StatementRetry>(connection);
    return *slot;
}

void StatementRetry::post(const QString& sql, const QVariantList& values, Done done)
{
    queue_.push_back({sql, values, std::move(done), {}});
    queue_.back().since.start();
    if (queue_.size() > 1)
        return; // waits its turn behind a statement the timer tries again
    if (!tryHead())
        timer_.start();
}

bool StatementRetry::tryHead()
{
    Statement& s = queue_.front();
    const Outcome out = runOnce(connection_, s.sql, s.values);
    if (out.busy && s.since.elapsed() < kGiveUpMs)
        return false;
    Statement settled = std::move(s);
    queue_.pop_front();
    if (settled.done)
        settled.done(out);
    return true;
}

void StatementRetry::onTimer()
{
    // The head is tried again; the statements behind it follow at once as
    // long as the database takes them.
    while (!queue_.empty()) {
        if (!tryHead()) {
            timer_.start();
            return;
        }
    }
}

void StatementRetry::drain()
{
    timer_.stop();
    while (!queue_.empty()) {
        if (!tryHead())
            QThread::msleep(kRetryMs);
    }
}

} // namespace mrv::brennix
