#include "database/SharedDatabase.h"

#include "database/BuiltInLayouts.h"

#include "database/C_DBConnection.h"
#include "database/C_Rcd.h"
#include "database/SqlConnection.h"

#include <QFile>
#include <QFileInfo>

#include <array>
#include <cmath>
#include <vector>
#include <QSqlError>
#include <QSqlQuery>

namespace mrv::brennix {
namespace {

using T = ColumnDef::Type;

// Column builders: n = nullable, r = required; d = default literal.
ColumnDef col(const char* name, T type, int size = 0, bool required = false, const char* def = nullptr)
{
    return ColumnDef{QString::fromLatin1(name), type, size, required, def ? QString::fromLatin1(def) : QString()};
}
ColumnDef i16(const char* n, const char* d = nullptr, bool r = false) { return col(n, T::SmallInt, 0, r, d); }
ColumnDef i32(const char* n, const char* d = nullptr, bool r = false) { return col(n, T::Integer, 0, r, d); }
ColumnDef u8(const char* n, const char* d = nullptr, bool r = false) { return col(n, T::Byte, 0, r, d); }
ColumnDef dbl(const char* n, const char* d = nullptr, bool r = false) { return col(n, T::Double, 0, r, d); }
ColumnDef vc(const char* n, int size, const char* d = nullptr) { return col(n, T::VarChar, size, false, d); }
ColumnDef txt(const char* n, const char* d = nullptr) { return col(n, T::LongText, 0, false, d); }

IndexDef idx(const QString& table, const char* name, QStringList columns)
{
    return IndexDef{table + QLatin1Char('_') + QLatin1String(name), std::move(columns)};
}

QList<TableDef> buildTables()
{
    QList<TableDef> t;
    // Cameras. The row with cod -1 holds the defaults for new cameras.
    t.append({"ref",
              {i16("cod", nullptr, true), dbl("refid", "0"), vc("nm", 50), vc("nmx", 50), vc("brnd", 15),
               vc("mdl", 50), vc("ip", 255), i32("port"), vc("usr", 50), vc("pwd", 50), i16("num"), i32("rtm"),
               vc("pth", 255), dbl("um"), vc("rs", 16), i16("al"), i16("wm"), i32("wmsc"), vc("wv", 255), i16("wvl"),
               i16("presetmode"), i16("flags"), i32("audio", "0"), vc("imageproc", 50, "''"),
               i32("whenexpired", "-1"), i32("rtspport", "554", true)},
              {"cod"},
              {}});
    t.append({"refactvs", {i16("ccam"), vc("nm", 50), i32("actv")}, {}, {}});
    t.append({"refpos", {i16("ccam"), vc("nm", 50), i32("x"), i32("y"), i32("z"), i16("vr")}, {}, {}});
    t.append({"refrgns", {i16("ccam"), i16("l"), i16("t"), i16("w"), i16("h")}, {}, {}});
    t.append({"cxprofiles",
              {i32("camid", "0", true), u8("comp", "50"), i32("flags", "0"), u8("fs", "0"), vc("nm", 50, "''"),
               u8("qu", "0"), u8("remotedefault", "0"), u8("stream", "0"), u8("dispatch", "0"),
               i16("id", "0", true)},
              {"camid", "id"},
              {idx("cxprofiles", "idx", {"id"})}});
    t.append({"ivprofiles",
              {i16("camid", "0", true), vc("confname", 255, "''"), txt("params", "''"), i16("proctype", "0", true),
               i16("profid", "0", true)},
              {},
              {}});
    t.append({"onvifdevices", {vc("uuid", 255), vc("addr", 255), i32("port")}, {}, {}});

    // Recording programs.
    t.append({"prog",
              {i16("cod"), vc("nm", 50), i16("tpe"), dbl("tms"), dbl("tme"), i16("actv"), i32("rtm"), i16("wm"),
               i32("wmsc"), i32("whenexpired", "-1")},
              {},
              {}});
    t.append({"progsem", {i16("cpr"), i16("d"), dbl("tms"), dbl("tme")}, {}, {}});
    t.append({"progan", {i16("cpr"), dbl("dates"), dbl("datee")}, {}, {}});
    t.append({"progcam",
              {i16("cpr"), i16("ccam"), vc("pth", 255), vc("wv", 255), i16("wvl"), u8("audio", "0"),
               i16("ivprofile", "0"), vc("actionopts", 255, "''"), vc("controlopts", 255, "''"),
               i16("profileid", "0")},
              {},
              {idx("progcam", "idx", {"profileid"})}});

    // Recordings and events.
    t.append({"recs",
              {i32("id"), i16("camid"), i16("rectype"), dbl("inittime"), dbl("endtime"), dbl("duration"),
               dbl("cadtime"), dbl("fr"), i32("frames"), vc("file", 255), i16("wm"), vc("rs", 16), vc("nmx", 50),
               i16("lock"), i32("alarmid"), i32("whenexpired", "-1")},
              {},
              {}});
    t.append({"events", {i32("camid", "0", true), dbl("eventdate", "0", true), txt("txt", "''")}, {}, {}});
    t.append({"archlocations",
              {i32("id", "0", true), vc("nm", 50, "''"), vc("path", 255, "''"), vc("pwd", 50, "''"),
               vc("usr", 50, "''")},
              {"id"},
              {}});
    t.append({"deferred",
              {i32("id"), i32("recid"), dbl("startdate"), dbl("enddate"), dbl("when"), i16("autoimport"),
               vc("pth", 255), vc("host", 255), i32("port"), vc("pwd", 50), i16("state"), i16("completed"),
               vc("info", 255)},
              {},
              {}});

    // Views, maps and desktops.
    // A view's cycle interval is a text: a number and its unit ("60S", "5M").
    t.append({"vr", {i16("cod", nullptr, true), vc("nm", 50), i16("rgn"), vc("tm", 4), vc("rs", 16)}, {"cod"}, {}});
    t.append({"vrcam", {i16("cvr"), i16("ccam"), i32("tm"), i16("profileid", "0")}, {},
              {idx("vrcam", "idx", {"profileid"})}});
    t.append({"rgnm", {i16("cod", nullptr, true), vc("nm", 50)}, {"cod"}, {}});
    // The edges of a layout's cells are fractions of the view's picture area.
    t.append({"rgns", {i16("cod"), i16("idx"), dbl("l"), dbl("t"), dbl("r"), dbl("b")}, {}, {}});
    t.append({"grpvr", {i16("cod", "0", true), vc("nm", 50, "''"), vc("rs", 16, "''"), vc("tm", 4, "''")},
              {"cod"},
              {}});
    t.append({"objgrpvr", {i16("codgrp", "0", true), i16("codvr", "0", true)}, {"codgrp", "codvr"}, {}});
    t.append({"maps", {txt("filename", "''"), i16("id", "0", true), vc("nm", 200, "''")}, {"id"}, {}});
    t.append({"objmap",
              {i16("mapid", "0", true), i16("objid", "0", true), u8("objtype", "0", true), i32("x", "0", true),
               i32("y", "0", true)},
              {"mapid", "objid", "objtype"},
              {}});
    t.append({"desk",
              {vc("uid", 25, "''"), i16("tpe"), i32("l"), i32("t"), i32("w"), i32("h"), txt("prm"), txt("chld"),
               vc("flags", 255, "''")},
              {},
              {idx("desk", "uid", {"uid"})}});
    t.append({"joystick", {i16("button", "0"), i16("action", "0")}, {}, {}});

    // I/O devices.
    t.append({"netzemb",
              {u8("al", "0"), i16("cod", "0", true), vc("ip", 255, "''"), vc("nm", 50, "''"), i16("port", "0"),
               vc("pwd", 10, "''"), dbl("refid", "0"), vc("rs", 16, "''"), vc("usr", 50, "''"), vc("brnd", 15, "''"),
               vc("mdl", 50, "''")},
              {"cod"},
              {}});
    t.append({"vzembin",
              {i16("id", "0", true), vc("name", 255, "''"), i16("camid", "-1", true), i16("devid", "-1", true),
               i16("intype", "0"), i32("innum", "0"), vc("params", 255, "''")},
              {"id"},
              {idx("vzembin", "idx", {"camid"}), idx("vzembin", "idx2", {"devid"})}});
    t.append({"contactid", {i32("id"), vc("codcid", 50), vc("desccid", 255)}, {}, {}});

    // Users, rights and settings. User names and setting names are unique
    // without regard to case.
    t.append({"sc", {vc("cod", 50), vc("sc", 255), i32("rtm")}, {"cod"}, {}});
    t.append({"objpriv", {i32("idObj", "0"), u8("ObjType", "0"), i32("priv", "0"), vc("usr", 50, "''")}, {},
              {idx("objpriv", "idx2", {"idObj"}), idx("objpriv", "idx3", {"ObjType"}),
               idx("objpriv", "idx4", {"usr"})}});
    t.append({"prms", {vc("nm", 255), txt("val"), txt("valb")}, {"nm"}, {}});
    t.append({"lng", {i16("value"), vc("file", 255), i16("actv")}, {}, {}});

    // Supervision.
    t.append({"supprof", {i32("id", "0", true), vc("nm", 75, "''"), vc("prof", 200, "''")}, {"id"}, {}});
    t.append({"supsms",
              {u8("cmd", "0"), i32("id", "0", true), u8("mode", "0"), vc("nm", 75, "''"), u8("processid", "0"),
               vc("smsmsg", 150, "''"), vc("tlfno", 50, "''")},
              {"id"},
              {}});

    // Other tables.
    t.append({"rmtsrvrs", {vc("server", 50), vc("url", 255), vc("pwd", 50), i32("port", "0")}, {}, {}});
    t.append({"procs", {i32("id"), vc("nm", 255)}, {}, {}});
    t.append({"zud", {i16("ccam")}, {}, {}});
    return t;
}

QString name(const QString& n) { return SharedDatabase::quotedName(n); }

// The built-in layouts: a name, the grid and each cell's edges in grid units
// (left, top, right, bottom), cells in the order the views fill them.
struct BuiltInLayout {
    const char* name;
    int grid;
    std::vector<std::array<int, 4>> cells;
};

std::vector<std::array<int, 4>> wholeGrid(int n)
{
    std::vector<std::array<int, 4>> cells;
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            cells.push_back({c, r, c + 1, r + 1});
    return cells;
}

const std::vector<BuiltInLayout>& builtInLayouts()
{
    static const std::vector<BuiltInLayout> layouts{
        {"1x1", 1, wholeGrid(1)},
        {"2x2", 2, wholeGrid(2)},
        {"3x3", 3, wholeGrid(3)},
        {"4x4", 4, wholeGrid(4)},
        // A large cell at the top left and five around it, clockwise.
        {"1+5", 3, {{0, 0, 2, 2}, {2, 0, 3, 1}, {2, 1, 3, 2}, {2, 2, 3, 3}, {1, 2, 2, 3}, {0, 2, 1, 3}}},
        // Two large cells over two rows of four.
        {"2+8", 4,
         {{0, 0, 2, 2}, {2, 0, 4, 2}, {0, 2, 1, 3}, {1, 2, 2, 3}, {2, 2, 3, 3}, {3, 2, 4, 3}, {0, 3, 1, 4},
          {1, 3, 2, 4}, {2, 3, 3, 4}, {3, 3, 4, 4}}},
        // Three large cells and four small ones at the bottom right.
        {"3+4", 4, {{0, 0, 2, 2}, {2, 0, 4, 2}, {0, 2, 2, 4}, {2, 2, 3, 3}, {3, 2, 4, 3}, {2, 3, 3, 4}, {3, 3, 4, 4}}},
    };
    return layouts;
}

// An edge as stored: a fraction with two decimals, written with a point.
QString edge(int units, int grid)
{
    return QString::number(std::round(100.0 * units / grid) / 100.0, 'g', 3);
}

} // namespace

QStringList builtInLayoutStatements(bool onlyMissing)
{
    QStringList out;
    for (std::size_t id = 0; id < builtInLayouts().size(); ++id) {
        const BuiltInLayout& layout = builtInLayouts()[id];
        const QString cod = QString::number(id);
        if (onlyMissing)
            out << QStringLiteral("INSERT INTO rgnm (cod, nm) SELECT %1, '%2' WHERE NOT EXISTS "
                                  "(SELECT 1 FROM rgnm WHERE cod = %1)")
                       .arg(cod, QLatin1String(layout.name));
        else
            out << QStringLiteral("INSERT INTO rgnm (cod, nm) VALUES (%1, '%2')").arg(cod, QLatin1String(layout.name));
        QStringList rows;
        for (std::size_t i = 0; i < layout.cells.size(); ++i) {
            const auto& c = layout.cells[i];
            rows << QStringLiteral("SELECT %1, %2, %3, %4, %5, %6")
                        .arg(cod, QString::number(i), edge(c[0], layout.grid), edge(c[1], layout.grid),
                             edge(c[2], layout.grid), edge(c[3], layout.grid));
        }
        // A layout whose cells are there already keeps them.
        out << QStringLiteral("INSERT INTO rgns (cod, idx, l, t, r, b) SELECT * FROM (%1)%2")
                   .arg(rows.join(QStringLiteral(" UNION ALL ")),
                        onlyMissing ? QStringLiteral(" WHERE NOT EXISTS (SELECT 1 FROM rgns WHERE cod = %1)").arg(cod)
                                    : QString());
    }
    return out;
}

QString SharedDatabase::quotedName(const QString& n)
{
    // Names that are reserved words in some SQL dialect are quoted; the
    // others stay bare so that they keep matching without regard to case.
    static const QStringList reserved{"file", "when", "value", "lock", "action", "mode", "state", "name", "path"};
    return reserved.contains(n, Qt::CaseInsensitive) ? QLatin1Char('"') + n + QLatin1Char('"') : n;
}

QString SharedDatabase::columnDefinition(const ColumnDef& c, bool inKey)
{
    QString s = name(c.name) + QLatin1Char(' ');
    switch (c.type) {
    case T::SmallInt:
    case T::Byte:
        s += QStringLiteral("SMALLINT");
        break;
    case T::Integer:
        s += QStringLiteral("INTEGER");
        break;
    case T::Double:
        s += QStringLiteral("DOUBLE PRECISION");
        break;
    case T::VarChar:
        s += QStringLiteral("VARCHAR(%1) COLLATE NOCASE").arg(c.size);
        break;
    case T::LongText:
        s += QStringLiteral("TEXT COLLATE NOCASE");
        break;
    }
    if (c.required || inKey)
        s += QStringLiteral(" NOT NULL");
    if (!c.defaultValue.isEmpty())
        s += QStringLiteral(" DEFAULT ") + c.defaultValue;
    if (c.type == T::Byte)
        s += QStringLiteral(" CHECK (%1 BETWEEN 0 AND 255)").arg(name(c.name));
    return s;
}

const QList<TableDef>& SharedDatabase::tables()
{
    static const QList<TableDef> list = buildTables();
    return list;
}

const TableDef* SharedDatabase::table(const QString& tableName)
{
    for (const TableDef& t : tables())
        if (t.name.compare(tableName, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

QString SharedDatabase::createTableStatement(const TableDef& t)
{
    QStringList parts;
    for (const ColumnDef& c : t.columns)
        parts << columnDefinition(c, t.primaryKey.contains(c.name));
    if (!t.primaryKey.isEmpty()) {
        QStringList key;
        for (const QString& k : t.primaryKey)
            key << name(k);
        parts << QStringLiteral("CONSTRAINT %1_PrimaryKey PRIMARY KEY (%2)").arg(t.name, key.join(','));
    }
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(t.name, parts.join(QStringLiteral(", ")));
}

QString SharedDatabase::createIndexStatement(const QString& tableName, const IndexDef& index)
{
    QStringList cols;
    for (const QString& c : index.columns)
        cols << name(c);
    return QStringLiteral("CREATE INDEX %1 ON %2 (%3)").arg(index.name, tableName, cols.join(','));
}

QStringList SharedDatabase::creationStatements()
{
    QStringList out;
    for (const TableDef& t : tables()) {
        out << createTableStatement(t);
        for (const IndexDef& i : t.indexes)
            out << createIndexStatement(t.name, i);
    }
    // Special rows: the defaults for new cameras, the placeholder archive
    // location, the active language and the system's own virtual I/O module.
    out << QStringLiteral("INSERT INTO ref (cod, refid, num, port, rtm, al, wm, wvl, presetmode, flags, audio, "
                          "whenexpired, rtspport) VALUES (-1, 0, 1, 80, 0, 0, 0, 1, 0, 0, 0, -1, 554)");
    out << QStringLiteral("INSERT INTO archlocations (id, nm, path) VALUES (-1, 'dummy', 'dummy')");
    // The language every new installation starts with (its texts file is put
    // into the installation folder by the tool that makes the installation).
    out << QStringLiteral("INSERT INTO lng (value, file, actv) VALUES (271, 'lang/english.txt', 1)");
    out << QStringLiteral("INSERT INTO netzemb (cod, refid, nm, brnd, mdl, ip, port, usr, pwd, al, rs) VALUES "
                          "(0, 0, 'Morvane Virtual ZEMB', 'MORVANE', 'Morvane Virtual ZEMB', 'localhost', 88, NULL, "
                          "NULL, 0, NULL)");
    out << builtInLayoutStatements(false);
    return out;
}

bool SharedDatabase::create(const QString& file, QString* error)
{
    return createWith(
        file,
        [](QSqlDatabase& db, QString* message) {
            bool ok = db.transaction();
            QSqlQuery query(db);
            for (const QString& statement : creationStatements()) {
                if (!ok)
                    break;
                ok = query.exec(statement);
                if (!ok && message)
                    *message = query.lastError().text() + QStringLiteral(" (") + statement + QLatin1Char(')');
            }
            query.finish();
            return ok ? db.commit() : (db.rollback(), false);
        },
        error);
}

bool SharedDatabase::createWith(const QString& file, const std::function<bool(QSqlDatabase&, QString*)>& fill,
                                QString* error)
{
    if (QFileInfo::exists(file)) {
        if (error)
            *error = QStringLiteral("a file already exists at ") + file;
        return false;
    }
    {
        // Create the file empty with its final permissions before the
        // database engine writes anything into it.
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (error)
                *error = QStringLiteral("cannot create ") + file + QStringLiteral(": ") + f.errorString();
            return false;
        }
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup);
    }
    bool ok = false;
    {
        SqlConnection connection;
        ok = connection.open(file, error, true);
        if (ok) {
            QSqlDatabase db = connection.database();
            ok = fill(db, error);
        }
        connection.close();
    }
    if (!ok)
        QFile::remove(file);
    return ok;
}

int SharedDatabase::detectVersion(C_DBConnection& connection)
{
    auto probe = [&connection](const char* sql) {
        C_Rcd rcd;
        const bool ok = rcd.OpenRcd(QString::fromLatin1(sql), connection) == 0;
        rcd.CloseRcd();
        return ok;
    };
    if (probe("select * from refm where 1=0"))
        return 0;
    // Version 9 keys the views and layouts by their ids: the tables' primary keys.
    auto keyed = [&connection] {
        C_Rcd rcd;
        const bool ok = rcd.OpenRcd(QStringLiteral("select count(*) from pragma_index_list('vr') where origin='pk'"),
                                    connection) == 0 &&
                        !rcd.RECEOF() && rcd.Values(0).toInt() > 0;
        rcd.CloseRcd();
        return ok;
    };
    if (!probe("select comp from ref where 1=0"))
        return probe("select dispatch from cxprofiles where 1=0") ? (keyed() ? 9 : 8) : 0;
    static const struct {
        const char* sql;
        int versionWhenMissing;
    } steps[] = {
        {"select id from maps where 1=0", 1},         {"select imageproc from ref where 1=0", 2},
        {"select whenexpired from ref where 1=0", 3}, {"select brnd from netzemb where 1=0", 4},
        {"select camid from ivprofiles where 1=0", 5}, {"select rtspport from ref where 1=0", 6},
        {"select dispatch from cxprofiles where 1=0", 7},
    };
    for (const auto& s : steps)
        if (!probe(s.sql))
            return s.versionWhenMissing;
    return 8;
}

} // namespace mrv::brennix
