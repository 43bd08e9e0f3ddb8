/*
 * Gives a fixture test its own folder, database and freshly encoded frames, set up again for every
 * test. The frames from clip() land in units_, from where a test can hand them to ClipSource or
 * writeCameraClip(). ClipSource moves on only when feed() is called, and queued events get their
 * turn in pump() and waitFor(), so the test decides the pace. sql() and value() find the database
 * through the connection name saved in SetUp, so they need db_ to be open.
 */
#pragma once
// What the recording-control tests share: an H.264 clip made by ffmpeg,
// replayed by a scripted frame source, and a fresh installation folder with
// a real shared database file holding one camera (7, "Gate") and one
// program (2, "Night").
#include "ctrlRecording.h"

#include "database/CGlobal.h"
#include "database/SharedDatabase.h"
#include "database/SqlConnection.h"
#include "recording/CActiveRecording.h"
#include "recording/CRecording.h"
#include "recording/TimeHelpers.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <vector>

namespace recctl_test {

inline QCoreApplication& app()
{
    // A test program that hosts widgets made its QApplication first.
    if (QCoreApplication* existing = QCoreApplication::instance())
        return *existing;
    // QCoreApplication keeps using argc and argv for its whole life, so both are static like the
    // object itself.
    static int argc = 1;
    static char name[] = "recctl_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication a(argc, argv);
    return a;
}

// Runs the event loop for `ms`, sleeping while there is nothing to do.
inline void pump(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until `done` or the deadline.
template <typename F>
bool waitFor(F done, int ms = 15000)
{
    // `done` is asked before the first wait and once more after the loop, so a condition met in
    // the last 10 ms slice still counts. It can run many times and must bear being repeated.
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        pump(10);
    return done();
}

class ClipSource : public mrv::recording::FrameSource {
public:
    explicit ClipSource(std::vector<QByteArray> units) : units_(std::move(units)) {}
    void Play() override { playing = true; }
    void Stop() override { playing = false; }
    QByteArray GetCurrentImageWithTimestamp(std::uint32_t* stampMs) override
    {
        *stampMs = stamp_;
        return current_;
    }
    QByteArray GetCurrentImage() override { return current_; }
    // An id added twice keeps the properties it already had; a new one starts with empty ones.
    void AddFilter(std::int32_t id) override { filters[id]; }
    void SetFilterProps(std::int32_t id, const QByteArray& props) override { filters[id] = props; }
    void RemoveFilter(std::int32_t id) override { filters.erase(id); }

    // Delivers up to `n` frames and returns how many went out, 0 when not playing. The position
    // carries on between calls: with 30 units, the 31st frame is unit 0 again, stamped 3000 ms.
    // `units_` must not be empty once playing.
    int feed(int n)
    {
        int delivered = 0;
        // `playing` is tested before each frame, so a Stop() made during NewImage() ends the
        // batch, and that frame still counts: feed(5) stopped in its third frame returns 3.
        for (int i = 0; i < n && playing; ++i, ++delivered) {
            current_ = units_[next_ % units_.size()];
            stamp_ = static_cast<std::uint32_t>(next_ * 100);
            ++next_;
            // Image and stamp are stored before this call, so whoever asks for them during it gets
            // the new frame.
            NewImage();
        }
        return delivered;
    }

    bool playing = false;
    std::map<std::int32_t, QByteArray> filters;

private:
    std::vector<QByteArray> units_;
    QByteArray current_;
    std::uint32_t stamp_ = 0;
    std::size_t next_ = 0;
};

// A camera's storage in `root` keeping its last alarm clip, 20 frames of
// `units` 100 ms apart from 2019-03-07 11:13:18 (camera-local time), as the
// camera serves it under /recordings/: lastalarm.txt, the clip's index and
// data files. `work` holds the scratch recording.
inline bool writeCameraClip(const QString& root, const QString& work, const std::vector<QByteArray>& units)
{
    constexpr std::int64_t kMs = 10000;
    // Held as UTC so that the digits formatted below stay 11:13:18 in any host time zone.
    const QDateTime start(QDate(2019, 3, 7), QTime(11, 13, 18), Qt::UTC);
    // Milliseconds since 1970 are moved to a 1601 start and turned into 100 ns ticks, the FILETIME
    // scale; a frame step of 100 ms is then 1,000,000 ticks.
    const std::int64_t t0 = (start.toMSecsSinceEpoch() + 11644473600000LL) * kMs;
    QDir().mkpath(root);
    QDir().mkpath(work);
    mrv::brennix::CActiveRecording w;
    const std::string base = (work + "/clip").toStdString();
    w.setFileName(base);
    w.Initialize("cam", 3);
    for (int i = 0; i < 20 && i < static_cast<int>(units.size()); ++i)
        w.AddVideo(units[static_cast<std::size_t>(i)], t0 + i * 100 * kMs);
    w.finish();
    QFile hhh(QString::fromStdString(base) + ".hhh");
    if (!hhh.open(QIODevice::ReadOnly))
        return false;
    const QByteArray entries = hhh.readAll();
    QByteArray index;
    // Each 16-byte entry gives its last 8 bytes, followed by 14 time digits: 22 bytes in the new
    // index. Entry j is taken as frame j, so entry 10 is 1000 ms in and reads 20190307111319,
    // while entries 0 to 9 share the start second.
    for (qsizetype j = 0; j * 16 < entries.size(); ++j) {
        index.append(entries.mid(j * 16 + 8, 8));
        index.append(start.addMSecs(j * 100).toString("yyyyMMddHHmmss").toLatin1());
    }
    QFile out(root + "/20190307111318.hhh");
    if (!out.open(QIODevice::WriteOnly) || out.write(index) != index.size())
        return false;
    out.close();
    // QFile::copy does not overwrite, so a clip left by an earlier call has to go first.
    QFile::remove(root + "/20190307111318.dat");
    if (!QFile::copy(QString::fromStdString(base) + ".dat", root + "/20190307111318.dat"))
        return false;
    QFile note(root + "/lastalarm.txt");
    return note.open(QIODevice::WriteOnly) && note.write("20190307\n20190307111318\n") > 0;
}

class RecordingFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        ASSERT_TRUE(home_.isValid());
        ::setenv("MORVANE_HOME", home_.path().toLocal8Bit().constData(), 1);
        QDir(home_.path()).mkpath("registry");
        QDir(home_.path()).mkpath("tmp");
        mrv::brennix::modUTC::SetForTests(false);
        mrv::brennix::CGlobal::setGlobalVersion(70);
        const QString file = home_.filePath("shared.db");
        QString error;
        ASSERT_TRUE(mrv::brennix::SharedDatabase::create(file, &error)) << error.toStdString();
        // Opened as the services open it: with the suite's collation and text
        // functions.
        db_ = std::make_shared<mrv::brennix::SqlConnection>();
        ASSERT_TRUE(db_->open(file, &error)) << error.toStdString();
        conn_ = db_->database().connectionName();
        rec_ = home_.filePath("rec");
        sql("insert into ref (cod, nm, brnd, mdl, ip, port, rtspport, usr, pwd, num, pth, um, rs, audio, whenexpired, "
            "wm, wmsc, rtm, flags) values (7, 'Gate', 'AXIS', 'M1', '127.0.0.1', 80, 554, 'u', 'p', 0, '" + rec_ +
            "', 5, 'r1', 0, 3, 0, 0, 0, 0)");
        sql("insert into cxprofiles (camid, id, fs, qu, comp, stream, dispatch, flags) values (7, 0, 10, 1, 50, 5, 0, 0)");
        sql("insert into prog (cod, nm, tpe, rtm, whenexpired) values (2, 'Night', 0, 0, 4)");
        sql("insert into progcam (cpr, ccam, pth, audio, actionopts, profileid, ivprofile) values (2, 7, '" + rec_ +
            "', 0, '|1#2', 0, 1)");
        units_ = clip();
        // clip() returns an empty list when ffmpeg is missing or fails; this check turns that into
        // a failed set-up.
        ASSERT_GE(units_.size(), 30u);
    }
    void TearDown() override
    {
        // Drops the fixture's hold on the connection while the folder still exists; home_ removes
        // it only when the fixture is destroyed.
        db_.reset();
        ::unsetenv("MORVANE_HOME");
    }
    // Access units of a 3 s H.264 test pattern at 10 frames per second.
    std::vector<QByteArray> clip()
    {
        const QString path = home_.filePath("clip.h264");
        QProcess ff;
        // aud=1 puts an access unit delimiter before each frame, which the split below looks for.
        // Without B-frames the stream order is also the display order.
        ff.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=10", "-t", "3",
                            "-c:v", "libx264", "-g", "10", "-bf", "0", "-x264-params", "aud=1", "-f", "h264", path});
        if (!ff.waitForStarted() || !ff.waitForFinished(60000) || ff.exitCode() != 0)
            return {};
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        const QByteArray data = f.readAll();
        // The length is spelled out because the marker begins with zero bytes, where a plain C
        // string would end.
        const QByteArray aud("\x00\x00\x00\x01\x09", 5);
        std::vector<QByteArray> units;
        qsizetype at = data.indexOf(aud);
        while (at >= 0) {
            const qsizetype next = data.indexOf(aud, at + 5);
            units.push_back(data.mid(at, next < 0 ? -1 : next - at));
            at = next;
        }
        return units;
    }
    // A failed statement marks the test as failed but returns only from this helper; the caller
    // runs on.
    void sql(const QString& text)
    {
        QSqlQuery q(QSqlDatabase::database(conn_));
        ASSERT_TRUE(q.exec(text)) << text.toStdString();
    }
    // A failed query and an empty result both give an invalid QVariant.
    QVariant value(const QString& text)
    {
        QSqlQuery q(QSqlDatabase::database(conn_));
        if (!q.exec(text) || !q.next())
            return {};
        return q.value(0);
    }
    // The recording a recs row names, opened by the reader.
    static bool open(mrv::brennix::CRecording& r, QString dscFile)
    {
        // Cuts a four-character ending such as ".dsc", since the reader is given the name without
        // it.
        dscFile.chop(4);
        return r.LoadRecording(dscFile.toStdString()) == 0;
    }

    QTemporaryDir home_;
    std::shared_ptr<mrv::brennix::SqlConnection> db_;
    QString conn_, rec_;
    std::vector<QByteArray> units_;
};

} // namespace recctl_test
