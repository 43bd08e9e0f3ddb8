/*
 * Turns the engine-neutral operations of an upgrade step into SQLite statements and runs them in
 * one transaction. runStepOnSqlite fetches the operations of a step and hands them in order to one
 * Emitter, stopping at the first that fails; inTransaction then rolls back, which undoes the
 * earlier operations of that step too. Order within a step matters: a CopyBack reads the temporary
 * table that a Snapshot of the same table left on this connection, and then drops it. Messages
 * come back through a shared error string, to which runStepOnSqlite adds the version number.
 */
#include "SqliteSteps.h"

#include "SchemaSteps.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace mrv::ulvestad {
namespace {

using brennix::SharedDatabase;

QString q(const QString& name) { return SharedDatabase::quotedName(name); }

QString snapshotName(const QString& table) { return QStringLiteral("mrv_snapshot_") + table; }

// Works on a borrowed connection and opens no transaction itself, so callers wrap it in
// inTransaction. `error` may be null. Work has to end at the first failing call, or a later
// failure would overwrite its message.
struct Emitter {
    QSqlDatabase& db;
    QString* error;

    bool exec(const QString& sql)
    {
        QSqlQuery query(db);
        if (query.exec(sql))
            return true;
        if (error)
            *error = query.lastError().text() + QStringLiteral(" (") + sql + QLatin1Char(')');
        return false;
    }

    bool fail(const QString& message)
    {
        if (error)
            *error = message;
        return false;
    }

    // Indexes made by CREATE INDEX that cover `column` of `table`.
    QStringList indexesOver(const QString& table, const QString& column)
    {
        QStringList names;
        QSqlQuery list(db);
        if (!list.exec(QStringLiteral("pragma index_list(%1)").arg(q(table))))
            return names;
        while (list.next()) {
            // Column 3 is the index's origin. Indexes behind a UNIQUE or PRIMARY KEY constraint
            // have another origin than "c", and SQLite refuses to drop those by name.
            if (list.value(3).toString() != QLatin1String("c"))
                continue;
            const QString index = list.value(1).toString();
            QSqlQuery info(db);
            if (!info.exec(QStringLiteral("pragma index_info(\"%1\")").arg(index)))
                continue;
            while (info.next())
                if (info.value(2).toString().compare(column, Qt::CaseInsensitive) == 0)
                    names << index;
        }
        return names;
    }

    // Declared length of the VARCHAR columns of `table`.
    QHash<QString, int> textLimits(const QString& table)
    {
        // VARCHAR(25) gives the limit 25. A type of another form gets no entry, and copyBack then
        // checks no length for that column.
        static const QRegularExpression varchar(QStringLiteral("^VARCHAR\\((\\d+)\\)$"),
                                                QRegularExpression::CaseInsensitiveOption);
        QHash<QString, int> limits;
        QSqlQuery info(db);
        if (info.exec(QStringLiteral("pragma table_info(%1)").arg(q(table))))
            while (info.next()) {
                const auto m = varchar.match(info.value(2).toString().trimmed());
                if (m.hasMatch())
                    limits.insert(info.value(1).toString().toLower(), m.captured(1).toInt());
            }
        return limits;
    }

    QStringList columnsOf(const QString& table)
    {
        QStringList names;
        QSqlQuery info(db);
        if (info.exec(QStringLiteral("pragma table_info(%1)").arg(q(table))))
            while (info.next())
                names << info.value(1).toString();
        return names;
    }

    bool copyBack(const Op& op)
    {
        const QString& table = op.table.name;
        const QString source = QStringLiteral("temp.") + snapshotName(table);
        // A value longer than its new column is refused, as the old engine
        // refused it, instead of being stored beyond the column's size.
        const QHash<QString, int> limits = textLimits(table);
        QStringList targets, values;
        // Targets and values grow together, so the nth value lands in the nth column. emptyToNull
        // has to spell a name exactly as columns does, since its lookup minds case, while the
        // limits are looked up in lower case.
        for (const QString& c : op.columns) {
            const QString value =
                op.emptyToNull.contains(c) ? QStringLiteral("NULLIF(%1, '')").arg(q(c)) : q(c);
            if (const auto limit = limits.find(c.toLower()); limit != limits.end()) {
                // SQLite does not enforce a declared VARCHAR length, hence this count. With a
                // limit of 25, a text of 26 characters is counted and fails the step; a NULL has
                // no length and passes.
                QSqlQuery tooLong(db);
                if (!tooLong.exec(QStringLiteral("select count(*) from %1 where length(CAST(%2 AS TEXT)) > %3")
                                      .arg(source, q(c))
                                      .arg(*limit)))
                    return fail(tooLong.lastError().text());
                if (tooLong.next() && tooLong.value(0).toLongLong() > 0)
                    return fail(QStringLiteral("%1 row(s) of %2 have a %3 longer than %4 characters")
                                    .arg(tooLong.value(0).toLongLong())
                                    .arg(table, c)
                                    .arg(*limit));
            }
            targets << q(c);
            values << value;
        }
        // Reading by rowid keeps the rows in the order of the snapshot. The snapshot is dropped
        // only once the insert has succeeded.
        return exec(QStringLiteral("INSERT INTO main.%1 (%2) SELECT %3 FROM %4 ORDER BY rowid")
                        .arg(q(table), targets.join(','), values.join(','), source)) &&
               exec(QStringLiteral("DROP TABLE %1").arg(source));
    }

    bool rebuild(const TableDef& t)
    {
        const QString old = QStringLiteral("mrv_rebuild_") + t.name;
        const QStringList had = columnsOf(t.name);
        QStringList shared;
        for (const ColumnDef& c : t.columns)
            if (had.contains(c.name, Qt::CaseInsensitive))
                shared << q(c.name);
        // The old table steps aside so that the new one can take its name. Columns found only in
        // the new definition get their defaults; those found only in the old one are lost with it.
        // The old table's indexes go too, and none are created here, so a step adds them with
        // CreateIndex.
        return exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(q(t.name), old)) &&
               exec(SharedDatabase::createTableStatement(t)) &&
               exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3 ORDER BY rowid")
                        .arg(q(t.name), shared.join(','), old)) &&
               exec(QStringLiteral("DROP TABLE %1").arg(old));
    }

    bool run(const Op& op)
    {
        switch (op.kind) {
        case Op::CreateTable: {
            if (!exec(SharedDatabase::createTableStatement(op.table)))
                return false;
            for (const IndexDef& i : op.table.indexes)
                if (!exec(SharedDatabase::createIndexStatement(op.table.name, i)))
                    return false;
            return true;
        }
        case Op::DropTable:
            return exec(QStringLiteral("DROP TABLE %1").arg(q(op.table.name)));
        case Op::AddColumn:
            return exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2")
                            .arg(q(op.table.name), SharedDatabase::columnDefinition(op.column, false)));
        // SQLite refuses to drop a column that an index still uses.
        case Op::DropColumn:
            // An index over the column goes first, whatever its name.
            for (const QString& index : indexesOver(op.table.name, op.column.name))
                if (!exec(QStringLiteral("DROP INDEX \"%1\"").arg(index)))
                    return false;
            return exec(QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(q(op.table.name), q(op.column.name)));
        case Op::CreateIndex:
            return exec(SharedDatabase::createIndexStatement(op.table.name, op.index));
        case Op::Exec:
            return exec(op.sql);
        case Op::Snapshot:
            // A temporary table lasts as long as its connection, so one left from earlier would
            // make the CREATE fail.
            return exec(QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(snapshotName(op.table.name))) &&
                   exec(QStringLiteral("CREATE TEMP TABLE %1 AS SELECT * FROM main.%2")
                            .arg(snapshotName(op.table.name), q(op.table.name)));
        case Op::CopyBack:
            return copyBack(op);
        case Op::Rebuild:
            return rebuild(op.table);
        // The function may fail without a message; inTransaction then takes the connection's last
        // error.
        case Op::Custom:
            return op.run(db, error);
        }
        return fail(QStringLiteral("unknown operation"));
    }
};

bool inTransaction(QSqlDatabase& db, QString* error, const std::function<bool()>& work)
{
    if (!db.transaction()) {
        if (error)
            *error = db.lastError().text();
        return false;
    }
    // A failed commit is treated like failed work: rollback and false.
    if (work() && db.commit())
        return true;
    // A message left by the work is kept, because it can name the failing statement; the
    // connection's error only fills a gap.
    if (error && error->isEmpty())
        *error = db.lastError().text();
    db.rollback();
    return false;
}

} // namespace

bool runStepOnSqlite(QSqlDatabase& db, int n, QString* error)
{
    // A number without operations counts as success and leaves the database untouched.
    const Step& ops = step(n);
    if (ops.isEmpty())
        return true;
    // Collected locally, so the message can be built even when the caller passes a null `error`.
    QString message;
    const bool ok = inTransaction(db, &message, [&] {
        Emitter e{db, &message};
        for (const Op& op : ops)
            if (!e.run(op))
                return false;
        return true;
    });
    if (!ok && error)
        *error = QStringLiteral("the upgrade to schema version %1 failed: %2").arg(n).arg(message);
    return ok;
}

bool runStatementsOnSqlite(QSqlDatabase& db, const QStringList& statements, QString* error)
{
    return inTransaction(db, error, [&] {
        Emitter e{db, error};
        for (const QString& s : statements)
            if (!e.exec(s))
                return false;
        return true;
    });
}

} // namespace mrv::ulvestad
