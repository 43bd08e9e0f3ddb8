#include "ServiceDb.h"

#include "database/CGlobal.h"
#include "database/SqlConnection.h"
#include "database/StatementRetry.h"

#include "mrv/platform/InstallationFolder.h"
#include "mrv/platform/Registry.h"

#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QVariant>

#include <syslog.h>

namespace mrv::corrimar {
ServiceDb::ServiceDb(ErrorSink errors)
    : errors_(std::move(errors))
{
}

ServiceDb::~ServiceDb() { CloseConnection(); }

QString ServiceDb::GetDBPath()
{
    const mrv::platform::Registry registry;
    QString path = QString::fromStdString(registry.readString(mrv::platform::kSuiteKey, "FILE").value_or(""));
    if (path.endsWith(QChar(0)))
        path.chop(1);
    return path;
}

std::int16_t ServiceDb::OpenDB()
{
    path_ = GetDBPath();
    conn_ = std::make_shared<mrv::brennix::SqlConnection>();
    dbConn_.setADODBConnection(conn_);
    QString error;
    if (path_.isEmpty())
        error = QStringLiteral("no database file: the registry value FILE of %1 is missing or empty")
                    .arg(QString::fromUtf8(mrv::platform::kSuiteKey.data(),
                                           static_cast<qsizetype>(mrv::platform::kSuiteKey.size())));
    else if (conn_->open(path_, &error)) {
        // Each try waits briefly inside the engine; the retries do the rest.
        mrv::brennix::StatementRetry::limitWait(conn_->database());
        return 0;
    }
    if (errors_)
        errors_(error + QStringLiteral(" 20"));
    return 0;
}

void ServiceDb::CloseConnection()
{
    if (conn_)
        conn_->close();
}

bool ServiceDb::isOpen() const { return conn_ && conn_->isOpen(); }

QString ServiceDb::connectionName() const { return conn_ ? conn_->database().connectionName() : QString(); }

QString ServiceDb::GetPrmDef(const QString& name, const QString& def) const
{
    if (!isOpen()) {
        if (errors_)
            errors_(QStringLiteral("GetPrmDef %1: the database is not open").arg(name));
        return def;
    }
    QString error;
    const QString value = mrv::brennix::GetPrmDef(dbConn_, name, def, &error);
    if (!error.isEmpty() && errors_)
        errors_(QStringLiteral("GetPrmDef %1: %2").arg(name, error));
    return value;
}

QString ServiceDb::GetProgName(std::int16_t code) const
{
    if (!isOpen())
        return {};
    auto rs = OpenRs(connectionName(), QStringLiteral("SELECT NM FROM PROG WHERE COD=?"), {code});
    return rs && rs->next() ? rs->value(0).toString() : QString();
}

QString ServiceDb::backupArgument() const
{
    QString path = path_;
    path.remove(QChar(0));
    return path + QLatin1Char('#') + backupCopies();
}

QString ServiceDb::backupCopies() const
{
    // The settings dialog's backup switch and count (NBDG) govern the
    // nightly backup once stored; before that, bcknum as always.
    const QString none = QStringLiteral("\x01");
    const QString copies = GetPrmDef(QStringLiteral("NBDG"), none).trimmed();
    if (copies != none && !copies.isEmpty())
        return copies;
    return GetPrmDef(QStringLiteral("bcknum"), QStringLiteral("10"));
}

bool ServiceDb::LaunchBackup() const
{
    const QString program =
        QString::fromStdString((mrv::platform::InstallationFolder::executableDir() / "dunmore").string());
    // "0" copies: the administrator switched the backup off.
    if (backupCopies() == QLatin1String("0"))
        return false;
    const QString argument = backupArgument();
    if (!QFileInfo(program).isExecutable())
        return false;
    return QProcess::startDetached(program, {argument});
}

bool DBExecute(const QString& connection, const QString& sql, const QVariantList& values, int* triesMade)
{
    using mrv::brennix::StatementRetry;
    if (triesMade)
        *triesMade = 1;
    StatementRetry& queue = StatementRetry::of(connection);
    if (!queue.pending()) {
        const StatementRetry::Outcome out = StatementRetry::runOnce(connection, sql, values);
        if (out.ok)
            return true;
        syslog(LOG_DEBUG, "corrimar DBExecute failed (%d)", out.code);
        if (!out.busy)
            return false;
    }
    queue.post(sql, values, [](const StatementRetry::Outcome& out) {
        if (!out.ok)
            syslog(LOG_DEBUG, "corrimar DBExecute failed (%d)", out.code);
    });
    return false;
}

std::optional<QSqlQuery> OpenRs(const QString& connection, const QString& sql, const QVariantList& values)
{
    const QSqlDatabase db = QSqlDatabase::database(connection, false);
    if (!db.isOpen())
        return std::nullopt;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!mrv::brennix::StatementRetry::runOnce(query, sql, values).ok)
        return std::nullopt;
    return query;
}

QString GetParam(const QString& text, const QString& key)
{
    // Compared without case in place: an upper-cased copy may differ in
    // length ("ß" becomes "SS") and shift the position found.
    const qsizetype at = text.indexOf(key, 0, Qt::CaseInsensitive);
    if (at < 0)
        return {};
    const qsizetype eq = text.indexOf(QLatin1Char('='), at);
    if (eq < 0)
        return {};
    const qsizetype lf = text.indexOf(QLatin1Char('\n'), eq + 1);
    return lf < 0 ? text.mid(eq + 1) : text.mid(eq + 1, lf - eq - 1);
}

void SetGlobalVersion()
{
    mrv::brennix::CGlobal::setGlobalRevision(0);
    mrv::brennix::CGlobal::setGlobalVersion(static_cast<std::int16_t>(kVersionMajor * 10 + kVersionMinor));
    mrv::brennix::CGlobal::setGlobalRevision(static_cast<std::int16_t>(kVersionRevision));
}

} // namespace mrv::corrimar
