#include "database/C_DBConnection.h"

#include "channel/StatementBatch.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtEndian>

namespace mrv::brennix {

SqlConnectionPtr C_DBConnection::ADODBConnection()
{
    if (!connection_)
        connection_ = std::make_shared<SqlConnection>();
    return connection_;
}

std::int32_t C_DBConnection::Execute(const Sql& p_Sql, std::int32_t* p_AffectedRows)
{
    std::int32_t result = -1;
    std::int32_t affected = 0;
    lastError_.clear();
    if (Remote() && batch_) {
        batch_->append(p_Sql.render());
        if (p_AffectedRows)
            *p_AffectedRows = 0;
        return 0;
    }
    if (Remote()) {
        if (SendCommand(1, p_Sql.render()) == 0) {
            // A reply too short to hold the status word is no success.
            if (replyData_.size() >= 4) {
                statusWord_ = qFromLittleEndian<qint32>(replyData_.constData());
                result = statusWord_ < 0 ? -1 : 0;
            }
        }
        if (result != 0) {
            const QString reason = result == -1 && replyData_.size() >= 4 ? refusalReason(replyData_, 4) : QString();
            lastError_ = reason.isEmpty() ? QStringLiteral("the server did not run the statement")
                                          : QStringLiteral("the server did not run the statement: ") + reason;
        }
    } else if (!connection_ || !connection_->isOpen()) {
        lastError_ = QStringLiteral("the database is not open");
    } else {
        QSqlQuery query(connection_->database());
        if (p_Sql.prepare(query, &lastError_)) {
            if (query.exec()) {
                affected = std::max(0, query.numRowsAffected());
                result = 0;
            } else {
                lastError_ = query.lastError().text();
            }
        }
    }
    closeChannel();
    if (p_AffectedRows)
        *p_AffectedRows = result == 0 ? affected : 0;
    return result;
}

bool C_DBConnection::acceptsReplyCode(std::int32_t code) const
{
    return code == 1 || code == StatementBatch::kCommand;
}

void C_DBConnection::beginBatch()
{
    batch_.emplace();
}

std::int32_t C_DBConnection::commitBatch()
{
    lastError_.clear();
    if (!batch_)
        return 0;
    const QStringList statements = std::move(*batch_);
    batch_.reset();
    if (statements.isEmpty() || !Remote())
        return 0;
    std::int32_t result = -1;
    if (SendCommandBytes(StatementBatch::kCommand, StatementBatch::encode(statements)) == 0 &&
        replyData_.size() >= 4) {
        statusWord_ = qFromLittleEndian<qint32>(replyData_.constData());
        result = statusWord_ == 0 ? 0 : -1;
        if (result != 0) {
            const qint32 failed = replyData_.size() >= 8 ? qFromLittleEndian<qint32>(replyData_.constData() + 4) : -1;
            const QString reason = failed >= 0 ? refusalReason(replyData_, 8) : QString();
            lastError_ = failed >= 0 ? QStringLiteral("the server refused statement %1 of %2; nothing was written")
                                               .arg(failed + 1)
                                               .arg(statements.size()) +
                                           (reason.isEmpty() ? QString() : QStringLiteral(": ") + reason)
                                     : QStringLiteral("the server could not run the write as one transaction; "
                                                      "nothing was written");
        }
    } else {
        lastError_ = lastRefused() ? QStringLiteral("the server refused the write (channel password, or more "
                                                    "than one request can carry)")
                                   : QStringLiteral("no answer from the server; the write may not have happened");
    }
    closeChannel();
    return result;
}

std::int16_t C_DBConnection::state()
{
    if (Remote())
        return 0;
    return static_cast<std::int16_t>(ADODBConnection()->state());
}

void C_DBConnection::CloseDB()
{
    if (!Remote() && connection_)
        connection_->close();
}

} // namespace mrv::brennix
