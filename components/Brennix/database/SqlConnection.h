#pragma once
// A connection to the shared database, shared by every C_DBConnection that is
// given it. The program opens it itself (open()), or hands an open one over.
// Opening registers what every statement of the suite relies on:
//  - the collation NOCASE, which compares texts without case for accented
//    letters too (the shared tables declare their text columns with it, so
//    that the sqlite3 shell, with its ASCII-only NOCASE, can use the file);
//  - upper() and lower() that fold accented letters as well, and LIKE that
//    matches letters without regard to case, accented ones too.
// While open it holds the database-use lock of its file shared (see
// mrv/platform/DatabaseUseLock.h), so that the file is not replaced under it.
#include "mrv/platform/DatabaseUseLock.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

#include <cstdint>
#include <memory>

namespace mrv::brennix {

class SqlConnection {
public:
    SqlConnection();
    ~SqlConnection();
    SqlConnection(const SqlConnection&) = delete;
    SqlConnection& operator=(const SqlConnection&) = delete;

    // Opens an existing database file; with create true a missing file is
    // created (empty). Returns false with a message in *error.
    bool open(const QString& file, QString* error = nullptr, bool create = false);
    // Opens an existing database file for reading only: nothing is written
    // into it, and a missing file is never created.
    bool openReadOnly(const QString& file, QString* error = nullptr);
    void close();
    // For a program that holds the file's use lock exclusively itself (it
    // is about to replace the file): the next opens take no shared hold,
    // which that program's own lock would refuse.
    void setUseLockHeldByCaller(bool held) { lockHeldByCaller_ = held; }
    bool isOpen() const;
    // 1 open, 0 closed.
    int state() const;

    QSqlDatabase database() const;

    // For a connection that runs statements others send: statements that
    // would open or create another file (ATTACH, VACUUM INTO, and VACUUM,
    // which attaches a temporary copy) are refused from now on, whatever
    // form the file's name takes; every other statement runs as before.
    // False when the connection is not open.
    bool refuseOtherFiles();
    // The bounds of a connection that runs statements others send.
    struct RemoteBounds {
        int statementMs = 8000;                  // the running time of a statement
        // How long a statement (a batch as a whole) may hold the file's
        // write lock: well within the busy time of the suite's other
        // writers (10 s), which wait for it.
        int writeLockMs = 2000;
        std::int64_t memoryBytes = 256ll << 20;  // the engine's memory while it runs
        int valueBytes = 256 * 1024;             // a text, a blob or a row
        int sqlBytes = 1 << 20;                  // the text of a statement
        int exprDepth = 500;
        int compoundSelects = 50;
        int likePattern = 1000;
        int functionArgs = 32;
    };
    // For the connection of a service that runs statements remote clients
    // send, on top of refuseOtherFiles: only reads and writes of the rows of
    // the database's tables and transactions are allowed; no schema change
    // (virtual tables included), no pragma but those that only tell about
    // the tables, no function outside a list; values, statements and
    // expressions are bounded, and a statement that runs longer than its
    // time, or while the engine holds more than its memory, is stopped.
    // False when the connection is not open.
    bool restrictToRemoteStatements(const RemoteBounds& bounds);
    // Starts the time of the next statement of a restricted connection.
    void beginStatement();
    // Before a statement of a restricted connection that may write: waits
    // while the file's write lock is left to the other programs' writers.
    // Once a restricted connection has held the lock for more than a moment
    // (a long statement that writes), these connections take it again only
    // after a pause in which the writers that waited for it (polling every
    // 100 ms) have had it, so that back-to-back long writes of many clients
    // keep no other program's writer out. Their statements that already
    // wait for the lock wait for the pause too.
    void awaitWriteTurn();
    // Runs one transaction statement of the connection's owner ("BEGIN
    // IMMEDIATE", "COMMIT", "ROLLBACK"), which a restricted connection
    // refuses to the statements it runs for others. False when it failed.
    bool transaction(const char* statement);
    // Rolls back a transaction left open on the connection; true when there
    // was one. The owner of a restricted connection calls it after each
    // job, so that nothing a job began outlives it.
    bool endOpenTransaction();
    // Why the last statement of a restricted connection was refused or
    // stopped (given the error it failed with), empty when it simply failed
    // or ran.
    QString refusal(const QSqlError& error = {}) const;
    // Stops what runs on the connection at its next step; from any thread.
    void stop();
    // Stops what runs on the connection at its next step, and every
    // statement after it until called with false; from any thread.
    void interrupt(bool on = true);
    // Stops what runs on the connection at its next step so that the
    // statements of others go first, until called with false (from any
    // thread); madeWay() then tells, on the connection's thread, that a
    // statement was stopped so (false again once called with false). Such a
    // statement changed nothing and may be run again.
    void makeWay(bool on = true);
    bool madeWay() const;
    // The memory the engine may take in this process, whatever connection
    // asks for it.
    static void limitEngineMemory(std::int64_t bytes);
    struct Guard;

    // Whether `sql` is one statement that writes nothing to the database
    // (checked by preparing it, without running it).
    bool isReadOnlyStatement(const QString& sql) const;
    const QString& file() const { return file_; }

    // Where the shared database lives: the registry value FILE of the suite's
    // key, else "vureda.ddd" in the installation folder.
    static QString defaultFile();
    // The database the desktop programs open: FILE of the suite's key;
    // empty when the key holds no FILE though the registry is writable;
    // "vureda.ddd" in the installation folder only when the registry can be
    // neither read nor written.
    static QString programFile();
    // The installation's set-up: the same path, and when the registry value
    // FILE is missing or blank, "vureda.ddd" in the installation folder is
    // written into it, so that every program finds the database (the services
    // have no default of their own). A FILE naming another path is kept.
    // Empty with a message in *error when the registry cannot be written.
    static QString registerDefaultFile(QString* error = nullptr);
    // The database password of the installation (the setting DBPassword of
    // the suite's key, default "kelpwarm"); servers that check logins use it,
    // the embedded file is protected by its permissions instead.
    static QString databasePassword();

private:
    bool openFile(const QString& file, QString* error, bool create, bool readOnly);

    QString name_;
    QString file_;
    mrv::platform::DatabaseUseLock useLock_;
    bool lockHeldByCaller_ = false;
    bool readOnly_ = false;
    std::unique_ptr<Guard> guard_;
};

using SqlConnectionPtr = std::shared_ptr<SqlConnection>;

} // namespace mrv::brennix
