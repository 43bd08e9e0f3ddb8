#pragma once
// What the map window and its dialogs read and write, without widgets: the
// kinds of object a map shows and their icon tags, the map's picture file
// (always a bare name inside the installation's "Maps" folder), the objects
// of a map filtered by the user's view right, the objects that may still be
// added to a map, and the writes (new and edited maps, placements, icon
// positions, the deletion of a map with everything below it).
//
// Every value reaches the database bound. Writes that belong together run
// in one transaction that takes the write lock at its start and report
// whether they were stored.
#include <QImage>
#include <QList>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <optional>

namespace mrv::brennix {
class C_DBConnection;
}

namespace mrv::client::maps {

using mrv::brennix::C_DBConnection;

// Positions are twips of the unscaled picture: 15 per pixel.
inline constexpr int kTwipsPerPixel = 15;
// The right to see a map and the objects on it.
inline constexpr std::int32_t kViewRight = 0x400000;
// The highest map id: ids are 16-bit.
inline constexpr int kMaxMapId = 32767;

// One kind of object a map shows.
struct MapKind {
    char letter;       // of the icon's tag: C camera, G view, S salvo, M map, I I/O device
    int objtype;       // objmap.objtype
    int privType;      // objpriv.objType
    const char* table; // the object's own table (key column cod, id for maps)
};
// nullptr for a letter or code of no kind.
const MapKind* KindOfLetter(QChar letter);
const MapKind* KindOfType(int objtype);
// The word of the kind in user-log texts.
QString KindWord(QChar letter);

// "C12": the kind's letter and the id.
QString Tag(QChar letter, int id);
// The letter and id of a tag; false for a tag of no kind or without an id.
bool ParseTag(const QString& tag, QChar& letter, int& id);

// The user the map checks: "root" (exactly) is never tested.
struct MapUser {
    QString name = QStringLiteral("root");
    std::int32_t privileges = 0; // the program-wide mask, used where an object has no rows
    bool loginsOn = false;
    bool isRoot() const { return name == QLatin1String("root"); }
    // The logged-in user of this program.
    static MapUser Current();
};

// ---------------------------------------------------------------------------
// Pictures

// The installation's "Maps" folder and its default picture.
QString MapsFolder();
QString DefaultPicturePath();
// A picture name the maps accept: a bare file name, no separator of either
// kind, never "." or "..".
bool IsBarePictureName(const QString& name);

// Where a map's stored file name leads.
struct PictureFile {
    enum class Kind { Default, MapsFolder, Refused };
    Kind kind = Kind::Default;
    QString path; // the file to load (empty when refused)
};
PictureFile PictureFileOf(const QString& storedName);

// A picture read for a map.
struct Picture {
    enum class Status { Ok, Missing, Unreadable, TooLarge };
    Status status = Status::Missing;
    QImage image;
};
// Pictures larger than this many megabytes of decoded pixels are refused
// before they are decoded.
inline constexpr int kPictureLimitMB = 256;
Picture ReadPicture(const QString& path);

// Installs the default picture into the maps folder unless a file of that
// name is there already. True when it is there afterwards.
bool InstallDefaultPicture(QString* error = nullptr);

// Copies a picture picked anywhere into the maps folder and gives the bare
// name it has there: the file's own name, or, when another file holds that
// name already, the name with a number added. A file that is the maps
// folder's own already keeps its name. The copy is made beside the target
// and renamed over it only when complete. nullopt (and *error) when the
// source is not a readable picture or cannot be copied.
std::optional<QString> CopyIntoMaps(const QString& source, QString* error = nullptr);

// ---------------------------------------------------------------------------
// Reading a map

struct MapRow {
    bool exists = false;
    QString filename;
    QString name;
};
// nullopt when the query fails.
std::optional<MapRow> ReadMapRow(C_DBConnection& db, int mapId);

// An object placed on a map, as the window shows it.
struct MapObject {
    QChar letter;
    int id = 0;
    QString name;
    int x = -1, y = -1; // twips; -1 not placed yet
    int icon = 0;       // image of the 32-pixel model icon list (maps: 0, the window's own picture)
    bool placed() const { return x != -1 && y != -1; }
};

struct MapObjects {
    QList<MapObject> shown;
    int rows = 0;    // placements of objects of the five kinds
    int hidden = 0;  // refused by the user's view right
    int missing = 0; // the object's row is gone, or a position cannot be read
    bool failed = false; // the placements could not be read
};
// The objects of map `mapId` the user may see, in the order the database
// returns them. `version` is the database level (objpriv from 70 on).
MapObjects ReadMapObjects(C_DBConnection& db, int mapId, const MapUser& user, int version);

// The picture number of a camera or I/O device model (2: a model nobody
// knows; the lists count from 1).
int CameraIcon(const QString& brand, const QString& model);
int DeviceIcon(const QString& brand, const QString& model);
inline constexpr int kViewIcon = 1;
inline constexpr int kSalvoIcon = 27;
inline constexpr int kUnknownIcon = 2;

// The map's parent (the first map showing it); nullopt for none.
std::optional<int> ParentOf(C_DBConnection& db, int mapId);

// ---------------------------------------------------------------------------
// Writing

// A new map on map `parent`: its row and its placement on the parent (not
// placed yet) in one transaction; the id is one above the highest, 1 in a
// table without rows (0 is the top map, which no map is created as). The
// new id, or nullopt (and *error) when nothing was stored.
std::optional<int> CreateMap(C_DBConnection& db, int parent, const QString& filename, const QString& name,
                             QString* error = nullptr);
// Stores the name and picture of map `mapId` (its row made when it has none
// yet, as the top map may lack one). False when nothing was stored.
bool UpdateMap(C_DBConnection& db, int mapId, const QString& filename, const QString& name, QString* error = nullptr);

// Map `mapId`, every map below it (each once, whatever links the tree
// holds), their placements and privilege rows, and the placements of these
// maps on other maps, in one transaction. The pictures stay. The number of
// maps deleted, or nullopt when nothing was.
std::optional<int> DeleteMapTree(C_DBConnection& db, int mapId, int version, QString* error = nullptr);
// The maps that DeleteMapTree would delete, map `mapId` first.
QList<int> MapTree(C_DBConnection& db, int mapId);
// Takes one object off a map: true when its placement was there and is gone.
bool RemoveFromMap(C_DBConnection& db, int mapId, QChar letter, int id);

struct Position {
    QChar letter;
    int id = 0;
    int x = 0, y = 0;
};
// Writes the positions in one transaction: false when nothing was stored.
bool SavePositions(C_DBConnection& db, int mapId, const QList<Position>& positions);

// An object that may still be placed on a map.
struct Candidate {
    QChar letter;
    int id = 0;
    QString name;
    int icon = 0;
};
// Views, salvos, cameras and I/O devices (in that order, each kind by name)
// that are not on map `mapId` yet and that the user may see: one query per
// kind. `failed` is set when a query could not run (the kinds before it
// stay).
struct Candidates {
    QList<Candidate> items;
    bool failed = false;
};
Candidates ObjectsToAdd(C_DBConnection& db, int mapId, const MapUser& user, int version);
// Places the objects on the map (not placed yet) in one transaction; maps
// are refused, and so is an object already there. False when nothing was
// stored.
bool AddObjects(C_DBConnection& db, int mapId, const QList<Candidate>& objects, QString* error = nullptr);

} // namespace mrv::client::maps
