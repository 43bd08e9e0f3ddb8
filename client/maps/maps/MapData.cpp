/*
 * Reads and changes the maps of the site, with their pictures and the objects placed on them. Each
 * placement is an objmap row that ties an object's type and id to a map and a position, and a map
 * lying on another map is such a row too, which makes the maps a tree. Reading filters objects by
 * the user's view right. Changes that need several statements run in one WriteTransaction, which
 * collects failures until commit. Pictures are files of the Maps folder, stored in the database by
 * bare name.
 */
#include "maps/MapData.h"

#include "mrvlang/mdl_ml.h"
#include "mrvlogin/UserState.h"

#include "CHawkridge.h"
#include "Gavrel/CGavrel.h"

#include "camera/WriteTransaction.h"
#include "database/C_DBConnection.h"
#include "database/C_Rcd.h"
#include "records/UserPrivileges.h"

#include "mrv/platform/InstallationFolder.h"
#include "mrv/platform/SiteFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>
#include <QSet>

#include <array>

namespace mrv::client::maps {

using mrv::brennix::C_Rcd;
using mrv::brennix::Sql;
using mrv::brennix::WriteTransaction;

namespace {

// Each row holds the letter used in tags, the objtype of objmap, the type number of objpriv and
// the object's table. The two numberings differ: a map is 3 in objmap but 5 in objpriv. Several
// statements below write 3 and 5 out in their text, so a change here must be made there as well.
constexpr std::array<MapKind, 5> kKinds{{
    {'C', 0, 1, "ref"},
    {'G', 1, 3, "vr"},
    {'S', 2, 4, "grpvr"},
    {'M', 3, 5, "maps"},
    {'I', 4, 2, "netzemb"},
}};

QString text(int n) { return mrv::lang::mdl_ml::GetText(n); }

// The view right of a user on one object: the user's own row, else the
// program-wide mask for an object without rows; on a database without rows
// everyone sees everything.
bool maySee(const MapUser& user, int version, const QVariant& priv)
{
    if (user.isRoot())
        return true;
    std::int32_t p = 0;
    // The view bit is added before it is tested, so below version 70 the test cannot fail.
    if (version < 70)
        p = user.privileges | kViewRight;
    else
        p = priv.isNull() ? user.privileges : priv.toInt();
    // Only a null priv falls back to the general mask. A row that holds 0 is not null, so it hides
    // the object even from a user whose mask has the view bit.
    return (p & kViewRight) != 0;
}

// Decides whether a query joins objpriv at all. Callers must read the priv column only when this
// is true, because otherwise the result has no such column.
bool withPrivileges(const MapUser& user, int version) { return !user.isRoot() && version >= 70; }

// Fails the transaction unless the statement changed exactly one row.
bool execOne(C_DBConnection& db, WriteTransaction& t, const Sql& statement)
{
    // Once a step has failed the later ones are skipped, so the first error is the one reported.
    if (t.failed())
        return false;
    std::int32_t rows = 0;
    if (db.Execute(statement, &rows) != 0) {
        t.fail(db.lastError().isEmpty() ? QStringLiteral("a statement failed") : db.lastError());
        return false;
    }
    // For an insert or update that must hit its row, touching none is as much a failure as an
    // error of the database.
    if (rows != 1) {
        t.fail(QStringLiteral("the row was not there"));
        return false;
    }
    return true;
}

void setError(QString* error, const QString& why)
{
    if (error)
        *error = why;
}

} // namespace

const MapKind* KindOfLetter(QChar letter)
{
    // The result points into the constant table, so it stays valid and must not be freed. An
    // unknown letter gives null, which callers have to test.
    for (const MapKind& k : kKinds)
        if (letter == QLatin1Char(k.letter))
            return &k;
    return nullptr;
}

const MapKind* KindOfType(int objtype)
{
    for (const MapKind& k : kKinds)
        if (k.objtype == objtype)
            return &k;
    return nullptr;
}

QString KindWord(QChar letter)
{
    switch (letter.unicode()) {
    case 'C': return text(144);
    case 'G': return text(640);
    case 'S': return QStringLiteral("Salvo");
    case 'M': return text(501);
    case 'I': return QStringLiteral("Net-ZEMB");
    default: return {};
    }
}

QString Tag(QChar letter, int id) { return QString(letter) + QString::number(id); }

// Reverses Tag: "C12" gives the letter C and the id 12. "C", "X5" and "C1a" are refused, and
// letter and id are then left untouched. A negative number such as "C-1" is accepted.
bool ParseTag(const QString& tag, QChar& letter, int& id)
{
    if (tag.size() < 2 || !KindOfLetter(tag.at(0)))
        return false;
    bool ok = false;
    const int n = tag.mid(1).toInt(&ok);
    if (!ok)
        return false;
    letter = tag.at(0);
    id = n;
    return true;
}

// Takes the login globals as they are at the call; a MapUser already made does not follow a later
// login.
MapUser MapUser::Current()
{
    MapUser u;
    u.name = mrv::login::g_UserName;
    u.privileges = mrv::login::g_UserPrivs;
    u.loginsOn = mrv::login::g_UsersOn;
    return u;
}

// ---------------------------------------------------------------------------
// Pictures

QString MapsFolder()
{
    return QString::fromStdString((mrv::platform::InstallationFolder::root() / "Maps").string());
}

QString DefaultPicturePath() { return MapsFolder() + QStringLiteral("/default.jpg"); }

bool IsBarePictureName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    // Two dots are refused anywhere in the name, so "a..b.jpg" fails although it contains no
    // folder.
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QLatin1String("..")) && !name.contains(QChar(0));
}

PictureFile PictureFileOf(const QString& storedName)
{
    PictureFile f;
    if (storedName.isEmpty()) {
        f.path = DefaultPicturePath();
        return f;
    }
    // A stored path could name any file of the machine; only the maps
    // folder's own pictures are shown.
    if (!IsBarePictureName(storedName)) {
        f.kind = PictureFile::Kind::Refused;
        return f;
    }
    // Whether the file exists is not looked at here; ReadPicture reports that as Missing.
    f.kind = PictureFile::Kind::MapsFolder;
    f.path = MapsFolder() + QLatin1Char('/') + storedName;
    return f;
}

Picture ReadPicture(const QString& path)
{
    Picture p;
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        p.status = Picture::Status::Missing;
        return p;
    }
    // This limit is static in Qt, so it applies to every QImageReader of the program from here on,
    // not just to this one.
    QImageReader::setAllocationLimit(kPictureLimitMB);
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // Judges the size from the header, before any pixel is decoded, at 4 bytes a pixel: 10000 by
    // 10000 needs about 381 MB. The cast keeps the product from overflowing an int. A format that
    // cannot tell its size goes on to read(), where the allocation limit decides.
    if (size.isValid() && static_cast<qint64>(size.width()) * size.height() * 4 > qint64(kPictureLimitMB) * 1024 * 1024) {
        p.status = Picture::Status::TooLarge;
        return p;
    }
    if (!reader.read(&p.image) || p.image.isNull()) {
        p.status = Picture::Status::Unreadable;
        // A reader that refused the allocation says so in its text.
        if (reader.errorString().contains(QLatin1String("limit"), Qt::CaseInsensitive))
            p.status = Picture::Status::TooLarge;
        // Drops whatever a failed read may have left, so the image is filled only with status Ok.
        p.image = QImage();
        return p;
    }
    p.status = Picture::Status::Ok;
    return p;
}

bool InstallDefaultPicture(QString* error)
{
    const QString target = DefaultPicturePath();
    // A default picture already in the folder is kept, so a site's own one is not overwritten.
    if (QFileInfo::exists(target))
        return true;
    if (!mrv::platform::makeSiteFolders(QFile::encodeName(MapsFolder()).constData())) {
        setError(error, QStringLiteral("cannot create the folder ") + MapsFolder());
        return false;
    }
    QFile source(QStringLiteral(":/maps/default.jpg"));
    QSaveFile out(target);
    // The order matters: the handle exists only after open(), and the mode is set before the file
    // takes its final name at commit(). If a step fails, QSaveFile discards its temporary file and
    // the target never appears half written.
    if (!source.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly) || !mrv::platform::setSiteMode(out.handle()) ||
        out.write(source.readAll()) < 0 ||
        !out.commit()) {
        setError(error, QStringLiteral("cannot write ") + target);
        return false;
    }
    return true;
}

std::optional<QString> CopyIntoMaps(const QString& source, QString* error)
{
    const QFileInfo from(source);
    const QString folder = MapsFolder();
    // A name of the maps folder is that name, whether its file is there or
    // not (a map keeps a picture that is missing for now).
    const QString dir = from.absoluteDir().exists() ? from.absoluteDir().canonicalPath() : from.absolutePath();
    // Canonical paths make two spellings of the same folder equal, also through links.
    // canonicalPath() is empty for a folder that does not exist, hence the plain path as the
    // fallback on both sides.
    const QString maps = QDir(folder).exists() ? QDir(folder).canonicalPath() : QDir::cleanPath(folder);
    // A link inside the folder is not taken by its name alone; it has to pass the checks below
    // first.
    if (dir == maps && IsBarePictureName(from.fileName()) && !from.isSymLink())
        return from.fileName();
    if (!from.isFile()) {
        setError(error, QStringLiteral("no such file: ") + source);
        return std::nullopt;
    }
    // Decoding the picture comes before any folder or file is made, so a refused source leaves the
    // disk unchanged.
    if (ReadPicture(source).status != Picture::Status::Ok) {
        setError(error, QStringLiteral("not a picture the maps can show: ") + source);
        return std::nullopt;
    }
    if (!mrv::platform::makeSiteFolders(QFile::encodeName(folder).constData())) {
        setError(error, QStringLiteral("cannot create the folder ") + folder);
        return std::nullopt;
    }
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        setError(error, QStringLiteral("cannot read ") + source);
        return std::nullopt;
    }
    const QByteArray bytes = in.readAll();
    // The name it has, unless another picture holds it already (the same
    // bytes under that name are that picture).
    const QString base = from.completeBaseName().isEmpty() ? QStringLiteral("map") : from.completeBaseName();
    // For "plan.v2.png" the base is "plan.v2" and the suffix ".png". If that name holds other
    // bytes, the next one tried is "plan.v2_2.png", then "plan.v2_3.png".
    const QString suffix = from.suffix().isEmpty() ? QString() : QLatin1Char('.') + from.suffix();
    QString name = from.fileName();
    for (int n = 2; n < 10000; ++n) {
        if (!IsBarePictureName(name))
            name = QStringLiteral("map") + suffix;
        QFile existing(folder + QLatin1Char('/') + name);
        if (!existing.exists())
            break;
        // Adding the same picture again returns the name it already has instead of making a second
        // copy.
        if (existing.open(QIODevice::ReadOnly) && existing.readAll() == bytes)
            return name;
        name = base + QLatin1Char('_') + QString::number(n) + suffix;
    }
    // Comparing the written count with the size catches a short write, and the new name shows up
    // only at commit().
    QSaveFile out(folder + QLatin1Char('/') + name);
    if (!out.open(QIODevice::WriteOnly) || !mrv::platform::setSiteMode(out.handle()) || out.write(bytes) != bytes.size() ||
        !out.commit()) {
        setError(error, QStringLiteral("cannot write into ") + folder);
        return std::nullopt;
    }
    return name;
}

// ---------------------------------------------------------------------------
// Reading a map

std::optional<MapRow> ReadMapRow(C_DBConnection& db, int mapId)
{
    // An empty optional means the query failed; a map without a row comes back as a MapRow whose
    // exists is not set. Callers can so tell a database error from a map that is not there.
    C_Rcd r;
    if (r.OpenRcd(Sql("select filename,nm from maps where id=?") << mapId, db, 3) != 0)
        return std::nullopt;
    MapRow row;
    if (!r.RECEOF()) {
        row.exists = true;
        row.filename = r.Values(0).toString();
        row.name = r.Values(1).toString();
    }
    r.CloseRcd();
    return row;
}

int CameraIcon(const QString& brand, const QString& model)
{
    // Brand and model must be set before LoadProperties, which the icon number is read after. The
    // brand is upper-cased, the model passed as written, and a number of 0 or less becomes
    // kUnknownIcon.
    mrv::hawkridge::CHawkridge h;
    h.setBrand(brand.toUpper().toStdString());
    h.setModel(model.toStdString());
    h.LoadProperties();
    return h.IconNumber() > 0 ? h.IconNumber() : kUnknownIcon;
}

int DeviceIcon(const QString& brand, const QString& model)
{
    mrv::gavrel::CGavrel g;
    g.setBrand(brand.toUpper().toStdString());
    g.setModel(model.toStdString());
    g.LoadProperties();
    return g.IconNumber() > 0 ? g.IconNumber() : kUnknownIcon;
}

// Reads the placements first and then looks up each object with its own query. Every counted row
// ends in exactly one of shown, hidden and missing, so the three add up to rows: 5 rows with 1
// hidden and 1 missing show 3. An object that fails is counted and the loop goes on; only a
// failure of the first query sets failed.
MapObjects ReadMapObjects(C_DBConnection& db, int mapId, const MapUser& user, int version)
{
    MapObjects out;
    C_Rcd rows;
    if (rows.OpenRcd(Sql("select objtype,objid,x,y from objmap where mapid=?") << mapId, db, 3) != 0) {
        out.failed = true;
        return out;
    }
    const bool privs = withPrivileges(user, version);
    for (; !rows.RECEOF(); rows.MoveNext()) {
        // A type outside the table is passed over without being counted.
        const MapKind* kind = KindOfType(rows.Values(0).toInt());
        if (!kind)
            continue;
        ++out.rows;
        const int id = rows.Values(1).toInt();
        const QVariant x = rows.Values(2), y = rows.Values(3);
        const bool model = kind->letter == 'C' || kind->letter == 'I';
        const QString table = QString::fromLatin1(kind->table);
        const QString key = kind->letter == 'M' ? QStringLiteral("id") : QStringLiteral("cod");
        // Column order fixes the indexes used below: name at 0, brand and model at 1 and 2 when
        // present, then priv at 3 with them or at 1 without.
        QString columns = table + QStringLiteral(".nm");
        if (model)
            columns += QLatin1Char(',') + table + QStringLiteral(".brnd,") + table + QStringLiteral(".mdl");
        // Only table and column names from the constant table go into the text; ids and the user
        // name are bound. The values must follow the order of the question marks.
        Sql q;
        if (privs) {
            // The user's own row, a null one for an object without rows, and
            // nothing for an object only other users have rows for.
            q = Sql(QStringLiteral("select %1,objpriv.priv from %2 left join objpriv on (objpriv.idObj=%2.%3 and "
                                   "objpriv.objType=?) where %2.%3=? and (objpriv.usr=? or objpriv.usr is null)")
                        .arg(columns, table, key))
                << kind->privType << id << user.name;
        } else {
            q = Sql(QStringLiteral("select %1 from %2 where %2.%3=?").arg(columns, table, key)) << id;
        }
        C_Rcd obj;
        if (obj.OpenRcd(q, db, 3) != 0) {
            ++out.missing;
            continue;
        }
        if (obj.RECEOF()) {
            // Without a row for this user, an object only others have rows
            // for is refused, not gone.
            C_Rcd there;
            const bool exists = privs &&
                                there.OpenRcd(Sql(QStringLiteral("select 1 from %1 where %2=?").arg(table, key)) << id,
                                              db, 3) == 0 &&
                                !there.RECEOF();
            // Without privileges in play the second query is never sent and the object counts as
            // missing, as it does when that query fails.
            ++(exists ? out.hidden : out.missing);
            continue;
        }
        if (!maySee(user, version, privs ? obj.Values(model ? 3 : 1) : QVariant())) {
            ++out.hidden;
            continue;
        }
        // A position that cannot be read leaves this object out, not the
        // rest of the map.
        bool okX = false, okY = false;
        const int px = x.toInt(&okX), py = y.toInt(&okY);
        if (x.isNull() || y.isNull() || !okX || !okY) {
            ++out.missing;
            continue;
        }
        MapObject o;
        o.letter = QLatin1Char(kind->letter);
        o.id = id;
        o.name = obj.Values(0).toString();
        o.x = px;
        o.y = py;
        switch (kind->letter) {
        case 'C': o.icon = CameraIcon(obj.Values(1).toString(), obj.Values(2).toString()); break;
        case 'I': o.icon = DeviceIcon(obj.Values(1).toString(), obj.Values(2).toString()); break;
        case 'G': o.icon = kViewIcon; break;
        case 'S': o.icon = kSalvoIcon; break;
        // Reached for a map placed on this one, which has no icon number.
        default: o.icon = 0; break;
        }
        out.shown << o;
    }
    return out;
}

std::optional<int> ParentOf(C_DBConnection& db, int mapId)
{
    // Gives no value both when the read fails and when the map lies on no other. If a map has
    // several placements, the first row returned decides.
    C_Rcd r;
    if (r.OpenRcd(Sql("select mapid from objmap where objtype=3 and objid=?") << mapId, db, 3) != 0 || r.RECEOF())
        return std::nullopt;
    return r.Values(0).toInt();
}

// ---------------------------------------------------------------------------
// Writing

std::optional<int> CreateMap(C_DBConnection& db, int parent, const QString& filename, const QString& name,
                             QString* error)
{
    WriteTransaction t(db);
    if (!t.begin()) {
        setError(error, t.error());
        return std::nullopt;
    }
    // Read inside the transaction: its write lock keeps another client from
    // taking the same id before the commit.
    C_Rcd r;
    if (r.OpenRcd(Sql("select max(id) from maps"), db, 3) != 0) {
        setError(error, r.lastError());
        return std::nullopt;
    }
    const int highest = r.RECEOF() || r.Values(0).isNull() ? 0 : r.Values(0).toInt();
    r.CloseRcd();
    // The next id follows the highest: 41 gives 42. An empty table makes max(id) null and so gives
    // 1, and negative ids are lifted to 0 first.
    const int id = std::max(highest, 0) + 1;
    if (id > kMaxMapId) {
        setError(error, QStringLiteral("no map id is left"));
        return std::nullopt;
    }
    // Possible when the parent passed in has no row yet, for example parent 42 while the highest
    // id is 41.
    if (id == parent) {
        setError(error, QStringLiteral("a map cannot lie on itself"));
        return std::nullopt;
    }
    // Both results can be ignored because a failure is recorded in the transaction: the second
    // insert is then skipped and the outcome is read at commit().
    execOne(db, t, Sql("insert into maps (id,filename,nm) values (?,?,?)") << id << filename << name);
    execOne(db, t, Sql("insert into objmap (objtype,objid,mapid,x,y) values (3,?,?,-1,-1)") << id << parent);
    if (!t.commit()) {
        setError(error, t.error());
        return std::nullopt;
    }
    return id;
}

bool UpdateMap(C_DBConnection& db, int mapId, const QString& filename, const QString& name, QString* error)
{
    WriteTransaction t(db);
    if (!t.begin()) {
        setError(error, t.error());
        return false;
    }
    // An id without a row in maps is given one: the update reports 0 rows and the insert follows
    // in the same transaction.
    std::int32_t rows = 0;
    if (db.Execute(Sql("update maps set filename=?,nm=? where id=?") << filename << name << mapId, &rows) != 0)
        t.fail(db.lastError());
    else if (rows == 0)
        execOne(db, t, Sql("insert into maps (id,filename,nm) values (?,?,?)") << mapId << filename << name);
    if (!t.commit()) {
        setError(error, t.error());
        return false;
    }
    return true;
}

QList<int> MapTree(C_DBConnection& db, int mapId)
{
    // Breadth first with a visited set: a map linked below itself, or
    // reached twice, is taken once.
    QList<int> order{mapId};
    QSet<int> seen{mapId};
    // The list grows while it is walked, so it is read by index. If map 1 holds 2 and 3, and 2
    // holds 1 again, the result is 1, 2, 3, with the starting map first.
    for (qsizetype i = 0; i < order.size(); ++i) {
        C_Rcd r;
        if (r.OpenRcd(Sql("select objid from objmap where objtype=3 and mapid=?") << order.at(i), db, 3) != 0)
            continue;
        for (; !r.RECEOF(); r.MoveNext()) {
            const int child = r.Values(0).toInt();
            if (!seen.contains(child)) {
                seen.insert(child);
                order << child;
            }
        }
    }
    return order;
}

std::optional<int> DeleteMapTree(C_DBConnection& db, int mapId, int version, QString* error)
{
    WriteTransaction t(db);
    if (!t.begin()) {
        setError(error, t.error());
        return std::nullopt;
    }
    // Collected after begin(), under the transaction's write lock, so another client cannot hang a
    // new map below the tree before it is deleted.
    const QList<int> tree = MapTree(db, mapId);
    for (int id : tree) {
        // These use exec instead of execOne because matching no row is normal here, for example
        // for a map with nothing on it. Cameras and other placed objects lose only their
        // placement, not their own row.
        t.exec(Sql("delete from maps where id=?") << id);
        t.exec(Sql("delete from objmap where mapid=?") << id);
        // Its icons on maps outside the tree go with it.
        t.exec(Sql("delete from objmap where objtype=3 and objid=?") << id);
        if (version >= 70)
            t.exec(Sql("delete from objpriv where idObj=? and ObjType=5") << id);
    }
    if (!t.commit()) {
        setError(error, t.error());
        return std::nullopt;
    }
    // Counts the maps of the tree with the starting one included, so the result is at least 1 even
    // if that map had no row.
    return static_cast<int>(tree.size());
}

bool RemoveFromMap(C_DBConnection& db, int mapId, QChar letter, int id)
{
    const MapKind* kind = KindOfLetter(letter);
    if (!kind)
        return false;
    std::int32_t rows = 0;
    // True only if a placement really went away. The map id in the condition leaves the same
    // object on other maps alone.
    return db.Execute(Sql("delete from objmap where objtype=? and objid=? and mapid=?") << kind->objtype << id << mapId,
                      &rows) == 0 &&
           rows > 0;
}

bool SavePositions(C_DBConnection& db, int mapId, const QList<Position>& positions)
{
    WriteTransaction t(db);
    if (!t.begin())
        return false;
    for (const Position& p : positions) {
        // An unknown letter skips that entry alone; the remaining positions are still saved
        // together by one commit.
        const MapKind* kind = KindOfLetter(p.letter);
        if (!kind)
            continue;
        // A placement another client removed meanwhile is not made again.
        t.exec(Sql("update objmap set x=?,y=? where mapid=? and objtype=? and objid=?")
               << p.x << p.y << mapId << kind->objtype << p.id);
    }
    return t.commit();
}

Candidates ObjectsToAdd(C_DBConnection& db, int mapId, const MapUser& user, int version)
{
    Candidates out;
    const bool privs = withPrivileges(user, version);
    // Maps are left out, since CreateMap places them and AddObjects refuses them. The letters also
    // set the order of the result, with names sorted inside each group. All four are in the table,
    // so kind is not null.
    for (char letter : {'G', 'S', 'C', 'I'}) {
        const MapKind* kind = KindOfLetter(QLatin1Char(letter));
        const QString table = QString::fromLatin1(kind->table);
        const bool model = letter == 'C' || letter == 'I';
        QString columns = QStringLiteral("o.cod,o.nm");
        if (model)
            columns += QStringLiteral(",o.brnd,o.mdl");
        // Leaves out what already lies on this map; an object placed only on other maps is still
        // offered.
        QString where = QStringLiteral("not exists (select 1 from objmap m where m.mapid=? and m.objtype=? and "
                                       "m.objid=o.cod)");
        if (model)
            where += QStringLiteral(" and o.cod>-1");
        Sql q;
        if (privs) {
            // The join stands before the condition in the text, so its type number is bound first,
            // then map id and objtype, and the user name last.
            q = Sql(QStringLiteral("select %1,objpriv.priv from %2 o left join objpriv on (objpriv.idObj=o.cod and "
                                   "objpriv.objType=?) where %3 and (objpriv.usr=? or objpriv.usr is null) "
                                   "order by o.nm")
                        .arg(columns, table, where))
                << kind->privType << mapId << kind->objtype << user.name;
        } else {
            q = Sql(QStringLiteral("select %1 from %2 o where %3 order by o.nm").arg(columns, table, where))
                << mapId << kind->objtype;
        }
        C_Rcd r;
        if (r.OpenRcd(q, db, 3) != 0) {
            // The groups read before the failure stay in items, so a caller must look at failed
            // before taking the list as complete.
            out.failed = true;
            return out;
        }
        for (; !r.RECEOF(); r.MoveNext()) {
            // The priv column comes after cod and nm, and after brand and model where those are
            // read: index 4 with them, 2 without.
            if (!maySee(user, version, privs ? r.Values(model ? 4 : 2) : QVariant()))
                continue;
            Candidate c;
            c.letter = QLatin1Char(letter);
            c.id = r.Values(0).toInt();
            c.name = r.Values(1).toString();
            if (letter == 'C')
                c.icon = CameraIcon(r.Values(2).toString(), r.Values(3).toString());
            else if (letter == 'I')
                c.icon = DeviceIcon(r.Values(2).toString(), r.Values(3).toString());
            else
                c.icon = letter == 'G' ? kViewIcon : kSalvoIcon;
            out.items << c;
        }
    }
    return out;
}

bool AddObjects(C_DBConnection& db, int mapId, const QList<Candidate>& objects, QString* error)
{
    WriteTransaction t(db);
    if (!t.begin()) {
        setError(error, t.error());
        return false;
    }
    for (const Candidate& c : objects) {
        const MapKind* kind = KindOfLetter(c.letter);
        // One map or unknown letter fails the whole call, so the objects before it in the list are
        // not added either.
        if (!kind || kind->letter == 'M') {
            t.fail(QStringLiteral("maps are placed by the map dialog"));
            break;
        }
        // New placements start at -1,-1 and keep that until SavePositions writes a position. After
        // a failed insert the loop still runs on, but execOne sends nothing more.
        execOne(db, t, Sql("insert into objmap (objtype,objid,mapid,x,y) values (?,?,?,-1,-1)")
                           << kind->objtype << c.id << mapId);
    }
    if (!t.commit()) {
        setError(error, t.error());
        return false;
    }
    return true;
}

} // namespace mrv::client::maps
