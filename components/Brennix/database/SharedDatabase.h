#pragma once
// The shared database at schema version 9: its tables as data, creation of a
// new database file, and the version probes that tell one schema version
// from another.
#include <QString>
#include <QStringList>
#include <QList>
#include <QSqlDatabase>

#include <functional>

namespace mrv::brennix {

class C_DBConnection;

struct ColumnDef {
    enum Type { SmallInt, Integer, Byte, Double, VarChar, LongText };
    QString name;
    Type type = Integer;
    int size = 0;           // characters of a VarChar
    bool required = false;  // NOT NULL
    QString defaultValue;   // SQL literal, empty when none
};

struct IndexDef {
    QString name;           // unique within the database: "<table>_<name>"
    QStringList columns;
};

struct TableDef {
    QString name;
    QList<ColumnDef> columns;
    QStringList primaryKey; // empty when the table has none
    QList<IndexDef> indexes;
};

class SharedDatabase {
public:
    static constexpr int kSchemaVersion = 9;

    // Every table of the current schema.
    static const QList<TableDef>& tables();
    // The table of that name (without case), null when there is none.
    static const TableDef* table(const QString& name);
    // The statements that create the schema and its special rows.
    static QStringList creationStatements();
    // The pieces of those statements, for code that builds tables of other
    // schema versions the same way.
    static QString createTableStatement(const TableDef& table);
    static QString createIndexStatement(const QString& table, const IndexDef& index);
    static QString columnDefinition(const ColumnDef& column, bool inPrimaryKey);
    // A column or table name as statements write it (reserved words quoted).
    static QString quotedName(const QString& name);

    // Creates a new database file at `file` (refuses an existing file),
    // readable and writable by owner and group only. Returns false with a
    // message in *error; a half-made file is removed.
    static bool create(const QString& file, QString* error = nullptr);
    // The same with the contents `fill` writes into the new file (in
    // transactions of its own); false from it removes the file.
    static bool createWith(const QString& file, const std::function<bool(QSqlDatabase&, QString*)>& fill,
                           QString* error = nullptr);

    // The schema version (0 to 9) of the database behind `connection`, found
    // by probing tables and columns; 0 when nothing can be read.
    static int detectVersion(C_DBConnection& connection);
};

} // namespace mrv::brennix
