#include "SchemaSteps.h"

#include "database/BuiltInLayouts.h"

#include <QLocale>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <array>

namespace mrv::ulvestad {
namespace {

using brennix::SharedDatabase;
using T = ColumnDef::Type;

const TableDef& current(const char* name)
{
    const TableDef* t = SharedDatabase::table(QString::fromLatin1(name));
    Q_ASSERT(t);
    return *t;
}

// A column as the current schema defines it.
ColumnDef col(const char* table, const char* name)
{
    for (const ColumnDef& c : current(table).columns)
        if (c.name == QLatin1String(name))
            return c;
    Q_ASSERT_X(false, "col", name);
    return {};
}

// Columns that later steps remove, so the current schema does not know them.
ColumnDef byteCol(const char* name, const char* def = nullptr)
{
    return ColumnDef{QString::fromLatin1(name), T::Byte, 0, false, def ? QString::fromLatin1(def) : QString()};
}
ColumnDef plainCol(const char* name, T type, int size = 0)
{
    return ColumnDef{QString::fromLatin1(name), type, size, false, {}};
}

// A current table without some of its columns, and without its indexes
// (the steps create those on their own); the key is kept unless it goes.
TableDef tableWithout(const char* name, const QStringList& columns = {}, bool keepKey = true)
{
    TableDef t = current(name);
    t.columns.removeIf([&](const ColumnDef& c) { return columns.contains(c.name); });
    t.indexes.clear();
    if (!keepKey)
        t.primaryKey.clear();
    return t;
}

const IndexDef& currentIndex(const char* table, const char* name)
{
    const QString full = QString::fromLatin1(table) + QLatin1Char('_') + QLatin1String(name);
    for (const IndexDef& i : current(table).indexes)
        if (i.name == full)
            return i;
    Q_ASSERT_X(false, "currentIndex", name);
    static const IndexDef none;
    return none;
}

Op createTable(TableDef t) { return Op{Op::CreateTable, std::move(t), {}, {}, {}, {}, {}, {}}; }
Op dropTable(const char* name) { return Op{Op::DropTable, TableDef{name, {}, {}, {}}, {}, {}, {}, {}, {}, {}}; }
Op addColumn(const char* table, ColumnDef c) { return Op{Op::AddColumn, TableDef{table, {}, {}, {}}, std::move(c), {}, {}, {}, {}, {}}; }
Op addColumn(const char* table, const char* name) { return addColumn(table, col(table, name)); }
Op dropColumn(const char* table, const char* name)
{
    return Op{Op::DropColumn, TableDef{table, {}, {}, {}}, plainCol(name, T::Integer), {}, {}, {}, {}, {}};
}
Op createIndex(const char* table, const char* name)
{
    return Op{Op::CreateIndex, TableDef{table, {}, {}, {}}, {}, currentIndex(table, name), {}, {}, {}, {}};
}
Op exec(const char* sql) { return Op{Op::Exec, {}, {}, {}, QString::fromLatin1(sql), {}, {}, {}}; }
Op snapshot(const char* table) { return Op{Op::Snapshot, TableDef{table, {}, {}, {}}, {}, {}, {}, {}, {}, {}}; }
Op copyBack(const char* table, QStringList columns, QStringList emptyToNull)
{
    return Op{Op::CopyBack, TableDef{table, {}, {}, {}}, {}, {}, {}, std::move(columns), std::move(emptyToNull), {}};
}
Op rebuild(TableDef t) { return Op{Op::Rebuild, std::move(t), {}, {}, {}, {}, {}, {}}; }
Op custom(std::function<bool(QSqlDatabase&, QString*)> run)
{
    return Op{Op::Custom, {}, {}, {}, {}, {}, {}, std::move(run)};
}

bool failWith(QSqlQuery& q, QString* error, const QString& what)
{
    if (error)
        *error = what + QStringLiteral(": ") + q.lastError().text();
    return false;
}

// The motion-detection threshold and regions of every camera become one
// image-analysis profile of that camera: "0.5|10,20,100,50|0,0,320,240".
bool regionsToProfiles(QSqlDatabase& db, QString* error)
{
    QSqlQuery rows(db);
    rows.setForwardOnly(true);
    if (!rows.exec(QStringLiteral("select ref.cod, ref.um, refrgns.l, refrgns.t, refrgns.w, refrgns.h "
                                  "from ref, refrgns where ref.cod >= 0 and ref.cod = refrgns.ccam "
                                  "order by ref.cod asc, refrgns.rowid asc")))
        return failWith(rows, error, QStringLiteral("cannot read the motion-detection regions"));
    QList<std::pair<int, QString>> profiles;
    while (rows.next()) {
        const int camera = rows.value(0).toInt();
        if (profiles.isEmpty() || profiles.last().first != camera) {
            const QVariant threshold = rows.value(1);
            bool ok = false;
            const double value = threshold.toDouble(&ok);
            if (threshold.isNull() || !ok) {
                if (error)
                    *error = QStringLiteral("camera %1 has regions but no motion-detection threshold").arg(camera);
                return false;
            }
            // Shortest text that reads back as the stored number, always
            // with a point, whatever the locale.
            profiles.append({camera, QString::number(value, 'g', QLocale::FloatingPointShortest)});
        }
        QString& params = profiles.last().second;
        for (int i = 2; i <= 5; ++i)
            params += (i == 2 ? QStringLiteral("|") : QStringLiteral(",")) +
                      (rows.value(i).isNull() ? QString() : rows.value(i).toString());
    }
    rows.finish();
    QSqlQuery insert(db);
    if (!insert.prepare(QStringLiteral("insert into ivprofiles (camid, profid, proctype, confname, params) "
                                       "values (?, 0, 0, 'Default', ?)")))
        return failWith(insert, error, QStringLiteral("cannot prepare the image-analysis profiles"));
    for (const auto& [camera, params] : profiles) {
        insert.addBindValue(camera);
        insert.addBindValue(params);
        if (!insert.exec())
            return failWith(insert, error, QStringLiteral("cannot write the profile of camera %1").arg(camera));
    }
    return true;
}

// The row of the system's own virtual I/O module, unless a device already
// has its model (compared without case).
bool addVirtualModule(QSqlDatabase& db, QString* error)
{
    static const QString model = QStringLiteral("Morvane Virtual ZEMB");
    QSqlQuery q(db);
    q.prepare(QStringLiteral("select cod from netzemb where mdl = ?"));
    q.addBindValue(model);
    if (!q.exec())
        return failWith(q, error, QStringLiteral("cannot look for the virtual I/O module"));
    if (q.next())
        return true;
    q.finish();
    if (!q.exec(QStringLiteral("select max(cod) + 1 from netzemb")))
        return failWith(q, error, QStringLiteral("cannot number the virtual I/O module"));
    int code = 0;
    if (q.next() && !q.value(0).isNull())
        code = q.value(0).toInt();
    q.finish();
    q.prepare(QStringLiteral("insert into netzemb (cod, refid, nm, brnd, mdl, ip, port, usr, pwd, al, rs) "
                             "values (?, 0, ?, 'MORVANE', ?, 'localhost', 88, NULL, NULL, 0, NULL)"));
    q.addBindValue(code);
    q.addBindValue(model);
    q.addBindValue(model);
    if (!q.exec())
        return failWith(q, error, QStringLiteral("cannot add the virtual I/O module"));
    return true;
}

// The connection profiles that existed before the cameras' default ones
// (those without a number) are numbered 1, 2, ... per camera, in the order
// they were written.
bool numberOlderProfiles(QSqlDatabase& db, QString* error)
{
    QSqlQuery rows(db);
    rows.setForwardOnly(true);
    if (!rows.exec(QStringLiteral("select rowid, camid from cxprofiles where id is null order by camid, rowid")))
        return failWith(rows, error, QStringLiteral("cannot read the connection profiles"));
    QList<std::array<qint64, 2>> numbering; // rowid, number
    QVariant lastCamera;
    qint64 counter = 0;
    while (rows.next()) {
        const QVariant camera = rows.value(1);
        if (numbering.isEmpty() || camera != lastCamera) {
            lastCamera = camera;
            counter = 0;
        }
        if (++counter > 32767) {
            if (error)
                *error = QStringLiteral("camera %1 has more than 32767 connection profiles").arg(camera.toString());
            return false;
        }
        numbering.append({rows.value(0).toLongLong(), counter});
    }
    rows.finish();
    QSqlQuery update(db);
    update.prepare(QStringLiteral("update cxprofiles set id = ? where rowid = ?"));
    for (const auto& [rowid, number] : numbering) {
        update.addBindValue(number);
        update.addBindValue(rowid);
        if (!update.exec())
            return failWith(update, error, QStringLiteral("cannot number the connection profiles"));
    }
    return true;
}

// Views and layouts as they were before their ids were keys.
TableDef unkeyed(const char* name)
{
    TableDef t = tableWithout(name, {}, false);
    for (ColumnDef& c : t.columns)
        if (c.name == QLatin1String("cod"))
            c.required = false;
    return t;
}

// Before the key, two programs saving at once could store one id twice, and
// a row could be written without one. The first row (in the order written)
// keeps its id and with it the rows that refer to it (cameras of a view,
// cells of a layout): nothing tells to which of the rows they belonged. Each
// later row is kept under a fresh id above the highest, so no view or layout
// is lost and no id that something may still name is given out again.
bool freeTakenIds(QSqlDatabase& db, const QString& table, QString* error)
{
    QSqlQuery rows(db);
    rows.setForwardOnly(true);
    if (!rows.exec(QStringLiteral("select rowid, cod from %1 order by rowid").arg(table)))
        return failWith(rows, error, QStringLiteral("cannot read the ids of %1").arg(table));
    QSet<qint64> taken;
    QList<qint64> moved; // rowids
    qint64 highest = -1;
    while (rows.next()) {
        const QVariant cod = rows.value(1);
        if (!cod.isNull() && !taken.contains(cod.toLongLong())) {
            taken.insert(cod.toLongLong());
            highest = std::max(highest, cod.toLongLong());
        } else {
            moved.append(rows.value(0).toLongLong());
        }
    }
    rows.finish();
    QSqlQuery update(db);
    update.prepare(QStringLiteral("update %1 set cod = ? where rowid = ?").arg(table));
    for (const qint64 rowid : moved) {
        update.addBindValue(++highest);
        update.addBindValue(rowid);
        if (!update.exec())
            return failWith(update, error, QStringLiteral("cannot give a row of %1 a free id").arg(table));
    }
    return true;
}

// Connection profiles as they were before they had numbers: no key, and a
// profile could be written without its camera.
TableDef unnumberedProfiles()
{
    TableDef t = tableWithout("cxprofiles", {"dispatch", "id"}, false);
    for (ColumnDef& c : t.columns)
        if (c.name == QLatin1String("camid"))
            c.required = false;
    return t;
}

QList<Step> buildSteps()
{
    QList<Step> s(kLastVersion + 1);
    // 1: compression and stream settings per camera, camera audio, desktop
    // flags, remote server ports; obsolete camera columns and the model table go.
    s[1] = {addColumn("desk", "flags"),
            exec("update desk set flags=NULL"),
            addColumn("progcam", byteCol("comp", "50")),
            exec("update progcam set comp=50"),
            addColumn("ref", byteCol("comp", "50")),
            exec("update ref set comp=50"),
            addColumn("ref", byteCol("stream", "0")),
            exec("update ref set stream=0"),
            addColumn("ref", "audio"),
            exec("update ref set audio=0")};
    for (const char* c : {"pcaimg", "pcaseg", "pcpimg", "pcpseg", "pppimg", "ppptm", "ftppars", "ftpbasename"})
        s[1].append(dropColumn("ref", c));
    s[1] += {dropTable("refm"),
             addColumn("rmtsrvrs", "port"),
             exec("update rmtsrvrs set port=900"),
             addColumn("vrcam", byteCol("comp", "50")),
             exec("update vrcam set comp=50"),
             addColumn("vrcam", byteCol("stream", "0")),
             exec("update vrcam set stream=0")};

    // 2: groups of views and maps; the stream type of program cameras.
    s[2] = {createTable(current("grpvr")),
            createTable(current("maps")),
            createTable(current("objgrpvr")),
            createTable(current("objmap")),
            addColumn("progcam", byteCol("stream", "0")),
            exec("update progcam set stream=0")};

    // 3: audio of program cameras, image processing of cameras.
    s[3] = {addColumn("progcam", "audio"), exec("update progcam set audio=0"), addColumn("ref", "imageproc"),
            exec("update ref set imageproc=NULL")};

    // 4: archive locations, connection profiles, desktops by user name, text
    // events, joystick, I/O devices, expiry, supervision tables.
    s[4] = {createTable(current("archlocations")),
            exec("insert into archlocations (id,nm,path) values (-1,'dummy','dummy')"),
            createTable(unnumberedProfiles()),
            snapshot("desk"),
            exec("delete from desk"),
            dropColumn("desk", "uid"),
            addColumn("desk", "uid"),
            createIndex("desk", "uid"),
            copyBack("desk", {"uid", "tpe", "l", "t", "w", "h", "prm", "chld", "flags"}, {"uid", "flags"}),
            createTable(current("events")),
            createTable(current("joystick")),
            createTable(tableWithout("netzemb", {"brnd", "mdl"})),
            addColumn("prog", "whenexpired"),
            exec("update prog set whenexpired=-1"),
            snapshot("progcam"),
            exec("delete from progcam"),
            dropColumn("progcam", "fs"),
            addColumn("progcam", ColumnDef{"fs", T::SmallInt, 0, false, "0"}),
            copyBack("progcam", {"cpr", "ccam", "fs", "pth", "qu", "comp", "wv", "wvl", "stream", "audio"},
                     {"pth", "wv"}),
            addColumn("recs", "whenexpired"),
            exec("update recs set whenexpired=-1"),
            addColumn("ref", "whenexpired"),
            exec("update ref set whenexpired=-1"),
            createTable(current("supprof")),
            createTable(current("supsms"))};

    // 5: brand and model of I/O devices.
    s[5] = {addColumn("netzemb", "brnd"), exec("update netzemb set brnd=NULL"), addColumn("netzemb", "mdl"),
            exec("update netzemb set mdl=NULL")};

    // 6: image-analysis profiles from the motion-detection settings.
    s[6] = {createTable(current("ivprofiles")), custom(regionsToProfiles), addColumn("progcam", "ivprofile"),
            exec("update progcam set ivprofile=0")};

    // 7: virtual inputs, option texts of program cameras, RTSP port, the
    // virtual I/O module.
    s[7] = {createTable(tableWithout("vzembin", {"params"})),
            addColumn("progcam", "actionopts"),
            addColumn("progcam", "controlopts"),
            addColumn("ref", "rtspport"),
            exec("update ref set rtspport=554"),
            custom(addVirtualModule)};

    // 8: numbered connection profiles with a default one per camera; the
    // stream settings leave cameras, programs and views; per-object
    // privileges; parameters of virtual inputs.
    ColumnDef profileNumber = col("cxprofiles", "id");
    profileNumber.required = false; // until the key is made, once every profile has its number
    s[8] = {addColumn("cxprofiles", "dispatch"),
            addColumn("cxprofiles", profileNumber),
            // The profiles already there get their numbers below; a column
            // added with a default would otherwise read 0 in them.
            exec("update cxprofiles set dispatch=0, id=NULL"),
            exec("insert into cxprofiles (camid,nm,fs,qu,comp,stream,flags,remotedefault,dispatch,id) "
                 "select cod,'Predeterminado',fs,qu,comp,stream,15,0,0,0 from ref where cod>=0 order by cod"),
            custom(numberOlderProfiles),
            exec("insert into ivprofiles (camid,confname,params,proctype,profid) "
                 "select cod,'Default','0',0,0 from ref where cod>=0 and "
                 "not exists (select 1 from ivprofiles where ivprofiles.camid=ref.cod) order by cod"),
            createTable(tableWithout("objpriv"))};
    for (const char* table : {"progcam", "ref", "vrcam"}) {
        for (const char* c : {"fs", "qu", "comp", "stream"})
            s[8].append(dropColumn(table, c));
        if (qstrcmp(table, "ref") != 0)
            s[8].append(addColumn(table, "profileid"));
    }
    s[8] += {exec("update progcam set profileid=0"),
             exec("update vrcam set profileid=0"),
             addColumn("vzembin", "params"),
             exec("update vzembin set params=NULL"),
             rebuild(tableWithout("cxprofiles")),
             createIndex("cxprofiles", "idx"),
             createIndex("objpriv", "idx2"),
             createIndex("objpriv", "idx3"),
             createIndex("objpriv", "idx4"),
             createIndex("progcam", "idx"),
             createIndex("vrcam", "idx"),
             createIndex("vzembin", "idx"),
             createIndex("vzembin", "idx2"),
             // Views keep their interval as a number and unit ("10S"); the
             // whole seconds they held become that text, none an empty one.
             rebuild(unkeyed("vr")),
             exec("update vr set tm = case when cast(tm as integer) > 0 and cast(tm as integer) = tm "
                  "then cast(cast(tm as integer) as text) || 'S' else NULL end"),
             // Layout cells hold fractions of the picture area.
             rebuild(tableWithout("rgns"))};
    for (const QString& statement : brennix::builtInLayoutStatements(true))
        s[8].append(Op{Op::Exec, {}, {}, {}, statement, {}, {}, {}});

    // 9: views and layouts keyed by their ids.
    s[9] = {custom([](QSqlDatabase& db, QString* error) { return freeTakenIds(db, QStringLiteral("vr"), error); }),
            custom([](QSqlDatabase& db, QString* error) { return freeTakenIds(db, QStringLiteral("rgnm"), error); }),
            rebuild(tableWithout("vr")),
            rebuild(tableWithout("rgnm"))};
    return s;
}

QList<TableDef> buildBaseTables()
{
    // Tables the steps create are not in the base database; columns the
    // steps add are not in its tables.
    static const QStringList created{"grpvr",    "maps",     "objgrpvr", "objmap",     "archlocations",
                                     "cxprofiles", "events", "joystick", "netzemb",    "supprof",
                                     "supsms",   "ivprofiles", "vzembin", "objpriv"};
    QList<TableDef> tables;
    for (const TableDef& t : SharedDatabase::tables()) {
        if (created.contains(t.name))
            continue;
        tables.append(t);
        TableDef& b = tables.last();
        b.indexes.clear();
        auto drop = [&b](QStringList names) {
            b.columns.removeIf([&](const ColumnDef& c) { return names.contains(c.name); });
        };
        if (t.name == QLatin1String("ref")) {
            drop({"audio", "imageproc", "whenexpired", "rtspport"});
            b.columns += {byteCol("fs"),
                          byteCol("qu"),
                          plainCol("pcaimg", T::SmallInt),
                          plainCol("pcaseg", T::Integer),
                          plainCol("pcpimg", T::SmallInt),
                          plainCol("pcpseg", T::Integer),
                          plainCol("pppimg", T::SmallInt),
                          plainCol("ppptm", T::Integer),
                          plainCol("ftppars", T::VarChar, 255),
                          plainCol("ftpbasename", T::VarChar, 50)};
        } else if (t.name == QLatin1String("progcam")) {
            drop({"audio", "ivprofile", "actionopts", "controlopts", "profileid"});
            b.columns += {byteCol("fs"), byteCol("qu")};
        } else if (t.name == QLatin1String("vrcam")) {
            drop({"profileid"});
            b.columns += {byteCol("fs"), byteCol("qu")};
        } else if (t.name == QLatin1String("desk")) {
            // Desktops belonged to a user number; the step to version 4 makes
            // it the user's name.
            drop({"uid", "flags"});
            b.columns.prepend(plainCol("uid", T::Integer));
            b.indexes.append(IndexDef{QStringLiteral("desk_idx"), {QStringLiteral("uid")}});
        } else if (t.name == QLatin1String("prog") || t.name == QLatin1String("recs")) {
            drop({"whenexpired"});
        } else if (t.name == QLatin1String("rmtsrvrs")) {
            drop({"port"});
        } else if (t.name == QLatin1String("rgnm")) {
            b = unkeyed("rgnm");
        } else if (t.name == QLatin1String("vr") || t.name == QLatin1String("rgns")) {
            if (t.name == QLatin1String("vr"))
                b = unkeyed("vr");
            // The interval and the cells' edges were whole numbers until
            // the step to version 8.
            for (ColumnDef& c : b.columns)
                if (QStringList{"tm", "l", "t", "r", "b"}.contains(c.name))
                    c = plainCol(c.name.toLatin1().constData(), T::Integer);
        }
    }
    tables.append(TableDef{QStringLiteral("refm"),
                           {plainCol("brnd", T::VarChar, 15), plainCol("nm", T::VarChar, 50),
                            plainCol("ptz", T::SmallInt), plainCol("num", T::SmallInt),
                            plainCol("res", T::VarChar, 255), plainCol("httpapi", T::VarChar, 255),
                            plainCol("icon", T::SmallInt)},
                           {},
                           {}});
    return tables;
}

} // namespace

const QList<TableDef>& baseTables()
{
    static const QList<TableDef> tables = buildBaseTables();
    return tables;
}

QStringList baseCreationStatements()
{
    QStringList out;
    for (const TableDef& t : baseTables()) {
        out << SharedDatabase::createTableStatement(t);
        for (const IndexDef& i : t.indexes)
            out << SharedDatabase::createIndexStatement(t.name, i);
    }
    out << QStringLiteral("INSERT INTO ref (cod, refid, num, port, rtm, al, wm, wvl, presetmode, flags) "
                          "VALUES (-1, 0, 1, 80, 0, 0, 0, 1, 0, 0)");
    out << QStringLiteral("INSERT INTO lng (value, file, actv) VALUES (271, 'lang/english.txt', 1)");
    return out;
}

const Step& step(int n)
{
    static const QList<Step> steps = buildSteps();
    static const Step none;
    return n >= 1 && n <= kLastVersion ? steps[n] : none;
}

} // namespace mrv::ulvestad
