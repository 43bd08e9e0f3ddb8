// Recordings kept on a camera's own storage fetched into recordings of the
// installation, against the camera peer (rtsp_camera.py --storage: the list
// from a fixture, JPEG plays as multipart, H.264 plays over tunnelled RTSP):
// rows and sets that open, cuts and breaks that leave nothing behind, the
// descriptions refused.
#include "desktoptest/DesktopTest.h"

#include "downloads/EdgeRecordingList.h"
#include "downloads/ctrlRecDownload.h"
#include "remote/frmEdgeStorage.h"

#include "mrvlang/mdl_ml.h"
#include "mrvlogin/UserState.h"
#include "mrvplayer/PlayerSession.h"

#include "database/CGlobal.h"
#include "database/C_DBConnection.h"
#include "recording/TimeHelpers.h"

#include "QtTestLoop.h"
#include "mrv/platform/FileTime.h"
#include "mrv/test/TestPaths.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QCheckBox>
#include <QGroupBox>
#include <QImage>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include <csignal>

#include <gtest/gtest.h>

namespace {

using mrv::desktoptest::TestHome;
using mrv::player::ctrlRecDownload;

// One recording of the fixture list; times local, "T" form, fraction added.
QString recordingXml(const QString& id, const QString& start, const QString& stop, const QString& type,
                     const QString& mime, const QString& rate, const QString& extra = {})
{
    // The seven-argument arg() fills all places in one pass, so a percent sign inside a value is
    // not taken for another place marker. Only the id is escaped, since A&B would otherwise break
    // the XML. The extra text goes in raw because it carries whole attributes, such as
    // peerbreaks="2".
    return QStringLiteral("<recording diskid=\"SD_DISK\" recordingid=\"%1\" starttimelocal=\"%2\" "
                          "stoptimelocal=\"%3\" recordingtype=\"%4\" recordingstatus=\"completed\" %7>"
                          "<video mimetype=\"%5\" framerate=\"%6\"/></recording>")
        .arg(id.toHtmlEscaped(), start, stop, type, mime, rate, extra);
}

// 2 s of JPEG at 10/s (an id that must be percent-encoded), 2 s of H.264 at
// 25/s, and the refused ones.
QString fixtureList(const QString& more = {})
{
    // The order of these seven entries is a fixture of its own: the wizard test compares codecs,
    // rates and pictures row by row against it. An entry added or moved here has to be followed
    // there. Length times rate gives the frame counts the tests expect, such as 2 s at 10:1 for 20
    // frames.
    return "<?xml version=\"1.0\"?><root><recordings>" +
           recordingXml("20261219_100000_A&B", "2026-12-19T10:00:00.000000+01:00", "2026-12-19T10:00:02.000000+01:00",
                        "continuous", "image/jpeg", "10:1") +
           recordingXml("h264 rec", "2026-12-19T10:10:00.000000+01:00", "2026-12-19T10:10:02.000000+01:00",
                        "triggered", "video/x-h264", "25:1") +
           recordingXml("norate", "2026-12-19T10:20:00.000000+01:00", "2026-12-19T10:20:02.000000+01:00",
                        "continuous", "image/jpeg", "0:1") +
           recordingXml("nofraction", "2026-12-19T10:30:00Z", "2026-12-19T10:30:02Z", "continuous", "image/jpeg",
                        "10:1") +
           recordingXml("mpeg4", "2026-12-19T10:40:00.000000+01:00", "2026-12-19T10:40:02.000000+01:00",
                        "continuous", "video/x-mpeg4", "10:1") +
           recordingXml("twobreaks", "2026-12-19T10:50:00.000000+01:00", "2026-12-19T10:50:01.000000+01:00",
                        "ondemand", "image/jpeg", "10:1", "peerbreaks=\"2\"") +
           recordingXml("threebreaks", "2026-12-19T11:00:00.000000+01:00", "2026-12-19T11:00:01.000000+01:00",
                        "ondemand", "image/jpeg", "10:1", "peerbreaks=\"3\"") +
           more + "</recordings></root>";
}

// The camera peer as a child process that lives as long as the object. The constructor returns
// with a port or, if anything failed on the way, with port still 0, so every test asserts on port
// before using it. The tests declare it after their home, so the peer ends before the home that
// holds its folder is destroyed.
class EdgeCamera {
public:
    EdgeCamera(const QString& folder, const QStringList& options = {})
    {
        QDir().mkpath(folder);
        QFile list(folder + "/list.xml");
        if (!list.open(QIODevice::WriteOnly))
            return;
        // Written and closed before the peer starts: the close flushes the list, so the peer
        // cannot meet an empty or half-written file.
        list.write(fixtureList().toUtf8());
        list.close();
        proc_.start("/usr/bin/python3",
                    QStringList{mrv::test::source("services/recording/camera/tests/rtsp_camera.py"), "--storage", folder,
                                "--login", "root:s@fe:pw"} +
                        options);
        if (!proc_.waitForStarted(30000))
            return;
        // No event loop runs here, so waitForReadyRead() is what moves the peer's output into
        // QProcess. The 200 ms steps let the loop look at the deadline and at the peer's state
        // even when nothing is printed.
        QDeadlineTimer deadline(60000);
        while (!deadline.hasExpired() && port == 0) {
            if (proc_.canReadLine() || proc_.waitForReadyRead(200)) {
                const QByteArray line = proc_.readLine().trimmed();
                // The peer chooses its port and prints it. The prefix is five characters long, so
                // "PORT=40123" gives 40123, and other lines are read and dropped.
                if (line.startsWith("PORT="))
                    port = line.mid(5).toInt();
            }
            // A peer that dies at its start ends the wait at once, with port 0, rather than after
            // the whole minute.
            if (proc_.state() == QProcess::NotRunning)
                return;
        }
    }
    ~EdgeCamera()
    {
        if (proc_.state() != QProcess::NotRunning) {
            proc_.kill();
            proc_.waitForFinished(30000);
        }
    }
    // Waits for the peer to hold a play (--hold-at), then cuts it.
    bool cutWhenHeld()
    {
        // The output is gathered in out_ and searched as a whole, since the word may arrive split
        // over two reads. This waits on the process itself and needs no event loop, which suits a
        // test whose fetch runs in another process.
        QDeadlineTimer deadline(120000);
        while (!out_.contains("HELD") && !deadline.hasExpired()) {
            proc_.waitForReadyRead(100);
            out_ += proc_.readAllStandardOutput();
        }
        if (!out_.contains("HELD"))
            return false;
        ::kill(static_cast<pid_t>(proc_.processId()), SIGUSR1);
        // True says that the peer held a play and that the signal was sent, not that the
        // connection is already down. The caller sees the effect in how its fetch ends.
        return true;
    }
    // Does not wait: it takes what QProcess has buffered so far, and that grows while the caller
    // runs the event loop. It is therefore made to be polled, as the cancel test does, and stays
    // true once the word was seen.
    bool held()
    {
        out_ += proc_.readAllStandardOutput();
        return out_.contains("HELD");
    }
    int port = 0;

private:
    QProcess proc_;
    // What the peer printed after its port line, shared by held() and cutWhenHeld(). It is added
    // to and not cleared, so a hold noticed by one of them is still there for the other.
    QByteArray out_;
};

// An installation with one camera, number 3, whose recordings go to the folder rec. The camera's
// port starts as 0 because the peer needs a folder of this home before it can start and name its
// port; a test then passes that port to camPort() before it fetches.
class EdgeHome : public TestHome {
public:
    EdgeHome(const QString& brand = "AXIS")
    {
        // The login is the one the peer is started with. Its password holds an at sign and a
        // colon, both of which have a meaning of their own in a URL, so a fetch that pasted it
        // unescaped into an address would fail to log in. The brand is bound as a parameter so
        // that a test can try another spelling.
        exec(mrv::brennix::Sql("insert into ref (cod,nm,ip,port,brnd,mdl,usr,pwd,pth,num) values (3,'Door',"
                               "'127.0.0.1',0,?,'M3007','root','s@fe:pw',?,'0')")
             << brand << path("rec"));
        // The folder exists from the start, so an empty recFiles() says that nothing was left in
        // it, not that it was never made.
        QDir().mkpath(path("rec"));
    }
    void camPort(int port) const { exec(mrv::brennix::Sql("update ref set port=? where cod=3") << port); }
    // Sorted names of the plain files directly in rec. Subfolders and hidden files are not listed,
    // so a leftover of that kind would go unnoticed here.
    QStringList recFiles() const { return QDir(path("rec")).entryList(QDir::Files, QDir::Name); }
    // Runs the tool and gives back its exit code and both outputs, so the fetch is over on return.
    // A test that has to act during the fetch starts its own process instead, as the one with the
    // cut does.
    mrv::desktoptest::ToolRun fetch(const QString& id, const QStringList& more = {}) const
    {
        return tool(QStringList{"edge", "fetch", "--db", dbPath(), "--cam", "3", "--rec", id} + more);
    }
};

// The tests that need the peer skip themselves where these programs are missing, so a machine
// without them reports no false failures. The checks are on fixed paths, the first being the one
// EdgeCamera starts.
bool havePeer()
{
    return QFile::exists("/usr/bin/python3") && QFile::exists("/usr/bin/ffmpeg");
}

QString lastLine(const QString& out)
{
    // Trimmed first, because the output ends in a newline and the last section would otherwise be
    // empty: "progress=70\nerror\n" gives "error".
    return out.trimmed().section('\n', -1);
}

// `mrvtool rec info` fields of a set.
QMap<QString, QString> recInfo(const TestHome& home, const QString& file)
{
    // Splits at the first equals sign only, so a value may contain others: "a=b=c" gives the key a
    // with the value "b=c". The exit code is not looked at; when the tool fails the map lacks its
    // fields and the comparisons with expected values fail instead.
    QMap<QString, QString> info;
    const auto run = home.tool({"rec", "info", file});
    for (const QString& line : run.out.split('\n'))
        if (line.contains('='))
            info[line.section('=', 0, 0)] = line.section('=', 1);
    return info;
}

// A time on 19 December 2026, the day of the fixture's recordings, in units of 100 ns. It is built
// from the clock digits alone, so a start written 10:00:00+01:00 is expected as ticks(10, 0, 0):
// the zone at the end of the fixture's times shifts nothing.
std::int64_t ticks(int h, int m, int s)
{
    return mrv::brennix::modTimeFuncs::DateToFileTime(mrv::platform::toOleDate({2026, 12, 19, h, m, s, 0}), 0);
}

TEST(EdgeFetch, WholeRecordingsBecomeRowsWhoseSetsOpen)
{
    if (!havePeer())
        GTEST_SKIP() << "python3 or ffmpeg missing";
    const struct {
        const char* id;
        QStringList range;
        // The type as the row stores it: 1 for a continuous recording, 2 for a triggered one. The
        // wizard's list numbers the same kinds differently, see the kinds table further down.
        int rectype;
        int frames;            // written
        std::int64_t start;    // the first frame's time
        // One second is 10,000,000 ticks, so 10 frames a second are 1,000,000 ticks apart and 25 a
        // second 400,000.
        std::int64_t period;   // ticks between frames
        const char* codec;     // of the set, as ffprobe names it
        int fps;               // the description's rate, in the row and the set
    } cases[] = {
        // Percent-encoded, or the camera would not know the id.
        {"20261219_100000_A&B", {}, 1, 20, ticks(10, 0, 0), 1000000, "mjpeg", 10},
        // From a second in: the camera plays from offset 1.
        {"20261219_100000_A&B", {"--from", "2026-12-19T10:00:01", "--to", "2026-12-19T11:00:00"}, 1, 10,
         ticks(10, 0, 1), 1000000, "mjpeg", 10},
        // Played a second past its stop: ends at the range's end.
        {"h264 rec", {}, 2, 51, ticks(10, 10, 0), 400000, "h264", 25},
    };
    // Each case has a home and a peer of its own, so the first row has id 0 every time and the
    // table holds just the one row.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EdgeHome home;
        EdgeCamera camera(home.path("camera"));
        ASSERT_NE(camera.port, 0);
        home.camPort(camera.port);
        const auto run = home.fetch(c.id, c.range);
        EXPECT_EQ(run.code, 0) << run.err.toStdString();
        EXPECT_EQ(lastLine(run.out), QString("finish id=0 frames=%1").arg(c.frames)) << run.out.toStdString();
        EXPECT_TRUE(run.out.contains("progress=50\n")) << run.out.toStdString();
        // The start of the camera's password must turn up in neither stream. It would if the tool
        // printed an address with the login in it, for example in an error message.
        EXPECT_FALSE((run.out + run.err).contains("s@fe")) << run.err.toStdString();
        // The columns come back joined by bars and are picked by position below: 0 to 5 are
        // compared together, 7 is the file and 8 the rate. The duration at 6 is passed over, so a
        // column added in the middle would shift the later ones.
        const QStringList rows = home.rows("select camid,rectype,frames,nmx,whenexpired,endtime is not null,"
                                           "duration,[file],fr from recs");
        ASSERT_EQ(rows.size(), 1);
        const QStringList f = rows[0].split('|');
        EXPECT_EQ(f.mid(0, 6), (QStringList{"3", QString::number(c.rectype), QString::number(c.frames),
                                            "Edge Storage", "-1", "1"}));
        EXPECT_EQ(f.value(8), QString("%1s").arg(c.fps));
        const QString file = f.value(7);
        EXPECT_TRUE(file.startsWith(QDir(home.path("rec")).absolutePath() + "/")) << file.toStdString();
        EXPECT_TRUE(file.endsWith(".dsc"));
        // Every frame one period after the one before, from the fetch start.
        const auto info = recInfo(home, file);
        EXPECT_EQ(info.value("start").toLongLong(), c.start);
        // The end is the time of the last frame, not the moment after it. For 20 frames at 10 a
        // second that is 19 periods, 1.9 s after the start. The 51 frames at 25 a second span 50
        // periods, exactly 2 s, so a frame that falls on the stop itself still belongs to the
        // recording.
        EXPECT_EQ(info.value("end").toLongLong(), c.start + (c.frames - 1) * c.period);
        // The row keeps whole seconds, its end rounded up to hold the last
        // frame.
        const auto last = mrv::brennix::modTimeFuncs::FileTimeToDate(info.value("end").toLongLong());
        const double rowEnd = home.rows("select endtime from recs").value(0).toDouble();
        // FileTimeToDate() gives whole seconds and the milliseconds apart, so both are added for
        // the lower bound. With the last frame at 10:00:01.900 the row must end at or after that
        // and before 10:00:02.001, which 10:00:02 meets. The extra thousandth absorbs the rounding
        // of dates kept as fractions of a day.
        EXPECT_GE(rowEnd, last.date + last.ms / 86400000.0);
        EXPECT_LT(rowEnd, last.date + 1.001 / 86400);
        EXPECT_EQ(info.value("fps"), QString::number(c.fps));
        EXPECT_EQ(info.value("fps_unit"), "s");
        QString base = file;
        // Takes off ".dsc", four characters, to reach the other files of the set, which share its
        // base name.
        base.chop(4);
        EXPECT_TRUE(QFile::exists(base + ".rec"));
        EXPECT_TRUE(QFile::exists(base + ".rcm"));
        // The set's metadata file names the set as well as its descriptor.
        EXPECT_EQ(recInfo(home, base + ".rec"), info);
        // Run directly rather than through home.tool(), whose output is text: the video's bytes
        // must reach the file unchanged. The redirection has to be set before the start.
        QProcess dump;
        dump.setProcessEnvironment(home.environment());
        dump.setStandardOutputFile(home.path("dump.bin"));
        dump.start(mrv::test::program("mrvtool"), {"rec", "dump", file});
        ASSERT_TRUE(dump.waitForFinished(120000));
        QProcess probe;
        // Counting frames makes ffprobe read the whole stream, so this proves that every frame
        // written can be read back and not just that the header is right. The output is bare, the
        // codec and the count, for example "mjpeg,20".
        probe.start("ffprobe", {"-v", "error", "-count_frames", "-show_entries", "stream=codec_name,nb_read_frames",
                                "-of", "csv=p=0", home.path("dump.bin")});
        ASSERT_TRUE(probe.waitForFinished(120000));
        EXPECT_EQ(QString::fromUtf8(probe.readAllStandardOutput()).trimmed(),
                  QString("%1,%2").arg(c.codec).arg(c.frames));
    }
}

// The counterpart of the cancel test: a connection lost during the fetch throws away what had
// arrived, while a cancel by the user keeps it.
TEST(EdgeFetch, ACutShortOfEnoughLeavesNoRowAndNoFile)
{
    if (!havePeer())
        GTEST_SKIP() << "python3 or ffmpeg missing";
    EdgeHome home;
    EdgeCamera camera(home.path("camera"), {"--hold-at", "0.8"});
    ASSERT_NE(camera.port, 0);
    home.camPort(camera.port);
    // Started without waiting for its end, because the peer has to be cut while the fetch is still
    // running.
    QProcess fetch;
    fetch.setProcessEnvironment(home.environment());
    fetch.start(mrv::test::program("mrvtool"),
                {"edge", "fetch", "--db", home.dbPath(), "--cam", "3", "--rec", "20261219_100000_A&B"});
    ASSERT_TRUE(camera.cutWhenHeld());
    ASSERT_TRUE(fetch.waitForFinished(120000));
    const QString out = QString::fromUtf8(fetch.readAllStandardOutput());
    EXPECT_EQ(lastLine(out), "error") << out.toStdString();
    // Shows that the fetch was well under way when the connection went. Without it the test would
    // also pass if the fetch had failed before its first frame, when there is little to clean up.
    EXPECT_TRUE(out.contains("progress=70\n")) << out.toStdString();
    EXPECT_EQ(home.rows("select id from recs"), QStringList());
    EXPECT_EQ(home.recFiles(), QStringList());
}

// Pairs the refused cases with two that succeed right beside them, so the limits are pinned from
// both sides: two breaks are survived and a third is not, a missing fraction is accepted and a
// missing rate is not.
TEST(EdgeFetch, RefusedFetchesLeaveNothing)
{
    if (!havePeer())
        GTEST_SKIP() << "python3 or ffmpeg missing";
    const struct {
        const char* brand;
        const char* id;
        QStringList range;
        // The last line the tool prints. The error cases share the checks for exit code 1, no row
        // and no file; for the others this line alone is compared.
        const char* last;
        const char* trigger = nullptr; // makes the full row fail
    } cases[] = {
        {"AXIS", "norate", {}, "error"},       // no frame period
        // Times without a fraction are read as the list reads them.
        {"AXIS", "nofraction", {}, "finish id=0 frames=20"},
        {"AXIS", "mpeg4", {}, "error"},        // no play request for it
        {"AXIS", "unknown", {}, "error"},      // the camera answers 404
        {"Axis", "20261219_100000_A&B", {}, "error"},
        // Starts at or after the stop: nothing to fetch.
        {"AXIS", "20261219_100000_A&B", {"--from", "2026-12-19T10:00:02"}, "error"},
        {"AXIS", "threebreaks", {}, "error"},  // the third break before a frame
        {"AXIS", "twobreaks", {}, "finish id=0 frames=10"},
        // The full row cannot replace the reservation.
        {"AXIS", "20261219_100000_A&B", {}, "error",
         "create trigger refuse before insert on recs when new.nmx='Edge Storage' begin select raise(abort,'no'); end"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.brand) + " " + c.id);
        EdgeHome home(c.brand);
        EdgeCamera camera(home.path("camera"));
        ASSERT_NE(camera.port, 0);
        home.camPort(camera.port);
        // Set up before the fetch. It refuses just the row that carries the name Edge Storage, so
        // the reservation still goes in and the failure comes when the full row is stored, the
        // point at which the reservation has to be taken back as well.
        if (c.trigger)
            home.exec(mrv::brennix::Sql(c.trigger));
        const auto run = home.fetch(c.id, c.range);
        EXPECT_EQ(lastLine(run.out), c.last) << run.out.toStdString() << run.err.toStdString();
        if (QString(c.last) == "error") {
            EXPECT_EQ(run.code, 1);
            EXPECT_EQ(home.rows("select id from recs"), QStringList());
            EXPECT_EQ(home.recFiles(), QStringList());
        }
    }
}

// Drives the control in this process, once cancelled straight after the start and once with frames
// written. The first must leave no trace, the second a finished row with its files, and neither
// may raise Finish or Error, since the caller asked for the end itself.
TEST(EdgeFetch, CancelKeepsWhatWasWrittenAndRaisesNothing)
{
    if (!havePeer())
        GTEST_SKIP() << "python3 or ffmpeg missing";
    for (const bool afterFrames : {false, true}) {
        SCOPED_TRACE(afterFrames);
        EdgeHome home;
        EdgeCamera camera(home.path("camera"), {"--hold-at", "0.5"});
        ASSERT_NE(camera.port, 0);
        home.camPort(camera.port);
        mrv::brennix::C_DBConnection db;
        ASSERT_TRUE(home.openConnection(db));
        mrv::brennix::CGlobal::setGlobalVersion(70);
        ctrlRecDownload control;
        control.setDBConn(&db);
        // The spies are attached before the download starts, so a signal raised during
        // DownloadRec() would be counted too.
        QSignalSpy finished(&control, &ctrlRecDownload::Finish);
        QSignalSpy failed(&control, &ctrlRecDownload::Error);
        QSignalSpy progress(&control, &ctrlRecDownload::Progress);
        // Returns the id of the row at once, while the transfer goes on from the event loop. In an
        // empty table the id is 0, so 0 is a valid id here and not a sign of failure.
        const std::int32_t id = control.DownloadRec(3, "20261219_100000_A&B", 0, 0);
        EXPECT_EQ(id, 0);
        // The reserved row carries -2 in place of the camera's number. It holds the id during the
        // fetch, and the camera's own number appears with the full row, as the check for "3|"
        // after the cancel shows.
        EXPECT_EQ(home.rows("select camid from recs"), QStringList{"-2"});
        if (afterFrames) {
            // Both conditions matter: the hold means that the peer has stopped sending, so the
            // fetch cannot finish before the cancel, and the count means that there is something
            // to keep. held() comes first so that the peer's output is taken up on every turn.
            ASSERT_TRUE(mrv::testpeers::spinUntil([&] { return camera.held() && control.FramesWritten() >= 8; }, 120000));
        }
        // Takes effect before it returns, so Busy() can be asked on the next line without running
        // the event loop.
        control.Cancel();
        EXPECT_FALSE(control.Busy());
        // Frames or answers still on their way change nothing.
        QTest::qWait(200);
        EXPECT_EQ(finished.count(), 0);
        EXPECT_EQ(failed.count(), 0);
        if (afterFrames) {
            const QStringList rows = home.rows("select camid,frames,endtime is not null from recs");
            ASSERT_EQ(rows.size(), 1);
            EXPECT_TRUE(rows[0].startsWith("3|"));
            EXPECT_TRUE(rows[0].endsWith("|1"));
            EXPECT_GE(rows[0].section('|', 1, 1).toInt(), 8);
            EXPECT_EQ(home.recFiles().size(), 5) << home.recFiles().join(' ').toStdString();
        } else {
            EXPECT_EQ(home.rows("select id from recs"), QStringList());
            EXPECT_EQ(home.recFiles(), QStringList());
            // Progress is tied to frames, so a fetch cancelled before the first one has reported
            // none.
            EXPECT_EQ(progress.count(), 0);
        }
    }
}

TEST(EdgeFetch, DescriptionsAndListsAreReadInTheCamerasForm)
{
    using D = ctrlRecDownload::Description;
    // Wraps one recording in the document the camera sends and returns the verdict beside the
    // result, so that a refused one can be tested in a single expression.
    const auto desc = [](const QString& rec) {
        D d;
        const bool ok = ctrlRecDownload::ReadDescription(
            ("<root><recordings>" + rec + "</recordings></root>").toUtf8(), d);
        return std::make_pair(ok, d);
    };
    const auto a = desc(recordingXml("x", "2012-03-04T05:06:07.123456+01:00", "2012-03-04T05:07:07.999999+01:00",
                                     "triggered", "video/x-h264", "30000:1001"));
    ASSERT_TRUE(a.first);
    EXPECT_EQ(a.second.start, mrv::brennix::modTimeFuncs::DateToFileTime(
                                  mrv::platform::toOleDate({2012, 3, 4, 5, 6, 7, 0}), 123));
    // Digits past the milliseconds are cut off, not rounded: from 07.123 to 07.999 a minute later
    // is 60.876 s. Rounding the stop up to 08.000 would give 60877 ms. The factor 10000 turns
    // milliseconds into ticks.
    EXPECT_EQ(a.second.stop - a.second.start, 60876 * 10000LL);
    EXPECT_EQ(a.second.recType, 2);
    EXPECT_EQ(a.second.streamType, 3);
    // The part of "30000:1001" before the colon is taken as it stands; the two are not divided.
    EXPECT_EQ(a.second.frameRate, 30000);
    // A time without a fraction, and one of fewer digits, as the list
    // reads them.
    const auto b = desc(recordingXml("x", "2012-03-04T05:06:07Z", "2012-03-04T05:07:07.5Z", "continuous",
                                     "image/jpeg", "25:1"));
    ASSERT_TRUE(b.first);
    EXPECT_EQ(b.second.start, mrv::brennix::modTimeFuncs::DateToFileTime(
                                  mrv::platform::toOleDate({2012, 3, 4, 5, 6, 7, 0}), 0));
    // The single digit counts as a fraction of a second, so ".5" is 500 ms and not 5. That makes
    // the span 60.5 s.
    EXPECT_EQ(b.second.stop - b.second.start, 60500 * 10000LL);
    EXPECT_FALSE(desc(recordingXml("x", "2012-03-04T05:06:07.Z", "2012-03-04T05:07:07Z", "continuous",
                                   "image/jpeg", "25:1")).first)
        << "a point without digits";
    EXPECT_FALSE(desc(recordingXml("x", "2012-02-30T05:06:07Z", "2012-03-04T05:07:07Z", "continuous",
                                   "image/jpeg", "25:1")).first)
        << "no such day";
    D none;
    EXPECT_FALSE(ctrlRecDownload::ReadDescription("not xml", none));

    // The wizard's list: types and codecs of its own, unknown videos left
    // out, the stop only of completed recordings.
    const QByteArray list = ("<root><recordings>" +
                             recordingXml("a", "2012-03-04T05:06:07.123456+01:00", "", "ondemand", "image/jpeg", "25:1") +
                             recordingXml("b", "2012-03-04T05:06:07.1+01:00", "2012-03-04T06:00:00.0+01:00", "other",
                                          "video/x-mpeg4", "12:1") +
                             recordingXml("c", "2012-03-04T05:06:07.1+01:00", "", "continuous", "video/x-h265", "25:1") +
                             "</recordings></root>")
                                .toUtf8();
    const auto rows = mrv::player::ParseEdgeRecordingList(list);
    // The third entry, with a codec the list does not know, is dropped and the others keep their
    // order.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].id, "a");
    EXPECT_EQ(rows[0].type, 1);
    EXPECT_EQ(rows[0].codec, "MJPEG");
    // An empty stop time is listed as 0 and does not cost the recording its row.
    EXPECT_EQ(rows[0].stop, 0);
    // The list's times hold whole seconds; the .123456 of the text is gone. The fetch keeps the
    // milliseconds, which is why the comparison further down has to add them.
    EXPECT_EQ(rows[0].start, mrv::platform::toOleDate({2012, 3, 4, 5, 6, 7, 0}));
    EXPECT_EQ(rows[1].type, 0);
    EXPECT_EQ(rows[1].codec, "MPEG-4");
    EXPECT_EQ(rows[1].frameRate, "12");
    EXPECT_TRUE(mrv::player::ParseEdgeRecordingList("<root/>").empty());

    // The list and the fetch read one recording alike: its kind as the
    // wizard numbers it becomes the type the fetch stores, its times the
    // same moments.
    const struct {
        const char* kind;
        // Two numberings of the same four kinds. A triggered recording is 3 in the list and 2 in
        // the row, and EdgeRecType() leads from the first to the second. Passing a listed number
        // on unchanged would store a wrong type for three of the four.
        int listed, stored;
    } kinds[] = {{"continuous", 2, 1}, {"triggered", 3, 2}, {"ondemand", 1, 3}, {"other", 0, 0}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.kind);
        const QString rec = recordingXml("k", "2012-03-04T05:06:07Z", "2012-03-04T05:07:07.250000+01:00", k.kind,
                                         "image/jpeg", "25:1");
        const auto listed = mrv::player::ParseEdgeRecordingList(("<root><recordings>" + rec + "</recordings></root>").toUtf8());
        ASSERT_EQ(listed.size(), 1u);
        const auto fetched = desc(rec);
        ASSERT_TRUE(fetched.first);
        EXPECT_EQ(listed[0].type, k.listed);
        EXPECT_EQ(fetched.second.recType, k.stored);
        EXPECT_EQ(mrv::player::EdgeRecType(listed[0].type), fetched.second.recType);
        EXPECT_EQ(mrv::brennix::modTimeFuncs::DateToFileTime(listed[0].start, 0), fetched.second.start);
        // The stop is written with .250000, which the list drops, so the 250 ms are handed in here
        // to reach the moment the fetch reads.
        EXPECT_EQ(mrv::brennix::modTimeFuncs::DateToFileTime(listed[0].stop, 250), fetched.second.stop);
    }
}

// The wizard over the player's connection, as a logged-in user.
class WizardHome : public EdgeHome {
public:
    WizardHome()
    {
        // Nothing is meant to answer on port 1, so Annex stands for a camera that cannot be
        // reached. The Bosch and the row with number -1, given the right brand below, are both
        // there to be left out of the wizard's list.
        exec("insert into ref (cod,nm,ip,port,brnd,mdl,num) values (4,'Annex','127.0.0.1',1,'AXIS','M3007','0')");
        exec("insert into ref (cod,nm,ip,port,brnd,mdl,num) values (5,'Bosch','127.0.0.1',1,'BOSCH','X','0')");
        exec("update ref set brnd='AXIS' where cod=-1");
        QString error;
        // The session's connection is shared by the whole process. It is opened before the texts
        // are loaded from it and closed in the destructor, so that the next test can open it on
        // its own database.
        EXPECT_TRUE(openConnection(mrv::player::session::Db()));
        mrv::brennix::CGlobal::setGlobalVersion(70);
        // The texts the windows show and the tests compare with.
        EXPECT_EQ(mrv::lang::mdl_ml::LoadLanguage(mrv::player::session::Db(), &error), 0) << error.toStdString();
        mrv::login::SetCurrentUser(QStringLiteral("root"), QString(), 0);
    }
    ~WizardHome()
    {
        mrv::player::session::Db().CloseDB();
        // The current user is global as well. A test that switched to another one must not hand
        // that user on to the next.
        mrv::login::SetCurrentUser(QStringLiteral("root"), QString(), 0);
    }
    mrv::desktoptest::ScriptedBoxes boxes;
};

QStringList column(const QTreeWidget* list, int c)
{
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out << list->topLevelItem(i)->text(c);
    return out;
}

// Cameras are found by the name they show and recordings by the end of their stored key, such as
// "3#norate". Callers pass the leading # so that an id cannot match the tail of a longer one. Text
// that matches nothing is ignored here and shows up in the checks that follow.
void tick(QTreeWidget* list, const QString& text)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(0) == text || list->topLevelItem(i)->data(0, Qt::UserRole).toString().endsWith(text))
            list->topLevelItem(i)->setCheckState(0, Qt::Checked);
}

TEST(frmEdgeStorage, ListsTheAxisCamerasTheUserMaySee)
{
    WizardHome home;
    // Both bits are needed for a camera to be listed: the cases with just one of them, in the
    // user's mask or in the row for Door, leave the camera out. The user root sees both cameras
    // with a mask of 0.
    const int listed = (1 << 6) | (1 << 22);
    const struct {
        const char* user;
        int mask;       // the user's own mask
        int doorRow;    // her objpriv row for Door; -1 none
        QStringList cameras;
    } cases[] = {
        {"root", 0, -1, {"Annex", "Door"}},
        {"eva", listed, -1, {"Annex", "Door"}},
        // Her row decides for Door, her own mask for Annex.
        {"eva", 1 << 6, listed, {"Door"}},
        {"eva", listed, 1 << 22, {"Annex"}},
        {"eva", 1 << 22, -1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.user) + " " + std::to_string(c.doorRow));
        // The cases share one database, so the row of the case before has to go first.
        home.exec("delete from objpriv");
        if (c.doorRow >= 0)
            home.exec(mrv::brennix::Sql("insert into objpriv (idObj,ObjType,usr,priv) values (3,1,?,?)")
                      << QString(c.user) << c.doorRow);
        // Set before the window is made, because the camera list is already filled when the
        // constructor returns.
        mrv::login::SetCurrentUser(QString(c.user), QString(), c.mask);
        mrv::player::frmEdgeStorage w;
        EXPECT_EQ(column(w.lvwCameras, 0), c.cameras);
        EXPECT_EQ(w.Page(), 1);
        EXPECT_FALSE(w.cmdNext->isEnabled());
        EXPECT_FALSE(w.cmdBack->isEnabled());
        // True for the first case alone. The layout does not depend on the user, so checking it
        // once is enough.
        if (c.doorRow < 0 && c.mask == 0) {
            // Shown, the name column takes what the other two leave.
            w.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
            const QTreeWidget* l = w.lvwCameras;
            EXPECT_EQ(l->columnWidth(0), std::max(100, l->width() - l->columnWidth(1) - l->columnWidth(2) - 21));
            EXPECT_GT(l->columnWidth(0), 100);
        }
        if (!c.cameras.isEmpty()) {
            w.cmdAllCams->click();
            EXPECT_TRUE(w.cmdNext->isEnabled());
            w.cmdNoneCams->click();
            EXPECT_FALSE(w.cmdNext->isEnabled());
        }
    }
}

TEST(frmEdgeStorage, ListsFetchesAndLogsTheTickedRecordings)
{
    if (!havePeer())
        GTEST_SKIP() << "python3 or ffmpeg missing";
    WizardHome home;
    EdgeCamera camera(home.path("camera"));
    ASSERT_NE(camera.port, 0);
    home.camPort(camera.port);
    mrv::player::frmEdgeStorage w;
    tick(w.lvwCameras, "Door");
    // Annex (port 1) fails to answer: it adds nothing and stops nothing.
    tick(w.lvwCameras, "Annex");
    ASSERT_TRUE(w.cmdNext->isEnabled());
    w.cmdNext->click();
    EXPECT_EQ(w.Page(), 2);
    ASSERT_TRUE(mrv::testpeers::spinUntil([&] { return w.picMsg->isHidden(); }, 120000));
    // Counts the cameras asked, whether or not they answered: Door and Annex make 2.
    EXPECT_EQ(w.pbRecList->value(), 2);
    // All seven fixture entries appear, including those a fetch refuses, such as the one without a
    // rate, shown as "0 fps" below. The list does not judge what can be fetched.
    EXPECT_EQ(column(w.lvwRecList, 3),
              (QStringList{"MJPEG", "H.264", "MJPEG", "MJPEG", "MPEG-4", "MJPEG", "MJPEG"}));
    EXPECT_EQ(column(w.lvwRecList, 4).mid(0, 3), (QStringList{"10 fps", "25 fps", "0 fps"}));
    // The key joins the camera's number and the recording's id, which is what tells equal ids of
    // two cameras apart.
    EXPECT_EQ(w.lvwRecList->topLevelItem(0)->data(0, Qt::UserRole).toString(), "3#20261219_100000_A&B");
    EXPECT_FALSE(column(w.lvwRecList, 2)[0].isEmpty());
    // The times show whole (the user picks recordings by them): their
    // columns wider than their texts.
    for (int c : {1, 2})
        for (const QString& time : column(w.lvwRecList, c))
            EXPECT_GT(w.lvwRecList->columnWidth(c), w.lvwRecList->fontMetrics().horizontalAdvance(time))
                << time.toStdString();
    EXPECT_FALSE(w.cmdNext->isEnabled());
    // Each row shows the list's picture of the row its fetch makes:
    // continuous as type 1 (blue), triggered as 2 (red), on demand as 3
    // (yellow); other types none.
    const QColor blue(0, 0, 255), red(255, 0, 0), yellow(255, 255, 0);
    // Follows the fixture's order: continuous, triggered, three continuous and two on demand. One
    // pixel near the middle of each 16 by 16 picture is enough to read its colour.
    const QList<QColor> pictured{blue, red, blue, blue, blue, yellow, yellow};
    for (int i = 0; i < w.lvwRecList->topLevelItemCount(); ++i) {
        const QImage picture = w.lvwRecList->topLevelItem(i)->icon(0).pixmap(16, 16).toImage();
        EXPECT_EQ(picture.pixelColor(7, 7), pictured.value(i)) << "row " << i;
    }
    EXPECT_TRUE(mrv::player::frmEdgeStorage::RecTypePicture(0).isNull());
    EXPECT_TRUE(mrv::player::frmEdgeStorage::RecTypePicture(4).isNull());

    tick(w.lvwRecList, "#twobreaks");
    w.cmdNext->click();
    // Only an on-demand recording: no interval.
    EXPECT_EQ(w.Page(), 3);
    EXPECT_FALSE(w.fraContinuous->isEnabled());
    // Going back must keep the tick already set. The three recordings fetched below are this one
    // and the two ticked next.
    w.cmdBack->click();
    EXPECT_EQ(w.Page(), 2);
    tick(w.lvwRecList, "#20261219_100000_A&B");
    // Cannot be fetched for want of a frame rate. It is ticked so that the run has a failure in
    // its middle, after which the rest must still be fetched.
    tick(w.lvwRecList, "#norate");
    w.cmdNext->click();
    EXPECT_TRUE(w.fraContinuous->isEnabled());
    EXPECT_EQ(w.cmdNext->text(), mrv::lang::mdl_ml::GetText(321));
    w.cmdNext->click();
    // While the fetches run, Cancel is locked and the window reports work pending. Both are read
    // right after the click, before the event loop has run.
    EXPECT_FALSE(w.cmdCancel->isEnabled());
    EXPECT_TRUE(w.UpdatePending());
    ASSERT_TRUE(mrv::testpeers::spinUntil([&] { return !home.boxes.messages.isEmpty(); }, 240000));
    EXPECT_EQ(home.boxes.messages, QStringList{mrv::lang::mdl_ml::GetText(1164)});
    const QStringList log = column(w.lvwProgress, 0);
    using mrv::lang::mdl_ml::GetText;
    using mrv::lang::mdl_ml::GetTextFmt;
    EXPECT_EQ(log.mid(0, 2), (QStringList{GetText(1171), GetTextFmt(1173, "3", "|")}));
    // Of the three recordings, two arrive and the one without a rate fails. The same split shows
    // in the two rows at the end.
    EXPECT_EQ(log.count(GetText(1167)), 2) << log.join('\n').toStdString();
    EXPECT_EQ(log.count(GetText(1165)), 1) << log.join('\n').toStdString();
    EXPECT_TRUE(log.contains(GetTextFmt(1168, "100", "|"))) << log.join('\n').toStdString();
    EXPECT_EQ(log.last(), GetText(1170));
    // Failed recordings count as dealt with, so the bar reaches 3 although two were stored.
    EXPECT_EQ(w.pbRecordings->value(), 3);
    EXPECT_FALSE(w.cmdNext->isEnabled());
    EXPECT_FALSE(w.cmdBack->isEnabled());
    EXPECT_TRUE(w.cmdCancel->isEnabled());
    EXPECT_EQ(w.cmdCancel->text(), GetText(305));
    // The rows come in the order of the list and not in the order of ticking: the on-demand
    // recording was ticked first but gets the later id.
    EXPECT_EQ(home.rows("select camid,rectype,nmx from recs order by id"),
              (QStringList{"3|1|Edge Storage", "3|3|Edge Storage"}));
}

} // namespace
