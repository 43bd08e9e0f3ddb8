// database_bench [--dir DIR] [--recs N] [--cams N] [--regions N] [--mb M]
//
// 1. Upgrade: a version 0 database with N recordings (200000), N cameras
//    (1000) and N motion-detection regions (10000) brought to version 8 by
//    CDBUpdater::Update; prints the time and the rows per second.
// 2. Backup: a current database of M megabytes (200) saved by dunmore and,
//    in the same run, by `sqlite3 DB ".backup FILE"`, each while a writer
//    commits one row every 10 ms to the same file; prints each one's time
//    and the worst commit latency the writer saw meanwhile (the shell is
//    stopped after 180 s: its copy starts again at every commit of another
//    process), each copier's own CPU, and the ratio of the worst commits
//    (ours / the shell's), withheld when the shell's copy did not end or
//    failed, or when it was on a CPU for less than half its time.
#include "BenchKit.h"
#include "CDBUpdater.h"

#include "database/SharedDatabase.h"
#include "database/SqlConnection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

using Clock = std::chrono::steady_clock;
using mrv::brennix::SqlConnection;
using mrv::ulvestad::CDBUpdater;

namespace {

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

bool run(const QString& file, const QStringList& statements)
{
    SqlConnection c;
    QString error;
    if (!c.open(file, &error)) {
        std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(file), qPrintable(error));
        return false;
    }
    QSqlQuery q(c.database());
    for (const QString& s : statements)
        if (!q.exec(s)) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(s), qPrintable(q.lastError().text()));
            return false;
        }
    return true;
}

QString series(int n) { return QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) ").arg(n); }

void upgrade(const QDir& dir, int recs, int cams, int regions)
{
    const QString src = dir.filePath("v0.ddd"), dest = dir.filePath("v8.ddd");
    QFile::remove(src);
    QFile::remove(dest);
    QString error;
    if (!CDBUpdater::createDatabase(src, 0, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return;
    }
    if (!run(src, {"begin",
                   series(cams) + "insert into ref (cod, nm, um, fs, qu) select i, 'camera ' || i, 0.5, 25, 2 from n",
                   series(regions) + QStringLiteral("insert into refrgns (ccam, l, t, w, h) select i % %1 + 1, i, i, "
                                                    "100, 50 from n").arg(cams),
                   series(recs) + QStringLiteral("insert into recs (id, camid, inittime, endtime, frames, file) select "
                                                 "i, i % %1 + 1, 45000 + i, 45000.5 + i, 250, "
                                                 "'/srv/recordings/cam' || (i % %1) || '/rec' || i || '.rec' from n")
                                      .arg(cams),
                   series(cams) + "insert into progcam (cpr, ccam, pth, wv, fs, qu) select 1, i, '/srv/rec', '', 25, 2 "
                                  "from n",
                   "commit"}))
        return;
    const qint64 size = QFileInfo(src).size();
    CDBUpdater u;
    u.setSrcFileName(src);
    u.setDestFileName(dest);
    const auto t0 = Clock::now();
    const int result = u.Update(8);
    const double s = seconds(Clock::now() - t0);
    std::printf("upgrade 0->8: result=%d recs=%d cams=%d regions=%d size=%.1fMB time=%.2fs rows/s=%.0f\n", result,
                recs, cams, regions, size / 1e6, s, (recs + cams + regions) / s);
}

// Runs `program args` while a writer commits one row every 10 ms to `db`.
// What one copy under a steady writer gave.
struct Copy {
    bool done = false; // ended by itself with exit code 0
    double seconds = 0, cpuMs = 0, worstMs = 0;
};

Copy backupWithWriter(const char* what, const QString& db, const QString& program, const QStringList& args)
{
    std::atomic<bool> stop{false};
    std::atomic<long long> worstUs{0}, commits{0}, failures{0};
    std::thread writer([&] {
        SqlConnection c;
        if (!c.open(db))
            return;
        QSqlQuery q(c.database());
        q.prepare("insert into events (camid, eventdate, txt) values (1, ?, 'bench')");
        while (!stop) {
            const auto t0 = Clock::now();
            q.addBindValue(45000.0);
            const bool ok = q.exec();
            const long long us = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - t0).count();
            ok ? ++commits : ++failures;
            long long prev = worstUs;
            while (us > prev && !worstUs.compare_exchange_weak(prev, us)) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    QProcess p;
    const auto t0 = Clock::now();
    p.start(program, args);
    // The shell's backup starts again whenever another process commits, so
    // with a steady writer it may never end: it is stopped after a while.
    // Its CPU is read while it runs (its /proc entry goes with it).
    const pid_t pid = static_cast<pid_t>(p.processId());
    double cpuMs = 0;
    bool ended = false;
    while (!ended && Clock::now() - t0 < std::chrono::seconds(180)) {
        cpuMs = std::max(cpuMs, mrv::bench::processCpuMs(pid));
        ended = p.waitForFinished(50);
    }
    if (!ended) {
        p.kill();
        p.waitForFinished(-1);
    }
    const double s = seconds(Clock::now() - t0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    stop = true;
    writer.join();
    std::printf("%s: exit=%d%s time=%.2fs cpu=%.0fms writer commits=%lld failed=%lld worst commit=%.1fms\n", what,
                p.exitCode(), ended ? "" : " (stopped, not done)", s, cpuMs, commits.load(), failures.load(),
                worstUs / 1000.0);
    if (ended && p.exitCode() != 0)
        std::printf("  %s\n", p.readAllStandardError().trimmed().constData());
    return Copy{ended && p.exitCode() == 0, s, cpuMs, worstUs / 1000.0};
}

void backup(const QDir& dir, int megabytes)
{
    const QString db = dir.filePath("live/vureda.ddd");
    QDir().mkpath(dir.filePath("live"));
    QDir(dir.filePath("live/backup")).removeRecursively();
    QFile::remove(db);
    QString error;
    if (!mrv::brennix::SharedDatabase::create(db, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return;
    }
    const int rows = megabytes * 1000000 / 400;
    if (!run(db, {"begin",
                  series(rows) + "insert into recs (id, camid, inittime, file, nmx) select i, i % 1000, 45000 + i, "
                                 "printf('/srv/recordings/%08d/%0300d.rec', i, i), 'x' from n",
                  "commit"}))
        return;
    std::printf("database: %.1fMB\n", QFileInfo(db).size() / 1e6);
    const Copy ours = backupWithWriter("dunmore", db, QStringLiteral(DUNMORE_PATH), {db + "#3"});
    const QString shellCopy = dir.filePath("shell.backup");
    QFile::remove(shellCopy);
    // The shell waits for the writer's locks as the suite's connections do.
    const Copy shell = backupWithWriter("sqlite3 .backup", db, QStringLiteral("sqlite3"),
                                        {"-cmd", ".timeout 10000", db, ".backup '" + shellCopy + "'"});
    if (!shell.done)
        std::printf("worst commit ratio: none (the shell's copy did not end)\n");
    else if (shell.cpuMs < shell.seconds * 500)
        std::printf("worst commit ratio: none (the shell was on a CPU for %.0f ms of %.0f ms)\n", shell.cpuMs,
                    shell.seconds * 1000);
    else
        std::printf("worst commit ratio (ours / shell's): %.3f\n", ours.worstMs / shell.worstMs);
}

int option(int argc, char** argv, const char* name, int fallback)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return std::atoi(argv[i + 1]);
    return fallback;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir temp;
    QString folder = temp.path();
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--dir") == 0)
            folder = QString::fromLocal8Bit(argv[i + 1]);
    QDir dir(folder);
    dir.mkpath(".");
    ::setenv("MORVANE_HOME", qPrintable(dir.path()), 0);
    upgrade(dir, option(argc, argv, "--recs", 200000), option(argc, argv, "--cams", 1000),
            option(argc, argv, "--regions", 10000));
    backup(dir, option(argc, argv, "--mb", 200));
    return 0;
}
