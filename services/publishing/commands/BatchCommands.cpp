// The statement batch: the statements of one record write, run in one
// transaction so that a camera or device with its child rows is written
// whole or not at all, as it is on a local database. Each statement gets the
// same rewriting as a single statement (command 1).
#include "Commands.h"
#include "ServiceContext.h"
#include "SqlRewrite.h"

#include "channel/RemoteChannel.h"
#include "channel/StatementBatch.h"
#include "channel/modCodec.h"

#include <QSqlDatabase>
#include <QSqlQuery>

#include <algorithm>

namespace mrv::lindqvar {
namespace {

namespace batch = mrv::brennix::StatementBatch;

// The failure answer: the index of the statement that failed, and the
// reason after it when the statement was refused or stopped.
QByteArray failure(std::int32_t index, const QString& reason = {})
{
    return int32Bytes(-1) + int32Bytes(index) + mrv::brennix::toAnsi(reason);
}

void handleStatementBatch(SqlSession& session, const Request& request, Reply& reply)
{
    bool ok = false;
    const QByteArray payload = mrv::brennix::modCodec::Decode(request.payload, &ok);
    QStringList statements;
    if (!session.connection) {
        reply.data = failure(-1, session.refusal);
        return;
    }
    if (!ok || !batch::decode(payload, &statements)) {
        reply.data = failure(-1);
        return;
    }
    mrv::brennix::SqlConnection& connection = *session.connection;
    for (QString& statement : statements)
        statement = rewriteEmptyValues(statement);
    // The bounds hold for the batch as a whole: its client waits for one reply.
    connection.beginStatement();
    QSqlDatabase db = connection.database();
    // A batch that writes takes the write lock at the start, so that no other
    // writer of the file can slip in between its statements. One that only
    // reads takes none: it reads one state of the file while every writer
    // goes on, however long its statements run.
    const bool writes = std::any_of(statements.cbegin(), statements.cend(),
                                    [&](const QString& s) { return !connection.isReadOnlyStatement(s); });
    if (writes)
        connection.awaitWriteTurn();
    if (!connection.transaction(writes ? "BEGIN IMMEDIATE" : "BEGIN DEFERRED")) {
        reply.data = failure(-1, connection.refusal());
        return;
    }
    for (qsizetype i = 0; i < statements.size(); ++i) {
        QSqlQuery query(db);
        if (!query.exec(statements[i])) {
            const QString reason = connection.refusal(query.lastError());
            query.finish();
            connection.beginStatement(); // the rollback gets a time of its own
            connection.transaction("ROLLBACK");
            reply.data = failure(static_cast<std::int32_t>(i), reason);
            return;
        }
    }
    if (!connection.transaction("COMMIT")) {
        connection.transaction("ROLLBACK");
        reply.data = failure(-1);
        return;
    }
    reply.data = int32Bytes(0);
}

const CommandRegistrar batchCommands{{
    {batch::kCommand, FileMark::Clear, nullptr, false, &handleStatementBatch},
}};

} // namespace
} // namespace mrv::lindqvar
