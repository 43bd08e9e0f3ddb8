#pragma once
// The service's one connection to the shared database and what goes with it:
// where the database file is (the registry value FILE of the suite's key, no
// default), its settings (table prms), statements retried while another
// program holds the file locked, numbers written into SQL, the version the
// shared components branch on, the daily database backup and two small text
// helpers.
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "database/C_DBConnection.h"
#include "database/PrmSettings.h"

namespace mrv::corrimar {

// The service's own version: the database generation it serves.
inline constexpr int kVersionMajor = 7;
inline constexpr int kVersionMinor = 0;
inline constexpr int kVersionRevision = 63;

class ServiceDb {
public:
    // Error lines (message 1049) go here.
    using ErrorSink = std::function<void(const QString& text)>;

    explicit ServiceDb(ErrorSink errors = {});
    ~ServiceDb();

    // The database path of the registry; empty when the value is missing.
    static QString GetDBPath();
    // Opens the shared connection; a failure is logged ("<reason> 20") and
    // the service goes on without a database. Always 0.
    std::int16_t OpenDB();
    void CloseConnection();
    bool isOpen() const;
    // Name of the QSqlDatabase connection (for the service's parts).
    QString connectionName() const;
    const QString& path() const { return path_; }
    // The same connection for the shared components.
    mrv::brennix::C_DBConnection& connection() { return dbConn_; }

    // Setting `name` of table prms, `def` when there is no row, "" for NULL.
    // A failing query is logged and gives `def`.
    QString GetPrmDef(const QString& name, const QString& def) const;
    // Name of recording program `code`, "" when none or on failure.
    QString GetProgName(std::int16_t code) const;
    // Starts the backup program on the database with the number of copies
    // of backupCopies(); does not wait. False when it could not start or the
    // count is "0", no backup (nothing is logged: a missing backup program
    // is not an error).
    bool LaunchBackup() const;
    // The backup program's argument: "<database path>#<copies>".
    QString backupArgument() const;
    // The copies to keep: setting NBDG when it holds a value ("0": no
    // backup), else setting bcknum (default 10).
    QString backupCopies() const;

private:
    ErrorSink errors_;
    std::shared_ptr<mrv::brennix::SqlConnection> conn_;
    mutable mrv::brennix::C_DBConnection dbConn_; // queries of const members read through it
    QString path_;
};

using mrv::brennix::NumToSql;

// Statements on a connection under the services' retry policy
// (database/StatementRetry.h): DBExecute tries once now and gives true when
// the statement ran; one that finds the database busy is left to the
// connection's queue, which tries it again from a timer. OpenRs reads now or
// gives nothing. Failures never reach the caller as errors. Every value is a
// bound parameter.
bool DBExecute(const QString& connection, const QString& sql, const QVariantList& values = {},
               int* triesMade = nullptr);
std::optional<QSqlQuery> OpenRs(const QString& connection, const QString& sql, const QVariantList& values = {});

// The value of a "key=value" line of a text of several lines: the first "="
// after the key (without regard to case), or the first "=" of the text when
// no key is given, up to the line feed; "" when there is none.
QString GetParam(const QString& text, const QString& key = {});

// Puts the service's version into the shared components' global state.
void SetGlobalVersion();

} // namespace mrv::corrimar
