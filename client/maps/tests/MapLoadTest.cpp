// Loading a map: its picture (bare names of the maps folder only), name and
// caption, the view right on the map and on each object, and objects that
// cannot be placed.
#include "MapsHome.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QPixmap>

namespace mrv::mapstest {
namespace {

class MapLoad : public MapsHome {};

TEST_F(MapLoad, EmptyTablesShowTheDefaultPictureWithoutIcons)
{
    frmMaps* w = window();
    w->LoadMap(0);
    EXPECT_EQ(w->Cod, 0);
    EXPECT_EQ(w->windowTitle(), QString());
    EXPECT_EQ(w->iconCount(), 0);
    EXPECT_EQ(w->picMap->size(), QSize(800, 600));
    for (const char* key : {"back", "forward", "up"})
        EXPECT_FALSE(w->button(QString::fromLatin1(key))->isEnabled()) << key;
    EXPECT_EQ(logged(5106), QStringList{text(501) + '\t' + maps::DefaultPicturePath()});
}

// What a stored file name leads to: only a bare name of the maps folder is
// read; a name that could reach elsewhere keeps the window's picture and
// says so, and a bare name whose file is missing leaves the map unshown.
TEST_F(MapLoad, PictureNames)
{
    picture("plan.jpg", 320, 200);
    picture("wide.bmp", 1200, 300, "BMP");
    const QString outside = home.path("secret.jpg");
    QImage(50, 50, QImage::Format_RGB32).save(outside, "JPG");
    struct Case {
        const char* name;
        QString filename;
        bool shown;
        QSize size; // of picMap when shown with a picture
        bool message;
    };
    const QList<Case> cases{
        {"bare JPEG", "plan.jpg", true, {320, 200}, false},
        {"bare BMP", "wide.bmp", true, {1200, 300}, false},
        {"absolute path", outside, true, {}, true},
        {"backslash path", "C:\\maps\\plan.jpg", true, {}, true},
        {"dot dot", "..\\secret.jpg", true, {}, true},
        {"dot dot slash", "../secret.jpg", true, {}, true},
        {"missing bare name", "gone.jpg", false, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec(Sql("delete from maps"));
        exec(Sql("insert into maps (id,filename,nm) values (4,?,'Plant')") << c.filename);
        log.clear();
        frmMaps* w = window();
        w->LoadMap(4);
        EXPECT_EQ(w->Cod, c.shown ? 4 : -1);
        EXPECT_EQ(w->lblMessage->isVisibleTo(w), c.message);
        if (c.size.isValid()) {
            EXPECT_EQ(w->picMap->pixmap().size(), c.size);
            EXPECT_EQ(logged(5106), QStringList{text(501) + '\t' + maps::MapsFolder() + '/' + c.filename});
        } else {
            // Nothing outside the maps folder was read.
            EXPECT_TRUE(w->picMap->pixmap().isNull());
            EXPECT_TRUE(logged(5106).isEmpty());
        }
        EXPECT_EQ(w->windowTitle(), c.shown ? QStringLiteral("Plant") : mrv::lang::mdl_ml::GetTextOrEnglish(502));
    }
}

TEST_F(MapLoad, PictureTooLargeIsRefusedBeforeDecoding)
{
    // A PNG whose header claims 20000 x 20000 pixels (1.6 GB decoded) and
    // holds no pixels at all.
    const auto crc32 = [](const QByteArray& bytes) {
        std::uint32_t c = 0xffffffffu;
        for (const char ch : bytes) {
            c ^= static_cast<std::uint8_t>(ch);
            for (int k = 0; k < 8; ++k)
                c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
        }
        return c ^ 0xffffffffu;
    };
    const auto be32 = [](std::uint32_t v) {
        QByteArray b;
        for (int i = 3; i >= 0; --i)
            b += static_cast<char>((v >> (8 * i)) & 0xff);
        return b;
    };
    const auto chunk = [&](const char* type, const QByteArray& data) {
        const QByteArray body = QByteArray(type) + data;
        return be32(static_cast<std::uint32_t>(data.size())) + body + be32(crc32(body));
    };
    const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) +
                           chunk("IHDR", be32(20000) + be32(20000) + QByteArray("\x08\x06\x00\x00\x00", 5)) +
                           chunk("IDAT", QByteArray("\x78\x9c\x03\x00\x00\x00\x00\x01", 8)) + chunk("IEND", {});
    QFile f(maps::MapsFolder() + QStringLiteral("/huge.png"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(png);
    f.close();
    EXPECT_EQ(maps::ReadPicture(f.fileName()).status, maps::Picture::Status::TooLarge);
    exec(Sql("insert into maps (id,filename,nm) values (1,'huge.png','Big')"));
    frmMaps* w = window();
    w->LoadMap(1);
    EXPECT_EQ(w->Cod, -1);
    EXPECT_TRUE(w->lblMessage->text().startsWith(mrv::lang::mdl_ml::GetTextOrEnglish(28161)));
}

// Who sees which object: root everything; others their own row's bit 22, the
// program-wide mask on objects without rows, nothing on objects only other
// users have rows for; before level 70 everyone everything.
TEST_F(MapLoad, ViewRightOnEachObject)
{
    exec(Sql("insert into ref (cod,nm,brnd,mdl) values (1,'Own row with right','AXIS','')"));
    exec(Sql("insert into ref (cod,nm,brnd,mdl) values (2,'Own row without','AXIS','')"));
    exec(Sql("insert into ref (cod,nm,brnd,mdl) values (3,'No rows','AXIS','')"));
    exec(Sql("insert into ref (cod,nm,brnd,mdl) values (4,'Others only','AXIS','')"));
    exec(Sql("insert into vr (cod,nm) values (5,'View of others')"));
    for (int cam = 1; cam <= 4; ++cam)
        exec(Sql("insert into objmap (mapid,objid,objtype,x,y) values (0,?,0,150,150)") << cam);
    exec(Sql("insert into objmap (mapid,objid,objtype,x,y) values (0,5,1,300,300)"));
    exec(Sql("insert into objpriv (idObj,objType,usr,priv) values (1,1,'ann',?)") << 0x400000);
    exec(Sql("insert into objpriv (idObj,objType,usr,priv) values (2,1,'ann',3)"));
    exec(Sql("insert into objpriv (idObj,objType,usr,priv) values (4,1,'bob',?)") << 0x400000);
    exec(Sql("insert into objpriv (idObj,objType,usr,priv) values (5,3,'bob',?)") << 0x400000);
    // Users see map 0 by their general mask.
    home.addUser(QStringLiteral("ann"), QStringLiteral("Ann-pass-1"), 0x400000);
    home.addUser(QStringLiteral("Root"), QStringLiteral("Root-pass-1"), 0x400000);
    struct Case {
        const char* user;
        std::int32_t privs;
        int version;
        QStringList shown;
        int hidden;
    };
    const QList<Case> cases{
        {"root", 0, 70, {"C1", "C2", "C3", "C4", "G5"}, 0},
        {"ann", 0x400000, 70, {"C1", "C3"}, 3},
        {"ann", 0, 70, {"C1"}, 4},
        // Only the exact name is exempt.
        {"Root", 0x400000, 70, {"C3"}, 4},
        {"ann", 0, 60, {"C1", "C2", "C3", "C4", "G5"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 level %3").arg(c.user).arg(c.privs).arg(c.version).toStdString());
        mrv::brennix::CGlobal::setGlobalVersion(static_cast<std::int16_t>(c.version));
        setUser(QString::fromLatin1(c.user), c.privs, true);
        frmMaps* w = window();
        w->LoadMap(0);
        ASSERT_EQ(w->Cod, 0);
        QStringList tags;
        for (int i = 0; i < w->iconCount(); ++i)
            tags << w->iconTag(i);
        tags.sort();
        EXPECT_EQ(tags, c.shown);
        EXPECT_EQ(w->lastObjects.hidden, c.hidden);
        EXPECT_EQ(w->lastObjects.rows, 5);
    }
}

TEST_F(MapLoad, UserWithoutRightOnTheMapChangesNothing)
{
    picture("a.jpg", 200, 100);
    exec(Sql("insert into maps (id,filename,nm) values (1,'a.jpg','Secret')"));
    exec(Sql("insert into objmap (mapid,objid,objtype,x,y) values (0,1,3,0,0)"));
    exec(Sql("insert into objpriv (idObj,objType,usr,priv) values (1,5,'ann',3)"));
    home.addUser(QStringLiteral("ann"), QStringLiteral("Ann-pass-1"), 0x400000 | 1);
    setUser(QStringLiteral("ann"), 0x400000 | 1, true);
    frmMaps* w = window();
    w->LoadMap(0);
    ASSERT_EQ(w->Cod, 0);
    EXPECT_EQ(w->MapPrivs, 0x400000 | 1);
    log.clear();
    w->OpenObject(QStringLiteral("M1"), QStringLiteral("Secret"));
    EXPECT_EQ(w->Cod, 0);
    EXPECT_EQ(w->MapHistory, QList<std::int16_t>{0});
    EXPECT_EQ(w->HistoryPos, 0);
    EXPECT_EQ(w->MapPrivs, 0x400000 | 1);
    EXPECT_FALSE(w->button(QStringLiteral("back"))->isEnabled());
    EXPECT_TRUE(log.isEmpty());
}

// An object whose row is gone, or whose position cannot be read, is left
// out; the rest of the map is shown.
TEST_F(MapLoad, ObjectThatCannotBePlacedIsSkipped)
{
    exec(Sql("insert into ref (cod,nm,brnd,mdl) values (1,'First','AXIS','')"));
    exec(Sql("insert into ref (cod,nm,brnd,mdl) values (3,'Third','NOSUCHBRAND','x')"));
    exec(Sql("insert into grpvr (cod,nm) values (4,'Salvo')"));
    exec(Sql("insert into objmap (mapid,objid,objtype,x,y) values (0,1,0,150,150)"));
    exec(Sql("insert into objmap (mapid,objid,objtype,x,y) values (0,2,0,150,150)")); // no such camera
    exec(Sql("insert into objmap (mapid,objid,objtype,x,y) values (0,3,0,450,150)"));
    exec(Sql("insert into objmap (mapid,objid,objtype,x,y) values (0,4,2,600,600)"));
    exec(Sql("insert into objmap (mapid,objid,objtype,x,y) values (0,9,7,0,0)"));    // no such kind
    frmMaps* w = window();
    w->LoadMap(0);
    QStringList tags;
    for (int i = 0; i < w->iconCount(); ++i)
        tags << w->iconTag(i);
    tags.sort();
    EXPECT_EQ(tags, (QStringList{"C1", "C3", "S4"}));
    EXPECT_EQ(w->lastObjects.missing, 1);
    // A model nobody knows shows the unknown model's picture.
    const maps::MapObjects read = maps::ReadMapObjects(db, 0, maps::MapUser{}, 70);
    for (const maps::MapObject& o : read.shown)
        if (o.id == 3) {
            EXPECT_EQ(o.icon, maps::kUnknownIcon);
        }
}

// The tool loads a map as the window does: counts, and the picture with the
// placed camera's icon at its stored place, gone for a user without bit 22.
TEST_F(MapLoad, ToolCountsAndDrawsTheMap)
{
    exec(Sql("insert into ref (cod,nm,brnd,mdl) values (1,'Door','AXIS','')"));
    exec(Sql("insert into vr (cod,nm) values (2,'Hall')"));
    exec(Sql("insert into objmap (mapid,objid,objtype,x,y) values (0,1,0,3000,1500)"));
    exec(Sql("insert into objmap (mapid,objid,objtype,x,y) values (0,2,1,-1,-1)"));
    home.addUser(QStringLiteral("ann"), QStringLiteral("Ann-pass-1"), 0x400000);
    exec(Sql("insert into objpriv (idObj,objType,usr,priv) values (1,1,'ann',1)"));
    const QString png = home.path("map.png");
    const mrv::desktoptest::ToolRun root = home.tool({"map", "--db", home.dbPath(), "--map", "0", "--png", png});
    ASSERT_EQ(root.code, 0) << root.err.toStdString();
    EXPECT_TRUE(root.out.contains("objects=2 placed=1 unplaced=1 hidden=0\n")) << root.out.toStdString();
    // Nothing is written back by the tool.
    EXPECT_EQ(rows("select x,y from objmap where objid=2"), QStringList{"-1|-1"});
    const QImage drawn(png);
    ASSERT_EQ(drawn.size(), QSize(800, 600));
    const QRect camera(200, 100, 32, 32);
    EXPECT_GT(mrv::desktoptest::grabContent(drawn, camera).colours, 3);

    const QString annPng = home.path("ann.png");
    const mrv::desktoptest::ToolRun ann =
        home.tool({"map", "--db", home.dbPath(), "--map", "0", "--user", "ann", "--png", annPng});
    ASSERT_EQ(ann.code, 0) << ann.err.toStdString();
    EXPECT_TRUE(ann.out.contains("objects=2 placed=0 unplaced=1 hidden=1\n")) << ann.out.toStdString();
    const QImage hidden(annPng);
    EXPECT_LE(mrv::desktoptest::grabContent(hidden, camera).colours,
              mrv::desktoptest::grabContent(drawn, QRect(600, 500, 32, 32)).colours);
}

TEST_F(MapLoad, InitInstallsTheDefaultPictureOnce)
{
    QFile::remove(maps::DefaultPicturePath());
    ASSERT_EQ(home.tool({"init"}).code, 0);
    const QImage first(maps::DefaultPicturePath());
    EXPECT_FALSE(first.isNull());
    // One the installer put there stays.
    picture("default.jpg", 64, 48);
    ASSERT_EQ(home.tool({"init"}).code, 0);
    EXPECT_EQ(QImage(maps::DefaultPicturePath()).size(), QSize(64, 48));
}

} // namespace
} // namespace mrv::mapstest
