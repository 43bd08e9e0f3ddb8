#pragma once
// Groups the statements of one record write. On a local database they run in
// one transaction that takes the write lock at its start (so that a code
// chosen inside it cannot be taken by another writer before the commit) and
// is rolled back unless committed. Over the remote command channel the
// statements are collected on the connection and sent at commit as one
// statement batch, which the server runs in one transaction: all or none.
#include "database/Sql.h"

#include <QString>

namespace mrv::brennix {

class C_DBConnection;

class WriteTransaction {
public:
    explicit WriteTransaction(C_DBConnection& connection);
    ~WriteTransaction();
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;

    // Starts the transaction (locally) or the batch (remotely); false when
    // it cannot be started.
    bool begin();
    // Runs one statement unless an earlier one failed; false on failure.
    bool exec(const Sql& statement);
    bool failed() const { return failed_; }
    void fail(const QString& why);
    // Commits (locally) or sends the batch (remotely); false when an earlier
    // statement failed or the commit did; nothing is then written.
    bool commit();
    void rollback();
    const QString& error() const { return error_; }

private:
    bool runLocal(const QString& text);

    C_DBConnection& connection_;
    bool local_ = false;
    bool open_ = false;
    bool failed_ = false;
    QString error_;
};

} // namespace mrv::brennix
