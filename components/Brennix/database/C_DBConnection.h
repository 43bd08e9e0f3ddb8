#pragma once
// The connection object every program creates once and hands to the record
// classes. Locally it holds a connection to the shared database (opened by
// the program); remotely it runs statements on the publishing service as
// command 1 of the remote command channel.
#include "channel/RemoteChannel.h"
#include "database/Sql.h"
#include "database/SqlConnection.h"

#include <QStringList>

#include <cstdint>
#include <optional>

namespace mrv::brennix {

class C_DBConnection : public RemoteChannel {
public:
    C_DBConnection() = default;

    // The held connection; when none is held, a new one, not yet opened, is
    // created, held and returned.
    SqlConnectionPtr ADODBConnection();
    // Holds the given connection (several objects may share one).
    void setADODBConnection(SqlConnectionPtr connection) { connection_ = std::move(connection); }

    // Runs one statement; 0 on success, -1 on failure. *p_AffectedRows gets
    // the number of records affected (local) or 0 (remote, or no count).
    std::int32_t Execute(const Sql& p_Sql, std::int32_t* p_AffectedRows = nullptr);

    // A remote statement batch: from beginBatch() on, Execute on a remote
    // connection only collects its statement (and answers 0); commitBatch()
    // sends them all as one batch that the server runs in one transaction,
    // 0 when every statement ran and was committed, -1 when none stays;
    // discardBatch() drops them. Local connections ignore batches (their
    // writers hold a transaction of their own).
    void beginBatch();
    bool batchOpen() const { return batch_.has_value(); }
    std::int32_t commitBatch();
    void discardBatch() { batch_.reset(); }

    // 0 when Remote; otherwise the connection's state (0 closed, 1 open).
    std::int16_t state();
    // Closes the connection when not Remote (it stays held and may be
    // reopened); does nothing when Remote.
    void CloseDB();

    // The status word of the last complete remote reply.
    std::int32_t statusWord() const { return statusWord_; }
    // Description of the last local failure (for diagnostics; never shown
    // with statement values).
    const QString& lastError() const { return lastError_; }

protected:
    bool acceptsReplyCode(std::int32_t code) const override;

private:
    SqlConnectionPtr connection_;
    std::int32_t statusWord_ = 0;
    QString lastError_;
    std::optional<QStringList> batch_;
};

} // namespace mrv::brennix
