/*
 * Carries the statements of one record write from begin through exec to commit, as a local SQL
 * transaction or as a batch held by the connection. The first failure sticks in failed_: later
 * exec calls then run nothing and commit turns into a rollback. open_ tells whether anything is
 * left to undo, which is what the destructor relies on.
 */
#include "camera/WriteTransaction.h"

#include "database/C_DBConnection.h"

#include <QSqlError>
#include <QSqlQuery>

namespace mrv::brennix {

WriteTransaction::WriteTransaction(C_DBConnection& connection) : connection_(connection) {}

WriteTransaction::~WriteTransaction()
{
    rollback();
}

bool WriteTransaction::runLocal(const QString& text)
{
    QSqlQuery query(connection_.ADODBConnection()->database());
    if (query.exec(text))
        return true;
    error_ = query.lastError().text();
    return false;
}

bool WriteTransaction::begin()
{
    failed_ = false;
    error_.clear();
    // Fixed here for the whole write, so that commit and rollback finish on the path begin took.
    local_ = !connection_.Remote();
    if (!local_) {
        connection_.beginBatch();
        open_ = true;
        return true;
    }
    if (!connection_.ADODBConnection()->isOpen()) {
        fail(QStringLiteral("the database is not open"));
        return false;
    }
    // SQLite takes the write lock at once with IMMEDIATE (waiting out other
    // writers); other databases lock rows as they are written.
    const bool sqlite = connection_.ADODBConnection()->database().driverName() == QLatin1String("QSQLITE");
    open_ = runLocal(sqlite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
    if (!open_)
        failed_ = true;
    return open_;
}

bool WriteTransaction::exec(const Sql& statement)
{
    if (failed_)
        return false;
    if (connection_.Execute(statement) != 0)
        fail(connection_.lastError().isEmpty() ? QStringLiteral("a statement failed") : connection_.lastError());
    return !failed_;
}

void WriteTransaction::fail(const QString& why)
{
    if (!failed_)
        error_ = why;
    failed_ = true;
}

bool WriteTransaction::commit()
{
    if (failed_) {
        rollback();
        return false;
    }
    if (!open_)
        return true;
    if (!local_) {
        // Cleared before sending, so that the destructor does not discard a batch already handed
        // over.
        open_ = false;
        if (connection_.commitBatch() != 0) {
            fail(connection_.lastError());
            return false;
        }
        return true;
    }
    // A failed COMMIT can leave the transaction open; open_ is still true here, so rollback really
    // ends it.
    if (!runLocal(QStringLiteral("COMMIT"))) {
        failed_ = true;
        rollback();
        return false;
    }
    open_ = false;
    return true;
}

void WriteTransaction::rollback()
{
    if (!open_)
        return;
    open_ = false;
    if (!local_) {
        connection_.discardBatch();
        return;
    }
    QSqlQuery query(connection_.ADODBConnection()->database());
    query.exec(QStringLiteral("ROLLBACK"));
}

} // namespace mrv::brennix
