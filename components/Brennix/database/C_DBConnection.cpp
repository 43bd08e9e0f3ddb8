#include "database/C_DBConnection.h"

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
    if (Remote()) {
        if (SendCommand(1, p_Sql.render()) == 0) {
            // A reply too short to hold the status word is no success.
            if (replyData_.size() >= 4) {
                statusWord_ = qFromLittleEndian<qint32>(replyData_.constData());
                result = statusWord_ < 0 ? -1 : 0;
            }
        }
        if (result != 0)
            lastError_ = QStringLiteral("the server did not run the statement");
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
