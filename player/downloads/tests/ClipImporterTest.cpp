// Alarm clips fetched from a camera's store (python's http.server over a
// clip folder stands for the camera): rows of type 2 under
// CamAlarms/<code>/, the clear request only when every clip was entered,
// names that could leave the folder refused; the reading of a clip's files.
#include "desktoptest/DesktopTest.h"

#include "LoopbackPort.h"
#include "downloads/ClipImporter.h"
#include "remote/frmAlarms.h"

#include "mrvlang/mdl_ml.h"
#include "mrvlogin/UserState.h"
#include "mrvlogin/frmPassword.h"
#include "mrvplayer/PlayerSession.h"
#include "mrvuserlog/UserLogWriter.h"

#include "database/CGlobal.h"
#include "database/C_DBConnection.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>
#include <QStandardPaths>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

using mrv::desktoptest::TestHome;
using mrv::player::ClipImporter;

// An index of `times` (yyyymmddhhnnss) over frames of `lengths` bytes.
QByteArray indexOf(const QStringList& times, const QList<qint32>& lengths)
{
    QByteArray out;
    for (qsizetype i = 0; i < times.size(); ++i) {
        char word[4];
        qToLittleEndian<qint32>(0, word);
        out.append(word, 4);
        qToLittleEndian<qint32>(lengths.value(i), word);
        out.append(word, 4);
        out.append(times[i].toLatin1());
    }
    return out;
}

// "20261219120000" plus `seconds`.
QString stamp(int seconds)
{
    return QDateTime(QDate(2026, 12, 19), QTime(12, 0)).addSecs(seconds).toString("yyyyMMddHHmmss");
}

// A file server whose answers come in three chunks each.
constexpr const char* kChunkedServer = R"(import http.server, os, sys
port, root = int(sys.argv[1]), sys.argv[2]
class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'
    def do_GET(self):
        path = os.path.join(root, self.path.split('?')[0].lstrip('/'))
        if not os.path.isfile(path):
            self.send_response(404)
            self.send_header('Content-Length', '0')
            self.end_headers()
            return
        data = open(path, 'rb').read()
        self.send_response(200)
        self.send_header('Transfer-Encoding', 'chunked')
        self.end_headers()
        step = len(data) // 3 + 1
        for i in range(0, len(data), step):
            part = data[i:i + step]
            self.wfile.write(b'%x\r\n' % len(part) + part + b'\r\n')
        self.wfile.write(b'0\r\n\r\n')
print('Serving HTTP', flush=True)
http.server.ThreadingHTTPServer(('127.0.0.1', port), Handler).serve_forever()
)";

class CameraStore {
public:
    // The camera's store: recordings/recordings.txt with `list`, clips
    // stored/<name> of 50 JPEG frames over 10 seconds, and the clear script.
    CameraStore(const TestHome& home, const QByteArray& list, const QStringList& clips) : root(home.path("camera"))
    {
        QDir(root).mkpath("recordings/stored");
        QDir(root).mkpath("cgi-bin/recordings");
        QFile(root + "/cgi-bin/recordings/cleanrecs.cgi").open(QIODevice::WriteOnly);
        write("recordings/recordings.txt", list);
        QProcess ff;
        ff.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=5", "-frames:v",
                            "50", "-f", "image2", home.path("f%02d.jpg")});
        ff.waitForFinished(120000);
        QByteArray dat;
        QStringList times;
        QList<qint32> lengths;
        for (int k = 1; k <= 50; ++k) {
            QFile f(home.path(QString::asprintf("f%02d.jpg", k)));
            if (!f.open(QIODevice::ReadOnly))
                return;
            const QByteArray jpeg = f.readAll();
            dat += jpeg;
            lengths << static_cast<qint32>(jpeg.size());
            times << stamp((k - 1) * 10 / 49);
        }
        for (const QString& c : clips) {
            write("recordings/stored/" + c + ".hhh", indexOf(times, lengths));
            write("recordings/stored/" + c + ".dat", dat);
        }
        ready = true;
    }
    ~CameraStore()
    {
        if (server.state() != QProcess::NotRunning) {
            server.terminate();
            server.waitForFinished(30000);
        }
    }
    void write(const QString& name, const QByteArray& bytes) const
    {
        QFile f(QDir(root).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // chunked: every answer in chunks without a length, as some cameras
    // answer over HTTP/1.1.
    bool start(bool chunked = false)
    {
        port = mrv::brennix::test::freeLoopbackPort();
        if (chunked)
            server.start("python3", {"-u", "-c", kChunkedServer, QString::number(port), root});
        else
            server.start("python3", {"-u", "-m", "http.server", QString::number(port), "--bind", "127.0.0.1",
                                     "--directory", root});
        if (!server.waitForStarted(30000))
            return false;
        QDeadlineTimer deadline(120000);
        while (!deadline.hasExpired() && !out.contains("Serving HTTP")) {
            server.waitForReadyRead(200);
            out += server.readAllStandardOutput();
            log += server.readAllStandardError();
        }
        return out.contains("Serving HTTP");
    }
    // The request lines the server logged, once `last` is among them (or
    // what came within a minute).
    QByteArray requests(const QByteArray& last = "GET /recordings/recordings.txt ")
    {
        QDeadlineTimer deadline(60000);
        log += server.readAllStandardError();
        while (!log.contains(last) && !deadline.hasExpired()) {
            server.waitForReadyRead(200);
            log += server.readAllStandardError();
        }
        return log;
    }
    QString root;
    bool ready = false;
    int port = 0;
    QProcess server;
    QByteArray out, log;
};

class ClipHome : public TestHome {
public:
    explicit ClipHome(const QString& model = "M3007")
    {
        exec(mrv::brennix::Sql("insert into ref (cod,nm,ip,port,brnd,mdl,num,rtm) values (4,'Yard','127.0.0.1',0,"
                               "'AXIS',?,'0',48)")
             << model);
    }
    void camPort(int port) const { exec(mrv::brennix::Sql("update ref set port=? where cod=4") << port); }
    QStringList clipRows() const
    {
        return rows("select camid,rectype,frames,fr,duration,wm,[file],cadtime-inittime from recs order by id");
    }
};

bool haveTools()
{
    return !QStandardPaths::findExecutable("ffmpeg").isEmpty() && !QStandardPaths::findExecutable("python3").isEmpty();
}

TEST(ClipImporter, TwoClipsBecomeAlarmRecordingsAndTheStoreIsCleared)
{
    if (!haveTools())
        GTEST_SKIP() << "ffmpeg or python3 missing";
    ClipHome home;
    CameraStore store(home, "stored/a\n  \nstored/b\n", {"a", "b"});
    ASSERT_TRUE(store.ready);
    ASSERT_TRUE(store.start());
    home.camPort(store.port);

    const mrv::desktoptest::ToolRun run = home.tool({"alarmclips", "--db", home.dbPath(), "--cam", "4"});
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, "camera=4 clips=2 cleared=1\n");
    const QString folder = QDir(home.path("CamAlarms/4")).absolutePath();
    // 50 frames over 10 s; the first frame is a whole JPEG picture; kept
    // for two days (rtm 48).
    EXPECT_EQ(home.clipRows(), (QStringList{"4|2|50|5s|10|0|" + folder + "/a.dat|2", "4|2|50|5s|10|0|" + folder + "/b.dat|2"}));
    EXPECT_EQ(QFile(folder + "/b.hhh").size(), 50 * 22);
    const QByteArray log = store.requests("GET /cgi-bin/recordings/cleanrecs.cgi ");
    EXPECT_TRUE(log.contains("GET /recordings/stored/a.hhh ")) << log.toStdString();
    EXPECT_TRUE(log.contains("GET /recordings/stored/b.dat ")) << log.toStdString();
    EXPECT_EQ(log.count("GET /cgi-bin/recordings/cleanrecs.cgi "), 1) << log.toStdString();
}

// A camera that sends its answers in chunks, with no length header, is
// imported as one that gives the length.
TEST(ClipImporter, AnswersInChunksImportAsWell)
{
    if (!haveTools())
        GTEST_SKIP() << "ffmpeg or python3 missing";
    ClipHome home;
    CameraStore store(home, "stored/a\nstored/b\n", {"a", "b"});
    ASSERT_TRUE(store.ready);
    ASSERT_TRUE(store.start(true));
    home.camPort(store.port);
    const mrv::desktoptest::ToolRun run = home.tool({"alarmclips", "--db", home.dbPath(), "--cam", "4"});
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, "camera=4 clips=2 cleared=1\n");
    const QString folder = QDir(home.path("CamAlarms/4")).absolutePath();
    EXPECT_EQ(home.clipRows(), (QStringList{"4|2|50|5s|10|0|" + folder + "/a.dat|2", "4|2|50|5s|10|0|" + folder + "/b.dat|2"}));
    EXPECT_EQ(QFile(folder + "/a.dat").size(), QFile(store.root + "/recordings/stored/a.dat").size());
    EXPECT_EQ(store.requests("GET /cgi-bin/recordings/cleanrecs.cgi ").count("GET /cgi-bin/recordings/cleanrecs.cgi "), 1);
}

// The camera's port as its column keeps it: one above 32767 in its 16-bit
// signed form, none as the HTTP port.
TEST(ClipImporter, CamerasAreAskedOnTheirPorts)
{
    ClipHome home;
    const struct {
        const char* column;
        std::int32_t port;
    } cases[] = {{"8080", 8080}, {"-25536", 40000}, {"-1", 65535}, {"NULL", 80}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        home.exec(mrv::brennix::Sql(QStringLiteral("update ref set port=%1 where cod=4").arg(c.column)));
        mrv::brennix::C_DBConnection db;
        ASSERT_TRUE(home.openConnection(db));
        const auto cameras = ClipImporter::LoadCameras(db);
        db.CloseDB();
        ASSERT_EQ(cameras.size(), 1u);
        EXPECT_EQ(cameras[0].port, c.port);
    }
}

TEST(ClipImporter, StoreKeptWhenAClipIsMissingRefusedOrUnclosed)
{
    if (!haveTools())
        GTEST_SKIP() << "ffmpeg or python3 missing";
    const struct {
        const char* list;
        const char* out;
        int code;
        const char* last; // the last request the import makes
    } cases[] = {
        // A name that would leave the clip folder: not fetched, "Error.".
        {"stored/a\n../x\nstored/b\n", "camera=4 clips=2 cleared=0\n", 1, "b.dat"},
        {"stored/a\nstored/..\n", "camera=4 clips=1 cleared=0\n", 1, "a.dat"},
        // The second clip's files are not there.
        {"stored/a\nstored/gone\nstored/b\n", "camera=4 clips=2 cleared=0\n", 1, "b.dat"},
        // The last name has no line feed: not a clip, and not cleared.
        {"stored/a\nstored/b", "camera=4 clips=1 cleared=0\n", 0, "a.dat"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        ClipHome home;
        CameraStore store(home, c.list, {"a", "b"});
        ASSERT_TRUE(store.ready);
        store.write("x.hhh", "outside");
        ASSERT_TRUE(store.start());
        home.camPort(store.port);
        const mrv::desktoptest::ToolRun run = home.tool({"alarmclips", "--db", home.dbPath()});
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.code, c.code);
        const QByteArray log = store.requests(QByteArray("GET /recordings/stored/") + c.last + " ");
        EXPECT_TRUE(log.contains(QByteArray("/") + c.last)) << log.toStdString();
        EXPECT_FALSE(log.contains("cleanrecs")) << log.toStdString();
        EXPECT_FALSE(log.contains("/x.")) << log.toStdString();
        EXPECT_FALSE(QFile::exists(home.path("CamAlarms/x.hhh")));
        EXPECT_FALSE(QFile::exists(home.path("x.hhh")));
    }
}

// A camera's store is not trusted with the installation's disk: clips whose
// files make no clip leave nothing behind, and one import works through a
// bounded number of clips (the rest stays on the camera, not cleared).
TEST(ClipImporter, JunkClipsLeaveNoFilesAndAnImportIsBounded)
{
    if (!haveTools())
        GTEST_SKIP() << "ffmpeg or python3 missing";
    {
        QByteArray list;
        for (int i = 0; i < 101; ++i)
            list += "stored/junk" + QByteArray::number(i) + "\n";
        list += "stored/a\n";
        ClipHome home;
        CameraStore store(home, list, {"a"});
        ASSERT_TRUE(store.ready);
        QByteArray junk(1 << 20, '\0');
        for (qsizetype i = 0; i < junk.size(); ++i)
            junk[i] = static_cast<char>(i * 7919 % 251);
        store.write("junk", junk);
        for (int i = 0; i < 101; ++i)
            for (const char* ext : {".hhh", ".dat"})
                ASSERT_TRUE(QFile::link(store.root + "/junk",
                                        store.root + "/recordings/stored/junk" + QString::number(i) + ext));
        ASSERT_TRUE(store.start());
        home.camPort(store.port);
        const mrv::desktoptest::ToolRun run = home.tool({"alarmclips", "--db", home.dbPath(), "--cam", "4"});
        EXPECT_EQ(run.out, "camera=4 clips=1 cleared=0\n") << run.err.toStdString();
        EXPECT_EQ(QDir(home.path("CamAlarms/4")).entryList(QDir::Files), (QStringList{"a.dat", "a.hhh"}));
    }
    {
        QByteArray list;
        for (int i = 0; i < ClipImporter::kMaxClips + 45; ++i)
            list += "stored/c" + QByteArray::number(i) + "\n";
        ClipHome home;
        CameraStore store(home, list, {});
        ASSERT_TRUE(store.ready);
        ASSERT_TRUE(store.start());
        home.camPort(store.port);
        const mrv::desktoptest::ToolRun run = home.tool({"alarmclips", "--db", home.dbPath(), "--cam", "4"});
        EXPECT_EQ(run.out, "camera=4 clips=0 cleared=0\n");
        const QByteArray log = store.requests("GET /recordings/stored/c" +
                                              QByteArray::number(ClipImporter::kMaxClips - 1) + ".hhh ");
        EXPECT_EQ(log.count(".hhh "), ClipImporter::kMaxClips) << log.right(400).toStdString();
        EXPECT_FALSE(log.contains("cleanrecs"));
    }
}

TEST(ClipImporter, ChannelOfAMultiChannelModel)
{
    // A model with several inputs addresses its channel's folder.
    mrv::player::AlarmCamera cam;
    cam.channel = 2;
    EXPECT_EQ(ClipImporter::RequestPath(cam, 4, "recordings.txt"), "/recordings/2/recordings.txt");
    EXPECT_EQ(ClipImporter::RequestPath(cam, 4, "stored/a.hhh"), "/recordings/2/stored/a.hhh");
    EXPECT_EQ(ClipImporter::RequestPath(cam, 4, QString(), true), "/cgi-bin/recordings/cleanrecs.cgi?2");
    EXPECT_EQ(ClipImporter::RequestPath(cam, 1, QString(), true), "/cgi-bin/recordings/cleanrecs.cgi");
}

TEST(ClipImporter, ReadsRateDurationAndMark)
{
    TestHome home;
    const struct {
        QStringList times;
        QByteArray frame;
        const char* fr;
        int duration;
        int wm;
    } cases[] = {
        {{stamp(0), stamp(4)}, QByteArray("\xFF\xD8..\xFF\xD9", 6), "30m", 4, 0},
        {{stamp(0), stamp(0), stamp(0)}, QByteArray("\xFF\xD8..", 4), "1s", 0, 1},
        {{stamp(0), stamp(3725)}, QByteArray("\xFF\xD9", 2), "0m", 65536 + 2 * 256 + 5, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fr);
        QList<qint32> lengths(c.times.size(), static_cast<qint32>(c.frame.size()));
        QFile hhh(home.path("c.hhh")), dat(home.path("c.dat"));
        ASSERT_TRUE(hhh.open(QIODevice::WriteOnly) && dat.open(QIODevice::WriteOnly));
        hhh.write(indexOf(c.times, lengths) + "tail");
        dat.write(c.frame + "next frame");
        hhh.close();
        dat.close();
        const auto clip = ClipImporter::ReadClip(home.path("c.dat"));
        ASSERT_TRUE(clip.has_value());
        EXPECT_EQ(clip->fr, c.fr);
        EXPECT_EQ(clip->duration, c.duration);
        EXPECT_EQ(clip->wm, c.wm);
        EXPECT_EQ(clip->frames, c.times.size());
    }
    // Files that make no clip: a bad time, a frame longer than the data.
    QFile hhh(home.path("c.hhh"));
    ASSERT_TRUE(hhh.open(QIODevice::WriteOnly));
    hhh.write(indexOf({"20261319120000"}, {2}));
    hhh.close();
    EXPECT_FALSE(ClipImporter::ReadClip(home.path("c.dat")).has_value());
    ASSERT_TRUE(hhh.open(QIODevice::WriteOnly));
    hhh.write(indexOf({stamp(0)}, {1000}));
    hhh.close();
    EXPECT_FALSE(ClipImporter::ReadClip(home.path("c.dat")).has_value());
}

// The window over the player's connection, as a logged-in user.
class WindowHome : public ClipHome {
public:
    WindowHome()
    {
        exec("insert into ref (cod,nm,ip,port,brnd,mdl,num) values (5,'Gate','127.0.0.1',1,'AXIS','M3007','0')");
        EXPECT_TRUE(openConnection(mrv::player::session::Db()));
        mrv::brennix::CGlobal::setGlobalVersion(70);
        mrv::login::SetCurrentUser(QStringLiteral("root"), QString(), 0);
    }
    ~WindowHome()
    {
        mrv::player::session::Db().CloseDB();
        mrv::login::SetCurrentUser(QStringLiteral("root"), QString(), 0);
    }
};

QStringList listed(const mrv::player::frmAlarms& w)
{
    QStringList out;
    for (int i = 0; i < w.lvwCameras->topLevelItemCount(); ++i)
        out << w.lvwCameras->topLevelItem(i)->text(0);
    return out;
}

TEST(frmAlarms, ListsTheCamerasWhoseRecordingsTheUserMaySee)
{
    WindowHome home;
    {
        mrv::player::frmAlarms root;
        EXPECT_EQ(listed(root), (QStringList{"Yard", "Gate"}));
    }
    // Her own mask does not show recordings; her row for camera 4 does.
    home.exec(mrv::brennix::Sql("insert into objpriv (idObj,ObjType,usr,priv) values (4,1,'eva',?)") << (1 << 22));
    mrv::login::SetCurrentUser(QStringLiteral("eva"), QString(), 1 << 6);
    mrv::player::frmAlarms eva;
    EXPECT_EQ(listed(eva), QStringList{"Yard"});
}

// The user ticks the cameras himself: every row has an unticked box he can
// click, under a label that says so.
TEST(frmAlarms, TheUserCanTickEachCamera)
{
    WindowHome home;
    mrv::player::frmAlarms w;
    ASSERT_EQ(w.lvwCameras->topLevelItemCount(), 2);
    for (int i = 0; i < 2; ++i) {
        const QTreeWidgetItem* item = w.lvwCameras->topLevelItem(i);
        EXPECT_TRUE(item->flags() & Qt::ItemIsUserCheckable) << i;
        EXPECT_FALSE(item->data(0, Qt::CheckStateRole).isNull()) << i;
        EXPECT_EQ(item->checkState(0), Qt::Unchecked) << i;
    }
    EXPECT_EQ(w.Label1->text(), mrv::lang::mdl_ml::GetTextOrEnglish(183));
    EXPECT_FALSE(w.Label1->text().isEmpty());
}

// It opens over the player's window, not at the screen's corner.
TEST(frmAlarms, OpensOverItsOwner)
{
    WindowHome home;
    QWidget owner;
    owner.setGeometry(200, 150, 700, 500);
    mrv::player::frmAlarms w(&owner);
    EXPECT_LE((w.frameGeometry().center() - owner.frameGeometry().center()).manhattanLength(), 2)
        << w.frameGeometry().x() << "," << w.frameGeometry().y();
}

TEST(frmAlarms, ImportsTheTickedCamerasOffTheWindowsThreadAndCloses)
{
    if (!haveTools())
        GTEST_SKIP() << "ffmpeg or python3 missing";
    WindowHome home;
    CameraStore store(home, "stored/a\nstored/b\n", {"a", "b"});
    ASSERT_TRUE(store.ready);
    ASSERT_TRUE(store.start());
    home.camPort(store.port);

    QPointer<mrv::player::frmAlarms> w = new mrv::player::frmAlarms;
    w->show();
    QSignalSpy fresh(w.data(), &mrv::player::frmAlarms::NewRecordings);
    QSignalSpy finished(w.data(), &mrv::player::frmAlarms::ImportFinished);
    QSignalSpy closing(w.data(), &mrv::player::frmAlarms::CloseQuery);
    // Only the first camera is ticked.
    w->lvwCameras->topLevelItem(0)->setCheckState(0, Qt::Checked);
    w->cmdDownload->click();
    // While the import runs the window answers, and will not close.
    EXPECT_TRUE(w->Importing());
    EXPECT_FALSE(w->cmdDownload->isEnabled());
    EXPECT_FALSE(w->close());
    ASSERT_TRUE(finished.wait(120000));
    EXPECT_EQ(fresh.count(), 2);
    EXPECT_EQ(w->lvwCameras->topLevelItem(0)->text(2), mrv::lang::mdl_ml::GetTextOrEnglish(29171).arg(2));
    EXPECT_EQ(w->lvwCameras->topLevelItem(1)->text(2), "");
    EXPECT_EQ(home.rows("select camid,rectype,fr from recs order by id"), (QStringList{"4|2|5s", "4|2|5s"}));
    EXPECT_EQ(store.requests("GET /cgi-bin/recordings/cleanrecs.cgi ").count("cleanrecs"), 1);
    // It closes itself a second later.
    ASSERT_TRUE(closing.wait(60000));
    QTRY_VERIFY_WITH_TIMEOUT(w.isNull(), 60000);
}

// A wrong access password skips the camera and costs what a refused login
// costs: a user-log entry each, and after the third a wait during which the
// next answer is not even asked for.
TEST(frmAlarms, AWrongAccessPasswordSkipsTheCameraAndCostsAWait)
{
    WindowHome home;
    home.exec("update ref set rs='pw' where cod=4");
    mrv::login::SetCurrentUser(QStringLiteral("eva"), QString(), (1 << 6) | (1 << 22));
    mrv::login::g_UsersOn = true;
    ASSERT_TRUE(home.openUserLog());
    auto clock = std::chrono::steady_clock::now();
    mrv::player::frmAlarms::accessWaits().setClock([&] { return clock; });
    struct Reset {
        ~Reset()
        {
            mrv::player::frmAlarms::accessWaits() = {};
            mrv::userlog::gbl_funcs::CloseUserLog();
            mrv::login::g_UsersOn = false;
        }
    } reset;

    mrv::player::frmAlarms w;
    w.lvwCameras->topLevelItem(0)->setCheckState(0, Qt::Checked);
    QStringList asked;
    // Answers each prompt as it opens; an import whose camera is refused
    // unasked opens none.
    const auto import = [&](const QString& typed) {
        QSignalSpy finished(&w, &mrv::player::frmAlarms::ImportFinished);
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            if (auto* prompt = qobject_cast<mrv::login::frmPassword*>(QApplication::activeModalWidget())) {
                asked << prompt->lblMsg->text();
                prompt->TxtPwd->setText(typed);
                prompt->cmdOK->click();
            }
        });
        answer.start(10);
        w.cmdDownload->click();
        EXPECT_TRUE(finished.count() > 0 || finished.wait(120000));
    };
    const QString refused = mrv::lang::mdl_ml::GetTextOrEnglish(1027);
    const QString waitOne = refused + ' ' + mrv::lang::mdl_ml::GetTextOrEnglish(5340).replace("%1", "1");
    ASSERT_FALSE(refused.isEmpty());
    for (int i = 0; i < 3; ++i)
        import("PW");
    EXPECT_EQ(asked, QStringList(3, "Yard"));
    EXPECT_EQ(home.boxes.messages, (QStringList{refused, refused, waitOne}));
    // Within the wait: refused unasked, and not logged again.
    import("pw");
    EXPECT_EQ(asked.size(), 3);
    EXPECT_EQ(home.boxes.messages.last(), waitOne);
    EXPECT_EQ(w.lvwCameras->topLevelItem(0)->text(2), mrv::lang::mdl_ml::GetTextOrEnglish(29171).arg(0));
    EXPECT_EQ(home.rows("select count(*) from recs"), QStringList{"0"});
    // Once it is over the right password is taken and ends the waits.
    clock += std::chrono::seconds(1);
    import("pw");
    EXPECT_EQ(asked.size(), 4);
    EXPECT_EQ(home.boxes.messages.size(), 4);
    EXPECT_EQ(mrv::player::frmAlarms::accessWaits().waitFor(QStringLiteral("eva\t4")).count(), 0);
    mrv::userlog::gbl_funcs::CloseUserLog();
    EXPECT_EQ(home.userLogIds().count(5066), 3);
}

} // namespace
