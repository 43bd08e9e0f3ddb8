// The live viewer's own recording, snapshots, event texts and picture
// overlays, against real streams (the GStreamer RTSP peer, an MJPEG server),
// a private installation's database and the loopback broadcast channel.
#include "liveviewer/ViewerRecordingFiles.h"
#include "liveviewer/ViewerStream.h"
#include "liveviewer/frmVideoTest.h"
#include "liveviewer/ViewerOverlays.h"
#include "liveviewer/frmCamViewerb.h"

#include "ViewerHome.h"
#include "desktoptest/DesktopTest.h"
#include "CamCtrlFixture.h"
#include "LoopbackPort.h"
#include "MediaClips.h"
#include "TestPeers.h"

#include "mrvclient/CameraTables.h"
#include "mrvlogin/UserState.h"
#include "mrvplayer/CDib.h"

#include "CBroadcastMessenger.h"
#include "MorvaneCamControl/CMorvaneCamCtrl.h"
#include "Quillon/C_Cam.h"
#include "camera/C_DBCam.h"
#include "database/C_DBConnection.h"
#include "recording/CRecording.h"
#include "recording/RecFile.h"
#include "recording/TimeHelpers.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QSignalSpy>
#include <QElapsedTimer>
#include <QTest>
#include <QtEndian>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using mrv::client::frmCamViewerb;
using mrv::desktoptest::spinUntil;
namespace files = mrv::client::ViewerRecordingFiles;
namespace clips = mrv::testclips;
using mrv::client::test::kAxisModel;
using mrv::client::test::ViewerHome;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A JPEG of ffmpeg's test pattern, served as an MJPEG stream.
QByteArray patternJpeg(const clips::TempDir& dir)
{
    const std::string file = dir.file("pattern.jpg");
    EXPECT_TRUE(clips::makeClip("testsrc=size=320x240:duration=0.04", "-frames:v 1 -q:v 2 " + file));
    const clips::Bytes jpg = clips::readFile(file);
    return QByteArray(reinterpret_cast<const char*>(jpg.data()), static_cast<qsizetype>(jpg.size()));
}

QString ffprobe(const QString& file)
{
    QProcess p;
    p.start(QStringLiteral("ffprobe"), {"-v", "error", "-show_entries", "stream=codec_name,width,height", "-of",
                                        "csv=p=0", file});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

} // namespace

// Names a camera's name cannot steer out of the folder, files never written
// through a link or over another file, and bitmaps whose rows are padded.
TEST(ViewerRecordingFiles, NamesFilesAndBitmaps)
{
    // Camera 12 at 2026-12-18 10:20:30 (day 46374 and 37230 seconds).
    const double date = 46374 + 37230.0 / 86400.0;
    EXPECT_EQ(files::RecordingBaseName(12, date), QStringLiteral("12") +
                                                       QString::number(date, 'g', 15).remove(QLatin1Char('.')));
    EXPECT_EQ(files::RecordingBaseName(3, 46374.0), QStringLiteral("346374"));
    EXPECT_NE(files::RecordingBaseName(3, date), files::RecordingBaseName(3, date + 1.0 / 86400.0));

    const struct {
        double seconds;
        std::int32_t packed;
    } durations[] = {{3723, 66051}, {59, 59}, {60, 256}, {0, 0}, {-5, 0}, {86400 + 1, 24 * 65536 + 1}};
    for (const auto& d : durations)
        EXPECT_EQ(files::PackedDuration(date, date + d.seconds / 86400.0), d.packed) << d.seconds;

    const struct {
        const char* name;
        const char* safe;
    } names[] = {{"Gate", "Gate"}, {"../../etc/passwd", "____etc_passwd"}, {"a\\b/c", "a_b_c"},
                 {"line\nbreak\x01", "line_break_"}, {"..", "_"}, {"", "camera"}, {"...", "_."}};
    for (const auto& n : names)
        EXPECT_EQ(files::SafeNamePart(QString::fromUtf8(n.name)), QString::fromUtf8(n.safe)) << n.name;
    const QDateTime when(QDate(2026, 12, 18), QTime(9, 5, 7));
    EXPECT_EQ(files::SnapshotName("../x", when, ".jpg"), QStringLiteral("__x 20261218 090507.jpg"));

    QTemporaryDir dir;
    QString error;
    // The operator's umask does not decide who reads the site's snapshots:
    // the suite's user and group, nobody else.
    const mode_t umask = ::umask(022);
    const QString first = files::WriteNewFile(dir.path(), "a.jpg", "one", &error);
    ::umask(umask);
    const QString second = files::WriteNewFile(dir.path(), "a.jpg", "two", &error);
    EXPECT_EQ(first, dir.filePath("a.jpg"));
    EXPECT_EQ(second, dir.filePath("a_2.jpg"));
    EXPECT_EQ(readAll(first), "one");
    struct stat st{};
    ASSERT_EQ(::stat(QFile::encodeName(first).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0660u);
    // A link planted under the next name is passed by, its target untouched.
    QTemporaryDir outside;
    const QString target = outside.filePath("victim");
    QFile(target).open(QIODevice::WriteOnly);
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(dir.filePath("b.bmp")).constData()), 0);
    EXPECT_EQ(files::WriteNewFile(dir.path(), "b.bmp", "pixels", &error), dir.filePath("b_2.bmp"));
    EXPECT_TRUE(readAll(target).isEmpty());
    EXPECT_TRUE(files::WriteNewFile(dir.filePath("missing"), "c.jpg", "x", &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());

    // A 5×2 picture as the control delivers it: 15-byte rows, top row first.
    QByteArray picture(44 + 30, '\0');
    qToLittleEndian<qint32>(40, picture.data());
    qToLittleEndian<qint32>(5, picture.data() + 4);
    qToLittleEndian<qint32>(2, picture.data() + 8);
    qToLittleEndian<quint16>(1, picture.data() + 12);
    qToLittleEndian<quint16>(24, picture.data() + 14);
    for (int i = 0; i < 30; ++i)
        picture[44 + i] = static_cast<char>(i + 1);
    const QByteArray bmp = files::SnapshotBitmap(picture);
    ASSERT_EQ(bmp.size(), 54 + 2 * 16);
    const QString bmpFile = files::WriteNewFile(dir.path(), "p.bmp", bmp, &error);
    mrv::player::CDib dib;
    ASSERT_TRUE(dib.CreateFromFile(bmpFile)) << dib.lastError().toStdString();
    EXPECT_EQ(dib.Height(), -2);
    EXPECT_EQ(dib.SizeImage(), 32u);
    EXPECT_EQ(QByteArray(dib.PointerToBits(), 16), picture.mid(44, 15) + QByteArray(1, '\0'));
    EXPECT_EQ(QByteArray(dib.PointerToBits() + 16, 15), picture.mid(59, 15));
    const QImage image(bmpFile);
    ASSERT_EQ(image.size(), QSize(5, 2));
    EXPECT_EQ(image.pixel(0, 0), qRgb(3, 2, 1)); // blue, green, red in the file
    // Pictures that are no 24-bit block give nothing.
    EXPECT_TRUE(files::SnapshotBitmap(picture.left(60)).isEmpty());
    EXPECT_TRUE(files::SnapshotBitmap(QByteArray(20, '\0')).isEmpty());
}

// Five seconds of the RTSP peer's H.264 stream: the recs row, the .rec and
// .rcm files beside the writer's, read back by mrvtool; then a snapshot of
// the decoded picture as a bitmap.
TEST(ViewerRecording, RecordsTheShownStreamIntoARecording)
{
    ViewerHome home;
    mrv::testpeers::PeerProcess peer;
    const int port = peer.start({"/usr/bin/python3", mrv::test::source("media/testpeers/rtsp_peer.py"), "--alias",
                                 "/axis-media/media.amp=/h264"});
    ASSERT_GT(port, 0);
    home.addRecordedCamera(port, 5);
    frmCamViewerb* v = home.viewer();
    ASSERT_EQ(v->ShowCamera(1, 255, 255, 0), 0);
    v->show();
    // "rec" waits for the stream's header.
    EXPECT_FALSE(v->button("rec")->isEnabled());
    ASSERT_TRUE(spinUntil([&] { return v->button("rec")->isEnabled(); }, 60000));
    ASSERT_TRUE(v->runCommand("rec"));
    ASSERT_TRUE(v->isRecording());
    EXPECT_EQ(v->statusMode(), frmCamViewerb::kStatusRec);
    EXPECT_FALSE(v->button("rec")->isEnabled());
    EXPECT_TRUE(v->button("stop")->isEnabled());
    const QString file = v->recordingFile();
    EXPECT_EQ(QFileInfo(file).absolutePath(), QFileInfo(home.path("rec")).absoluteFilePath());
    EXPECT_TRUE(QFileInfo(file).fileName().startsWith('1'));
    const int before = v->imagesShown();
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(spinUntil([&] { return clock.elapsed() >= 5000 && v->imagesShown() > before + 10; }, 60000));
    ASSERT_TRUE(v->runCommand("stop"));
    EXPECT_FALSE(v->isRecording());
    EXPECT_TRUE(v->button("rec")->isEnabled());

    const QStringList row = home.TestHome::rows(
        QStringLiteral("select id,camid,rectype,frames,file,fr,wm,rs,whenexpired,inittime,endtime,duration,cadtime "
                       "from recs"));
    ASSERT_EQ(row.size(), 1);
    const QStringList f = row[0].split('|');
    EXPECT_EQ(f.mid(0, 3), (QStringList{"0", "1", "0"}));
    EXPECT_GT(f[3].toInt(), 0);
    mrv::brennix::C_DBCam camera;
    camera.setDBConn(&home.db);
    ASSERT_EQ(camera.LoadCamera(1), 0);
    EXPECT_EQ(f.mid(4, 5), (QStringList{file, QStringLiteral("%1s").arg(int(camera.fs)), "1", "R7", "2"}));
    const double start = f[9].toDouble(), end = f[10].toDouble();
    // Hours × 65536 + minutes × 256 + seconds of the recording's span.
    const int packed = f[11].toInt();
    const int seconds = (packed >> 16) * 3600 + ((packed >> 8) & 0xFF) * 60 + (packed & 0xFF);
    EXPECT_GE(seconds, 4);
    EXPECT_LT((packed >> 8) & 0xFF, 60);
    EXPECT_LT(packed & 0xFF, 60);
    // The row's span is the duration's whole seconds, and one more where the
    // last frame falls inside a second: its end is rounded up to hold it.
    const double span = (end - start) * 86400.0;
    EXPECT_GE(span, seconds - 0.001);
    EXPECT_LE(span, seconds + 1.001);
    const double expiry = f[12].toDouble();
    EXPECT_NEAR(expiry, start + 2.0, 0.01); // 48 hours of retention
    EXPECT_EQ(home.log.filter(QRegularExpression("^508[34] ")).size(), 2);

    // The metadata file as the one writer makes it, and the camera's file.
    const QString expected = home.path("expected.rec");
    ASSERT_TRUE(mrv::recording::WriteRECFile(expected, expiry, QString(), 0, 1, "R7", 0, 2));
    EXPECT_EQ(readAll(file + ".rec"), readAll(expected));
    EXPECT_EQ(readAll(file + ".rec").size(), 80);
    ASSERT_EQ(camera.SaveToFile(home.path("expected.rcm")), 0);
    EXPECT_EQ(readAll(file + ".rcm"), readAll(home.path("expected.rcm")));

    const auto info = home.tool({"rec", "info", file});
    ASSERT_EQ(info.code, 0) << info.err.toStdString();
    EXPECT_TRUE(info.out.contains(QStringLiteral("frames=%1\n").arg(f[3]))) << info.out.toStdString();
    EXPECT_TRUE(info.out.contains("format=3\n")) << info.out.toStdString();
    EXPECT_TRUE(info.out.contains("audio=0\n")) << info.out.toStdString();

    // A snapshot of the decoded picture, read by ffprobe.
    ASSERT_TRUE(v->runCommand("snapshot"));
    ASSERT_TRUE(spinUntil([&] { return !v->lastSnapshot().isEmpty(); }, 60000));
    EXPECT_EQ(QFileInfo(v->lastSnapshot()).absolutePath(), QFileInfo(home.path("snapshots")).absoluteFilePath());
    EXPECT_TRUE(v->lastSnapshot().endsWith(".bmp"));
    EXPECT_EQ(ffprobe(v->lastSnapshot()), QStringLiteral("bmp,%1,%2").arg(v->imageSizeParts().value(0).trimmed(),
                                                                             v->imageSizeParts().value(1).trimmed()));
    EXPECT_EQ(v->statusMode(), frmCamViewerb::kStatusSnapshotOk);
    v->close();
}

// An MJPEG camera's snapshot is the received frame unchanged; its message
// covers the recording's, a pause meanwhile only switches the recording to
// paused, and the recording's message returns in that state.
TEST(ViewerRecording, MjpegSnapshotDuringARecording)
{
    ViewerHome home;
    clips::TempDir dir;
    const QByteArray jpeg = patternJpeg(dir);
    camtest::MjpegServer server(jpeg);
    home.addRecordedCamera(server.port(), 0, "Gate/../Yard");
    frmCamViewerb* v = home.viewer();
    ASSERT_EQ(v->ShowCamera(1, 255, 255, 0), 0);
    v->show();
    ASSERT_TRUE(spinUntil([&] { return v->imagesShown() > 2; }, 60000));
    ASSERT_TRUE(v->runCommand("rec"));
    ASSERT_TRUE(v->runCommand("snapshot"));
    ASSERT_TRUE(spinUntil([&] { return !v->lastSnapshot().isEmpty(); }, 60000));
    EXPECT_EQ(QFileInfo(v->lastSnapshot()).fileName().left(12), QStringLiteral("Gate___Yard "));
    // The frame as the control received it: the served picture (and the
    // line end the server puts after each part).
    QVariant received;
    long size = 0;
    ASSERT_EQ(v->camControl()->GetCurrentImage(0, &received, &size), mrv::camctrl::S_OK_);
    EXPECT_EQ(readAll(v->lastSnapshot()), received.toByteArray());
    EXPECT_TRUE(received.toByteArray().startsWith(jpeg));
    EXPECT_EQ(v->statusMode(), frmCamViewerb::kStatusSnapshotOk);
    ASSERT_TRUE(v->runCommand("pause"));
    EXPECT_TRUE(v->m_RecPaused);
    EXPECT_EQ(v->statusMode(), frmCamViewerb::kStatusSnapshotOk);
    ASSERT_TRUE(spinUntil([&] { return v->statusMode() == frmCamViewerb::kStatusPause; }, 60000));
    EXPECT_TRUE(v->isRecording());
    // A second snapshot in the same second gets a name of its own.
    const QString first = v->lastSnapshot();
    ASSERT_TRUE(v->runCommand("snapshot"));
    ASSERT_TRUE(spinUntil([&] { return v->lastSnapshot() != first; }, 60000));
    EXPECT_TRUE(QFile::exists(first));
    v->Unload();
    ASSERT_TRUE(spinUntil([&] { return home.TestHome::rows("select endtime from recs where endtime is not null").size() == 1; }));
}

// With the camera's sound on, the recording keeps it beside the pictures
// (the RTSP peer's /av: H.264 and PCMU).
TEST(ViewerRecording, RecordsTheSoundThatPlays)
{
    ViewerHome home;
    mrv::testpeers::PeerProcess peer;
    const int port = peer.start({"/usr/bin/python3", mrv::test::source("media/testpeers/rtsp_peer.py"), "--alias",
                                 "/axis-media/media.amp=/av"});
    ASSERT_GT(port, 0);
    home.addRecordedCamera(port, 5);
    frmCamViewerb* v = home.viewer();
    ASSERT_EQ(v->ShowCamera(1, 255, 255, 0), 0);
    v->show();
    mrv::camctrl::CMorvaneCamCtrl* control = v->camControl();
    ASSERT_TRUE(v->runCommand("audio"));
    ASSERT_FALSE(v->audioBar()->isHidden());
    QSignalSpy sound(control, &mrv::camctrl::CMorvaneCamCtrl::OnNewAudio);
    ASSERT_TRUE(spinUntil([&] { return v->button("rec")->isEnabled() && sound.count() > 0; }, 60000));
    sound.clear();
    ASSERT_TRUE(v->runCommand("rec"));
    ASSERT_TRUE(spinUntil([&] { return sound.count() >= 20; }, 60000)) << sound.count();
    ASSERT_TRUE(v->runCommand("stop"));
    const QString file = v->recordingFile();
    const auto info = home.tool({"rec", "info", file});
    ASSERT_EQ(info.code, 0) << info.err.toStdString();
    EXPECT_TRUE(info.out.contains("audio=1\n")) << info.out.toStdString();
    EXPECT_TRUE(info.out.contains("format=3\n")) << info.out.toStdString();
    EXPECT_GT(QFileInfo(file + ".aud").size(), 0);
}

// A recording at its size limit keeps the frames within it and is closed as
// "stop" closes it; "REC TOO LARGE" stays shown until the next recording.
TEST(ViewerRecording, StopsAtItsSizeLimit)
{
    ViewerHome home;
    clips::TempDir dir;
    const QByteArray jpeg = patternJpeg(dir);
    camtest::MjpegServer server(jpeg);
    home.addRecordedCamera(server.port(), 0);
    frmCamViewerb* v = home.viewer();
    v->recordingSizeLimit = 5 * jpeg.size();
    ASSERT_EQ(v->ShowCamera(1, 255, 255, 0), 0);
    v->show();
    ASSERT_TRUE(spinUntil([&] { return v->imagesShown() > 2; }, 60000));
    ASSERT_TRUE(v->runCommand("rec"));
    const QString file = v->recordingFile();
    ASSERT_TRUE(spinUntil([&] { return !v->isRecording(); }, 60000));
    EXPECT_EQ(v->statusMode(), frmCamViewerb::kStatusRecTooLarge);
    EXPECT_TRUE(v->statusShown());
    EXPECT_TRUE(v->button("rec")->isEnabled());
    EXPECT_FALSE(v->button("pause")->isEnabled());
    EXPECT_FALSE(v->button("stop")->isEnabled());
    EXPECT_EQ(home.log.filter(QRegularExpression("^508[34] ")).size(), 2);

    const QStringList row = home.TestHome::rows("select frames,endtime from recs");
    ASSERT_EQ(row.size(), 1);
    const int frames = row[0].section('|', 0, 0).toInt();
    EXPECT_GE(frames, 1);
    EXPECT_LE(frames * jpeg.size(), v->recordingSizeLimit);
    EXPECT_FALSE(row[0].section('|', 1, 1).isEmpty());
    const auto info = home.tool({"rec", "info", file});
    ASSERT_EQ(info.code, 0) << info.err.toStdString();
    EXPECT_TRUE(info.out.contains(QStringLiteral("frames=%1\n").arg(frames))) << info.out.toStdString();

    // The next recording starts afresh, with its own limit.
    v->recordingSizeLimit = 0;
    ASSERT_TRUE(v->runCommand("rec"));
    EXPECT_EQ(v->statusMode(), frmCamViewerb::kStatusRec);
    ASSERT_TRUE(spinUntil([&] { return home.TestHome::rows("select id from recs").size() == 2; }));
    const int shown = v->imagesShown();
    ASSERT_TRUE(spinUntil([&] { return v->imagesShown() > shown + 10; }, 60000));
    EXPECT_TRUE(v->isRecording());
    ASSERT_TRUE(v->runCommand("stop"));
    EXPECT_GT(home.TestHome::rows("select frames from recs where id=1").value(0).toInt(), 5);
}

// Event texts: stored as typed, announced on the broadcast channel, and
// added with texts of other senders to the viewer's own recording; a text
// whose length runs past its datagram, or for another camera, is not; a
// failed store keeps the entry open with the reason.
TEST(ViewerRecording, EventTextsReachTheTableAndTheRecording)
{
    ViewerHome home;
    mrv::desktoptest::ScriptedBoxes boxes;
    const int port = mrv::brennix::test::freeLoopbackPort();
    frmCamViewerb::setTextEventPort(port);
    mrv::sallowmere::CBroadcastMessenger listener;
    listener.setPort(port);
    QList<QByteArray> heard;
    QObject::connect(&listener, &mrv::sallowmere::CBroadcastMessenger::OnMessageReceived,
                     [&](int, const QByteArray& data) { heard << data; });
    listener.RegisterForMessageType(10);

    clips::TempDir dir;
    camtest::MjpegServer server(patternJpeg(dir));
    home.addRecordedCamera(server.port(), 0);
    frmCamViewerb* v = home.viewer();
    v->recTextInFile = true;
    ASSERT_EQ(v->ShowCamera(1, 255, 255, 0), 0);
    v->show();
    ASSERT_TRUE(spinUntil([&] { return v->imagesShown() > 2; }, 60000));
    ASSERT_TRUE(v->runCommand("rec"));
    const int shownAtRec = v->imagesShown();

    const QString text = QStringLiteral("O'Brien; --");
    v->Form_KeyDown(Qt::Key_T, Qt::NoModifier);
    ASSERT_TRUE(v->textEntry()->isVisible());
    QTest::keyClick(v->textEntry(), Qt::Key_Return); // empty: nothing happens
    EXPECT_TRUE(v->textEntry()->isVisible());
    v->textEntry()->setText(text);
    QTest::keyClick(v->textEntry(), Qt::Key_Return);
    EXPECT_FALSE(v->textEntry()->isVisible());
    EXPECT_EQ(home.TestHome::rows("select camid, txt from events"), QStringList{"1|" + text});
    ASSERT_TRUE(spinUntil([&] { return !heard.isEmpty(); }));
    const auto message = mrv::brennix::modRecTextInFile::ParseTextMessage(heard.first());
    ASSERT_TRUE(message);
    EXPECT_EQ(message->cameraId, 1);
    EXPECT_EQ(message->text, text.toLatin1());

    // Other senders, as socat sends datagrams: any camera, another camera,
    // and a length past the datagram's end.
    const auto datagram = [](std::int32_t camera, const QByteArray& body, std::int32_t n) {
        QByteArray m = mrv::brennix::modRecTextInFile::BuildTextMessage(camera, QString::fromLatin1(body), 46374.5);
        qToLittleEndian<qint32>(n, m.data() + 16);
        QByteArray typed(4, '\0');
        qToLittleEndian<qint32>(10, typed.data());
        return typed + m;
    };
    // Each sender stays until its datagram was taken: a receiver checks who
    // sent it by the sender's socket.
    ASSERT_TRUE(spinUntil([&] { return v->textEventsSeen == 1; }));
    std::vector<std::unique_ptr<QProcess>> senders;
    for (const QByteArray& d : {datagram(-1, "from anyone", 11), datagram(7, "not ours", 8),
                                datagram(1, "too long", 4000)}) {
        auto socat = std::make_unique<QProcess>();
        socat->start("socat", {"-u", "STDIN", QStringLiteral("UDP-DATAGRAM:127.255.255.255:%1,broadcast").arg(port)});
        ASSERT_TRUE(socat->waitForStarted(30000));
        socat->write(d);
        senders.push_back(std::move(socat));
    }
    ASSERT_TRUE(spinUntil([&] { return heard.size() == 4 && v->textEventsSeen == 4; }))
        << heard.size() << " " << v->textEventsSeen;
    for (auto& socat : senders) {
        socat->closeWriteChannel();
        socat->waitForFinished(30000);
    }
    // A recording is read from its frames: on a loaded machine the texts
    // above can all come before the first frame was written.
    ASSERT_TRUE(spinUntil([&] { return v->imagesShown() > shownAtRec + 2; }, 60000));
    ASSERT_TRUE(v->runCommand("stop"));

    mrv::brennix::CRecording rec;
    ASSERT_GE(rec.LoadRecording(QFile::encodeName(v->recordingFile()).toStdString()), 0);
    ASSERT_GE(rec.LoadTextInMemory(), 0);
    QStringList texts;
    for (std::int32_t i = 0; i < rec.TotalText(); ++i) {
        QVariant t;
        std::int64_t time = 0;
        if (rec.GetTextFromMemory(i, t, time) == 0)
            texts << t.toString();
    }
    rec.CloseRecording();
    EXPECT_EQ(texts, (QStringList{text, "from anyone"}));

    // A store that fails keeps what was typed, with the reason.
    home.exec("drop table events");
    v->Form_KeyDown(Qt::Key_T, Qt::NoModifier);
    v->textEntry()->setText("lost?");
    QTest::keyClick(v->textEntry(), Qt::Key_Return);
    EXPECT_TRUE(v->textEntry()->isVisible());
    EXPECT_EQ(v->textEntry()->text(), "lost?");
    EXPECT_FALSE(v->eventTextError().isEmpty());
    EXPECT_EQ(boxes.messages.size(), 1);
    frmCamViewerb::setTextEventPort(0);
    v->close();
}

// Texts over the picture: the props block of the text filter, placeholders
// filled, texts cut to their field, never more than the control keeps.
TEST(ViewerRecording, TextOverlays)
{
    ViewerHome home;
    home.addRecordedCamera(1, 0);
    frmCamViewerb* v = home.viewer();
    ASSERT_EQ(v->ShowCamera(1, 255, 255, 0), 0);

    v->ShowSens("Door forced", 1);
    ASSERT_EQ(v->overlays().count(), 1);
    QByteArray props = v->overlays().props();
    ASSERT_EQ(props.size(), 4 + 404);
    EXPECT_EQ(qFromLittleEndian<qint32>(props.constData()), 1);
    const char* r = props.constData() + 4;
    EXPECT_EQ(qFromLittleEndian<qint16>(r), 100);
    EXPECT_EQ(qFromLittleEndian<qint16>(r + 2), 300);
    EXPECT_EQ(qFromLittleEndian<qint16>(r + 4), 800);
    EXPECT_EQ(qFromLittleEndian<qint16>(r + 6), 400);
    EXPECT_STREQ(r + 8, "Microsoft Sans Serif");
    EXPECT_EQ(r[138], 1);
    EXPECT_EQ(qFromLittleEndian<qint32>(r + 140), 0xFFFFFF);
    EXPECT_EQ(qFromLittleEndian<qint32>(r + 144), -1);
    EXPECT_STREQ(r + 148, "Door forced");

    v->overlays().add(0, 0, 1000, 100, "Arial", 12, false, true, 0xFF, 0, "##CAMNAME##");
    v->overlays().add(0, 900, 1000, 100, "Arial", 12, false, false, 0xFF, 0, QString(300, 'x'));
    EXPECT_EQ(v->overlays().count(), 3);
    props = v->overlays().props();
    // Two records fit in the 1024 bytes the control keeps.
    ASSERT_EQ(props.size(), 4 + 2 * 404);
    EXPECT_EQ(qFromLittleEndian<qint32>(props.constData()), 2);
    EXPECT_STREQ(props.constData() + 4 + 404 + 148, "Gate");
    EXPECT_EQ(props.constData()[4 + 404 + 139], 1);

    v->overlays().clear();
    EXPECT_EQ(v->overlays().count(), 0);
    v->overlays().clear();
    v->overlays().add(0, 0, 1000, 100, "Arial", 12, false, false, 0xFF, 0, QString(300, 'y'));
    EXPECT_EQ(QByteArray(v->overlays().props().constData() + 4 + 148), QByteArray(255, 'y'));

    v->ShowSens("Motion", 0);
    EXPECT_FALSE(v->bottomLine()->isHidden());
    EXPECT_EQ(v->bottomLine()->text(), "Motion");
}

// A docked viewer's own close box keeps a running recording and its window;
// the program's closing finishes the recording.
TEST(ViewerRecording, DockedCloseBoxRefusedWhileRecording)
{
    ViewerHome home;
    home.addRecordedCamera(1, 0);
    QMdiArea area;
    area.resize(800, 600);
    area.show();
    frmCamViewerb::setDockArea(&area);
    QPointer<frmCamViewerb> v = home.viewer();
    ASSERT_EQ(v->ShowCamera(1, 255, 255, 0), 0);
    v->setChkTopSt(true);
    v->Show();
    ASSERT_TRUE(v->runCommand("rec"));
    ASSERT_TRUE(v->isRecording());
    QPointer<QWidget> sub = v->frameWindow();
    ASSERT_NE(sub.data(), v.data());
    sub->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(v.isNull());
    EXPECT_TRUE(v->isRecording());
    EXPECT_FALSE(sub.isNull());
    EXPECT_TRUE(home.TestHome::rows("select id from recs where endtime is null").size() == 1);

    v->Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(v.isNull());
    EXPECT_EQ(home.TestHome::rows("select frames from recs where endtime is not null"), QStringList{"0"});
    frmCamViewerb::setDockArea(nullptr);
}

// The stream test window plays the settings it is given: sized to the
// chosen resolution (255: the model's default), its rate shown once pictures
// come, through the relay only when asked; a kind without an address opens
// without video.
TEST(StreamTestWindow, PlaysTheEditedSettings)
{
    ViewerHome home;
    home.exec("insert into prms (nm,val) values ('DISPATCHER','127.0.0.1:9')");
    clips::TempDir dir;
    camtest::MjpegServer server(patternJpeg(dir));
    mrv::brennix::C_DBCam model;
    model.Brand = "AXIS";
    model.setModel(kAxisModel);
    auto driver = mrv::client::ViewerStream::DriverFor(model);
    ASSERT_GT(driver->GetResDef(), 1); // the default is not the first resolution
    const struct {
        std::uint8_t mode, res;
        bool dispatch;
        bool plays;
        QString size;
    } cases[] = {
        {0, 255, false, true, driver->GetResWnd(static_cast<std::uint8_t>(driver->GetResDef() - 1), 0)},
        {0, 0, true, false, driver->GetResWnd(0, 0)}, // the relay does not answer
        {11, 1, false, false, driver->GetResWnd(1, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << int(c.mode) << " res " << int(c.res));
        mrv::client::frmVideoTest w;
        w.setDBConn(&home.db);
        w.ShowCamera("axis", kAxisModel, "127.0.0.1", server.port(), "viewer", "secret", 0, c.mode, c.res, 10, 50, 0,
                     QString(), server.port(), c.dispatch);
        w.show();
        EXPECT_EQ(w.imageSize(), c.size);
        // At the picture's size where it fits the screen's work area with
        // its frame; scaled down, its aspect kept, where not (a 1920x1080
        // stream on this 800x600 screen); inside the work area either way.
        const QStringList size = c.size.split('x');
        const QSize picture(size.value(0).toInt(), size.value(1).toInt());
        const QRect area = w.screen()->availableGeometry();
        if (picture.width() + 40 <= area.width() && picture.height() + 60 <= area.height()) {
            EXPECT_EQ(w.size(), picture);
        } else {
            EXPECT_LT(w.width(), picture.width());
            EXPECT_NEAR(double(w.width()) / w.height(), double(picture.width()) / picture.height(), 0.01);
        }
        EXPECT_TRUE(area.contains(w.frameGeometry())) << w.frameGeometry().width() << "x" << w.frameGeometry().height();
        EXPECT_EQ(w.camControl()->geometry(), w.rect());
        EXPECT_EQ(w.camControl()->Dispatcher(), c.dispatch ? QStringLiteral("127.0.0.1:9") : QString());
        EXPECT_EQ(w.rateText(), "0 FPS");
        if (c.plays) {
            ASSERT_TRUE(spinUntil([&] { return w.rateText() != "0 FPS"; }, 60000));
            EXPECT_TRUE(QRegularExpression("^[1-9][0-9]* FPS$").match(w.rateText()).hasMatch()) << w.rateText().toStdString();
        } else {
            EXPECT_TRUE(w.camControl()->MediaURL().isEmpty() || c.dispatch);
            EXPECT_FALSE(w.rateTimerActive());
        }
    }
}

// The diagnostic tool presses toolbar keys at given seconds and reports the
// recording and the snapshot they made.
TEST(ViewerRecording, ToolPressesKeys)
{
    ViewerHome home;
    clips::TempDir dir;
    camtest::MjpegServer server(patternJpeg(dir));
    home.addRecordedCamera(server.port(), 0);
    // Seconds from the tool's start, with room for a slow start on a loaded
    // machine: the stream runs well before the keys and after them.
    const auto run = home.tool({"viewer", "--db", home.dbPath(), "--cam", "1", "--seconds", "25", "--press", "rec@6",
                                "--press", "snapshot@8", "--press", "stop@16"});
    ASSERT_EQ(run.code, 0) << run.err.toStdString() << run.out.toStdString();
    const QRegularExpressionMatch rec = QRegularExpression("^recid=0 file=(.+)$", QRegularExpression::MultilineOption)
                                            .match(run.out);
    ASSERT_TRUE(rec.hasMatch()) << run.out.toStdString();
    const QRegularExpressionMatch shot =
        QRegularExpression("^snapshot=(.+\\.jpg)$", QRegularExpression::MultilineOption).match(run.out);
    ASSERT_TRUE(shot.hasMatch()) << run.out.toStdString();
    EXPECT_TRUE(QFile::exists(shot.captured(1)));
    EXPECT_EQ(home.TestHome::rows("select file from recs where endtime is not null"), QStringList{rec.captured(1)});
    const auto info = home.tool({"rec", "info", rec.captured(1)});
    EXPECT_EQ(info.code, 0) << info.err.toStdString();
    EXPECT_TRUE(info.out.contains("format=0\n")) << info.out.toStdString();
}
