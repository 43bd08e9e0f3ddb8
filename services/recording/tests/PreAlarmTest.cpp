// Pre-alarm clips kept by cameras: the index conversion, the clip name, and
// an alarm task that fetches the clip from a loopback camera over HTTP.
#include "RecordingTestSupport.h"

#include "InetTransfer.h"
#include "PreAlarm.h"

#include "recording/CActiveRecording.h"
#include "recording/RecordTypes.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QtEndian>
#include <mrv/test/TestPaths.h>

using mrv::recording::C_PreAlarm;
using mrv::recording::ctrlRecording;
using namespace recctl_test;

namespace {

constexpr std::int64_t kMs = 10000; // FILETIME ticks

// A camera index of `n` entries starting at 2019-03-07 11:13:18 local, the
// entry j `ms[j]` milliseconds later (whole seconds written).
QByteArray cameraIndex(const std::vector<int>& ms)
{
    QByteArray index;
    const QDateTime start(QDate(2019, 3, 7), QTime(11, 13, 18), Qt::UTC);
    for (std::size_t j = 0; j < ms.size(); ++j) {
        const std::int32_t position = static_cast<std::int32_t>(1 + j * 100), size = 100 | (1 << 24);
        index.append(reinterpret_cast<const char*>(&position), 4);
        index.append(reinterpret_cast<const char*>(&size), 4);
        index.append(start.addMSecs(ms[j]).toString("yyyyMMddHHmmss").toLatin1());
    }
    return index;
}

std::int64_t entryTime(const QByteArray& converted, int j)
{
    const QByteArray bytes = converted.mid(j * 16, 8);
    return bytes.size() == 8 ? qFromLittleEndian<qint64>(bytes.constBegin()) : -1;
}

// FILETIME of 2019-03-07 11:13:18 with no zone applied.
const std::int64_t kStart = (QDateTime(QDate(2019, 3, 7), QTime(11, 13, 18), Qt::UTC).toMSecsSinceEpoch() +
                             11644473600000LL) * kMs;

TEST(PreAlarmIndex, CameraEntriesBecomeRecordingEntries)
{
    const std::int64_t end = kStart + 3600000 * kMs;
    struct Case {
        const char* name;
        std::vector<int> ms;
        std::int64_t endTime;
        std::int64_t first, step; // expected time of entry 0 and the spacing
    };
    std::vector<int> fifty(50), tenFromFour{0, 300, 600, 900, 1000, 1100, 1200, 1300, 1400, 1500, 1600};
    for (int j = 0; j < 50; ++j)
        fifty[j] = j * 4000 / 49;
    const std::vector<Case> cases = {
        // 2 / 3 + 1 = 1.67 frames per second, taken as 2.
        {"two entries three seconds apart", {0, 3000}, end, end - 1000 * kMs, 500 * kMs},
        // 50 / 4 + 1 = 13.5, taken as 14 (halves to even).
        {"fifty entries over four seconds", fifty, end, end - 35714286, 714286},
        // 11 / 1 + 1 = 12 per second: the 4 entries of the first second end it.
        {"no end time", tenFromFour, 0, kStart + 667 * kMs, 833333},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray out;
        QString error;
        ASSERT_EQ(C_PreAlarm::ConvertIndex(cameraIndex(c.ms), c.endTime, false, &out, &error), 0)
            << error.toStdString();
        ASSERT_EQ(out.size(), static_cast<qsizetype>(c.ms.size() * 16));
        EXPECT_EQ(entryTime(out, 0), c.first);
        EXPECT_EQ(entryTime(out, 1) - entryTime(out, 0), c.step);
        EXPECT_EQ(qFromLittleEndian<qint32>(out.mid(24, 4).constBegin()), 101); // position and size word pass unchanged
    }
    struct Bad {
        const char* name;
        QByteArray index;
        const char* error;
    };
    QByteArray letters = cameraIndex({0, 2000});
    letters[10] = 'x';
    for (const Bad& b : {Bad{"one entry", cameraIndex({0}), "l_max = 0"},
                         Bad{"same second", cameraIndex({0, 500}), "(DateDiff('s', l_sttime, l_endtime)) = 0"},
                         Bad{"too short", QByteArray(10, '1'), "index too short"},
                         Bad{"no digits", letters, "entry 0 has no valid time"}}) {
        SCOPED_TRACE(b.name);
        QByteArray out;
        QString error;
        EXPECT_EQ(C_PreAlarm::ConvertIndex(b.index, 0, false, &out, &error), -1);
        EXPECT_EQ(error, b.error);
    }
}

TEST(PreAlarmIndex, ClipNameIsThePlainLastLine)
{
    struct Case {
        QByteArray note;
        QString name;
    };
    for (const Case& c : {Case{"20190307\n20190307111318\n", "20190307111318"},
                          Case{"20190307\r\nclip_2-a\r\n", "clip_2-a"}, Case{"ABC", "ABC"},
                          Case{"x\n../../etc/passwd\n", ""}, Case{"a b\n", ""}, Case{QByteArray(65, 'a'), ""},
                          Case{"\n\n", ""}}) {
        SCOPED_TRACE(c.note.toStdString());
        EXPECT_EQ(C_PreAlarm::ClipName(c.note), c.name);
    }
}

// The camera storage peer serving the files of `root`; its port, or -1.
// `answers`: "SUFFIX=STATUS,..." for files answered with another status.
int startCameraPeer(QProcess& server, const QString& root, int busy, const QString& answers = {})
{
    server.start("/usr/bin/python3",
                 {mrv::test::source("services/recording/tests/prealarm_camera.py"), root, "u", "p w", QString::number(busy), answers});
    if (!server.waitForStarted() || !server.waitForReadyRead(10000))
        return -1;
    return server.readLine().trimmed().toInt();
}

// A camera that refuses a file (401) or has none (404) sends a page of its
// own with the status: only the body of a successful answer is part of the
// clip, whatever the body holds. A clip name not found yet is asked again
// (state 0 below: the retrieval goes on asking).
TEST(PreAlarmDownload, OnlyASuccessfulAnswerIsPartOfTheClip)
{
    app();
    const QByteArray frames("frames of the clip");
    struct Case {
        const char* answers;
        int state;
    } cases[] = {
        {"", 3}, // every file answered 200
        {".hhh=404", 5},
        {".dat=404", 5},
        {".dat=401", 5},
        {"lastalarm.txt=401", 5},
        {"lastalarm.txt=404", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answers);
        QTemporaryDir home;
        const QString root = home.filePath("camera");
        QDir().mkpath(root);
        const std::pair<const char*, QByteArray> files[] = {
            {"lastalarm.txt", "20190307\n20190307111318\n"},
            {"20190307111318.hhh", cameraIndex({0, 3000})},
            {"20190307111318.dat", frames},
        };
        for (const auto& [name, bytes] : files) {
            QFile f(root + "/" + name);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        }
        QProcess server;
        const int port = startCameraPeer(server, root, 0, c.answers);
        ASSERT_GT(port, 0);

        mrv::recording::InetTransfer inet;
        C_PreAlarm pre;
        pre.setInetCtrl(&inet);
        pre.setTempFolder(home.filePath("tmp"));
        pre.setM_URL(QString("http://127.0.0.1:%1").arg(port));
        pre.setCredentials("u", "p w");
        int askedAgain = 0;
        QObject::connect(&pre, &C_PreAlarm::StateChanged, [&] { askedAgain += pre.state() == 0; });
        pre.Start();
        ASSERT_TRUE(waitFor([&] { return pre.state() == 3 || pre.state() == 5 || askedAgain >= 2; }, 30000));
        EXPECT_EQ(pre.state(), c.state);
        if (c.state == 3) {
            QFile clip(pre.FileName() + ".dat");
            ASSERT_TRUE(clip.open(QIODevice::ReadOnly));
            EXPECT_EQ(clip.readAll(), frames);
        } else {
            EXPECT_TRUE(QDir(home.filePath("tmp")).entryList(QDir::Files).isEmpty());
        }
        server.kill();
        server.waitForFinished(5000);
    }
}

class PreAlarmTask : public RecordingFixture {
protected:
    void TearDown() override
    {
        if (server_.state() != QProcess::NotRunning) {
            server_.kill();
            server_.waitForFinished(5000);
        }
        RecordingFixture::TearDown();
    }
    // A camera that keeps a 20-frame clip and answers "Rec..." `busy` times
    // first; its port.
    int startCamera(int busy)
    {
        const QString root = home_.filePath("camera");
        if (!writeCameraClip(root, home_.filePath("cam"), units_))
            return -1;
        return startCameraPeer(server_, root, busy);
    }
    QStringList tempFiles() const { return QDir(home_.filePath("tmp/prealarm")).entryList(QDir::Files); }

    QProcess server_;
};

TEST_F(PreAlarmTask, AnAlarmRecordingBeginsWithTheCamerasClip)
{
    const int port = startCamera(2);
    ASSERT_GT(port, 0);
    // Stored as the camera record writes it: a loopback port above 32767 in
    // its 16-bit signed form.
    sql(QString("update ref set port = %1, pwd = 'p w'").arg(static_cast<std::int16_t>(port)));
    ClipSource cam(units_);
    ctrlRecording ctl(conn_);
    ctl.setFrameSource(&cam);
    ctl.setRecordingMode(3);
    ctl.setDoPreAlarm(true);
    ctl.setRecTime(1);
    ctl.ResetTimer();
    ASSERT_EQ(ctl.StartProc(-1, 7), 0);
    cam.feed(10);
    ASSERT_NE(ctl.PreAlarm(), nullptr);
    // The alarm time ends while the camera still records its clip: the task
    // waits for the clip, inserts it and stops.
    ASSERT_TRUE(waitFor([&] { return ctl.state() == ctrlRecording::Idle; }, 20000));
    EXPECT_EQ(ctl.PreAlarm()->state(), 3);
    QSqlQuery q(QSqlDatabase::database(conn_));
    ASSERT_TRUE(q.exec("select frames, file from recs") && q.next());
    EXPECT_EQ(q.value(0).toInt(), 30);
    mrv::brennix::CRecording r;
    ASSERT_TRUE(open(r, q.value(1).toString()));
    EXPECT_EQ(r.TotalFrames(), 30);
    QByteArray first, live;
    std::int32_t size = 0;
    std::int64_t t0 = 0, t10 = 0;
    ASSERT_EQ(r.GetImage(1, first, size, t0), 0);
    ASSERT_EQ(r.GetImage(21, live, size, t10), 0);
    EXPECT_EQ(first.left(size), units_[0]); // the clip comes first
    EXPECT_LT(t0, t10);
    EXPECT_TRUE(tempFiles().isEmpty());
}

TEST_F(PreAlarmTask, ACameraThatCannotBeReachedEndsTheTaskOnTime)
{
    // A loopback port nobody listens on.
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::getsockname(probe, reinterpret_cast<sockaddr*>(&a), &len), 0);
    ::close(probe);
    const int port = ntohs(a.sin_port);
    sql(QString("update ref set port = %1").arg(port));
    ClipSource cam(units_);
    ctrlRecording ctl(conn_);
    ctl.setFrameSource(&cam);
    ctl.setRecordingMode(3);
    ctl.setDoPreAlarm(true);
    ctl.setRecTime(1);
    ctl.ResetTimer();
    ASSERT_EQ(ctl.StartProc(-1, 7), 0);
    cam.feed(10);
    ASSERT_TRUE(waitFor([&] { return ctl.state() == ctrlRecording::Idle; }, 10000));
    EXPECT_EQ(ctl.PreAlarm()->state(), 5);
    EXPECT_EQ(value("select frames from recs").toInt(), 10);
    EXPECT_TRUE(tempFiles().isEmpty());
}

} // namespace
