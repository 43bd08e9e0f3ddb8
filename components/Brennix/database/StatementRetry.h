#pragma once
// The one retry policy for the database statements of the services. A
// service runs every part on one event loop (recordings, keep-alive, alarm
// server, command channel), so a statement never waits for a busy or locked
// database by sleeping there: it is tried once now, with a short wait inside
// the engine, and a statement whose result nobody waits for is then queued
// and tried again by a timer on the same loop, kRetryMs apart and for at most
// kGiveUpMs after its first try. Statements queued on one connection run in
// the order they were posted. A caller that needs the result at once (a
// reserved id, a row that must exist before frames are written) takes the
// one try's outcome and continues its work from its own timer.
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QTimer>
#include <QVariant>

#include <deque>
#include <functional>

namespace mrv::brennix {

class StatementRetry {
public:
    static constexpr int kEngineWaitMs = 100; // the engine's wait for another writer, per try
    static constexpr int kRetryMs = 250;
    static constexpr int kGiveUpMs = 15000;

    struct Outcome {
        bool ok = false;
        bool busy = false; // the database was busy or locked: worth another try
        QString error;
        int code = 0; // the engine's primary result code
    };
    using Done = std::function<void(const Outcome&)>;

    // Sets a connection's wait inside the engine to kEngineWaitMs.
    static void limitWait(const QSqlDatabase& db);
    // True for a busy or locked database.
    static bool isBusy(const QSqlError& error);
    // One try now of `sql` with `values` bound, on `query` (left positioned
    // for reading the rows of a query).
    static Outcome runOnce(QSqlQuery& query, const QString& sql, const QVariantList& values = {});
    static Outcome runOnce(const QString& connection, const QString& sql, const QVariantList& values = {});

    // The queue of a connection (by name) on the calling thread.
    static StatementRetry& of(const QString& connection);

    // Runs the statement now when nothing of this connection waits, else
    // queues it; one that finds the database busy waits its turn as
    // described above. `done`, when given, gets the outcome: at once when
    // the statement ran now, else from the timer.
    void post(const QString& sql, const QVariantList& values = {}, Done done = {});
    bool pending() const { return !queue_.empty(); }
    // Runs the waiting statements now, each tried for at most kGiveUpMs,
    // sleeping between tries: only for a service that is ending.
    void drain();

    explicit StatementRetry(QString connection);
    StatementRetry(const StatementRetry&) = delete;
    StatementRetry& operator=(const StatementRetry&) = delete;

private:
    struct Statement {
        QString sql;
        QVariantList values;
        Done done;
        QElapsedTimer since;
    };
    // Tries the head of the queue; true when it is settled (done or given up).
    bool tryHead();
    void onTimer();

    QString connection_;
    std::deque<Statement> queue_;
    QTimer timer_;
};

} // namespace mrv::brennix
