// The disk monitor service as a process on real disks: ext4 images mounted
// through loop devices inside the test's installation (root only, as on the
// build machines), changed with tune2fs and taken away with umount; its
// database, log, identity files and finish event read back.
#include "SpineTestSupport.h"

#include "camera/C_DBCam.h"
#include "recording/CActiveRecording.h"
#include "recording/RecFile.h"

#include "mrv/platform/LogFiles.h"
#include "mrv/platform/NamedEvent.h"
#include "mrv/platform/Registry.h"
#include "mrv/platform/SuiteUser.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <thread>

namespace {

using mrv::corrimar::test::Home;
using mrv::corrimar::test::readFile;
using mrv::corrimar::test::runTool;
using mrv::corrimar::test::waitFor;
namespace bt = mrv::brennix;

constexpr auto kLong = std::chrono::seconds(120);

// A command of the system; its exit code (-1 when it could not run).
int run(const QString& program, const QStringList& args, QString* output = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(120000))
        return -1;
    if (output)
        *output = QString::fromUtf8(p.readAll()).trimmed();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// The volume serial as the service records it, worked out here from blkid's
// own reading of the image: the UUID's last eight hex digits, signed.
QString serialOf(const QString& image)
{
    QString uuid;
    run(QStringLiteral("blkid"), {"-p", "-o", "value", "-s", "UUID", image}, &uuid);
    uuid.remove(QLatin1Char('-'));
    return QString::number(static_cast<qint32>(uuid.right(8).toUInt(nullptr, 16)));
}

// Why the disks cannot be made here, or empty.
QString whyNoDisks()
{
    if (::geteuid() != 0)
        return QStringLiteral("mounting loop devices needs root");
    if (!QFileInfo::exists(QStringLiteral("/dev/loop-control")))
        return QStringLiteral("no loop devices (/dev/loop-control is missing)");
    for (const char* tool : {"mkfs.ext4", "e2fsck", "tune2fs", "losetup", "mount", "umount", "blkid"})
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty() &&
            QStandardPaths::findExecutable(QLatin1String(tool), {"/sbin", "/usr/sbin"}).isEmpty())
            return QStringLiteral("%1 is not installed").arg(QLatin1String(tool));
    return {};
}

// Images of ext4 file systems, each mounted through a loop device at a
// folder of the installation; unmounted and their loop devices freed on
// every path out of the test.
class Disks {
public:
    explicit Disks(Home& home) : home_(home) {}
    ~Disks()
    {
        for (const QString& m : inner_)
            if (mounted(m))
                run(QStringLiteral("umount"), {m}) == 0 || run(QStringLiteral("umount"), {"-l", m});
        for (const QString& m : mounts_)
            if (mounted(m))
                run(QStringLiteral("umount"), {m}) == 0 || run(QStringLiteral("umount"), {"-l", m});
        for (const QString& image : images_) {
            QString devices;
            run(QStringLiteral("losetup"), {"-n", "-O", "NAME", "-j", image}, &devices);
            for (const QString& d : devices.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                run(QStringLiteral("losetup"), {"-d", d.trimmed()});
        }
    }

    // Makes image n and its mount point "disk<n>/"; the mount point.
    QString add(int n)
    {
        const QString image = home_.path(QStringLiteral("disk%1.img").arg(n));
        const QString mount = home_.path(QStringLiteral("disk%1").arg(n));
        QFile f(image);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(32 * 1024 * 1024));
        f.close();
        EXPECT_EQ(run(QStringLiteral("mkfs.ext4"), {"-q", "-F", image}), 0);
        QDir().mkpath(mount);
        images_ << image;
        mounts_ << mount;
        return mount + QLatin1Char('/');
    }
    QString image(int n) const { return images_.value(n - 1); }
    QString mountPoint(int n) const { return mounts_.value(n - 1) + QLatin1Char('/'); }

    bool mount(int n)
    {
        QString out;
        const int rc = run(QStringLiteral("mount"), {"-o", "loop", image(n), mounts_.value(n - 1)}, &out);
        EXPECT_EQ(rc, 0) << out.toStdString();
        return rc == 0;
    }
    bool mountReadOnly(int n) { return run(QStringLiteral("mount"), {"-o", "loop,ro", image(n), mounts_.value(n - 1)}) == 0; }
    bool umount(int n)
    {
        QString out;
        const int rc = run(QStringLiteral("umount"), {mounts_.value(n - 1)}, &out);
        EXPECT_EQ(rc, 0) << out.toStdString();
        return rc == 0;
    }
    // A new UUID for the file system of image n (unmounted meanwhile).
    bool newUuid(int n)
    {
        if (!umount(n))
            return false;
        // The loop device lets its image go after the unmount, on a busy
        // machine a little later; tune2fs refuses an image still attached.
        EXPECT_TRUE(waitFor(
            [&] {
                QString devices;
                run(QStringLiteral("losetup"), {"-n", "-O", "NAME", "-j", image(n)}, &devices);
                return devices.isEmpty();
            },
            kLong));
        // A new UUID wants a file system checked since its last mount (the
        // check time is in seconds: a mount in the second of its making
        // passes without one).
        QString out;
        const int checked = run(QStringLiteral("e2fsck"), {"-f", "-p", image(n)}, &out);
        EXPECT_TRUE(checked == 0 || checked == 1) << out.toStdString();
        const int rc = run(QStringLiteral("tune2fs"), {"-U", "random", image(n)}, &out);
        EXPECT_EQ(rc, 0) << out.toStdString();
        return rc == 0 && mount(n);
    }
    static bool mounted(const QString& folder)
    {
        return readFile(QStringLiteral("/proc/self/mountinfo")).contains(' ' + QFile::encodeName(folder) + ' ');
    }

    // A memory file system at `folder` (inside a disk, say): not a drive.
    bool mountTmpfs(const QString& folder)
    {
        QDir().mkpath(folder);
        inner_.prepend(folder);
        return run(QStringLiteral("mount"), {"-t", "tmpfs", "-o", "size=1m", "tmpfs", folder}) == 0;
    }

private:
    Home& home_;
    QStringList inner_;
    QStringList images_;
    QStringList mounts_;
};

// A finished recording of a few frames at `base` with its .rec and .rcm
// (camera "Door" at 10.0.0.9), as the recording service leaves it.
void record(const QString& base)
{
    QDir().mkpath(QFileInfo(base).absolutePath());
    bt::CActiveRecording w;
    w.setFileName(QFile::encodeName(base).toStdString());
    ASSERT_EQ(w.Initialize("Cam", bt::VF_JPEG, 25), 0);
    for (int i = 0; i < 5; ++i) {
        QByteArray frame(500, static_cast<char>(i));
        frame[0] = '\xFF';
        frame[1] = '\xD8';
        w.AddVideo(frame, 130080996000000000LL + i * 400000LL);
    }
    ASSERT_EQ(w.finish(), 0);
    ASSERT_TRUE(mrv::recording::WriteRECFile(base + ".rec", 0, "Door", 2, 1, "", 0, 0));
    bt::C_DBCam cam;
    cam.Nm = "Door";
    cam.Brand = "AXIS";
    cam.ip = "10.0.0.9";
    cam.Port = 80;
    cam.num = 1;
    ASSERT_EQ(cam.SaveToFile(base + ".rcm"), 0);
}

// brastel -DEBUG in the test's installation, watching `drives` only; run as
// the suite's user when `asSuiteUser` is the program where that user reaches it.
class Brastel {
public:
    explicit Brastel(const QStringList& drives, const QStringList& args = {"-DEBUG"},
                     const mrv::test::ReachableProgram* asSuiteUser = nullptr)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("MORVANE_SERVICE_BACKEND"), QStringLiteral("pidfiles"));
        env.insert(QStringLiteral("MORVANE_MONITOR_DRIVES"), drives.join(QLatin1Char('|')));
        env.insert(QStringLiteral("MORVANE_UNIT_DIR"), QString::fromLocal8Bit(qgetenv("MORVANE_HOME")) + "/units");
        QString program = QString(mrv::test::program("brastel"));
        QStringList arguments = args;
        if (asSuiteUser) {
            // Not from a unit: the test's variables hold.
            env.remove(QStringLiteral("INVOCATION_ID"));
            for (const std::string& entry : asSuiteUser->environment) {
                const auto at = entry.find('=');
                env.insert(QString::fromStdString(entry.substr(0, at)), QString::fromStdString(entry.substr(at + 1)));
            }
            const QString user = QString::fromLatin1(mrv::platform::kServiceUser);
            arguments = QStringList{"--reuid=" + user, "--regid=" + user, "--clear-groups",
                                    QString::fromStdString(asSuiteUser->path)} +
                        args;
            program = QStringLiteral("setpriv");
        }
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(program, arguments);
        EXPECT_TRUE(process_.waitForStarted(10000));
    }
    // The exit code once it ended by itself (-1: it did not).
    int wait()
    {
        if (!process_.waitForFinished(120000))
            return -1;
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    }
    ~Brastel()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(10000);
        }
    }
    qint64 pid() const { return process_.processId(); }
    // SIGTERM; the exit code once it ended (-1: it did not).
    int stop()
    {
        ::kill(static_cast<pid_t>(pid()), SIGTERM);
        if (!process_.waitForFinished(120000))
            return -1;
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    }
    QString output() { return QString::fromUtf8(process_.readAll()); }

private:
    QProcess process_;
};

class DiskMonitorService : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString why = whyNoDisks();
        if (!why.isEmpty())
            GTEST_SKIP() << "the disk monitor's disks cannot be made here: " << why.toStdString();
        home_ = std::make_unique<Home>();
        disks_ = std::make_unique<Disks>(*home_);
    }
    void TearDown() override
    {
        disks_.reset();
        if (home_)
            mrv::platform::NamedEvent::unlink("Global\\DiskMonFinEvent");
        home_.reset();
    }

    QString log() const
    {
        return QString::fromLatin1(readFile(home_->path(
            QStringLiteral("log/DskMon") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + ".log")));
    }
    int sweeps() const { return log().count(QStringLiteral("\tProcess started \r\n")); }
    QString setting(const QString& name)
    {
        QSqlQuery q(home_->db());
        q.prepare(QStringLiteral("select val from prms where nm = ?"));
        q.addBindValue(name);
        return q.exec() && q.next() ? q.value(0).toString() : QStringLiteral("<none>");
    }
    QStringList files(const QString& where = QString())
    {
        QSqlQuery q(home_->db());
        QStringList out;
        if (q.exec(QStringLiteral("select file from recs order by file")))
            while (q.next())
                if (q.value(0).toString().startsWith(where))
                    out << q.value(0).toString();
        return out;
    }
    bool finished()
    {
        int code = 0;
        return runTool({"diskmon", "state"}, &code).contains(QStringLiteral("finished=1"));
    }
    QString identity() const
    {
        return QString::fromStdString(
            mrv::platform::Registry().readString(mrv::platform::kSuiteKey, "SOFTUID", "<none>"));
    }
    // The first sweep over the mounted disks, then the service's end: the
    // installation knows its disks.
    void firstSweep(const QStringList& drives)
    {
        Brastel service(drives);
        ASSERT_TRUE(waitFor([&] { return finished(); }, kLong)) << log().toStdString();
        ASSERT_EQ(service.stop(), 0) << service.output().toStdString();
    }

    std::unique_ptr<Home> home_;
    std::unique_ptr<Disks> disks_;
};

TEST_F(DiskMonitorService, TheFirstSweepStampsEveryDriveAndChangesNoRow)
{
    const QString d1 = disks_->add(1), d2 = disks_->add(2);
    ASSERT_TRUE(disks_->mount(1) && disks_->mount(2));
    record(d1 + "rec/a");
    home_->exec(QStringLiteral("insert into recs (id, camid, file) values (1, 0, ?)"), {d1 + "gone/old.dsc"});

    Brastel service({d1, d2});
    ASSERT_TRUE(waitFor([&] { return finished(); }, kLong)) << log().toStdString();
    const QString id = identity();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\}$")).match(id).hasMatch())
        << id.toStdString();
    EXPECT_EQ(setting("DISKMONDRIVES"), d1 + "|" + d2);
    for (int n : {1, 2}) {
        const QString d = disks_->mountPoint(n);
        EXPECT_EQ(QString::fromLatin1(readFile(d + "uvistal.id")), id) << n;
        EXPECT_EQ(QDir(d).entryList({QStringLiteral(".uvistal.id.*")}, QDir::Files | QDir::Hidden), QStringList()) << n;
        EXPECT_EQ(setting("DISK" + d + "SERIAL"), serialOf(disks_->image(n))) << n;
        int code = 0;
        const QString out = runTool({"diskmon", "drive", d}, &code);
        EXPECT_EQ(code, 0);
        EXPECT_EQ(out, QStringLiteral("id=%1\nserial=%2\nrecorded=%2\nchanged=0\n").arg(id, serialOf(disks_->image(n))));
    }
    // Nothing deleted, nothing imported.
    EXPECT_EQ(files(), QStringList({d1 + "gone/old.dsc"}));
    for (const char* line : {"\tProcess started \r\n", "Initializing Drive "})
        EXPECT_TRUE(log().contains(QLatin1String(line))) << line;

    EXPECT_TRUE(QFileInfo::exists(home_->path("run/brastel.pid")));
    EXPECT_EQ(service.stop(), 0);
    EXPECT_FALSE(QFileInfo::exists(home_->path("run/brastel.pid")));
    EXPECT_FALSE(mrv::platform::NamedEvent::open("Global\\DiskMonFinEvent")) << "the event goes with the service";
}

// The installation names the disks the service may watch, so that a site
// keeps it off the machine's other disks: only those are stamped; an empty
// list names none, no list leaves every disk.
TEST_F(DiskMonitorService, WatchesOnlyTheDrivesTheInstallationNames)
{
    const QString d1 = disks_->add(1), d2 = disks_->add(2);
    ASSERT_TRUE(disks_->mount(1) && disks_->mount(2));
    const struct {
        std::optional<QString> named;
        QStringList stamped;
    } cases[] = {
        {d1, {d1}},
        {QStringLiteral(""), {}},
        {d2 + "|" + home_->path("nowhere/"), {d2}},
        {std::nullopt, {d1, d2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named ? "DISKMONMOUNTS=" + c.named->toStdString() : std::string("no DISKMONMOUNTS"));
        home_->exec(QStringLiteral("delete from prms where nm in ('DISKMONDRIVES', 'DISKMONMOUNTS')"), {});
        if (c.named)
            home_->exec(QStringLiteral("insert into prms (nm, val) values ('DISKMONMOUNTS', ?)"), {*c.named});
        for (const QString& d : {d1, d2})
            QFile::remove(d + "uvistal.id");
        ASSERT_NO_FATAL_FAILURE(firstSweep({d1, d2}));
        QStringList stamped;
        for (const QString& d : {d1, d2})
            if (QFileInfo::exists(d + "uvistal.id"))
                stamped << d;
        EXPECT_EQ(stamped, c.stamped);
        EXPECT_EQ(setting("DISKMONDRIVES"), c.stamped.join(QLatin1Char('|')));
    }
}

// A user outside the suite who makes the finish event first would keep the
// recording services waiting for a disk monitor that can never say it
// finished: the service ends, and its log names the event's owner.
TEST_F(DiskMonitorService, EndsWhenAnotherUserMadeItsFinishEventFirst)
{
    mrv::platform::NamedEvent::unlink("Global\\DiskMonFinEvent");
    ASSERT_TRUE(mrv::corrimar::test::squatEvent("Global\\DiskMonFinEvent", mrv::platform::NamedEvent::Reset::Manual));
    Brastel service({});
    EXPECT_NE(service.wait(), 0);
    EXPECT_TRUE(log().contains(QStringLiteral("The finish event cannot be made")) &&
                log().contains(QStringLiteral("owned by user 65534")))
        << log().toStdString() << service.output().toStdString();
    EXPECT_FALSE(QFileInfo::exists(home_->path("run/brastel.pid")));
}

// A disk whose serial changed under a known mount point loses the old disk's
// rows and cameras and gets rows for the recordings found on it, nested ones
// included; a recording that cannot be read is logged and keeps its files.
// A drive taken away alone changes nothing: its rows, its listing and its
// recorded serial stay for its return.
TEST_F(DiskMonitorService, AChangedDiskHasItsRowsReplacedAndAnAbsentOneKeepsThem)
{
    const QString d1 = disks_->add(1), d2 = disks_->add(2);
    ASSERT_TRUE(disks_->mount(1) && disks_->mount(2));
    firstSweep({d1, d2});
    record(d1 + "rec/a");
    record(d1 + "rec/deep/x/b");
    record(d1 + "rec/bad");
    for (const char* ext : {".dsc", ".hhh", ".dat"}) {
        QFile bad(d1 + "rec/bad" + ext);
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly | QIODevice::Truncate) && bad.write("not a recording") > 0);
    }
    record(d2 + "rec/c");
    int id = 10;
    for (const QString& f : {d1 + "old/o1.dsc", d1 + "old/o2.dsc", d2 + "rec/kept.dsc", QStringLiteral("/srv/rec/x.dsc")})
        home_->exec(QStringLiteral("insert into recs (id, camid, file) values (?, 0, ?)"), {id++, f});
    home_->exec(QStringLiteral("insert into ref (cod, nm, pth) values (-5, 'only here', ?)"), {d1});
    home_->exec(QStringLiteral("insert into ref (cod, nm, pth) values (-6, 'both', ?)"), {d2 + "|" + d1});
    const QString oldSerial2 = setting("DISK" + d2 + "SERIAL");

    ASSERT_TRUE(disks_->newUuid(1));
    const QString newSerial = serialOf(disks_->image(1));
    ASSERT_NE(setting("DISK" + d1 + "SERIAL"), newSerial);
    // Rows of another file system mounted inside the changed disk are its own.
    ASSERT_TRUE(disks_->mountTmpfs(d1 + "share"));
    home_->exec(QStringLiteral("insert into recs (id, camid, file) values (20, 0, ?)"), {d1 + "share/s.dsc"});
    {
        int code = 0;
        EXPECT_TRUE(runTool({"diskmon", "drive", d1}, &code).contains(QStringLiteral("changed=1")));
    }
    Brastel service({d1, d2});
    // The stamp is the drive's last step.
    ASSERT_TRUE(waitFor([&] { return setting("DISK" + d1 + "SERIAL") == newSerial; }, kLong)) << log().toStdString();
    EXPECT_TRUE(finished());
    EXPECT_EQ(files(d1), QStringList({d1 + "rec/a.dsc", d1 + "rec/deep/x/b.dsc", d1 + "share/s.dsc"}));
    EXPECT_EQ(files(d2), QStringList({d2 + "rec/kept.dsc"})) << "an unchanged disk is not scanned";
    EXPECT_EQ(files("/srv/"), QStringList({"/srv/rec/x.dsc"}));
    for (const char* ext : {".dsc", ".hhh", ".dat", ".rec", ".rcm"})
        EXPECT_TRUE(QFileInfo::exists(d1 + "rec/bad" + ext)) << ext;
    EXPECT_TRUE(log().contains(QStringLiteral("Found RecFile bad.rec")));
    EXPECT_TRUE(log().contains(QStringLiteral("Cannot read recording %1rec/bad; its files are kept").arg(d1)))
        << log().toStdString();
    {
        QSqlQuery q(home_->db());
        QStringList cameras;
        ASSERT_TRUE(q.exec(QStringLiteral("select cod, nm, pth from ref where cod < -1 order by cod desc")));
        while (q.next())
            cameras << q.value(0).toString() + " " + q.value(1).toString() + " " + q.value(2).toString();
        // -5 went with the disk, -6 keeps its other drive, the recordings'
        // camera was made for the import.
        EXPECT_EQ(cameras, QStringList({"-6 both " + d2, "-7 Door " + d1}));
    }

    const int before = sweeps();
    const QStringList rows = files();
    ASSERT_TRUE(disks_->umount(2));
    ASSERT_TRUE(waitFor([&] { return sweeps() > before; }, kLong)) << "a removed drive asks for a sweep";
    // A stop during a sweep waits for its end.
    EXPECT_EQ(service.stop(), 0);
    EXPECT_EQ(files(), rows);
    EXPECT_EQ(setting("DISKMONDRIVES"), d1 + "|" + d2);
    EXPECT_EQ(setting("DISK" + d2 + "SERIAL"), oldSerial2);
    int code = 0;
    EXPECT_TRUE(runTool({"diskmon", "drive", d2}, &code).contains(QStringLiteral("changed=0")));
}

// Mounts that come while a sweep scans ask for one more sweep, run once
// after it, never inside it.
TEST_F(DiskMonitorService, ASweepAskedForDuringASweepRunsOnceAfterIt)
{
    const QString d1 = disks_->add(1), d2 = disks_->add(2), d3 = disks_->add(3);
    ASSERT_TRUE(disks_->mount(1));
    firstSweep({d1, d2, d3});
    // Enough recordings for a scan that is still going when the mounts come
    // (each has no camera definition: read, logged and left).
    QDir().mkpath(d1 + "many");
    for (int i = 0; i < 3000; ++i) {
        QFile f(d1 + QStringLiteral("many/r%1.rec").arg(i));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(disks_->newUuid(1));
    const int before = sweeps();
    Brastel service({d1, d2, d3});
    ASSERT_TRUE(waitFor([&] { return log().contains(QStringLiteral("Found RecFile")); }, kLong));
    // Held still while both drives arrive, so that both come during its scan.
    ::kill(static_cast<pid_t>(service.pid()), SIGSTOP);
    const bool arrived = disks_->mount(2) && disks_->mount(3);
    ::kill(static_cast<pid_t>(service.pid()), SIGCONT);
    ASSERT_TRUE(arrived);
    ASSERT_TRUE(waitFor([&] { return setting("DISKMONDRIVES") == d1 + "|" + d2 + "|" + d3; }, kLong))
        << setting("DISKMONDRIVES").toStdString();
    EXPECT_EQ(service.stop(), 0);
    EXPECT_EQ(sweeps() - before, 2) << log().toStdString();
    EXPECT_EQ(log().count(QStringLiteral("Found RecFile")), 3000) << "the first sweep's scan went on to its end";
    for (int n : {2, 3})
        EXPECT_EQ(QString::fromLatin1(readFile(disks_->mountPoint(n) + "uvistal.id")), identity()) << n;
}

// A disk that cannot be stamped (mounted read-only) is imported once and
// then known by its serial: a later sweep neither deletes nor imports its
// recordings again.
TEST_F(DiskMonitorService, ADiskThatCannotBeStampedIsKnownByItsSerial)
{
    const QString d1 = disks_->add(1), d2 = disks_->add(2), d3 = disks_->add(3);
    ASSERT_TRUE(disks_->mount(2));
    record(d2 + "rec/c");
    ASSERT_TRUE(disks_->umount(2));
    ASSERT_TRUE(disks_->mount(1));
    firstSweep({d1, d2, d3});

    Brastel service({d1, d2, d3});
    ASSERT_TRUE(waitFor([&] { return finished(); }, kLong));
    ASSERT_TRUE(disks_->mountReadOnly(2));
    ASSERT_TRUE(waitFor([&] { return setting("DISK" + d2 + "SERIAL") == serialOf(disks_->image(2)); }, kLong))
        << log().toStdString();
    const QStringList rows = files(d2);
    EXPECT_EQ(rows, QStringList({d2 + "rec/c.dsc"}));
    QSqlQuery q(home_->db());
    ASSERT_TRUE(q.exec(QStringLiteral("select id from recs")) && q.next());
    const int id = q.value(0).toInt();
    q.finish();
    EXPECT_FALSE(QFileInfo::exists(d2 + "uvistal.id"));

    // Another drive's arrival: a sweep over all of them.
    const int before = sweeps();
    ASSERT_TRUE(disks_->mount(3));
    ASSERT_TRUE(waitFor([&] { return setting("DISKMONDRIVES").endsWith(d3); }, kLong));
    EXPECT_EQ(service.stop(), 0);
    EXPECT_EQ(sweeps() - before, 1);
    ASSERT_TRUE(q.exec(QStringLiteral("select id, file from recs")) && q.next());
    EXPECT_EQ(q.value(0).toInt(), id) << "imported again";
    EXPECT_FALSE(q.next());
    EXPECT_EQ(log().count(QStringLiteral("Found RecFile c.rec")), 1);
    // The log says once why the disk has no identity file.
    EXPECT_EQ(log().count(QStringLiteral("Drive ") + d2 + QStringLiteral(" is not stamped: it is mounted read-only")), 1)
        << log().toStdString();
}

// The service runs as the suite's user, and a new file system's root belongs
// to root: the disk stays unstamped and the log says why, with the root's
// owner and mode and the chown that lets it; after that chown the next start
// stamps it.
TEST_F(DiskMonitorService, ARootTheSuitesUserMayNotWriteIsNamedWithItsRemedy)
{
    std::string error;
    ASSERT_TRUE(mrv::platform::ensureSuiteUser(&error)) << error;
    const struct passwd* pw = ::getpwnam(mrv::platform::kServiceUser);
    ASSERT_NE(pw, nullptr);
    const uid_t uid = pw->pw_uid;
    const gid_t gid = pw->pw_gid;
    const QString d1 = disks_->add(1);
    // The installation is the suite's user's, as its -install leaves it
    // (before the mount: the disk's root stays the file system's own).
    namespace fs = std::filesystem;
    const fs::path root = QFile::encodeName(home_->root()).toStdString();
    ASSERT_EQ(::lchown(root.c_str(), uid, gid), 0);
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root))
        ASSERT_EQ(::lchown(e.path().c_str(), uid, gid), 0) << e.path();
    const auto brastel = mrv::test::reachableProgram("brastel", root);
    ASSERT_FALSE(brastel.path.empty());
    ASSERT_TRUE(disks_->mount(1));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(d1).constData(), &st), 0);
    ASSERT_EQ(st.st_uid, 0u);
    ASSERT_EQ(st.st_mode & 07777, 0755u);

    const QString user = QString::fromLatin1(mrv::platform::kServiceUser);
    const auto sweep = [&] {
        Brastel service({d1}, {}, &brastel);
        ASSERT_TRUE(waitFor([&] { return finished(); }, kLong)) << log().toStdString() << service.output().toStdString();
        ASSERT_EQ(service.stop(), 0) << service.output().toStdString();
    };
    ASSERT_NO_FATAL_FAILURE(sweep());
    EXPECT_FALSE(QFileInfo::exists(d1 + "uvistal.id"));
    const QString start = QStringLiteral("Drive ") + d1 + QStringLiteral(" is not stamped: ");
    const QStringList lines = log().split(QStringLiteral("\r\n")).filter(start);
    ASSERT_EQ(lines.size(), 1) << log().toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("belongs to root with mode 755"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("(chown %1 %2)").arg(user, d1))) << lines[0].toStdString();

    ASSERT_EQ(::chown(QFile::encodeName(d1).constData(), uid, static_cast<gid_t>(-1)), 0);
    ASSERT_NO_FATAL_FAILURE(sweep());
    EXPECT_EQ(QString::fromLatin1(readFile(d1 + "uvistal.id")), identity());
    EXPECT_EQ(log().split(QStringLiteral("\r\n")).filter(start).size(), 1) << log().toStdString();
}

// With a start delay the finish event is set at the start and the first
// sweep waits for the delay or a drive's arrival; a changed disk then keeps
// its rows, and what is already listed is not imported again.
TEST_F(DiskMonitorService, WithAStartDelayTheEventComesFirstAndTheRowsStay)
{
    const QString d1 = disks_->add(1), d2 = disks_->add(2);
    ASSERT_TRUE(disks_->mount(1));
    firstSweep({d1, d2});
    record(d1 + "rec/a");
    record(d1 + "rec/b");
    home_->exec(QStringLiteral("insert into recs (id, camid, file) values (1, 0, ?)"), {d1 + "old/o.dsc"});
    home_->exec(QStringLiteral("insert into recs (id, camid, file) values (2, 0, ?)"), {d1 + "rec/a.dsc"});
    ASSERT_TRUE(disks_->newUuid(1));
    ASSERT_TRUE(mrv::platform::Registry().writeDword(mrv::platform::kSuiteKey, "DiskMonInitialDelay", 600000));

    const int before = sweeps();
    Brastel service({d1, d2});
    ASSERT_TRUE(waitFor([&] { return finished(); }, kLong));
    EXPECT_EQ(sweeps(), before) << "the first sweep waits for the delay";
    ASSERT_TRUE(disks_->mount(2));
    ASSERT_TRUE(waitFor([&] { return setting("DISK" + d1 + "SERIAL") == serialOf(disks_->image(1)); }, kLong))
        << log().toStdString();
    EXPECT_EQ(service.stop(), 0);
    EXPECT_EQ(files(d1), QStringList({d1 + "old/o.dsc", d1 + "rec/a.dsc", d1 + "rec/b.dsc"}));
    EXPECT_TRUE(log().contains(QStringLiteral("Recording already in DB")));
}

// A stop while a changed disk is scanned ends the scan at its next entry and
// the service with it; the disk stays unstamped, so the next start imports
// it whole.
TEST_F(DiskMonitorService, AStopDuringAScanLeavesTheDiskToTheNextStart)
{
    const QString d1 = disks_->add(1);
    ASSERT_TRUE(disks_->mount(1));
    firstSweep({d1});
    QDir().mkpath(d1 + "many");
    for (int i = 0; i < 3000; ++i) {
        QFile f(d1 + QStringLiteral("many/r%1.rec").arg(i));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString recorded = setting("DISK" + d1 + "SERIAL");
    ASSERT_TRUE(disks_->newUuid(1));
    {
        Brastel service({d1});
        ASSERT_TRUE(waitFor([&] { return log().contains(QStringLiteral("Found RecFile")); }, kLong));
        EXPECT_EQ(service.stop(), 0);
    }
    const int found = log().count(QStringLiteral("Found RecFile"));
    EXPECT_LT(found, 3000);
    EXPECT_EQ(setting("DISK" + d1 + "SERIAL"), recorded);
    int code = 0;
    EXPECT_TRUE(runTool({"diskmon", "drive", d1}, &code).contains(QStringLiteral("changed=1")));

    Brastel again({d1});
    ASSERT_TRUE(waitFor([&] { return setting("DISK" + d1 + "SERIAL") == serialOf(disks_->image(1)); }, kLong));
    EXPECT_EQ(again.stop(), 0);
    EXPECT_EQ(log().count(QStringLiteral("Found RecFile")) - found, 3000);
}

// The service's switches: the whole command line in any case; anything else
// does nothing. No disk is needed.
// The identity file lies where other users may write: only a regular file
// of the drive's own is read, never through a link (to a file only root may
// read, say) and never a FIFO that would hold the open for ever; and only
// its start.
TEST(DiskIdentity, OnlyTheStartOfARegularFileOfTheDriveIsRead)
{
    Home home;
    const QString secret = home.path("private.txt");
    {
        QFile f(secret);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("root-only first line\n");
    }
    ASSERT_TRUE(QFile(secret).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    const struct {
        const char* name;
        std::function<bool(const QString& file)> plant;
        QString id;
    } cases[] = {
        {"fifo", [](const QString& f) { return ::mkfifo(QFile::encodeName(f).constData(), 0666) == 0; }, QString()},
        {"link", [&](const QString& f) { return QFile::link(secret, f); }, QString()},
        {"folder", [](const QString& f) { return QDir().mkpath(f); }, QString()},
        {"file",
         [](const QString& f) {
             QFile out(f);
             return out.open(QIODevice::WriteOnly) && out.write("{ID-1}\r\nsecond\n") > 0;
         },
         QStringLiteral("{ID-1}")},
        {"long line",
         [](const QString& f) {
             QFile out(f);
             return out.open(QIODevice::WriteOnly) && out.write(QByteArray(100000, 'a')) > 0;
         },
         QString(4096, QLatin1Char('a'))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString drive = home.path(QStringLiteral("drive-%1").arg(QString::fromLatin1(c.name).replace(' ', '-')));
        ASSERT_TRUE(QDir().mkpath(drive));
        ASSERT_TRUE(c.plant(drive + "/uvistal.id"));
        int code = 0;
        const QString out = runTool({"diskmon", "drive", drive}, &code);
        EXPECT_EQ(code, 0) << out.toStdString();
        EXPECT_TRUE(out.startsWith(QStringLiteral("id=") + c.id + QLatin1Char('\n'))) << out.left(200).toStdString();
    }
}

TEST(DiskMonitorSwitches, TheWholeCommandLineInAnyCaseSelectsTheAction)
{
    Home home;
    const QString unit = home.path("units/brastel.service");
    struct Case {
        QStringList args;
        int exitCode;
        bool unitAfter;
    } cases[] = {
        {{"-install"}, 0, true},
        {{"-Install", "now"}, 2, true},
        {{"-UNINSTALL"}, 0, false},
        {{"-INSTALL"}, 0, true},
        {{"-uninstall"}, 0, false},
        {{"-debug", "-install"}, 2, false},
    };
    for (const Case& c : cases) {
        Brastel run({}, c.args);
        EXPECT_EQ(run.wait(), c.exitCode) << c.args.join(' ').toStdString() << ": " << run.output().toStdString();
        EXPECT_EQ(QFileInfo::exists(unit), c.unitAfter) << c.args.join(' ').toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(home.path("run/brastel.pid")));
    {
        Brastel install({}, {"-INSTALL"});
        ASSERT_EQ(install.wait(), 0);
        const QString unitText = QString::fromUtf8(readFile(unit));
        for (const char* line : {"Restart=on-failure\n", "RestartSec=10000ms\n", "StartLimitBurst=4\n",
                                 "StartLimitIntervalSec=60\n"})
            EXPECT_TRUE(unitText.contains(QLatin1String(line))) << line << unitText.toStdString();
        EXPECT_TRUE(QRegularExpression(QStringLiteral("ExecStart=\\S*brastel\n")).match(unitText).hasMatch())
            << "started without arguments: " << unitText.toStdString();
    }

    // Without its database nothing is done, an install neither.
    mrv::platform::Registry().writeString(mrv::platform::kSuiteKey, "FILE", home.path("missing/none.ddd").toStdString());
    QFile::remove(unit);
    Brastel install({}, {"-INSTALL"});
    EXPECT_EQ(install.wait(), 1);
    EXPECT_FALSE(QFileInfo::exists(unit));
    const QString log = QString::fromLatin1(readFile(
        home.path(QStringLiteral("log/DskMon") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + ".log")));
    EXPECT_TRUE(log.contains(QStringLiteral("\tError BD: "))) << log.toStdString();
}

// The service log: a line that would take it past 2 GiB moves it to ".1"
// and starts it afresh; files more than 7 days old go when it opens. No
// disk is needed.
TEST(DiskMonitorLog, RotatesAtItsFileBoundAndKeepsAWeek)
{
    Home home;
    const QDate today = QDate::currentDate();
    const auto name = [&](int daysAgo) {
        return home.path(QStringLiteral("log/DskMon") + today.addDays(-daysAgo).toString("yyyyMMdd") + ".log");
    };
    {
        QFile full(name(0));
        ASSERT_TRUE(full.open(QIODevice::WriteOnly) && full.write("first line\r\n") > 0);
        ASSERT_TRUE(full.resize(mrv::platform::kLogFileBytes - 10)); // sparse: nothing of it is written
    }
    for (int days : {7, 8}) {
        QFile old(name(days));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    }
    {
        Brastel service({});
        ASSERT_TRUE(waitFor(
            [&] {
                const auto e = mrv::platform::NamedEvent::open("Global\\DiskMonFinEvent");
                return e && e->isSet();
            },
            kLong));
        EXPECT_EQ(service.stop(), 0);
    }
    EXPECT_EQ(QFileInfo(name(0) + ".1").size(), mrv::platform::kLogFileBytes - 10);
    QFile moved(name(0) + ".1");
    ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
    EXPECT_EQ(moved.read(12), QByteArray("first line\r\n"));
    const QByteArray fresh = readFile(name(0));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d\tProcess started \r\n"))
                    .match(QString::fromLatin1(fresh))
                    .hasMatch())
        << fresh.left(200).toStdString();
    EXPECT_TRUE(QFileInfo::exists(name(7)));
    EXPECT_FALSE(QFileInfo::exists(name(8)));
    mrv::platform::NamedEvent::unlink("Global\\DiskMonFinEvent");
}

} // namespace
