/*
 * Copies the camera tables into a fresh SQLite file in the handheld's folder. The export creates a
 * temporary file there, opens it as a second database connection and has the copy step recreate
 * each listed table and its rows inside one transaction. Only a complete copy takes the final
 * name; a failure at any step ends in one place that deletes the temporary file and hands back the
 * reason.
 */
#include "settings/Handheld.h"

#include "database/C_DBConnection.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryFile>
#include <QUuid>

namespace mrv::client::settings {

const QStringList& HandheldTables()
{
    // Names stay in lower case here, because the copy looks them up among schema names it has
    // lowered.
    static const QStringList tables{"ref", "refm", "refactvs", "refpos", "vr", "vrcam"};
    return tables;
}

namespace {

// A name of the source's own schema, quoted for SQL text.
QString quoted(const QString& name) { return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"'); }

// On a false return after the transaction has begun, it is left open; the caller then closes the
// connection and deletes the file, so no rollback is needed.
bool copyTables(QSqlDatabase& source, QSqlDatabase& target, QString* error, QStringList* copied)
{
    QSqlQuery schema(source);
    if (!schema.exec(QStringLiteral("select name, sql from sqlite_master where type='table'"))) {
        *error = schema.lastError().text();
        return false;
    }
    // Table name in lower case to its create statement, so a source table "RefM" is found as
    // "refm".
    QHash<QString, QString> create;
    while (schema.next())
        create.insert(schema.value(0).toString().toLower(), schema.value(1).toString());
    // One transaction spans all tables, which also spares SQLite a commit for each inserted row.
    if (!target.transaction()) {
        *error = target.lastError().text();
        return false;
    }
    for (const QString& table : HandheldTables()) {
        // A listed table the source lacks is no error; it is just absent from the list of copied
        // tables.
        if (!create.contains(table))
            continue;
        QSqlQuery make(target);
        // The source's own statement: its NOCASE collations are SQLite's
        // built-in one, so any SQLite tool reads the file.
        if (!make.exec(create.value(table))) {
            *error = QStringLiteral("%1: %2").arg(table, make.lastError().text());
            return false;
        }
        QSqlQuery rows(source);
        rows.setForwardOnly(true);
        if (!rows.exec(QStringLiteral("select * from %1").arg(quoted(table)))) {
            *error = QStringLiteral("%1: %2").arg(table, rows.lastError().text());
            return false;
        }
        // Column names and count come from the result itself, so the insert matches the source's
        // columns: three columns give three quoted names and "?,?,?".
        const int columns = rows.record().count();
        QStringList names;
        for (int i = 0; i < columns; ++i)
            names << quoted(rows.record().fieldName(i));
        QSqlQuery insert(target);
        if (!insert.prepare(QStringLiteral("insert into %1 (%2) values (%3)")
                                .arg(quoted(table), names.join(QLatin1Char(',')),
                                     QStringList(QList<QString>(columns, QStringLiteral("?"))).join(QLatin1Char(','))))) {
            *error = QStringLiteral("%1: %2").arg(table, insert.lastError().text());
            return false;
        }
        // The statement is prepared once and run again for each row; binding by position works
        // because the names were taken in select order.
        while (rows.next()) {
            for (int i = 0; i < columns; ++i)
                insert.bindValue(i, rows.value(i));
            if (!insert.exec()) {
                *error = QStringLiteral("%1: %2").arg(table, insert.lastError().text());
                return false;
            }
        }
        *copied << table;
    }
    if (!target.commit()) {
        *error = target.lastError().text();
        return false;
    }
    return true;
}

} // namespace

std::int32_t ExportToHandheld(mrv::brennix::C_DBConnection& db, const QString& folder, QString* error, QStringList* tables)
{
    QString why;
    QStringList copied;
    const QString final = QDir(folder).filePath(QStringLiteral("vureda.cdb"));
    // The temporary file lies in the target folder itself, so the later rename stays on one file
    // system.
    QTemporaryFile temp(QDir(folder).filePath(QStringLiteral("vureda.cdb.XXXXXX")));
    bool ok = temp.open();
    if (!ok)
        why = QStringLiteral("%1: %2").arg(folder, temp.errorString());
    const QString tempName = temp.fileName();
    // Closing keeps the empty file and its name; SQLite opens an empty file as a new database.
    temp.close();
    if (ok) {
        // A unique connection name keeps this export from replacing another Qt connection.
        const QString connection = QStringLiteral("handheld-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        {
            // Both database handles live in this inner block, since Qt wants none left in use when
            // the connection is removed below.
            QSqlDatabase target = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            target.setDatabaseName(tempName);
            QSqlDatabase source = db.ADODBConnection()->database();
            ok = target.open();
            if (!ok)
                why = target.lastError().text();
            else
                ok = copyTables(source, target, &why, &copied);
            target.close();
        }
        QSqlDatabase::removeDatabase(connection);
    }
    if (ok) {
        // The old copy goes only once the new one is complete.
        QFile::remove(final);
        ok = QFile::rename(tempName, final);
        if (!ok)
            why = QStringLiteral("cannot rename the new copy to %1").arg(final);
    }
    if (!ok) {
        QFile::remove(tempName);
        if (error)
            *error = why;
        return -1;
    }
    temp.setAutoRemove(false);
    if (tables)
        *tables = copied;
    return 0;
}

} // namespace mrv::client::settings
