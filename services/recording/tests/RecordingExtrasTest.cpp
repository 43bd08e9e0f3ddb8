// Detection settings, text events, the on-demand task, the camera definition
// file and the privileges of a recording.
#include "RecordingTestSupport.h"

#include "modIPC.h"

#include "camera/C_DBCam.h"
#include "recording/RecFile.h"

#include <mrv/platform/NamedEvent.h>
#include <mrv/platform/SharedMemory.h>

#include <CBroadcastMessenger.h>

#include <QRandomGenerator>
#include <QtEndian>

#include <cstring>

using mrv::recording::ctrlRecording;
using namespace recctl_test;

namespace {

// UDP sockets of the machine bound to `port` (as /proc/net/udp lists them).
int socketsBoundTo(int port)
{
    QFile f(QStringLiteral("/proc/net/udp"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray local = ':' + QByteArray::number(port, 16).toUpper().rightJustified(4, '0') + ' ';
    int n = 0;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        n += fields.size() > 1 && (fields[1] + ' ').endsWith(local);
    }
    return n;
}

class RecordingExtras : public RecordingFixture {};

struct LogLine {
    int number;
    QString text;
};

TEST_F(RecordingExtras, DetectionSettingsFromTheProgramsProfiles)
{
    struct Case {
        const char* name;
        int mode;
        const char* motion; // params of the program's profile; nullptr: no profile
        const char* sound;  // params of the sound profile; nullptr: none
        QByteArray motionProps; // expected filter 7 properties; empty: no filter
        QByteArray soundProps;
        bool noDecoding; // filter 11
        const char* logged;
    };
    auto zone = [](std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) {
        QByteArray z(16, '\0');
        qToLittleEndian<qint32>(l, z.data());
        qToLittleEndian<qint32>(t, z.data() + 4);
        qToLittleEndian<qint32>(r, z.data() + 8);
        qToLittleEndian<qint32>(b, z.data() + 12);
        return z;
    };
    auto sound = [](std::int16_t a, std::int16_t b) {
        QByteArray p(4, '\0');
        qToLittleEndian<qint16>(a, p.data());
        qToLittleEndian<qint16>(b, p.data() + 2);
        return p;
    };
    const std::vector<Case> cases = {
        {"one zone", 1, "30|100,100,200,300", nullptr, QByteArray("\x01\x19\x00\x02", 4) + zone(100, 100, 300, 400),
         {}, false, "MD params in Gate: 30|100,100,200,300"},
        {"no profile", 1, nullptr, nullptr, {}, {}, false, "None IVProfile for Gate"},
        {"continuous without threshold", 11, "0", nullptr, {}, {}, true, "None IVProfile for Gate"},
        {"sound defaults", 12, nullptr, "12", {}, sound(100, 10), false, "AD params in Gate: 12"},
        {"sound values", 12, nullptr, "12|300,5", {}, sound(300, 5), false, "AD params in Gate: 12|300,5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sql("delete from ivprofiles");
        if (c.motion)
            sql(QString("insert into ivprofiles (camid, profid, proctype, params) values (7, 1, 0, '%1')").arg(c.motion));
        if (c.sound)
            sql(QString("insert into ivprofiles (camid, profid, proctype, params) values (7, 2, 2, '%1')").arg(c.sound));
        ClipSource cam(units_);
        ctrlRecording ctl(conn_);
        std::vector<LogLine> log;
        ctl.setLogSink([&](int n, const QString& t, bool, const QString&) { log.push_back({n, t}); });
        ctl.setFrameSource(&cam);
        ctl.setRecordingMode(c.mode);
        ctl.setProcFlag(c.sound ? 0x10 : 0);
        ASSERT_EQ(ctl.StartProc(2, 7), 0);
        cam.feed(1);
        EXPECT_EQ(cam.filters.count(7) ? cam.filters[7] : QByteArray(), c.motionProps);
        EXPECT_EQ(cam.filters.count(20) ? cam.filters[20] : QByteArray(), c.soundProps);
        EXPECT_EQ(cam.filters.count(11) == 1, c.noDecoding);
        EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const LogLine& l) { return l.text == c.logged; }));
        // A reload takes the changed settings; stopping removes the filters.
        if (c.motion && c.mode == 1) {
            sql("update ivprofiles set params = '40'");
            ctl.RefreshMovDet();
            EXPECT_EQ(cam.filters[7], QByteArray("\x00\x19\x00\x02", 4));
        }
        ctl.StopProc();
        EXPECT_EQ(cam.filters.count(7) + cam.filters.count(20), 0u);
    }
}

TEST_F(RecordingExtras, RefreshWithoutDetectionChangesNothing)
{
    ClipSource cam(units_);
    ctrlRecording ctl(conn_);
    std::vector<LogLine> log;
    ctl.setFrameSource(&cam);
    ctl.setRecordingMode(0);
    ASSERT_EQ(ctl.StartProc(2, 7), 0);
    cam.feed(1);
    ctl.setLogSink([&](int n, const QString& t, bool, const QString&) { log.push_back({n, t}); });
    ctl.RefreshMovDet();
    // Only decoding stays off, as the continuous task set it.
    EXPECT_EQ(cam.filters.size(), 1u);
    EXPECT_EQ(cam.filters.count(11), 1u);
    EXPECT_TRUE(log.empty());
    ctl.StopProc();
}

// Text events are broadcast on the machine; every control with an open
// recording of that camera (or of every camera) writes them.
TEST_F(RecordingExtras, TextEventsGoIntoTheRecordingsOfTheirCamera)
{
    sql("insert into ref (cod, nm, brnd, mdl, ip, port, rtspport, usr, pwd, num, pth, um, rs, audio, whenexpired, "
        "flags) select 8, 'Yard', brnd, mdl, ip, port, rtspport, usr, pwd, num, pth, um, rs, audio, whenexpired, flags "
        "from ref where cod = 7");
    sql("insert into cxprofiles (camid, id, fs, qu, comp, stream, dispatch, flags) values (8, 0, 10, 1, 50, 5, 0, 0)");
    const int port = 40000 + static_cast<int>(QRandomGenerator::global()->bounded(20000));
    ClipSource camA(units_), camB(units_);
    ctrlRecording a(conn_), b(conn_);
    int added = 0;
    for (auto [ctl, cam, code] : {std::tuple{&a, &camA, 7}, std::tuple{&b, &camB, 8}}) {
        ctl->setLogSink([&](int, const QString& t, bool, const QString&) { added += t.startsWith("Adding text"); });
        ctl->setFrameSource(cam);
        ctl->setRecTextInFile(true);
        ctl->setMessengerPort(port);
        ctl->setRecordingMode(3);
        ctl->setRecTime(100);
        ASSERT_EQ(ctl->StartProc(-1, code), 0);
        cam->feed(5);
    }
    // A control-input marker of camera 7 travels the same way.
    ClipSource camS(units_);
    ctrlRecording sender(conn_);
    sender.setFrameSource(&camS);
    sender.setRecTextInFile(true);
    sender.setMessengerPort(port);
    sender.setRecordingMode(7);
    ASSERT_EQ(sender.StartProc(2, 7), 0);
    sender.SetControlInput(3, false);
    sender.setInsertMarkers(true);
    sender.SetZEMBState("8");
    const double now = mrv::brennix::modTimeZones::NowTZ();
    mrv::sallowmere::CBroadcastMessenger out;
    out.setPort(port);
    out.SendBroadcastMessage(10, mrv::brennix::modRecTextInFile::BuildTextMessage(-1, "Alle Kameras: Tür auf", now));
    out.SendBroadcastMessage(10, mrv::brennix::modRecTextInFile::BuildTextMessage(9, "other camera", now));
    auto texts = [&](ctrlRecording& ctl) {
        mrv::brennix::CRecording r;
        if (!open(r, ctl.recFile() + ".dsc"))
            return QStringList{"unreadable"};
        QStringList all;
        for (int i = 1; i <= r.TotalText(); ++i) { // 1-based
            QByteArray t;
            std::int32_t size = 0;
            std::int64_t date = 0;
            r.GetText(i, t, size, date);
            all << QString::fromLatin1(t.left(size));
        }
        return all;
    };
    ASSERT_TRUE(waitFor([&] { return added == 3; }, 30000)) << added;
    QCoreApplication::processEvents();
    // The recordings share the process's one receiver.
    EXPECT_EQ(socketsBoundTo(port), 1);
    a.StopProc();
    b.StopProc();
    sender.StopProc();
    EXPECT_EQ(socketsBoundTo(port), 0); // and lets it go with the last one
    EXPECT_EQ(texts(a), (QStringList{"Control ON", QString::fromLatin1("Alle Kameras: T\xfcr auf")}));
    EXPECT_EQ(texts(b), (QStringList{QString::fromLatin1("Alle Kameras: T\xfcr auf")}));
}

// A sender's text keeps the log line and the log record whole: field
// separators and line ends in it are escaped there; the recording keeps the
// text as sent.
TEST_F(RecordingExtras, TextEventsAreEscapedInTheLog)
{
    const int port = 40000 + static_cast<int>(QRandomGenerator::global()->bounded(20000));
    ClipSource cam(units_);
    ctrlRecording ctl(conn_);
    std::vector<std::pair<QString, QString>> added;
    ctl.setLogSink([&](int, const QString& t, bool, const QString& tag) {
        if (t.startsWith("Adding text"))
            added.emplace_back(t, tag);
    });
    ctl.setFrameSource(&cam);
    ctl.setRecTextInFile(true);
    ctl.setMessengerPort(port);
    ctl.setRecordingMode(3);
    ctl.setRecTime(100);
    ASSERT_EQ(ctl.StartProc(-1, 7), 0);
    cam.feed(5);
    mrv::sallowmere::CBroadcastMessenger out;
    out.setPort(port);
    const double now = mrv::brennix::modTimeZones::NowTZ();
    out.SendBroadcastMessage(10, mrv::brennix::modRecTextInFile::BuildTextMessage(-1, "a$b#c\r\n5341$x 100%", now));
    ASSERT_TRUE(waitFor([&] { return !added.empty(); }, 30000));
    const QString recFile = ctl.recFile();
    ctl.StopProc();
    EXPECT_TRUE(added[0].first.endsWith(": a%24b%23c%0D%0A5341%24x 100%25")) << added[0].first.toStdString();
    EXPECT_TRUE(added[0].second.endsWith("$a%24b%23c%0D%0A5341%24x 100%25")) << added[0].second.toStdString();
    EXPECT_EQ(added[0].second.count(QLatin1Char('$')), 3) << added[0].second.toStdString();
    mrv::brennix::CRecording r;
    ASSERT_TRUE(open(r, recFile + ".dsc"));
    QByteArray t;
    std::int32_t size = 0;
    std::int64_t date = 0;
    ASSERT_EQ(r.TotalText(), 1);
    r.GetText(1, t, size, date);
    EXPECT_EQ(t.left(size), QByteArray("a$b#c\r\n5341$x 100%"));
}

TEST_F(RecordingExtras, OnDemandTaskReservesItsIdAndRecordsIntoItsRow)
{
    sql("insert into recs (id, camid) values (41, 7)");
    ClipSource cam(units_);
    ctrlRecording ctl(conn_);
    ctl.setFrameSource(&cam);
    ctl.setRecordingMode(10);
    ASSERT_EQ(ctl.StartProc2(7, 255, 10, 255, false, 5, 4, "Client clip", "", "http://elsewhere/audio", false), 0);
    // The camera's own address; the caller's audio address is not used.
    EXPECT_TRUE(ctl.streamSettings().url.contains("videocodec=h264"));
    EXPECT_FALSE(ctl.streamSettings().audioUrl.contains("elsewhere"));
    EXPECT_EQ(ctl.RecId(), 42);
    EXPECT_EQ(value("select camid from recs where id = 42").toInt(), -2); // the placeholder
    EXPECT_EQ(ctl.FilePath(), rec_ + "/");
    cam.feed(12);
    EXPECT_EQ(ctl.RecId(), 42);
    ctl.StopProc();
    EXPECT_EQ(value("select count(*) from recs where id = 42").toInt(), 1);
    EXPECT_EQ(value("select camid from recs where id = 42").toInt(), 7);
    EXPECT_EQ(value("select rectype from recs where id = 42").toInt(), 4);
    EXPECT_EQ(value("select nmx from recs where id = 42").toString(), "Client clip");
    EXPECT_EQ(value("select frames from recs where id = 42").toInt(), 12);
}

TEST_F(RecordingExtras, OnDemandFailuresLeaveNoRow)
{
    struct Case {
        const char* name;
        int cam;
        int streamType;
        QString path;
        bool source = true;
    };
    QDir(home_.path()).mkpath("elsewhere");
    QDir(home_.path()).mkpath("rec/client");
    const std::vector<Case> cases = {
        {"unknown camera", 99, 5, ""},
        {"stream type without format", 7, 1, ""},
        {"folder outside the recording folders", 7, 5, home_.filePath("elsewhere")},
        {"folder climbing out", 7, 5, rec_ + "/client/../../elsewhere"},
        {"no camera control", 7, 5, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClipSource cam(units_);
        ctrlRecording ctl(conn_);
        if (c.source)
            ctl.setFrameSource(&cam);
        ctl.setRecordingMode(10);
        EXPECT_EQ(ctl.StartProc2(c.cam, 255, 10, 255, false, c.streamType, 0, "", c.path, "", false), -1);
        EXPECT_EQ(ctl.state(), ctrlRecording::Failed);
        EXPECT_FALSE(cam.playing);
        EXPECT_EQ(value("select count(*) from recs").toInt(), 0);
    }
    // A folder inside the recording folders is taken; a task stopped before
    // its first picture leaves no placeholder row.
    ClipSource cam(units_);
    ctrlRecording ctl(conn_);
    ctl.setFrameSource(&cam);
    ctl.setRecordingMode(10);
    ASSERT_EQ(ctl.StartProc2(7, 255, 10, 255, false, 9, 0, "", rec_ + "/client", "", false), 0);
    EXPECT_EQ(ctl.FilePath(), QFileInfo(rec_).canonicalFilePath() + "/client/");
    EXPECT_TRUE(ctl.streamSettings().url.contains("videocodec=h265")); // an H.265 stream type
    EXPECT_EQ(value("select count(*) from recs").toInt(), 1);
    ctl.StopProc();
    EXPECT_EQ(value("select count(*) from recs").toInt(), 0);
}

TEST_F(RecordingExtras, ARecordingCarriesTheProgramsPrivilegesAndTheCameraFile)
{
    sql("insert into sc (cod, sc, rtm) values ('ann', '', 0)");
    sql("insert into sc (cod, sc, rtm) values ('bob', '', 4194304)");
    sql("insert into objpriv (idObj, ObjType, usr, priv) values (2, 7, 'ann', 5)");
    sql("insert into objpriv (idObj, ObjType, usr, priv) values (2, 7, 'bob', 5)");
    sql("insert into objpriv (idObj, ObjType, usr, priv) values (7, 1, 'bob', 4194304)");
    ClipSource cam(units_);
    ctrlRecording ctl(conn_);
    ctl.setFrameSource(&cam);
    ctl.setRecordingMode(0);
    ASSERT_EQ(ctl.StartProc(2, 7), 0);
    cam.feed(3);
    const int id = ctl.RecId();
    ASSERT_GE(id, 0);
    EXPECT_EQ(value(QString("select priv from objpriv where idObj = %1 and ObjType = 6 and usr = 'ann'").arg(id)).toInt(), 5);
    EXPECT_EQ(value(QString("select priv from objpriv where idObj = %1 and ObjType = 6 and usr = 'bob'").arg(id)).toInt(),
              5 | 0x400000);
    mrv::brennix::C_DBCam fromFile;
    ASSERT_EQ(fromFile.LoadFromFile(ctl.recFile() + ".rcm"), 0);
    EXPECT_EQ(fromFile.Nm, "Gate");
    const auto rec = mrv::recording::ReadRECFile(ctl.recFile() + ".rec");
    ASSERT_TRUE(rec.has_value());
    EXPECT_EQ(rec->rectype, 1);
    EXPECT_EQ(rec->nmx, "Night");
    EXPECT_EQ(rec->whenexpired, 4);
    EXPECT_EQ(rec->cadtime, 0); // the program keeps its recordings
    ctl.StopProc();
}

// Motion detection only: motion switches the task's virtual input on, the
// end of the post-alarm time switches it off again.
TEST_F(RecordingExtras, MotionSwitchesTheVirtualInput)
{
    using mrv::recording::modIPC;
    sql("update progcam set actionopts = '3'");
    modIPC& io = modIPC::shared();
    ASSERT_EQ(io.OpenShared(), 0);
    auto input = [&] {
        io.Lock();
        io.ReadBlock();
        const int v = io.local()[3];
        io.Unlock();
        return v;
    };
    ClipSource cam(units_);
    ctrlRecording ctl(conn_);
    ctl.setFrameSource(&cam);
    ctl.setRecordingMode(2);
    ASSERT_EQ(ctl.StartProc(2, 7), 0);
    cam.feed(3);
    const float level = 80;
    QByteArray data(4, '\0');
    std::memcpy(data.data(), &level, 4);
    ctl.OnMetaData(7, data);
    EXPECT_EQ(input(), 1);
    for (int i = 0; i < 20; ++i) // the default post-alarm time
        ctl.tmrPostAlarm_Timer();
    EXPECT_EQ(input(), 0);
    EXPECT_FALSE(ctl.alarmActive());
    ctl.StopProc();
    EXPECT_EQ(value("select count(*) from recs").toInt(), 0);
    io.CloseShared();
    mrv::platform::SharedMemory::unlink(modIPC::kBlockName);
    for (const char* n : {modIPC::kInputEventName, modIPC::kOutputEventName})
        mrv::platform::NamedEvent::unlink(n);
}

} // namespace
