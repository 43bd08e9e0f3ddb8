// Camera and I/O device records, files and file-system services through the
// real lindqvar on a loopback port, checked against the same database and
// folders read locally.
#include "ServiceTestSupport.h"

#include "camera/C_DBCam.h"
#include "camera/C_DBIODevice.h"
#include "database/CGlobal.h"
#include "files/C_File.h"
#include "files/C_FileSystem.h"
#include "database/C_Rcd.h"
#include "network/C_MacCam.h"
#include "recording/CActiveRecording.h"
#include "recording/CRecording.h"

#include "mrv/platform/FileShareLock.h"

#include <QDate>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <sys/wait.h>
#include <unistd.h>
#include <mrv/test/TestPaths.h>

using namespace mrv::brennix;
using namespace mrv::lindqvar::test;

namespace {

void writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

class RemoteRecords : public ::testing::Test {
protected:
    void SetUp() override
    {
        CGlobal g;
        g.setVersion(70);
        g.setRevision(63);
        port = freePort();
        ASSERT_TRUE(startListening(service, home, port));
        remoteDb.setRemote(true);
        setRemote(remoteDb);
    }
    void TearDown() override
    {
        CGlobal().setVersion(0);
        if (service.state() != QProcess::NotRunning) {
            service.terminate();
            EXPECT_TRUE(service.waitForFinished(15000));
        }
    }
    template <typename T>
    void setRemote(T& object) const
    {
        object.setRemote(true);
        object.setRemoteHost(QStringLiteral("127.0.0.1"));
        object.setRemotePort(port);
        object.setRemotePassword(QString::fromLatin1(kPassword));
    }
    // mrvtool; a "-" password option takes the channel password.
    QString tool(const QStringList& args) const
    {
        QProcess p;
        p.start(QString(mrv::test::program("mrvtool")), args);
        p.write(QByteArray(kPassword) + '\n');
        p.closeWriteChannel();
        p.waitForFinished(60000);
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    // A recording of `frames` small JPEG frames at `base`, written by mrvtool.
    void writeRecording(const QString& base, int frames) const
    {
        QByteArray images;
        for (int i = 0; i < frames; ++i)
            images += QByteArray("\xFF\xD8\xFF\xE0\x00\x04JF\xFF\xDA\x00\x02", 12) + QByteArray(10 + i, 'a' + i) +
                      QByteArray("\xFF\xD9", 2);
        writeFile(home.path("i.mjpeg"), images);
        tool({"rec", "write", base, "--from", home.path("i.mjpeg")});
    }

    Home home;
    int port = 0;
    QProcess service;
    C_DBConnection remoteDb;
};

TEST_F(RemoteRecords, CameraAndDeviceReadTheSameLocallyAndRemotely)
{
    C_DBCam cam;
    cam.setDBConn(&remoteDb);
    cam.Brand = QStringLiteral("AXIS");
    cam.setModel(QStringLiteral("AXIS Q6135-LE PTZ Network Camera"));
    cam.Nm = QStringLiteral("O'Hara");
    cam.ip = QStringLiteral("192.0.2.7");
    cam.Port = 40000;
    cam.usr = QStringLiteral("admin");
    cam.Pwd = QStringLiteral("it's");
    cam.um = 0.25f;
    cam.setIdBytes({0x02, 0x00, 0x00, 0x12, 0x34, 0x56, 0, 0});
    auto p = std::make_shared<C_Positions>();
    p->Nm = QStringLiteral("door");
    p->X = 5;
    cam.positionsCll().Add(p, QStringLiteral("P0"));
    auto a = std::make_shared<C_Actvs>();
    a->Nm = QStringLiteral("siren");
    a->actv = 3;
    cam.actvsCll().Add(a);
    ASSERT_EQ(cam.AddCamToDb(), 0) << cam.lastError().toStdString();
    ASSERT_EQ(cam.DbCamId, 0);
    cam.fs = 9;
    ASSERT_EQ(cam.UpdateCam(), 0);

    C_DBCam local;
    local.setDBConn(&home.db);
    ASSERT_EQ(local.LoadCamera(0), 0);
    EXPECT_EQ(local.Nm, cam.Nm);
    EXPECT_EQ(local.Pwd, cam.Pwd);
    EXPECT_EQ(local.Port, 40000);
    EXPECT_EQ(local.idBytes(), cam.idBytes());
    EXPECT_EQ(local.fs, 9);
    ASSERT_EQ(local.positionsCll().Count(), 1);
    EXPECT_EQ(local.positionsCll().Item(1)->X, 5);

    C_DBIODevice dev;
    dev.setDBConn(&remoteDb);
    dev.Brand = QStringLiteral("MOXA");
    dev.Nm = QStringLiteral("box");
    dev.ip = QStringLiteral("192.0.2.9");
    for (int i = 0; i < 2; ++i) {
        auto in = std::make_shared<C_Inputs>();
        in->Nm = QStringLiteral("in%1").arg(i);
        in->innum = i;
        dev.inputsCll().Add(in);
    }
    dev.actvsCll().Add(a);
    ASSERT_EQ(dev.AddDevToDb(), 0) << dev.lastError().toStdString();
    dev.al = true;
    ASSERT_EQ(dev.UpdateDev(), 0);

    // The whole records as the diagnostic tool prints them, either way.
    const QString db = home.database();
    const QStringList viaChannel{"--remote", QStringLiteral("127.0.0.1:%1").arg(port), "--password", "-"};
    const QString camLocal = tool(QStringList{"cam", "show", "--db", db, "0"});
    EXPECT_TRUE(camLocal.contains(QStringLiteral("\nactivation.0.Nm=siren\n")));
    EXPECT_EQ(tool(QStringList{"cam", "show"} + viaChannel + QStringList{"0"}), camLocal);
    const QString devLocal = tool(QStringList{"cam", "dev-show", "--db", db, QString::number(dev.DbDevID)});
    EXPECT_TRUE(devLocal.contains(QStringLiteral("\ninput.1.innum=1\n")));
    EXPECT_TRUE(devLocal.contains(QStringLiteral("\nal=1\n")));
    EXPECT_EQ(tool(QStringList{"cam", "dev-show"} + viaChannel + QStringList{QString::number(dev.DbDevID)}),
              devLocal);
}

// Over the channel no count of affected rows comes back: an input that went
// in used to be reported as "all its 256 inputs" with exit 1, and a retry
// added a twin.
TEST_F(RemoteRecords, AModuleInputAddedThroughTheChannelIsReportedOnce)
{
    const auto add = [&](const QString& name) {
        QProcess p;
        p.start(QString(mrv::test::program("mrvtool")),
                {"cam", "module-input", "--remote", QStringLiteral("127.0.0.1:%1").arg(port), "--channel-password", "-",
                 "--name", name});
        p.write(QByteArray(kPassword) + "\n");
        p.closeWriteChannel();
        p.waitForFinished(60000);
        return std::make_pair(p.exitCode(), QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()));
    };
    EXPECT_EQ(add(QStringLiteral("Door")), std::make_pair(0, QStringLiteral("id=0\n")));
    EXPECT_EQ(add(QStringLiteral("Gate")), std::make_pair(0, QStringLiteral("id=1\n")));
    EXPECT_EQ(add(QStringLiteral("Door")), std::make_pair(0, QStringLiteral("id=2\n")));
    C_Rcd rows;
    ASSERT_EQ(rows.OpenRcd(Sql("select count(*) from vzembin where id >= 0"), home.db), 0);
    EXPECT_EQ(rows.Values(0).toInt(), 3);
    rows.CloseRcd();
    // A full module is told apart from a row that went in.
    ASSERT_EQ(home.db.Execute(Sql("with recursive n(i) as (select 3 union all select i + 1 from n where i < 255) "
                                  "insert into vzembin (id, name, camid, devid, intype, innum) "
                                  "select i, 'x', -1, -1, 0, 0 from n")),
              0);
    const auto full = add(QStringLiteral("Hall"));
    EXPECT_EQ(full.first, 1);
    EXPECT_TRUE(full.second.contains(QStringLiteral("all its 256 inputs"))) << full.second.toStdString();
}

TEST_F(RemoteRecords, FilesAreReadWrittenAndCachedOnTheService)
{
    const QString path = home.recordings() + QStringLiteral("/big.dat");
    QByteArray content(1000000, '\0');
    for (int i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 7);
    writeFile(path, content);

    C_File f;
    setRemote(f);
    f.setPrefetch(true);
    ASSERT_GE(f.FileOpen(path.toStdString(), AMREAD + AMBINARY), 0);
    EXPECT_EQ(f.FileLOF(), 1000000);
    QByteArray buf(1000, '\0');
    EXPECT_EQ(f.FileGetAt(1, buf), 1000);
    EXPECT_EQ(buf, content.left(1000));
    // Read ahead: one request brought 262144 bytes into the cache.
    EXPECT_EQ(f.cache().segments(), (std::vector<C_FileCache::Segment>{{1, 262144}}));
    writeFile(path, QByteArray(1000000, 'z')); // later reads of cached bytes do not ask the service
    EXPECT_EQ(f.FileGet(buf), 1000);
    EXPECT_EQ(buf, content.mid(1000, 1000));
    buf = QByteArray(1000, '\0');
    EXPECT_EQ(f.FileGetAt(999501, buf), 500); // 500 bytes left
    EXPECT_EQ(buf.left(500), QByteArray(500, 'z'));
    std::int64_t date = 5;
    EXPECT_EQ(f.FileClose(), 0);
    EXPECT_EQ(f.GetFrameIndexByDate(date), 0);
    EXPECT_EQ(f.state(), 0);

    // Writing, then lines.
    const QString text = home.recordings() + QStringLiteral("/notes.txt");
    ASSERT_GE(f.FileOpen(text.toStdString(), AMWRITE + AMBINARY), 0);
    EXPECT_EQ(f.FilePut(QByteArray("first\r\nsecond\r\n")), 0);
    f.FileClose();
    ASSERT_GE(f.FileOpen(text.toStdString(), AMINPUT), 0);
    QString line;
    f.FileInputLine(line);
    EXPECT_EQ(line, QStringLiteral("first"));
    f.FileInputLine(line);
    EXPECT_EQ(line, QStringLiteral("second"));
    f.FileClose();

    // Outside the installation and recording folders nothing is opened.
    EXPECT_EQ(f.FileOpen("/etc/hostname", AMREAD), -1);

    // When the channel fails the file is forgotten with the connection.
    ASSERT_GE(f.FileOpen(path.toStdString(), AMREAD), 0);
    service.terminate();
    ASSERT_TRUE(service.waitForFinished(15000));
    EXPECT_EQ(f.FileGetAt(1, buf), -1);
    EXPECT_EQ(f.state(), 0);
}

// A client's write into an existing file opened for writing stays in place;
// one opened to replace it takes the name whole at the close. A close that
// the service could not carry out (a file made under the new name
// meanwhile) is the client's failure, and the name keeps that file.
TEST_F(RemoteRecords, WritesInPlaceOrWholeAndAFailedCloseIsTheClientsFailure)
{
    const QString path = home.recordings() + QStringLiteral("/over.bin");
    const auto content = [](const QString& name) {
        QFile f(name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    };
    writeFile(path, "0123456789");
    C_File f;
    setRemote(f);
    ASSERT_GE(f.FileOpen(path.toStdString(), AMWRITE + AMBINARY), 0);
    EXPECT_EQ(f.FilePut("XY"), 0);
    EXPECT_EQ(f.FileClose(), 0);
    EXPECT_EQ(content(path), "XY23456789");
    ASSERT_GE(f.FileOpen(path.toStdString(), AMWRITE + AMBINARY + AMREPLACE), 0);
    EXPECT_EQ(f.FilePut("new"), 0);
    EXPECT_EQ(content(path), "XY23456789");
    EXPECT_EQ(f.FileClose(), 0);
    EXPECT_EQ(content(path), "new");

    const QString late = home.recordings() + QStringLiteral("/late.bin");
    ASSERT_GE(f.FileOpen(late.toStdString(), AMWRITE + AMBINARY), 0);
    EXPECT_EQ(f.FilePut("mine"), 0);
    writeFile(late, "theirs");
    EXPECT_EQ(f.FileClose(), -1);
    EXPECT_EQ(content(late), "theirs");
    EXPECT_EQ(QDir(home.recordings()).entryList(QDir::Files | QDir::Hidden), (QStringList{"late.bin", "over.bin"}));
}

TEST_F(RemoteRecords, FileSystemServices)
{
    QDir(home.recordings()).mkpath(QStringLiteral("A"));
    QDir(home.recordings()).mkpath(QStringLiteral("empty"));
    for (const char* name : {"x.dat", "y.avi", "rec.dsc", "rec.hhh"})
        writeFile(home.recordings() + QLatin1Char('/') + QLatin1String(name), "1");
    QDir(home.root()).mkpath(QStringLiteral("tmp"));
    writeFile(home.path("tmp/inside.tmp"), "1");
    C_FileSystem files;
    setRemote(files);
    const std::string dir = home.recordings().toStdString();

    EXPECT_TRUE(files.ExistFile(dir + "/x.dat"));
    EXPECT_TRUE(files.ExistFile(dir)); // folders too
    EXPECT_FALSE(files.ExistFile(dir + "/none"));

    QStringList list{"kept"};
    ASSERT_EQ(files.LookPath(home.recordings() + QLatin1Char('/'), FS_Both, list), 0);
    ASSERT_FALSE(list.isEmpty());
    EXPECT_EQ(list.last(), QString());
    EXPECT_EQ(QSet<QString>(list.begin(), list.end()),
              (QSet<QString>{"\\A", "\\empty", "x.dat", "y.avi", "rec.dsc", "rec.hhh", ""}));
    EXPECT_EQ(list.indexOf(QStringLiteral("\\A")) < list.indexOf(QStringLiteral("x.dat")), true); // folders first
    ASSERT_EQ(files.LookPath(home.recordings() + QStringLiteral("/rec.*"), FS_Archive, list), 0);
    EXPECT_EQ(QSet<QString>(list.begin(), list.end()), (QSet<QString>{"rec.dsc", "rec.hhh", ""}));
    ASSERT_EQ(files.LookPath(home.recordings() + QStringLiteral("/empty/"), FS_Directory, list), 0);
    EXPECT_EQ(list, QStringList{QStringLiteral("NOTHING")});

    // Deletions: inside the installation's data folders always, elsewhere
    // only the files of a recording the database lists.
    EXPECT_EQ(files.KillFile(home.path("tmp/inside.tmp").toStdString()), 0);
    EXPECT_FALSE(QFile::exists(home.path("tmp/inside.tmp")));
    EXPECT_EQ(files.KillFile(dir + "/x.dat"), -1);
    EXPECT_TRUE(QFile::exists(home.recordings() + QStringLiteral("/x.dat")));
    ASSERT_EQ(home.db.Execute(Sql("insert into recs (id,camid,file) values (1,0,?)")
                              << home.recordings() + QStringLiteral("/rec.dsc")),
              0);
    {
        // Held open by a writer: kept.
        mrv::platform::FileShareLock writer;
        ASSERT_TRUE(writer.acquire(dir + "/rec.hhh", mrv::platform::FileShareLock::Mode::Shared));
        EXPECT_EQ(files.KillFile(dir + "/rec.hhh"), -1);
        EXPECT_TRUE(QFile::exists(home.recordings() + QStringLiteral("/rec.hhh")));
    }
    EXPECT_EQ(files.KillFile(dir + "/rec.hhh"), 0);
    EXPECT_FALSE(QFile::exists(home.recordings() + QStringLiteral("/rec.hhh")));
    EXPECT_EQ(files.KillFile("/etc/hostname"), -1);
    EXPECT_EQ(files.UpdateConfig(), -1);

    // Drives are the mount points of file systems on a block device; a
    // machine without one answers nothing.
    QFile mounts(QStringLiteral("/proc/self/mountinfo"));
    ASSERT_TRUE(mounts.open(QIODevice::ReadOnly));
    bool blockDevice = false;
    for (const QByteArray& line : mounts.readAll().split('\n')) {
        const qsizetype dash = line.indexOf(" - ");
        blockDevice = blockDevice || (dash >= 0 && line.mid(dash + 3).split(' ').value(1).startsWith("/dev/"));
    }
    QStringList drives{"kept"};
    const int result = files.GetDrives(drives);
    if (blockDevice) {
        ASSERT_EQ(result, 0);
        for (const QString& d : drives)
            EXPECT_TRUE(d.endsWith(QLatin1Char('/'))) << d.toStdString();
    } else {
        EXPECT_EQ(drives, QStringList{"kept"});
    }
}

// Clients of one service race for the same next code between their query
// and their insert; the unique key turns the loser to the next code.
TEST_F(RemoteRecords, ConcurrentRemoteWritersGetTheirOwnCodes)
{
    constexpr int kWriters = 3, kCameras = 4;
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int failures = 0;
            {
                C_DBConnection conn;
                setRemote(conn);
                for (int i = 0; i < kCameras; ++i) {
                    C_DBCam cam;
                    cam.setDBConn(&conn);
                    cam.Brand = QStringLiteral("AXIS");
                    cam.setModel(QStringLiteral("AXIS 211 Network Camera"));
                    cam.Nm = QStringLiteral("w%1-c%2").arg(w).arg(i);
                    failures += cam.AddCamToDb() != 0;
                }
            }
            ::_exit(failures);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    C_Rcd rcd;
    ASSERT_EQ(rcd.OpenRcd("select count(*),count(distinct nm),max(cod) from ref where cod>=0", home.db), 0);
    EXPECT_EQ(rcd.Values(0).toInt(), kWriters * kCameras);
    EXPECT_EQ(rcd.Values(1).toInt(), kWriters * kCameras);
    EXPECT_EQ(rcd.Values(2).toInt(), kWriters * kCameras - 1);
    rcd.CloseRcd();
    ASSERT_EQ(rcd.OpenRcd("select count(*) from cxprofiles c join ref r on r.cod=c.camid", home.db), 0);
    EXPECT_EQ(rcd.Values(0).toInt(), kWriters * kCameras); // one profile 0 each, none lost or doubled
}

// A recording on the service's machine read through the channel frame by
// frame, as it reads locally.
TEST_F(RemoteRecords, RecordingReadsAsItDoesLocally)
{
    const QString base = home.recordings() + QStringLiteral("/cam");
    writeRecording(base, 3);

    CRecording local;
    ASSERT_EQ(local.LoadRecording(base.toStdString()), 0);
    CRecording remote;
    remote.setRemote(true);
    remote.setRemoteHost("127.0.0.1");
    remote.setRemotePort(port);
    remote.setRemotePassword(kPassword);
    ASSERT_EQ(remote.LoadRecording(base.toStdString()), 0);
    ASSERT_EQ(remote.TotalFrames(), 3);
    EXPECT_EQ(remote.TotalFrames(), local.TotalFrames());
    for (int i = 1; i <= 3; ++i) {
        QByteArray a, b;
        std::int32_t sa = 0, sb = 0;
        std::int64_t da = 0, db = 0;
        EXPECT_EQ(local.GetImage(i, a, sa, da), remote.GetImage(i, b, sb, db));
        EXPECT_EQ(a.left(sa), b.left(sb)) << i;
        EXPECT_EQ(da, db);
    }
}

// A camera added as the administrator adds one, with a folder of its own
// that [Publishing] does not name, while the service runs: what is stored in
// that folder (a camera's recordings, the recordings fetched from its own
// storage) opens through the service as the remote player opens it. A folder
// no setting names stays out of reach.
TEST_F(RemoteRecords, RecordingsInACamerasOwnFolderOpenRemotely)
{
    QTemporaryDir door;
    QTemporaryDir elsewhere;
    ASSERT_TRUE(door.isValid() && elsewhere.isValid());
    const QString fetched = door.path() + QStringLiteral("/1210261228120000");
    const QString stray = elsewhere.path() + QStringLiteral("/cam");
    for (const QString& base : {fetched, stray})
        writeRecording(base, 2);
    tool({"cam", "add", "--db", home.database(), "--brand", "AXIS", "--model", "M3007", "--ip", "127.0.0.1", "--port",
          "80", "--name", "Door", "--user", "root", "--password", "-", "--folder", door.path()});

    for (const auto& [base, opens] : {std::pair{fetched, true}, std::pair{stray, false}}) {
        CRecording remote;
        remote.setRemote(true);
        remote.setRemoteHost("127.0.0.1");
        remote.setRemotePort(port);
        remote.setRemotePassword(kPassword);
        EXPECT_EQ(remote.LoadRecording(base.toStdString()), opens ? 0 : -1) << base.toStdString();
        if (opens) {
            EXPECT_EQ(remote.TotalFrames(), 2);
        }
    }
}

// A recording's whole set deleted through the service, as the player deletes
// it: its own names taken literally, only for a recording the database
// lists, only inside the folders clients may use (a folder whose name merely
// begins like one is outside).
TEST_F(RemoteRecords, RecordingSetsAreDeletedRemotelyOnlyInsideTheFolders)
{
    const QString rec = home.recordings();
    const QString sibling = rec + QStringLiteral("2");
    ASSERT_TRUE(QDir().mkpath(sibling));
    QTemporaryDir elsewhere;
    struct Case {
        QString base;
        bool listed;
        int result;
    };
    const Case cases[] = {
        {rec + QStringLiteral("/cam*"), true, 0},
        {rec + QStringLiteral("/cam1"), false, -1},
        {sibling + QStringLiteral("/cam2"), true, -1},
        {elsewhere.path() + QStringLiteral("/cam3"), true, -1},
    };
    int id = 1;
    for (const Case& c : cases) {
        for (const char* ext : {".dsc", ".d00001"})
            writeFile(c.base + QLatin1String(ext), "1");
        if (c.listed) {
            ASSERT_EQ(home.db.Execute(Sql("insert into recs (id,camid,file) values (?,0,?)") << id++ << c.base + ".dsc"),
                      0);
        }
    }
    CRecording remote;
    remote.setRemote(true);
    remote.setRemoteHost("127.0.0.1");
    remote.setRemotePort(port);
    remote.setRemotePassword(kPassword);
    for (const Case& c : cases) {
        EXPECT_EQ(remote.DeleteRecording((c.base + QStringLiteral(".dsc")).toStdString()), c.result)
            << c.base.toStdString();
        for (const char* ext : {".dsc", ".d00001"})
            EXPECT_EQ(QFile::exists(c.base + QLatin1String(ext)), c.result != 0) << c.base.toStdString() << ext;
    }
    QFile log(home.path(QStringLiteral("log/pub%1.log").arg(QDate::currentDate().toString("yyyyMMdd"))));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    EXPECT_TRUE(text.contains("Command14: refused to delete " + (sibling + "/cam2.*").toUtf8())) << text.toStdString();
    EXPECT_TRUE(text.contains("no recording holds it")) << text.toStdString();
    QDir(sibling).removeRecursively();
}

// Through the channel as through a local delete: while a writer records a
// set, none of its files goes, neither the descriptor nor a companion named
// alone nor the whole set; the tool fails and the service logs why.
TEST_F(RemoteRecords, NoFileOfARecordingBeingWrittenIsDeletedRemotely)
{
    const QString base = home.recordings() + QStringLiteral("/1312854240302140509");
    ASSERT_EQ(home.db.Execute(Sql("insert into recs (id,camid,file) values (1,0,?)") << base + ".dsc"), 0);
    CActiveRecording writer;
    writer.setFileName(base.toStdString());
    ASSERT_EQ(writer.Initialize("Cam", VF_JPEG, 25), 0);
    const QByteArray jpeg = QByteArray("\xFF\xD8", 2) + QByteArray(200, 'j') + QByteArray("\xFF\xD9", 2);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(writer.AddVideo(jpeg, 133500000000000000LL + i * 400000), 0);
    writeFile(base + ".rec", "companion");
    const QString server = QStringLiteral("127.0.0.1:%1").arg(port);
    for (const char* ext : {".dsc", ".rec"}) {
        QProcess p;
        p.start(QString(mrv::test::program("mrvtool")),
                {"file", "rm", "--remote", server, "--password", "-", base + QLatin1String(ext)});
        p.write(QByteArray(kPassword) + '\n');
        p.closeWriteChannel();
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_NE(p.exitCode(), 0) << ext;
        EXPECT_TRUE(p.readAllStandardError().contains("not deleted")) << ext;
    }
    CRecording remote;
    remote.setRemote(true);
    remote.setRemoteHost("127.0.0.1");
    remote.setRemotePort(port);
    remote.setRemotePassword(kPassword);
    EXPECT_EQ(remote.DeleteRecording((base + QStringLiteral(".dsc")).toStdString()), -1);
    for (const char* ext : {".dsc", ".rec", ".hhh", ".dat"})
        EXPECT_TRUE(QFile::exists(base + QLatin1String(ext))) << ext;
    QFile log(home.path(QStringLiteral("log/pub%1.log").arg(QDate::currentDate().toString("yyyyMMdd"))));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    EXPECT_EQ(text.count("is still being recorded or is open in a player"), 3) << text.toStdString();

    ASSERT_EQ(writer.finish(), 0);
    C_FileSystem files;
    setRemote(files);
    EXPECT_EQ(files.KillFile(base.toStdString() + ".rec"), 0);
    EXPECT_EQ(remote.DeleteRecording((base + QStringLiteral(".dsc")).toStdString()), 0);
    EXPECT_FALSE(QFile::exists(base + QStringLiteral(".dsc")));
}

TEST_F(RemoteRecords, MacOfAnUnknownAddressIsEmpty)
{
    C_MacCam mac;
    setRemote(mac);
    QString address = QStringLiteral("192.0.2.250");
    EXPECT_TRUE(mac.GetMACAddrByIP(address).isEmpty());
    mac.setRemotePassword(QStringLiteral("wrong"));
    EXPECT_TRUE(mac.GetMACAddrByIP(address).isEmpty());
}

TEST_F(RemoteRecords, AFailingStatementWritesNothingRemotely)
{
    const char* refuse = "create trigger refuse_regions before insert on refrgns begin select raise(abort, 'refused'); end";
    auto count = [&](const char* sql) {
        C_Rcd rcd;
        EXPECT_EQ(rcd.OpenRcd(sql, home.db), 0);
        return rcd.Values(0).toInt();
    };
    ASSERT_EQ(home.db.Execute(refuse), 0);
    C_DBCam cam;
    cam.setDBConn(&remoteDb);
    cam.Brand = QStringLiteral("AXIS");
    cam.setModel(QStringLiteral("AXIS Q6135-LE PTZ Network Camera")); // keeps its presets in rows
    cam.Nm = QStringLiteral("gate");
    cam.ip = QStringLiteral("192.0.2.8");
    auto p = std::make_shared<C_Positions>();
    p->Nm = QStringLiteral("door");
    cam.positionsCll().Add(p, QStringLiteral("P0"));
    cam.rgnsCll().Add(std::make_shared<C_Rgns>());
    EXPECT_EQ(cam.AddCamToDb(), -1);
    EXPECT_FALSE(cam.lastError().isEmpty());
    EXPECT_EQ(count("select count(*) from ref where cod >= 0"), 0);
    EXPECT_EQ(count("select count(*) from refpos"), 0);
    EXPECT_EQ(count("select count(*) from cxprofiles"), 0);

    // An update refused half-way leaves the stored camera as it was.
    ASSERT_EQ(home.db.Execute("drop trigger refuse_regions"), 0);
    cam.rgnsCll().Clear();
    ASSERT_EQ(cam.AddCamToDb(), 0) << cam.lastError().toStdString();
    ASSERT_EQ(home.db.Execute(refuse), 0);
    cam.Nm = QStringLiteral("changed");
    cam.positionsCll().Clear();
    cam.rgnsCll().Add(std::make_shared<C_Rgns>());
    EXPECT_EQ(cam.UpdateCam(), -1);
    C_Rcd name;
    ASSERT_EQ(name.OpenRcd("select nm from ref where cod=0", home.db), 0);
    EXPECT_EQ(name.Values(0).toString(), QStringLiteral("gate"));
    EXPECT_EQ(count("select count(*) from refpos where ccam=0"), 1);

    // The same for an I/O device and its inputs.
    ASSERT_EQ(home.db.Execute("create trigger refuse_inputs before insert on vzembin begin select raise(abort, 'no'); "
                              "end"),
              0);
    C_DBIODevice dev;
    dev.setDBConn(&remoteDb);
    dev.Brand = QStringLiteral("MOXA");
    dev.Nm = QStringLiteral("box");
    auto in = std::make_shared<C_Inputs>();
    in->Nm = QStringLiteral("in0");
    dev.inputsCll().Add(in);
    const int devices = count("select count(*) from netzemb");
    EXPECT_EQ(dev.AddDevToDb(), -1);
    EXPECT_EQ(count("select count(*) from netzemb"), devices);
}

} // namespace
