#pragma once
// The shared database at schema version 8: its tables as data, creation of a
// new database file, and the version probes that tell one schema version
// from another.
#include <QString>
#include <QStringList>
#include <QList>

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
    static constexpr int kSchemaVersion = 8;

    // Every table of the current schema.
    static const QList<TableDef>& tables();
    // The statements that create the schema and its special rows.
    static QStringList creationStatements();

    // Creates a new database file at `file` (refuses an existing file),
    // readable and writable by owner and group only. Returns false with a
    // message in *error; a half-made file is removed.
    static bool create(const QString& file, QString* error = nullptr);

    // The schema version (0 to 8) of the database behind `connection`, found
    // by probing tables and columns; 0 when nothing can be read.
    static int detectVersion(C_DBConnection& connection);
};

} // namespace mrv::brennix
