// The camera and I/O device records on a real shared database file:
// round trips with child rows, code allocation, transactions that write all
// or nothing, concurrent writers in separate processes, the camera
// definition file and the MAC lookup.
#include "TestHome.h"

#include "camera/C_DBCam.h"
#include "camera/C_DBIODevice.h"
#include "database/C_DBConnection.h"
#include "database/C_Rcd.h"
#include "database/CGlobal.h"
#include "database/SharedDatabase.h"
#include "network/C_MacCam.h"
#include "records/Convert.h"

#include "mrv/platform/SuiteUser.h"
#include "mrv/platform/SiteFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <set>
#include <mrv/test/TestPaths.h>

using namespace mrv::brennix;
using mrv::brennix::test::TestHome;

namespace {

const QString kPtzModel = QStringLiteral("AXIS Q6135-LE PTZ Network Camera"); // PTZ, I/O, default resolution 3

// Stored as "1#0.5#0#10#240#2.2". The level and the gamma have decimals on purpose: the locale
// test uses these values too, and whole numbers would not show a wrong separator.
void setImageProcessing(C_DBCam& cam)
{
    cam.ImageProc = true;
    cam.EQUProc = true;
    cam.equLevel = 0.5;
    cam.BlackPoint = 10;
    cam.WhitePoint = 240;
    cam.Gamma = 2.2;
}

// Gives each test its own database file with an open connection. The version is process-wide
// state: SetUp sets it through one CGlobal and TearDown resets it through another, so that a later
// test does not inherit 70.
class CameraRecordTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CGlobal g;
        // Set before the file is created and opened, so that both happen under the version the
        // tests expect.
        g.setVersion(70);
        g.setRevision(63);
        file_ = home_.path(QStringLiteral("vureda.ddd"));
        ASSERT_TRUE(SharedDatabase::create(file_));
        open();
    }
    void TearDown() override { CGlobal().setVersion(0); }

    void open() { ASSERT_TRUE(conn_.ADODBConnection()->open(file_)); }
    // A failed ASSERT in a helper returns from the helper only. The test is marked as failed, but
    // its body carries on with the next statement.
    void exec(const QString& sql) { ASSERT_EQ(conn_.Execute(sql), 0) << sql.toStdString(); }
    // Puts a whole result into one text, cells joined by ',' and rows by ';', so a test can
    // compare it in one go. NULL shows as an empty cell, and no rows give an empty text. It uses
    // EXPECT because ASSERT cannot stand in a function that returns a value.
    QString query(const QString& sql)
    {
        C_Rcd rcd;
        EXPECT_EQ(rcd.OpenRcd(sql, conn_), 0) << sql.toStdString();
        QStringList rows;
        for (; !rcd.RECEOF(); rcd.MoveNext()) {
            QStringList cells;
            for (int f = 0; f < rcd.FieldsCount(); ++f)
                cells << rcd.Values(f).toString();
            rows << cells.join(QLatin1Char(','));
        }
        return rows.join(QLatin1Char(';'));
    }

    // A camera with something in every child table.
    void fill(C_DBCam& cam)
    {
        // Binds the camera to the fixture's connection. A caller with a connection of its own has
        // to call setDBConn again after fill, as the forked writers do.
        cam.setDBConn(&conn_);
        cam.Brand = QStringLiteral("AXIS");
        cam.setModel(kPtzModel);
        cam.Nm = QStringLiteral("O'Hara gate");
        cam.nmx = QStringLiteral("second");
        cam.ip = QStringLiteral("192.0.2.7");
        // The highest port, which does not fit a signed 16-bit column as it is; the row holds -1.
        cam.Port = 65535;
        cam.num = 1;
        cam.usr = QStringLiteral("admin");
        cam.Pwd = QStringLiteral("pa'ss");
        cam.Path = QStringLiteral("/srv/rec");
        cam.um = 0.5f;
        cam.al = true;
        cam.Wm = true;
        cam.WMSC = 12345;
        cam.WvLoop = false;
        cam.Flags = 9;
        // These five stream settings differ from what a load gives at version 70, where profile 0
        // supplies them. That difference shows which of the two places a loaded value came from.
        cam.fs = 12;
        cam.Qu = 1;
        cam.comp = 30;
        cam.stream = 5;
        cam.Dispatch = true;
        setImageProcessing(cam); // 1#0.5#0#10#240#2.2
        cam.WhenExpired = 4;
        cam.RTSPPort = 8554;
        cam.setIdBytes({0x02, 0x00, 0x00, 0x12, 0x34, 0x56, 0, 0});
        for (int i = 0; i < 2; ++i) {
            auto p = std::make_shared<C_Positions>();
            p->Nm = QStringLiteral("preset %1").arg(i);
            p->X = 10 + i;
            p->y = -20;
            p->z = 300;
            // Only the second preset has it set, so a comparison notices presets that come back in
            // the wrong order.
            p->vr = i == 1;
            cam.positionsCll().Add(p, QStringLiteral("P%1").arg(i));
        }
        auto a = std::make_shared<C_Actvs>();
        a->Nm = QStringLiteral("siren");
        a->actv = 7;
        cam.actvsCll().Add(a);
        auto extra = std::make_shared<C_CxProfile>();
        extra->Nm = QStringLiteral("mobile");
        // Not a stored id yet: saving gives this profile the next one, which is 1 because the
        // model's default profile takes 0.
        extra->ProfileId = -1;
        extra->FrameRate = 4;
        extra->Flags = 6;
        extra->RemoteDefault = true;
        cam.CxProfilesCll().Add(extra, QStringLiteral("knew"));
        cam.PrivChanged = true;
        auto priv = std::make_shared<c_UserPriv>();
        priv->usr = QStringLiteral("root");
        priv->priv = 3;
        cam.UserPrivCll().Add(priv, QStringLiteral("kroot"));
    }

    TestHome home_;
    QString file_;
    C_DBConnection conn_;
};

// Compares two cameras field by field. Activations and analysis profiles are compared by number
// only, and a preset's y and z are left out, so a test that cares about those must check them
// itself.
void expectSame(C_DBCam& a, C_DBCam& b)
{
    EXPECT_EQ(a.DbCamId, b.DbCamId);
    EXPECT_EQ(a.Nm, b.Nm);
    EXPECT_EQ(a.nmx, b.nmx);
    EXPECT_EQ(a.idBytes(), b.idBytes());
    EXPECT_EQ(a.Brand, b.Brand);
    EXPECT_EQ(a.Model(), b.Model());
    EXPECT_EQ(a.ip, b.ip);
    EXPECT_EQ(a.Port, b.Port);
    EXPECT_EQ(a.usr, b.usr);
    EXPECT_EQ(a.Pwd, b.Pwd);
    EXPECT_EQ(a.fs, b.fs);
    EXPECT_EQ(a.Qu, b.Qu);
    EXPECT_EQ(a.comp, b.comp);
    EXPECT_EQ(a.stream, b.stream);
    EXPECT_EQ(a.Dispatch, b.Dispatch);
    EXPECT_EQ(a.Path, b.Path);
    EXPECT_EQ(a.um, b.um);
    EXPECT_EQ(a.al, b.al);
    EXPECT_EQ(a.Wm, b.Wm);
    EXPECT_EQ(a.WMSC, b.WMSC);
    EXPECT_EQ(a.Flags, b.Flags);
    EXPECT_EQ(a.ImageProc, b.ImageProc);
    EXPECT_EQ(a.equLevel, b.equLevel);
    EXPECT_EQ(a.BlackPoint, b.BlackPoint);
    EXPECT_EQ(a.WhitePoint, b.WhitePoint);
    EXPECT_EQ(a.Gamma, b.Gamma);
    EXPECT_EQ(a.WhenExpired, b.WhenExpired);
    EXPECT_EQ(a.RTSPPort, b.RTSPPort);
    // The counts are asserted, not just expected, because the loop below asks b for every index of
    // a. The collections count from 1.
    ASSERT_EQ(a.positionsCll().Count(), b.positionsCll().Count());
    for (int i = 1; i <= a.positionsCll().Count(); ++i) {
        EXPECT_EQ(a.positionsCll().Item(i)->Nm, b.positionsCll().Item(i)->Nm);
        EXPECT_EQ(a.positionsCll().Item(i)->X, b.positionsCll().Item(i)->X);
        EXPECT_EQ(a.positionsCll().Item(i)->vr, b.positionsCll().Item(i)->vr);
    }
    ASSERT_EQ(a.actvsCll().Count(), b.actvsCll().Count());
    ASSERT_EQ(a.CxProfilesCll().Count(), b.CxProfilesCll().Count());
    for (int i = 1; i <= a.CxProfilesCll().Count(); ++i) {
        EXPECT_EQ(a.CxProfilesCll().Item(i)->ProfileId, b.CxProfilesCll().Item(i)->ProfileId);
        EXPECT_EQ(a.CxProfilesCll().Item(i)->FrameRate, b.CxProfilesCll().Item(i)->FrameRate);
    }
    EXPECT_EQ(a.IVProfilesCll().Count(), b.IVProfilesCll().Count());
}

TEST_F(CameraRecordTest, AddedCameraLoadsBackWithItsChildRows)
{
    C_DBCam cam;
    fill(cam);
    ASSERT_EQ(cam.AddCamToDb(), 0) << cam.lastError().toStdString();
    // The first camera gets code 0 although ref is not empty: a new database already holds a row
    // with code -1.
    EXPECT_EQ(cam.DbCamId, 0);
    // What other programs read with their own queries.
    EXPECT_EQ(query("select nm,port,pwd,imageproc from ref where cod=0").toStdString(),
              "O'Hara gate,-1,pa'ss,1#0.5#0#10#240#2.2");
    // Profile 0 has fs 5, not the camera's 12: the default profile was written with its own
    // settings.
    EXPECT_EQ(query("select id,nm,fs from cxprofiles where camid=0 order by id"),
              QStringLiteral("0,##DEFAULT##,5;1,mobile,4"));

    C_DBCam loaded;
    loaded.setDBConn(&conn_);
    ASSERT_EQ(loaded.LoadCamera(0), 0);
    // Profile 0 carries the stream settings; the record's own were not stored
    // with the default profile the model gave it.
    EXPECT_EQ(loaded.fs, 5);
    // Turns the camera that was saved into what the load should give: the stream settings of the
    // default profile replace 12, 1, 30, 5 and true.
    cam.fs = 5;
    cam.Qu = 2;
    cam.comp = 50;
    cam.stream = 0;
    cam.Dispatch = false;
    // Item 1 is the default profile that setModel added, so the profile from fill is item 2. It
    // went in with id -1 and its row has id 1.
    cam.CxProfilesCll().Item(2)->ProfileId = 1;
    expectSame(cam, loaded);
    EXPECT_EQ(loaded.UserPrivCll().Item(QStringLiteral("kroot"))->priv, 3);

    // An update goes through profile 0 and rewrites every child table.
    loaded.fs = 10;
    loaded.Nm = QStringLiteral("renamed");
    // Removes the first preset. If the update only added or changed rows, the old one would come
    // back and the counts in expectSame would differ.
    loaded.positionsCll().Remove(1);
    ASSERT_EQ(loaded.UpdateCam(), 0);
    C_DBCam again;
    again.setDBConn(&conn_);
    ASSERT_EQ(again.LoadCamera(0), 0);
    EXPECT_EQ(again.fs, 10);
    // The setting for remote viewers follows the profile's when the camera is loaded.
    EXPECT_EQ(again.Rmtfs, 10);
    expectSame(loaded, again);
}

TEST_F(CameraRecordTest, CodesAreAllocatedAboveAndBelowTheStoredOnes)
{
    // A normal camera gets the highest stored code plus one, a dummy the lowest minus one, within
    // the 16-bit range. With just the built-in row -1 that gives 0 for a normal camera, while a
    // dummy starts at -3: code -2 is skipped, and activations of I/O devices are stored under it.
    // At 32767 or -32768 no code is left, and the add is refused.
    struct Case {
        QList<int> stored;
        bool dummy;
        int expected; // -1: refused
    } cases[] = {
        {{}, false, 0},    {{}, true, -3},       {{7}, false, 8},   {{-5}, true, -6},
        {{32767}, false, -1}, {{3, -32768}, true, -1},
    };
    for (const auto& c : cases) {
        // Keeps the row that every new database has, since the expected codes count from it.
        exec("delete from ref where cod<>-1");
        for (int code : c.stored)
            exec(QStringLiteral("insert into ref (cod,rtspport) values (%1,554)").arg(code));
        C_DBCam cam;
        cam.setDBConn(&conn_);
        cam.Brand = QStringLiteral("AXIS");
        cam.setModel(QStringLiteral("AXIS 211 Network Camera"));
        const int result = cam.AddCamToDb(c.dummy);
        if (c.expected == -1) {
            EXPECT_EQ(result, -1);
            // A refused camera keeps the code -1, so it cannot be taken for a stored one.
            EXPECT_EQ(cam.DbCamId, -1);
        } else {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(cam.DbCamId, c.expected);
        }
    }
}

TEST_F(CameraRecordTest, AFailingStatementWritesNothing)
{
    // Makes a late step of the save fail: any insert into refrgns aborts. The camera therefore
    // needs a region, or the trigger would never fire.
    exec("create trigger refuse_regions before insert on refrgns begin select raise(abort, 'refused'); end");
    C_DBCam cam;
    fill(cam);
    cam.rgnsCll().Add(std::make_shared<C_Rgns>());
    EXPECT_EQ(cam.AddCamToDb(), -1);
    EXPECT_EQ(cam.DbCamId, -1);
    // The one row left is the built-in one with code -1, so the camera's own row was rolled back
    // along with its presets.
    EXPECT_EQ(query("select count(*) from ref"), QStringLiteral("1"));
    EXPECT_EQ(query("select count(*) from refpos"), QStringLiteral("0"));

    // An update that fails half-way leaves the stored camera as it was.
    exec("drop trigger refuse_regions");
    // Without a region the same camera can be stored, which gives the failing update below
    // something to damage.
    cam.rgnsCll().Clear();
    ASSERT_EQ(cam.AddCamToDb(), 0);
    exec("create trigger refuse_regions before insert on refrgns begin select raise(abort, 'refused'); end");
    cam.Nm = QStringLiteral("changed");
    // With the presets cleared, a half-done update would leave none in refpos. Finding 2
    // afterwards proves that the deletion was rolled back as well.
    cam.positionsCll().Clear();
    cam.rgnsCll().Add(std::make_shared<C_Rgns>());
    EXPECT_EQ(cam.UpdateCam(), -1);
    EXPECT_EQ(query("select nm from ref where cod=0"), QStringLiteral("O'Hara gate"));
    EXPECT_EQ(query("select count(*) from refpos where ccam=0"), QStringLiteral("2"));
}

TEST_F(CameraRecordTest, ConcurrentWritersGetTheirOwnCodesAndRows)
{
    constexpr int kWriters = 4, kCameras = 6, kDevices = 3;
    // An SQLite connection must not be carried over a fork, so the parent closes its own and each
    // child opens one. The parent opens it again once all the children have ended.
    conn_.CloseDB();
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Becomes the exit status of the child, which is how the parent learns of failures:
            // gtest results recorded in a child would be lost.
            int failures = 0;
            {
                // The block ends before _exit, because _exit runs no destructors: the cameras and
                // the connection must be gone by then. _exit also keeps the child from returning
                // into the test runner and going on with the other tests.
                C_DBConnection conn;
                if (!conn.ADODBConnection()->open(file_))
                    ::_exit(10);
                for (int i = 0; i < kCameras; ++i) {
                    C_DBCam cam;
                    fill(cam);
                    // fill has just bound the camera to the fixture's connection, which is closed.
                    cam.setDBConn(&conn);
                    cam.Nm = QStringLiteral("w%1-c%2").arg(w).arg(i);
                    // Names the presets after their camera, so the join below can find presets
                    // that ended up under another writer's camera.
                    for (const auto& p : cam.positionsCll())
                        p->Nm = cam.Nm;
                    failures += cam.AddCamToDb() != 0;
                    // A dummy camera too: codes below zero are raced for as well.
                    failures += cam.AddCamToDb(true) != 0;
                }
                for (int i = 0; i < kDevices; ++i) {
                    C_DBIODevice dev;
                    dev.setDBConn(&conn);
                    dev.Nm = QStringLiteral("w%1-d%2").arg(w).arg(i);
                    for (int n = 0; n < 2; ++n) {
                        auto in = std::make_shared<C_Inputs>();
                        in->Nm = dev.Nm;
                        in->innum = n;
                        dev.inputsCll().Add(in);
                    }
                    failures += dev.AddDevToDb() != 0;
                }
                conn.CloseDB();
            }
            ::_exit(failures);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // WEXITSTATUS means something only after a normal exit, so WIFEXITED is asked first; a
        // child killed by a signal fails here too.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer failures: " << WEXITSTATUS(status);
    }
    open();
    // 4 writers with 6 cameras each make 24 codes from 0 up, and as many dummies below -1. A code
    // given out twice would have failed one of the inserts or left fewer rows.
    EXPECT_EQ(query("select count(*) from ref where cod>=0"), QString::number(kWriters * kCameras));
    EXPECT_EQ(query("select count(*) from ref where cod<-1"), QString::number(kWriters * kCameras));
    // Each camera's presets carry its own name: no writer replaced another's rows.
    EXPECT_EQ(query("select count(*) from refpos p join ref r on r.cod=p.ccam where p.nm<>r.nm"), QStringLiteral("0"));
    // 24 normal and 24 dummy cameras with 2 presets each make 96.
    EXPECT_EQ(query("select count(*) from refpos"), QString::number(kWriters * kCameras * 2 * 2));
    // 12 devices plus the virtual module that a new database holds under code 0.
    EXPECT_EQ(query("select count(*) from netzemb"), QString::number(kWriters * kDevices + 1));
    EXPECT_EQ(query("select count(*) from vzembin v join netzemb d on d.cod=v.devid where v.name<>d.nm"),
              QStringLiteral("0"));
    // 12 devices with 2 inputs each make 24. The ids of inputs go downwards from zero and are
    // shared by all devices, so the writers race for these as well.
    EXPECT_EQ(query("select count(*) from vzembin where id<0"), QString::number(kWriters * kDevices * 2));
}

TEST_F(CameraRecordTest, LoadingAnotherCameraKeepsNothingOfThePrevious)
{
    // The uuid is in upper case here and in lower case in the camera's address, so the lookup has
    // to ignore case.
    exec("insert into onvifdevices (uuid,addr,port) values ('1A2B-C3','192.168.1.9',8080)");
    exec("insert into ref (cod,nm,brnd,mdl,ip,port,flags,wvl,audio,imageproc,rtspport) values "
         "(4,'onvif','ONVIF','x','ONVIF(1a2b-c3)',80,0,0,393344,'1#1.5#1#254#1#10',554)");
    exec("insert into ref (cod,nm,brnd,mdl,ip,port,flags,imageproc,rtspport) values "
         "(5,'plain','AXIS','y','h',-5536,0,'1#2#3',554)");
    exec("insert into cxprofiles (camid,id,fs,qu,comp,stream,dispatch) values (4,0,12,2,30,5,1)");
    // One object loads both cameras in turn. Whatever the second row does not supply must fall
    // back to its default and not stay as the first load left it.
    C_DBCam cam;
    cam.setDBConn(&conn_);
    ASSERT_EQ(cam.LoadCamera(4), 0);
    // The address and port come from the device's row: 8080 replaces the 80 of the camera's row,
    // while ip keeps the text as stored.
    EXPECT_EQ(cam.ZudPPTm, QStringLiteral("192.168.1.9"));
    EXPECT_EQ(cam.Port, 8080);
    EXPECT_EQ(cam.ip, QStringLiteral("ONVIF(1a2b-c3)"));
    EXPECT_EQ(cam.RXVol, 128);
    EXPECT_EQ(cam.TXVol, 0);
    EXPECT_TRUE(cam.TXMute);
    EXPECT_TRUE(cam.Audio);
    EXPECT_FALSE(cam.RXMute);
    EXPECT_TRUE(cam.ImageProc);
    // The row has 1.5, 254, 1 and 10 for these four, and none of them is taken over: each loads as
    // its default, while the switch in the first field still counts.
    EXPECT_EQ(cam.equLevel, 0);
    EXPECT_EQ(cam.BlackPoint, 0);
    EXPECT_EQ(cam.WhitePoint, 255);
    EXPECT_EQ(cam.Gamma, 1);
    EXPECT_EQ(cam.fs, 12);
    EXPECT_TRUE(cam.Dispatch);
    EXPECT_EQ(cam.RmtQu, 2);

    ASSERT_EQ(cam.LoadCamera(5), 0);
    // The column holds -5536, and -5536 + 65536 = 60000.
    EXPECT_EQ(cam.Port, 60000);
    EXPECT_EQ(cam.ZudPPTm, QString());
    // "1#2#3" has three fields instead of six, so the whole setting is ignored, even though the
    // first field says on.
    EXPECT_FALSE(cam.ImageProc);
    // Camera 5 has no profile rows, so its stream settings are defaults and not the 12 and true of
    // camera 4.
    EXPECT_EQ(cam.fs, 5);
    EXPECT_FALSE(cam.Dispatch);
    EXPECT_EQ(cam.RXVol, 0);
    EXPECT_TRUE(cam.WvLoop);
    EXPECT_EQ(cam.CxProfilesCll().Count(), 0);

    EXPECT_EQ(cam.LoadCamera(99), -1);
    // An ONVIF address without its closing bracket names no device, and the load fails instead of
    // using the text as a host name.
    exec("update ref set ip='ONVIF(' where cod=5");
    EXPECT_EQ(cam.LoadCamera(5), -1);
}

// Rows written by other programs or by hand may leave Null what the suite's
// own writers always fill: each such column reads as its default, and the
// camera with its profiles loads.
TEST_F(CameraRecordTest, NullColumnsReadAsTheirDefaults)
{
    // The tables as another program keeps them: no defaults, nothing
    // required, and ref with the stream columns of older generations.
    for (const char* table : {"ref", "cxprofiles", "ivprofiles", "onvifdevices"}) {
        // In SQLite, "create table as select" copies columns and rows but no keys, defaults or NOT
        // NULL rules. The copy then takes the old table's name.
        exec(QStringLiteral("create table plain as select * from %1").arg(QLatin1String(table)));
        exec(QStringLiteral("drop table %1").arg(QLatin1String(table)));
        exec(QStringLiteral("alter table plain rename to %1").arg(QLatin1String(table)));
    }
    for (const char* column : {"fs", "qu", "comp", "stream"})
        exec(QStringLiteral("alter table ref add column %1 smallint").arg(QLatin1String(column)));

    using Field = int (*)(C_DBCam&);
    // Each case names the version to load under, the statements that put NULL in place, and the
    // field that must then show its default. The field is read through a plain function pointer,
    // so the lambdas cannot capture anything. The two cases with version 60 read the stream
    // settings from ref, those with version 70 from profile 0.
    struct Case {
        int version;
        QStringList written; // what the other program left Null
        Field field;
        int expected;
    } cases[] = {
        {70, {"update ref set flags=NULL"}, [](C_DBCam& c) -> int { return c.Flags; }, 0},
        {70, {"update ref set rtspport=NULL"}, [](C_DBCam& c) -> int { return c.RTSPPort; }, 554},
        {70, {"update ref set port=NULL"}, [](C_DBCam& c) -> int { return c.Port; }, 80},
        {70, {"update ref set whenexpired=NULL"}, [](C_DBCam& c) -> int { return c.WhenExpired; }, -1},
        // An ONVIF device noted without its port is reached at the camera's.
        {70,
         {"update ref set ip='ONVIF(ab-1)'", "insert into onvifdevices (uuid,addr) values ('AB-1','10.0.0.9')"},
         [](C_DBCam& c) -> int { return c.Port; },
         8080},
        {70,
         {"insert into prms (nm,val) values ('SQLSERVER','1')", "update ref set refid=NULL"},
         [](C_DBCam& c) -> int { return c.idBytes()[0]; },
         0},
        {70, {"update cxprofiles set comp=NULL where id=0"}, [](C_DBCam& c) -> int { return c.comp; }, 50},
        {70,
         {"update cxprofiles set fs=NULL,qu=NULL,stream=NULL,flags=NULL,remotedefault=NULL where id=0",
          "update cxprofiles set fs=NULL,qu=NULL,comp=NULL,stream=NULL,flags=NULL,remotedefault=NULL,dispatch=NULL "
          "where id=3"},
         [](C_DBCam& c) -> int { return c.CxProfilesCll().Count(); },
         2},
        {70,
         {"update ivprofiles set profid=NULL,proctype=NULL"},
         [](C_DBCam& c) -> int { return c.IVProfilesCll().Count(); },
         1},
        {60, {"update ref set comp=NULL"}, [](C_DBCam& c) -> int { return c.comp; }, 50},
        {60, {"update ref set stream=NULL"}, [](C_DBCam& c) -> int { return c.stream; }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written.join(QStringLiteral("; ")).toStdString());
        CGlobal().setVersion(static_cast<std::int16_t>(c.version));
        // Every case starts from the same rows. The last entry is a table name with a condition,
        // which removes just the SQLSERVER setting and leaves the other rows of prms alone.
        for (const char* table : {"ref", "cxprofiles", "ivprofiles", "onvifdevices", "prms where nm='SQLSERVER'"})
            exec(QStringLiteral("delete from %1").arg(QLatin1String(table)));
        // The values differ from the defaults, such as flags 3, port 8080 and comp 30. Otherwise a
        // column that was never set to NULL would pass as well.
        exec("insert into ref (cod,refid,nm,brnd,mdl,ip,port,flags,audio,imageproc,whenexpired,rtspport,fs,qu,comp,"
             "stream) values (3,258,'c','AXIS','AXIS 211 Network Camera','h',8080,3,0,'',7,8554,10,1,30,3)");
        exec("insert into cxprofiles (camid,id,nm,fs,qu,comp,stream,flags,remotedefault,dispatch) values "
             "(3,0,'main',12,2,30,5,15,0,0),(3,3,'second',4,0,20,3,6,1,0)");
        exec("insert into ivprofiles (camid,profid,proctype,confname,params) values (3,1,2,'motion','0')");
        for (const QString& statement : c.written)
            exec(statement);
        C_DBCam cam;
        cam.setDBConn(&conn_);
        ASSERT_EQ(cam.LoadCamera(3), 0);
        EXPECT_EQ(c.field(cam), c.expected);
    }
}

TEST_F(CameraRecordTest, SqlServerModeKeepsTheMacAsAnInteger)
{
    // Switches the storage form of the MAC and has to be there before the camera is saved.
    exec("insert into prms (nm,val) values ('SQLSERVER','1')");
    C_DBCam cam;
    cam.setDBConn(&conn_);
    cam.Brand = QStringLiteral("AXIS");
    cam.setModel(QStringLiteral("AXIS 211 Network Camera"));
    cam.setIdBytes({0x02, 0x01, 0, 0, 0, 0, 0x7f, 0x7f});
    ASSERT_EQ(cam.AddCamToDb(), 0);
    // The lowest byte comes first: 0x02 + 0x01 * 256 = 258.
    EXPECT_EQ(query("select refid from ref where cod=0"), QStringLiteral("258"));
    C_DBCam loaded;
    loaded.setDBConn(&conn_);
    ASSERT_EQ(loaded.LoadCamera(0), 0);
    // Only the six bytes of the MAC survive; the two 0x7f at the end come back as 0.
    EXPECT_EQ(loaded.idBytes(), (std::array<std::uint8_t, 8>{0x02, 0x01, 0, 0, 0, 0, 0, 0}));
}

TEST_F(CameraRecordTest, DefinitionFileRoundTripsByteExact)
{
    C_DBCam cam;
    fill(cam);
    // These lengths test the edges of the fixed fields: 300 characters are more than the 256 of
    // the name, 32 fill the brand to its last byte with no room for a terminator, and the empty
    // address must become all zero bytes.
    cam.Nm = QString(300, QLatin1Char('n'));
    cam.Brand = QString(32, QLatin1Char('B'));
    cam.ip = QString();
    cam.Port = 65535;
    const QString a = home_.path("a.rcm"), b = home_.path("b.rcm");
    QFile old(a);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // Longer than the 557 bytes of a definition, so leftovers of the old file would show in the
    // size.
    old.write(QByteArray(900, 'x')); // replaced completely
    old.close();
    ASSERT_EQ(cam.SaveToFile(a), 0);

    QFile f(a);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The layout adds up to 8 bytes of id, 256 of name, 32 of brand from 264, 128 of model from
    // 296, 128 of address from 424, and 5 more from 552.
    ASSERT_EQ(bytes.size(), 557);
    EXPECT_EQ(bytes.mid(0, 8), QByteArray::fromHex("0200001234560000"));
    EXPECT_EQ(bytes.mid(264, 32), QByteArray(32, 'B'));
    EXPECT_EQ(bytes.mid(424, 128), QByteArray(128, '\0'));
    // Port 65535 as four bytes, lowest first, followed by num 1 in one byte.
    EXPECT_EQ(bytes.mid(552, 5), QByteArray::fromHex("ffff000001"));

    C_DBCam loaded;
    // The file holds no user name, so loading must leave this one alone.
    loaded.usr = QStringLiteral("kept");
    ASSERT_EQ(loaded.LoadFromFile(a), 0);
    // The name was cut to the 256 characters that fit.
    EXPECT_EQ(loaded.Nm, QString(256, QLatin1Char('n')));
    EXPECT_EQ(loaded.Brand, cam.Brand);
    EXPECT_EQ(loaded.Model(), kPtzModel);
    EXPECT_EQ(loaded.usr, QStringLiteral("kept"));
    ASSERT_EQ(loaded.SaveToFile(b), 0);
    QFile g(b);
    ASSERT_TRUE(g.open(QIODevice::ReadOnly));
    EXPECT_EQ(g.readAll(), bytes);

    // Not a definition file: a wrong length or no file at all changes nothing.
    QFile shortFile(home_.path("short.rcm"));
    ASSERT_TRUE(shortFile.open(QIODevice::WriteOnly));
    // One byte short of a full definition.
    shortFile.write(bytes.left(556));
    shortFile.close();
    C_DBCam untouched;
    untouched.Nm = QStringLiteral("mine");
    EXPECT_EQ(untouched.LoadFromFile(home_.path("short.rcm")), -1);
    EXPECT_EQ(untouched.LoadFromFile(home_.path("missing.rcm")), -1);
    EXPECT_EQ(untouched.Nm, QStringLiteral("mine"));
    // A load that fails must not have set some of the fields already: the port is still that of a
    // new object.
    EXPECT_EQ(untouched.Port, 0);
}

// The definition beside a recording is a file of the site: an operator's
// program writes it (a download, an edge fetch, a viewer's recording) for
// the service and the other operators to read, whatever its umask; one
// written over an old file too.
TEST_F(CameraRecordTest, TheDefinitionFileIsTheSuitesGroupsWhateverTheUmask)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving the suite's group takes root or a member";
    std::string error;
    ASSERT_TRUE(mrv::platform::ensureSuiteUser(&error)) << error;
    C_DBCam cam;
    fill(cam);
    const QString file = home_.path("cam.rcm");
    for (const bool over : {false, true}) {
        SCOPED_TRACE(over);
        // This mask would take the write right from the group, so a mode of 0660 proves that the
        // rights are set explicitly. It is put back right after the save, before an ASSERT can
        // leave the test. The variable hides the function's name, hence the "::".
        const mode_t umask = ::umask(0022);
        const std::int16_t saved = cam.SaveToFile(file);
        ::umask(umask);
        ASSERT_EQ(saved, 0);
        struct stat st {};
        ASSERT_EQ(::stat(file.toLocal8Bit().constData(), &st), 0);
        // ensureSuiteUser succeeded above, so the optional group has a value here.
        EXPECT_EQ(st.st_gid, *mrv::platform::suiteGroup());
        // The mask also covers the set-id and sticky bits, which must be clear.
        EXPECT_EQ(st.st_mode & 07777, 0660u);
    }
}

// A definition that cannot be written is -1, and leaves nothing behind: no
// file, nor a half-written one aside.
TEST_F(CameraRecordTest, ADefinitionThatCannotBeWrittenIsMinusOne)
{
    C_DBCam cam;
    fill(cam);
    QFile plain(home_.path("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    ASSERT_TRUE(QDir().mkpath(home_.path("folder.rcm")));
    // Three ways to fail: the folder does not exist, a plain file stands where the folder should
    // be, and the target itself is a folder.
    for (const QString& target : {home_.path("missing/a.rcm"), home_.path("plain/a.rcm"), home_.path("folder.rcm")}) {
        // Hidden entries are listed as well, because a temporary file left behind could have a
        // name that starts with a dot.
        const QStringList before = QDir(home_.root()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        EXPECT_EQ(cam.SaveToFile(target), -1) << target.toStdString();
        EXPECT_EQ(QDir(home_.root()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before)
            << target.toStdString();
    }
    EXPECT_TRUE(QFileInfo(home_.path("folder.rcm")).isDir());
}

TEST_F(CameraRecordTest, DeviceWithActivationsAndInputsLoadsBack)
{
    // Inputs of another device hold ids down to -7.
    exec("insert into vzembin (id,name,camid,devid,intype,innum) values (-7,'other',-1,40,0,1)");
    C_DBIODevice dev;
    dev.setDBConn(&conn_);
    dev.Brand = QStringLiteral("MOXA");
    dev.Model = QStringLiteral("E2210");
    dev.Nm = QStringLiteral("Door's box");
    dev.ip = QStringLiteral("192.0.2.9");
    dev.Port = 65535;
    dev.al = true;
    for (int i = 0; i < 2; ++i) {
        auto a = std::make_shared<C_Actvs>();
        a->Nm = QStringLiteral("out%1").arg(i);
        a->actv = i + 1;
        dev.actvsCll().Add(a);
    }
    for (int i = 0; i < 3; ++i) {
        auto in = std::make_shared<C_Inputs>();
        in->Nm = QStringLiteral("in%1").arg(i);
        in->innum = i;
        dev.inputsCll().Add(in);
    }
    ASSERT_EQ(dev.AddDevToDb(), 0) << dev.lastError().toStdString();
    EXPECT_EQ(dev.DbDevID, 1); // the virtual module holds code 0
    EXPECT_EQ(query("select port,al from netzemb where cod=1"), QStringLiteral("-1,1"));
    // Activations of a device share the table with those of cameras; the code -2 in ccam marks
    // them as a device's.
    EXPECT_EQ(query("select ccam,actv from refactvs order by actv"), QStringLiteral("-2,1;-2,2"));
    // Input ids are unique over all devices and continue below the lowest one: -7 is taken, so the
    // three get -8, -9 and -10.
    EXPECT_EQ(query("select id from vzembin where devid=1 order by id desc"), QStringLiteral("-8;-9;-10"));

    C_DBIODevice loaded;
    loaded.setDBConn(&conn_);
    ASSERT_EQ(loaded.LoadDevice(1), 0);
    EXPECT_EQ(loaded.Nm, dev.Nm);
    EXPECT_EQ(loaded.Port, 65535);
    EXPECT_TRUE(loaded.al);
    EXPECT_EQ(loaded.actvsCll().Count(), 2);
    ASSERT_EQ(loaded.inputsCll().Count(), 3);
    EXPECT_EQ(loaded.inputsCll().Item(3)->innum, 2);

    // The properties object comes from the program's factory and is loaded
    // with the device's brand and model.
    struct Recorded : IODeviceProperties {
        std::vector<std::string> calls;
        void setBrand(const std::string& b) override { calls.push_back("brand " + b); }
        void setModel(const std::string& m) override { calls.push_back("model " + m); }
        void LoadProperties() override { calls.push_back("load"); }
    };
    auto recorded = std::make_shared<Recorded>();
    setIODevicePropertiesFactory([recorded] { return recorded; });
    C_DBIODevice withProps;
    withProps.setDBConn(&conn_);
    ASSERT_EQ(withProps.LoadDevice(1), 0);
    // The factory is global, so it is removed again before other devices are loaded and get the
    // recorder too.
    setIODevicePropertiesFactory({});
    EXPECT_EQ(&withProps.DevProps(), recorded.get());
    EXPECT_EQ(recorded->calls, (std::vector<std::string>{"brand MOXA", "model E2210", "load"}));

    // With the inputs cleared, the update has to delete their rows and not merely skip writing
    // them.
    loaded.inputsCll().Clear();
    loaded.Port = 8080;
    loaded.al = false;
    ASSERT_EQ(loaded.UpdateDev(), 0);
    EXPECT_EQ(query("select port,al from netzemb where cod=1"), QStringLiteral("8080,0"));
    EXPECT_EQ(query("select count(*) from vzembin where devid=1"), QStringLiteral("0"));
    EXPECT_EQ(loaded.LoadDevice(77), -1);
    // A load that finds no row leaves the object as it was, here with its two activations.
    EXPECT_EQ(loaded.actvsCll().Count(), 2);
}

// Ports above 32767 are stored in their 16-bit signed form, but rows written
// by other tools may hold the plain number; both load, and a value that is no
// port fails the load of the camera and of the device alike. A camera row
// without a port reads the column's default.
TEST_F(CameraRecordTest, StoredPortsAboveTheSignedRangeLoad)
{
    // A negative number down to -32768 stands for itself plus 65536, so -5536 is 60000 and -1 is
    // 65535. 70000 and -32769 fit neither form. NULL is where the two differ: the camera falls
    // back to 80, the device fails to load.
    struct Case {
        const char* stored;
        int port;       // -1: the load fails
        int devicePort; // -1: the load fails
    } cases[] = {
        {"40000", 40000, 40000}, {"-5536", 60000, 60000}, {"-1", 65535, 65535}, {"8080", 8080, 8080},
        {"70000", -1, -1},       {"-32769", -1, -1},      {"'x'", -1, -1},
        {"NULL", 80, -1}, // a camera without a port is reached at HTTP's
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        exec("delete from ref where cod=3");
        exec("delete from netzemb where cod=3");
        // The value goes into the statement as it stands, without quotes, so that a case can also
        // be NULL or a quoted text.
        exec(QStringLiteral("insert into ref (cod,nm,brnd,mdl,ip,port,flags,imageproc,rtspport) values "
                            "(3,'c','AXIS','m','h',%1,0,'',554)")
                 .arg(QLatin1String(c.stored)));
        exec(QStringLiteral("insert into netzemb (cod,nm,brnd,mdl,ip,port) values (3,'d','MOXA','E2210','h',%1)")
                 .arg(QLatin1String(c.stored)));
        C_DBCam cam;
        cam.setDBConn(&conn_);
        C_DBIODevice dev;
        dev.setDBConn(&conn_);
        if (c.port < 0) {
            EXPECT_EQ(cam.LoadCamera(3), -1);
        } else {
            ASSERT_EQ(cam.LoadCamera(3), 0);
            EXPECT_EQ(cam.Port, c.port);
        }
        if (c.devicePort < 0) {
            EXPECT_EQ(dev.LoadDevice(3), -1);
        } else {
            ASSERT_EQ(dev.LoadDevice(3), 0);
            EXPECT_EQ(dev.Port, c.devicePort);
        }
    }

    // What the writers store loads back; a camera port above 32767 is
    // written in the signed form every reader of the column takes.
    C_DBCam cam;
    fill(cam);
    cam.Port = 40000;
    ASSERT_EQ(cam.AddCamToDb(), 0);
    // 40000 - 65536 = -25536. The code is taken from the camera, because the row of the last case
    // above is still in the table.
    EXPECT_EQ(query(QStringLiteral("select port from ref where cod=%1").arg(cam.DbCamId)), QStringLiteral("-25536"));
    C_DBCam loaded;
    loaded.setDBConn(&conn_);
    ASSERT_EQ(loaded.LoadCamera(cam.DbCamId), 0);
    EXPECT_EQ(loaded.Port, 40000);
}

TEST(MacLookupTest, ArpTableEntries)
{
    TestHome home;
    QFile table(home.path("arp"));
    ASSERT_TRUE(table.open(QIODevice::WriteOnly));
    // Laid out as Linux shows /proc/net/arp. The flags of the second entry are 0x0, which means
    // that the address was never resolved.
    table.write("IP address       HW type     Flags       HW address            Mask     Device\n"
                "10.9.0.5         0x1         0x6         02:00:00:12:34:56     *        v0\n"
                "10.9.0.6         0x1         0x0         00:00:00:00:00:00     *        v0\n");
    table.close();
    struct Case {
        const char* address;
        // Eight bytes when found, the six of the MAC and two zeros, as in a camera's id; empty
        // when not.
        QByteArray mac;
    } cases[] = {
        {"10.9.0.5", QByteArray::fromHex("0200001234560000")},
        {"10.9.0.6", {}}, // not resolved: no address, never six zero bytes
        {"10.9.0.7", {}},
        {"not an address", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(C_MacCam::lookupArpTable(home.path("arp"), QString::fromLatin1(c.address)), c.mac) << c.address;
}

// The real ARP table of a private network namespace with a static neighbour.
TEST(MacLookupTest, StaticNeighbourInANamespace)
{
    // The setup commands are one chain, so "exit 77" runs if any of them fails and marks a machine
    // that cannot run the test. "$0" is the tool's path, the first argument after the script. The
    // permanent entry makes the address known without any traffic.
    const QString script = QStringLiteral(
        "ip link add v0 type veth peer name v1 && ip link set v0 up && ip link set v1 up && "
        "ip addr add 10.9.0.1/24 dev v0 && ip neigh add 10.9.0.5 lladdr 02:00:00:12:34:56 dev v0 nud permanent "
        "|| exit 77; \"$0\" cam mac 10.9.0.5 && \"$0\" cam mac 10.9.0.7");
    QProcess probe;
    // Tries the namespace alone first, so a machine that forbids it skips the test instead of
    // failing it.
    probe.start(QStringLiteral("unshare"), {"-rn", "true"});
    if (!probe.waitForFinished(10000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        GTEST_SKIP() << "no private network namespace on this machine";
    QProcess p;
    p.start(QStringLiteral("unshare"), {"-rn", "sh", "-c", script, QString(mrv::test::program("mrvtool"))});
    ASSERT_TRUE(p.waitForFinished(30000));
    if (p.exitCode() == 77 || p.exitStatus() != QProcess::NormalExit)
        GTEST_SKIP() << "no private network namespace on this machine";
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    // The first lookup alone may print here. This also proves that it worked, since the exit code
    // below would be non-zero if either lookup failed.
    EXPECT_EQ(out, QStringLiteral("mac=02:00:00:12:34:56\n"));
    EXPECT_NE(p.exitCode(), 0); // the second address is unknown
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError()).contains(QStringLiteral("no MAC address")));
}

} // namespace

namespace {

// Runs mrvtool to its end and returns its standard output. *exitCode is -1 when the tool crashed,
// which no test takes for a result of its own.
QString runTool(const QStringList& args, int* exitCode, const QByteArray& input = {})
{
    QProcess p;
    p.start(QString(mrv::test::program("mrvtool")), args);
    p.write(input);
    // Ends the input, so a tool that reads it to the end does not wait until the timeout.
    p.closeWriteChannel();
    p.waitForFinished(60000);
    *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST(CamToolTest, AddShowAndDefinitionFile)
{
    TestHome home;
    const QString db = home.path("vureda.ddd");
    int rc = -1;
    runTool({"db", "init", db}, &rc);
    ASSERT_EQ(rc, 0);
    // The password "-" makes the tool read it from standard input, which is where "hunter2" comes
    // from.
    EXPECT_EQ(runTool({"cam", "add", "--db", db, "--brand", "AXIS", "--model", "AXIS 211 Network Camera", "--ip",
                       "192.0.2.4", "--user", "admin", "--password", "-", "--name", "Yard"},
                      &rc, "hunter2\n"),
              QStringLiteral("code=0\n"));
    ASSERT_EQ(rc, 0);
    const QString shown = runTool({"cam", "show", "--db", db, "0"}, &rc);
    ASSERT_EQ(rc, 0);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("DbCamId=0\nNm=Yard\nnmx=\nId=00:00:00:00:00:00:00:00\nBrand=AXIS\n")));
    EXPECT_TRUE(shown.contains(QStringLiteral("\nPwd=***\n")));
    EXPECT_TRUE(shown.contains(QStringLiteral("\nprofile.0.Nm=##DEFAULT##\n")));
    // Searches the whole output, since the password could also appear in some other field than the
    // masked one.
    EXPECT_FALSE(shown.contains(QStringLiteral("hunter2")));

    const QString rcm = home.path("rec.dsc.rcm");
    runTool({"cam", "rcm", "0", rcm, "--db", db}, &rc);
    ASSERT_EQ(rc, 0);
    // The definition file carries neither user nor password, and the output shows none.
    EXPECT_EQ(runTool({"cam", "rcm-load", rcm}, &rc),
              QStringLiteral("Id=00:00:00:00:00:00:00:00\nNm=Yard\nBrand=AXIS\nModel=AXIS 211 Network Camera\n"
                             "ip=192.0.2.4\nPort=80\nnum=1\n"));
    // No camera has code 7, which the tool reports with exit code 1.
    runTool({"cam", "show", "--db", db, "7"}, &rc);
    EXPECT_EQ(rc, 1);
}

} // namespace

namespace {

// Databases of older generations keep the stream settings in ref and, in the
// oldest, regions instead of analysis profiles.
TEST(OlderGenerationTest, CamerasRoundTripWithTheColumnsOfTheirGeneration)
{
    // Version 3 has neither profile tables nor the three newer columns of ref; version 60 has
    // both.
    struct Case {
        int version;
        const char* refColumns;
        bool profiles; // cxprofiles and ivprofiles exist
    } cases[] = {
        {3, "", false},
        {60, ",imageproc varchar(50),whenexpired integer,rtspport integer", true},
    };
    for (const auto& c : cases) {
        TestHome home;
        CGlobal g;
        g.setVersion(static_cast<std::int16_t>(c.version));
        g.setRevision(0);
        C_DBConnection conn;
        ASSERT_TRUE(conn.ADODBConnection()->open(home.path("old.ddd"), nullptr, true));
        // The tables are written out by hand, so that each case has exactly the columns of its
        // generation and a statement that names a newer one fails.
        QStringList schema{
            QStringLiteral("create table ref (cod smallint primary key, refid double precision, nm varchar(50), nmx "
                           "varchar(50), brnd varchar(15), mdl varchar(50), ip varchar(255), port integer, usr "
                           "varchar(50), pwd varchar(50), num smallint, fs smallint, rtm integer, pth varchar(255), um "
                           "double precision, rs varchar(16), al smallint, qu smallint, wm smallint, wmsc integer, wv "
                           "varchar(255), wvl smallint, presetmode smallint, flags smallint, comp smallint, stream "
                           "smallint, audio integer%1)")
                .arg(QLatin1String(c.refColumns)),
            "create table refpos (ccam smallint, nm varchar(50), x integer, y integer, z integer, vr smallint)",
            "create table refactvs (ccam smallint, nm varchar(50), actv integer)",
            "create table refrgns (ccam smallint, l smallint, t smallint, w smallint, h smallint)",
            "create table sc (cod varchar(50), sc varchar(255), rtm integer)",
        };
        // These profiles have no id and no dispatch column, unlike those of version 70.
        if (c.profiles)
            schema << "create table cxprofiles (camid integer, nm varchar(50), fs smallint, qu smallint, comp smallint, "
                      "stream smallint, flags integer, remotedefault smallint)"
                   << "create table ivprofiles (camid smallint, profid smallint, proctype smallint, confname "
                      "varchar(255), params text)";
        for (const QString& statement : schema)
            ASSERT_EQ(conn.Execute(statement), 0) << statement.toStdString();

        C_DBCam cam;
        cam.setDBConn(&conn);
        cam.Brand = QStringLiteral("AXIS");
        cam.setModel(QStringLiteral("AXIS 211 Network Camera"));
        cam.Nm = QStringLiteral("old");
        cam.fs = 12;
        cam.Qu = 1;
        cam.comp = 30;
        cam.stream = 3;
        cam.RTSPPort = 8554;
        // Only version 3 gives this region back; the checks below expect none from version 60.
        auto region = std::make_shared<C_Rgns>();
        region->Left = 4;
        region->Width = 40;
        cam.rgnsCll().Add(region);
        ASSERT_EQ(cam.AddCamToDb(), 0) << c.version << ": " << cam.lastError().toStdString();

        C_DBCam loaded;
        loaded.setDBConn(&conn);
        ASSERT_EQ(loaded.LoadCamera(0), 0) << c.version;
        // At these versions the camera's own settings are stored in ref and come back unchanged,
        // even where the model's default profile exists too.
        EXPECT_EQ(loaded.fs, 12);
        EXPECT_EQ(loaded.Qu, 1);
        EXPECT_EQ(loaded.comp, 30);
        EXPECT_EQ(loaded.stream, 3);
        EXPECT_EQ(loaded.Rmtfs, 12);
        if (c.profiles) {
            EXPECT_EQ(loaded.RTSPPort, 8554);
            EXPECT_EQ(loaded.CxProfilesCll().Count(), 1); // the model's default profile
            EXPECT_EQ(loaded.IVProfilesCll().Count(), 1);
            EXPECT_EQ(loaded.rgnsCll().Count(), 0); // regions are not loaded any more
        } else {
            // Version 3 has no column for these two, so they load as 0 and -1, whatever the saved
            // camera had.
            EXPECT_EQ(loaded.RTSPPort, 0);
            EXPECT_EQ(loaded.WhenExpired, -1);
            EXPECT_EQ(loaded.CxProfilesCll().Count(), 0);
            ASSERT_EQ(loaded.rgnsCll().Count(), 1);
            EXPECT_EQ(loaded.rgnsCll().Item(1)->Width, 40);
        }
        loaded.fs = 7;
        ASSERT_EQ(loaded.UpdateCam(), 0) << c.version << ": " << loaded.lastError().toStdString();
        // Loads into the first object, which still has fs 12, so the 7 can only come from the
        // database.
        ASSERT_EQ(cam.LoadCamera(0), 0);
        EXPECT_EQ(cam.fs, 7);
        conn.ADODBConnection()->close();
        g.setVersion(0);
    }
}

} // namespace

namespace {

// The image-processing settings a program stores under one locale, and the
// rows older programs stored with a comma, read the same under every other.
// Each write and read runs in its own process, as the locale is a process's.
const char* const kLocaleWriterDb = "MRV_TEST_IMAGEPROC_WRITER_DB";

// Returns the current environment with another locale. LC_ALL outranks the other locale variables;
// LC_NUMERIC is removed and LANG set as well, so that none of them contradicts it.
QProcessEnvironment inLocale(const QString& locale)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("LC_NUMERIC"));
    env.insert(QStringLiteral("LANG"), locale);
    env.insert(QStringLiteral("LC_ALL"), locale);
    return env;
}

// Runs in the child process, which does not share the parent's version and so sets it itself.
void writeCameraWithImageProcessing(const QString& file)
{
    CGlobal g;
    g.setVersion(70);
    g.setRevision(63);
    C_DBConnection conn;
    ASSERT_TRUE(conn.ADODBConnection()->open(file));
    C_DBCam cam;
    cam.setDBConn(&conn);
    cam.Brand = QStringLiteral("AXIS");
    cam.setModel(QStringLiteral("AXIS 211 Network Camera"));
    cam.Nm = QStringLiteral("gate");
    setImageProcessing(cam);
    ASSERT_EQ(cam.AddCamToDb(), 0) << cam.lastError().toStdString();
}

TEST(ImageProcLocaleTest, SettingsKeepTheirValuesAcrossLocales)
{
    // The test plays both parts. With the variable set it is the child: it writes one camera and
    // returns here, before it could start children of its own.
    if (const char* file = std::getenv(kLocaleWriterDb)) {
        writeCameraWithImageProcessing(QString::fromLocal8Bit(file));
        return;
    }
    const QStringList locales{"C", "de_DE.UTF-8", "fr_FR.UTF-8", "es_ES.UTF-8"};
    for (const QString& writer : locales) {
        TestHome home;
        CGlobal g;
        g.setVersion(70);
        g.setRevision(63);
        const QString file = home.path(QStringLiteral("vureda.ddd"));
        ASSERT_TRUE(SharedDatabase::create(file));
        g.setVersion(0);

        QProcess child;
        QProcessEnvironment env = inLocale(writer);
        env.insert(QString::fromLatin1(kLocaleWriterDb), file);
        child.setProcessEnvironment(env);
        // Starts this same test program again, limited to this one test. The environment is fixed
        // at the start, so the child runs in the writer's locale from its first line.
        child.start(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget(),
                    {QStringLiteral("--gtest_filter=ImageProcLocaleTest.SettingsKeepTheirValuesAcrossLocales")});
        ASSERT_TRUE(child.waitForFinished(60000));
        // The child's ASSERTs reach the parent through the exit code alone; its output is added to
        // tell why.
        ASSERT_EQ(child.exitCode(), 0) << writer.toStdString() << ": " << child.readAllStandardOutput().toStdString();

        C_DBConnection conn;
        ASSERT_TRUE(conn.ADODBConnection()->open(file));
        C_Rcd rcd;
        ASSERT_EQ(rcd.OpenRcd(QStringLiteral("select imageproc from ref where cod=0"), conn), 0);
        ASSERT_FALSE(rcd.RECEOF());
        // Always the form with a point, whichever locale the writer had.
        EXPECT_EQ(rcd.Values(0).toString(), QStringLiteral("1#0.5#0#10#240#2.2")) << writer.toStdString();
        rcd.CloseRcd();
        // as a program writing in a comma locale stored them before
        ASSERT_EQ(conn.Execute("insert into ref (cod,nm,brnd,mdl,ip,port,flags,imageproc,rtspport) values "
                               "(1,'comma','AXIS','AXIS 211 Network Camera','h',80,0,'1#0,5#0#10#240#2,2',554)"),
                  0);
        // Closed before the tool opens the file from another process.
        conn.ADODBConnection()->close();

        for (const QString& reader : locales) {
            // Camera 0 has the form with points, camera 1 the one with commas. With 4 writers and
            // 4 readers that makes 32 runs.
            for (const char* code : {"0", "1"}) {
                QProcess show;
                show.setProcessEnvironment(inLocale(reader));
                show.start(QString(mrv::test::program("mrvtool")), {"cam", "show", "--db", file, code});
                ASSERT_TRUE(show.waitForFinished(60000));
                const QString out = QString::fromUtf8(show.readAllStandardOutput());
                const std::string where = "written under " + writer.toStdString() + ", read under " +
                                          reader.toStdString() + ", camera " + code;
                EXPECT_EQ(show.exitCode(), 0) << where;
                // The line breaks on both sides make each check match a whole line: "equLevel=0.5"
                // alone would also be found in "equLevel=0.55".
                EXPECT_TRUE(out.contains(QStringLiteral("\nImageProc=1\n"))) << where;
                EXPECT_TRUE(out.contains(QStringLiteral("\nequLevel=0.5\n"))) << where;
                EXPECT_TRUE(out.contains(QStringLiteral("\nGamma=2.2\n"))) << where;
                EXPECT_TRUE(out.contains(QStringLiteral("\nWhitePoint=240\n"))) << where;
            }
        }
    }
}

// Texts that are no kept number read as none, whatever their separator.
TEST(ImageProcLocaleTest, StoredNumberTexts)
{
    // One point or one comma is taken as the decimal sign, so "1,5e1" is 15. Texts with both are
    // refused and not guessed at, as are spaces inside the number, "inf" and "nan"; spaces around
    // it do not matter.
    struct Case {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {"0.5", 0.5}, {"0,5", 0.5}, {" 2,2 ", 2.2}, {"-3", -3}, {"1e2", 100}, {"1,5e1", 15},
        {"1.234,5", std::nullopt}, {"1,234.5", std::nullopt}, {"1 234", std::nullopt},
        {"", std::nullopt}, {"abc", std::nullopt}, {"inf", std::nullopt}, {"nan", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadStoredNumber(QString::fromLatin1(c.text)), c.value) << c.text;
    // As doubles the sum is 0.30000000000000004, and the text must not show that tail. The next
    // value has eight digits and must neither lose any nor turn into an exponent form.
    EXPECT_EQ(StoredNumberText(0.1 + 0.2), QStringLiteral("0.3"));
    EXPECT_EQ(StoredNumberText(1234567.5), QStringLiteral("1234567.5"));
}

} // namespace
