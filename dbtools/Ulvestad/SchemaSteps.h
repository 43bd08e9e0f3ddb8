#pragma once
// The schema of the shared database as it grew: the base database of version
// 0, and one upgrade step per later version, each a list of operations that
// do not depend on the database engine. An emitter (SqliteSteps.h) carries
// them out on a file. Step n turns a version n-1 database into version n;
// from version 0 the steps end at exactly the schema of a new database
// (SharedDatabase).
#include "database/SharedDatabase.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

namespace mrv::ulvestad {

using brennix::ColumnDef;
using brennix::IndexDef;
using brennix::TableDef;

struct Op {
    enum Kind {
        CreateTable, // table: the whole definition (columns, key)
        DropTable,   // table.name
        AddColumn,   // table.name, column
        DropColumn,  // table.name, column.name; indexes over it go first
        CreateIndex, // table.name, index
        Exec,        // sql: a statement without values taken from rows
        Snapshot,    // table.name: keeps the table's rows for a CopyBack
        CopyBack,    // table.name, columns: rows of the snapshot copied back by name;
                     // emptyToNull: text columns whose empty text becomes NULL
        Rebuild,     // table: the new definition; rows copied by the names both share
        Custom,      // run: work that reads rows and writes them back (bound values)
    };
    Kind kind = Exec;
    TableDef table;
    ColumnDef column;
    IndexDef index;
    QString sql;
    QStringList columns;
    QStringList emptyToNull;
    std::function<bool(QSqlDatabase&, QString*)> run;
};

using Step = QList<Op>;

// The last schema version.
constexpr int kLastVersion = 9;

// The tables of the base database (version 0).
const QList<TableDef>& baseTables();
// The statements that make a base database with its special rows (the
// defaults for new cameras and the active language).
QStringList baseCreationStatements();

// Step n (1 to 9); an empty list for any other number.
const Step& step(int n);

} // namespace mrv::ulvestad
