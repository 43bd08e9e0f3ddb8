// Views on real installations: the built-in layouts a new database holds,
// loading a view (cameras by position, ports, stream addresses, the user's
// rights, the layout's cells), and the interval texts of views and salvos.
#include "TestPeer.h"
#include "ViewsHome.h"

#include "views/VrData.h"

#include "mrvclient/CameraTables.h"

#include "Quillon/C_Cam.h"
#include "camera/WriteTransaction.h"

#include <QSqlDriver>

#include <sqlite3.h>

#include <chrono>
#include <future>
#include <thread>
#include <utility>

using mrv::brennix::Sql;
using mrv::brennix::WriteTransaction;
using mrv::client::NextId;
using mrv::client::WriteWithNextId;
using mrv::client::ViewLoad;
using mrv::client::VrCell;
namespace VrInterval = mrv::client::VrInterval;

namespace {

class Views : public mrv::viewstest::ViewsHome {
protected:
    // A camera with its default profile carrying `stream`.
    void camera(int cod, const QString& name, const QString& brand, const QVariant& port, int stream, int num = 1)
    {
        home.exec(Sql("insert into ref (cod,nm,brnd,mdl,ip,port,rtspport,num,flags,imageproc) "
                      "values (?,?,?,'','10.0.0.7',?,8554,?,0,'')")
                  << cod << name << brand << port << num);
        home.exec(Sql("insert into cxprofiles (camid,id,nm,qu,fs,comp,stream,dispatch) "
                      "values (?,0,'##DEFAULT##',0,25,50,?,0)")
                  << cod << stream);
    }
};

TEST_F(Views, ANewDatabaseHoldsTheBuiltInLayouts)
{
    EXPECT_EQ(home.rows("select cod,nm from rgnm order by cod"),
              (QStringList{"0|1x1", "1|2x2", "2|3x3", "3|4x4", "4|1+5", "5|2+8", "6|3+4"}));
    EXPECT_EQ(home.rows("select cod,count(*) from rgns group by cod order by cod"),
              (QStringList{"0|1", "1|4", "2|9", "3|16", "4|6", "5|10", "6|7"}));
    const QStringList cells = home.rows("select cod,idx,l,t,r,b from rgns where (cod=4 and idx in (0,4)) or "
                                        "(cod=2 and idx=4) or (cod=6 and idx in (2,6)) order by cod,idx");
    EXPECT_EQ(cells, (QStringList{"2|4|0.33|0.33|0.67|0.67", "4|0|0|0|0.67|0.67", "4|4|0.33|0.67|0.67|1",
                                  "6|2|0|0.5|0.5|1", "6|6|0.75|0.75|1|1"}));
}

TEST_F(Views, LoadingAViewBuildsItsCamerasInPositionOrderAndItsCells)
{
    camera(1, "Gate", "HIKVISION", -1, 37);  // H.264 of the third encoder
    camera(2, "Yard", "AXIS", "http", 0);    // a port that is no number
    camera(3, "Door", "MOBOTIX", 8080, 39);   // MxPEG: the channel as it is
    home.exec("insert into vr (cod,nm,rgn,tm) values (4,NULL,1,'2M')");
    for (const char* row : {"4,2,1", "4,3,2", "4,1,3", "4,-5,4", "5,1,1"})
        home.exec(Sql(QStringLiteral("insert into vrcam (cvr,ccam,tm) values (%1)").arg(QLatin1String(row))));

    ViewLoad load(db);
    ASSERT_TRUE(load.LoadViewRow(4));
    EXPECT_EQ(load.Nm, QString());
    EXPECT_EQ(load.Rgn, 1);
    EXPECT_EQ(load.Tm, "2M");
    ASSERT_TRUE(load.LoadViewCameras(4)) << load.lastError.toStdString();
    ASSERT_EQ(load.Cams.size(), 3); // the I/O device of the view is not a camera
    EXPECT_EQ(load.EntryCount, 3);

    struct Expect {
        int cam;
        const char* name;
        int port;
        int encoderChannel; // the channel argument the driver was asked for
        int kind;
    };
    const Expect expected[] = {{2, "Yard", 80, 1, 0}, {3, "Door", 8080, 1, 7}, {1, "Gate", 65535, 33, 5}};
    for (int i = 0; i < 3; ++i) {
        const auto& cam = load.Cams[i];
        const Expect& e = expected[i];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(cam.CamId, e.cam);
        EXPECT_EQ(cam.Nm, e.name);
        EXPECT_EQ(cam.Port, e.port);
        EXPECT_EQ(cam.RTSPPort, 8554);
        EXPECT_EQ(cam.Num, 1);
        // The same driver, set up by hand, gives the address for the
        // channel argument the view must ask for.
        auto driver = mrv::client::modICCTools::NewCam(cam.Brand);
        driver->setModel(QString());
        driver->LoadCfgFromDb();
        driver->setip(QStringLiteral("10.0.0.7"));
        driver->setPort(e.port);
        driver->setRTSPPort(8554);
        driver->setnm(1);
        const auto ch = static_cast<std::uint8_t>(e.encoderChannel);
        const QString want = e.kind == 5   ? driver->H264ConnectionString(ch, true, 0, 25, 50, 0, 0, 0)
                             : e.kind == 7 ? driver->MxPEGConnectionString(ch, 0, 25, 50, 0)
                                           : driver->MJPEGConnectionString(ch, 0, 25, 50, 0);
        EXPECT_FALSE(cam.Url.isEmpty());
        EXPECT_EQ(cam.Url, want);
    }
    // The encoder's channel is not the camera's own.
    auto hik = mrv::client::modICCTools::NewCam(QStringLiteral("HIKVISION"));
    hik->setip(QStringLiteral("10.0.0.7"));
    hik->setPort(65535);
    hik->setnm(1);
    EXPECT_NE(load.Cams[2].Url, hik->H264ConnectionString(1, true, 0, 25, 50, 0, 0, 0));
    EXPECT_EQ(load.Cams[2].Stream, 37);

    load.LoadLayoutCells();
    ASSERT_EQ(load.Cells.size(), 4);
    EXPECT_EQ(load.Cells[0], (VrCell{0, 0, 0.5f, 0.5f, 0}));
    EXPECT_EQ(load.Cells[3], (VrCell{0.5f, 0.5f, 1, 1, 3}));

    // A view without cameras, or without a row, loads nothing.
    ViewLoad empty(db);
    EXPECT_FALSE(empty.LoadViewRow(9));
    EXPECT_FALSE(empty.LoadViewCameras(9));
    EXPECT_TRUE(empty.Cams.isEmpty());
}

TEST_F(Views, OnlyCamerasTheUserMayWatchAreLoadedTheOthersAreSkippedAlone)
{
    for (int cam : {1, 2, 3})
        camera(cam, QStringLiteral("Cam %1").arg(cam), "AXIS", 80, 0);
    home.exec("insert into vr (cod,nm,rgn,tm) values (1,'Hall',1,'5S')");
    for (int cam : {1, 2, 3})
        home.exec(Sql("insert into vrcam (cvr,ccam,tm) values (1,?,?)") << cam << cam);
    // ann may watch live by her role; on camera 2 her rights lack the
    // second live-view bit.
    home.addUser("ann", "Secret#1", 0x400000);
    home.exec("insert into objpriv (idObj,ObjType,usr,priv) values (2,1,'ann',4194304)");

    struct Case {
        const char* user;
        QList<int> cameras;
        int skipped;
    };
    const Case cases[] = {
        {"root", {1, 2, 3}, 0},
        {"ann", {1, 3}, 1},
        {"ghost", {}, 3}, // no rights entry on any camera: every camera is left out, the view still loads
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        ViewLoad load(db);
        load.user = QString::fromLatin1(c.user);
        EXPECT_TRUE(load.LoadViewCameras(1)) << load.lastError.toStdString();
        QList<int> ids;
        for (const auto& cam : load.Cams)
            ids << cam.CamId;
        EXPECT_EQ(ids, c.cameras);
        EXPECT_EQ(load.skipped, c.skipped);
    }
}

TEST_F(Views, ViewPresetsComeFromTheCameraOrTheDatabaseAndCountAsEntries)
{
    mrv::falloway::test::Peer peer;
    ASSERT_GT(peer.port(), 0);
    peer.auth("basic", "op", "pw");
    const QString model = QStringLiteral("SONY SNC-RZ25N");
    // Camera 1 keeps its presets itself; camera 2's positions are rows of the
    // database. Names ending in "ZZZ" (the flag "vr") are the view's.
    home.exec(Sql("insert into ref (cod,nm,brnd,mdl,ip,port,usr,pwd,num,flags,presetmode,imageproc) "
                  "values (1,'Dome','SONY',?,'127.0.0.1',?,'op','pw',1,0,1,''),"
                  "(2,'Mast','SONY',?,'127.0.0.1',?,'op','pw',1,0,0,'')")
              << model << peer.port() << model << peer.port());
    for (int cam : {1, 2})
        home.exec(Sql("insert into cxprofiles (camid,id,nm,qu,fs,comp,stream,dispatch) "
                      "values (?,0,'##DEFAULT##',0,25,50,0,0)")
                  << cam);
    home.exec("insert into refpos (ccam,nm,x,y,z,vr) values (2,'Gate',10,20,30,1),(2,'Roof',1,2,3,0),"
              "(2,'Yard',-5,6,7,1)");
    home.exec("insert into vr (cod,nm,rgn,tm) values (1,'Tour',0,'5S')");
    home.exec("insert into vrcam (cvr,ccam,tm) values (1,1,1),(1,2,2)");
    auto driver = mrv::client::modICCTools::NewCam(QStringLiteral("SONY"));
    driver->setModel(model);
    driver->LoadCfgFromDb();
    driver->setip(QStringLiteral("127.0.0.1"));
    driver->setPort(peer.port());
    driver->setnm(1);
    const QUrl page(driver->PTZGetPresets());
    peer.route((page.path() + (page.hasQuery() ? "?" + page.query(QUrl::FullyEncoded) : QString())).toStdString(),
               200, "a=0&PresetName=1,Gate,2,YardZZZ,3,DockZZZ&b=1");

    ViewLoad load(db);
    ASSERT_TRUE(load.LoadViewCameras(1)) << load.lastError.toStdString();
    ASSERT_EQ(load.Cams.size(), 2);
    using mrv::client::VrPreset;
    EXPECT_EQ(load.Cams[0].Presets, (QList<VrPreset>{{0, 0, 0, "Yard", 2, "P2"}, {0, 0, 0, "Dock", 3, "P3"}}));
    EXPECT_EQ(load.Cams[1].Presets, (QList<VrPreset>{{10, 20, 30, "", 0, ""}, {-5, 6, 7, "", 0, ""}}));
    EXPECT_EQ(load.Cams[0].PresetCount, 2);
    EXPECT_EQ(load.EntryCount, 4);

    // A close asked for while a camera's list was read ends the loading.
    ViewLoad closing(db);
    closing.unloadPending = [] { return true; };
    EXPECT_FALSE(closing.LoadViewCameras(1));
    EXPECT_TRUE(closing.Cams.isEmpty());
}

// Two programs saving views, salvos or layouts at once, each on its own
// connection to the one file: the second starts while the first holds the
// write lock with its id taken, and goes on once it is seen waiting.
TEST_F(Views, WritersSavingAtOnceTakeDistinctIdsAndTheKeyRefusesATakenOne)
{
    struct Case {
        const char* table;
        const char* insert;
        std::int32_t highest;
    };
    const Case cases[] = {{"vr", "insert into vr (cod,nm,rgn) values (?,?,1)", 32767},
                          {"grpvr", "insert into grpvr (cod,nm) values (?,?)", 32767},
                          {"rgnm", "insert into rgnm (cod,nm) values (?,?)", 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        const QString table = QString::fromLatin1(c.table);
        auto store = [&](mrv::brennix::C_DBConnection& on, const QString& name, QString* error,
                         const std::function<void()>& whileLocked = {}) {
            return WriteWithNextId(on, table, c.highest, [&](WriteTransaction& t, std::int32_t id) {
                t.exec(Sql(QString::fromLatin1(c.insert)) << id << name);
                if (whileLocked)
                    whileLocked();
            }, error);
        };

        // The second writer, on a thread of its own, with its waits for the
        // lock seen here (and retried for up to a minute, as the
        // connection's own time-out would).
        struct Waiting {
            std::promise<void> seen;
            bool told = false;
            int tries = 0;
        } waiting;
        auto secondWriter = [&](QString* why) -> std::optional<std::int32_t> {
            mrv::brennix::C_DBConnection second;
            if (!second.ADODBConnection()->open(home.dbPath(), why))
                return std::nullopt;
            const QVariant handle = second.ADODBConnection()->database().driver()->handle();
            sqlite3_busy_handler(*static_cast<sqlite3* const*>(handle.constData()), [](void* data, int) -> int {
                auto* w = static_cast<Waiting*>(data);
                if (!std::exchange(w->told, true))
                    w->seen.set_value();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                return ++w->tries < 12000;
            }, &waiting);
            auto id = store(second, QStringLiteral("second"), why);
            second.CloseDB();
            return id;
        };
        std::future<std::optional<std::int32_t>> later;
        QString error, laterError;
        const auto first = store(db, QStringLiteral("first"), &error, [&] {
            later = std::async(std::launch::async, secondWriter, &laterError);
            EXPECT_EQ(waiting.seen.get_future().wait_for(std::chrono::seconds(120)), std::future_status::ready);
        });
        ASSERT_TRUE(first) << error.toStdString();
        const auto secondId = later.get();
        ASSERT_TRUE(secondId) << laterError.toStdString();
        EXPECT_NE(*first, *secondId);
        EXPECT_EQ(home.rows(QStringLiteral("select nm from %1 where cod in (%2, %3) order by cod")
                                .arg(table).arg(*first).arg(*secondId)),
                  (QStringList{"first", "second"}));

        // A writer that read the id before another one saved, as a batch sent
        // to a remote server does, is refused: the id stays one row's.
        const std::int32_t stale = NextId(db, table);
        EXPECT_EQ(store(db, QStringLiteral("third"), &error), stale) << error.toStdString();
        EXPECT_NE(db.Execute(Sql(QString::fromLatin1(c.insert)) << stale << QStringLiteral("late")), 0);
        EXPECT_EQ(home.rows(QStringLiteral("select nm from %1 where cod=%2").arg(table).arg(stale)),
                  QStringList{"third"});
    }
}

TEST(ViewIntervals, TextsReadAsTheWindowsAndTheDialogReadThem)
{
    struct Case {
        const char* text;
        std::optional<std::int64_t> seconds; // the windows' interval
        VrInterval::Unit unit;               // the dialog's unit
        std::optional<int> number;           // the dialog's number
    };
    using U = VrInterval::Unit;
    const Case cases[] = {
        {"5S", 5, U::Seconds, 5},          {"20m", 1200, U::Minutes, 20}, {"1H", 3600, U::Hours, 1},
        {"2M", 120, U::Minutes, 2},        {"5q", std::nullopt, U::Seconds, 5},
        {"x5", 5, U::Seconds, 20},         {"S", 5, U::Seconds, 20},      {"", 5, U::Seconds, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromLatin1(c.text);
        EXPECT_EQ(VrInterval::Seconds(text), c.seconds);
        EXPECT_EQ(VrInterval::UnitOf(text), c.unit);
        EXPECT_EQ(VrInterval::Number(text), c.number);
    }
    EXPECT_EQ(VrInterval::Text(2, U::Minutes), "2M");
    EXPECT_EQ(VrInterval::Text(60, U::Seconds), "60S");
}

} // namespace
