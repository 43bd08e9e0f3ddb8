#include "SchemaListing.h"

#include "database/SqlConnection.h"

#include <QSqlQuery>
#include <QVariant>

namespace mrv::ulvestad {

QStringList schemaLines(const QString& file, QString* error)
{
    brennix::SqlConnection db;
    if (!db.openReadOnly(file, error))
        return {};
    QStringList lines;
    QSqlQuery tables(db.database());
    if (!tables.exec(QStringLiteral("select name from sqlite_master where type='table' and name not like 'sqlite_%'"))) {
        *error = QStringLiteral("not a database: ") + file;
        return {};
    }
    while (tables.next()) {
        const QString table = tables.value(0).toString();
        QSqlQuery info(db.database());
        info.exec(QStringLiteral("pragma table_info(\"%1\")").arg(table));
        while (info.next())
            lines << QStringLiteral("table=%1 column=%2 type=%3 notnull=%4 default=%5 pk=%6")
                         .arg(table, info.value(1).toString(), info.value(2).toString(), info.value(3).toString(),
                              info.value(4).toString(), info.value(5).toString());
        QSqlQuery indexes(db.database());
        indexes.exec(QStringLiteral("pragma index_list(\"%1\")").arg(table));
        while (indexes.next()) {
            // Origin "c" marks an index made by CREATE INDEX; those SQLite makes for a PRIMARY KEY
            // or UNIQUE constraint have "pk" or "u".
            if (indexes.value(3).toString() != QLatin1String("c"))
                continue; // a key shows in its columns' pk
            // Kept in index order, since an index on a,b differs from one on b,a.
            QStringList columns;
            QSqlQuery cols(db.database());
            cols.exec(QStringLiteral("pragma index_info(\"%1\")").arg(indexes.value(1).toString()));
            while (cols.next())
                columns << cols.value(2).toString();
            lines << QStringLiteral("table=%1 index=%2 columns=%3 unique=%4")
                         .arg(table, indexes.value(1).toString(), columns.join(','), indexes.value(2).toString());
        }
    }
    lines.sort();
    return lines;
}

} // namespace mrv::ulvestad
