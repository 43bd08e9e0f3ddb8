// The statement batch: the statements of one record write, run in one
// transaction so that a camera or device with its child rows is written
// whole or not at all, as it is on a local database. Each statement gets the
// same rewriting as a single statement (command 1).
#include "Commands.h"
#include "ServiceContext.h"
#include "SqlRewrite.h"

#include "channel/StatementBatch.h"
#include "channel/modCodec.h"

#include <QSqlDatabase>
#include <QSqlQuery>

namespace mrv::lindqvar {
namespace {

namespace batch = mrv::brennix::StatementBatch;

QByteArray failure(std::int32_t index)
{
    return int32Bytes(-1) + int32Bytes(index);
}

void handleStatementBatch(ServiceContext& context, const Request& request, Reply& reply)
{
    bool ok = false;
    const QByteArray payload = mrv::brennix::modCodec::Decode(request.payload, &ok);
    QStringList statements;
    if (!ok || !batch::decode(payload, &statements)) {
        reply.data = failure(-1);
        return;
    }
    QSqlDatabase db = context.db().ADODBConnection()->database();
    // SQLite takes the write lock at the start, so that no other writer of
    // the file can slip in between the statements.
    const bool sqlite = db.driverName() == QLatin1String("QSQLITE");
    QSqlQuery control(db);
    if (!control.exec(sqlite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"))) {
        reply.data = failure(-1);
        return;
    }
    for (qsizetype i = 0; i < statements.size(); ++i) {
        QSqlQuery query(db);
        if (!query.exec(rewriteEmptyValues(statements[i]))) {
            query.finish();
            control.exec(QStringLiteral("ROLLBACK"));
            reply.data = failure(static_cast<std::int32_t>(i));
            return;
        }
    }
    if (!control.exec(QStringLiteral("COMMIT"))) {
        control.exec(QStringLiteral("ROLLBACK"));
        reply.data = failure(-1);
        return;
    }
    reply.data = int32Bytes(0);
}

const CommandRegistrar batchCommands{{
    {batch::kCommand, FileMark::Clear, &handleStatementBatch},
}};

} // namespace
} // namespace mrv::lindqvar
