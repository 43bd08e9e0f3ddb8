// database_bench [--dir DIR] [--recs N] [--cams N] [--regions N] [--mb M]
//
// 1. Upgrade: a version 0 database with N recordings (200000), N cameras
//    (1000) and N motion-detection regions (10000) brought to version 8 by
//    CDBUpdater::Update, beside the sqlite3 shell doing the same work on the
//    same file: `VACUUM INTO` a copy, then every statement the upgrade ran
//    on its copy (recorded as it ran, with its values), in the same
//    transactions. Prints each side's time and CPU, the rows per second, and
//    the ratio of the speeds (ours / the shell's), withheld when the shell
//    failed, its copy is not at version 8, or it was on a CPU for less than
//    half its time.
// 2. Backup: a current database of M megabytes (200) saved by dunmore and,
//    in the same run, by `sqlite3 DB "VACUUM INTO 'FILE'"`, each while a
//    writer commits one row every 10 ms to the same file and copies its log
//    into the file every 100 pages (so checkpoints, with their syncs, fall in
//    each copy's window); prints each one's
//    time, its own CPU and the worst commit latency the writer saw
//    meanwhile (a copier is stopped after 180 s), and the ratios ours / the
//    shell's of the worst commits, the times and the CPU, withheld when the
//    shell's copy did not end or failed, or when it was on a CPU for less
//    than half its time.
#include "BenchKit.h"
#include "CDBUpdater.h"

#include "database/SharedDatabase.h"
#include "database/SqlConnection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sqlite3.h>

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

// Every statement run on an upgrade's working file (named ".<file>.upd.*"),
// as the engine ran it, its bound values written in: the script the shell
// runs for the same work. Recorded only while armed.
struct Recorder {
    std::atomic<bool> armed{false};
    std::mutex lock;
    std::string script;
    long statements = 0;
};
Recorder recorder;

int recordStatement(unsigned, void*, void* statement, void* text)
{
    const char* sql = static_cast<const char*>(text);
    if (!recorder.armed || (sql != nullptr && std::strncmp(sql, "--", 2) == 0)) // a trigger's, not one run
        return 0;
    auto* st = static_cast<sqlite3_stmt*>(statement);
    const char* file = sqlite3_db_filename(sqlite3_db_handle(st), "main");
    if (file == nullptr || std::strstr(file, ".upd.") == nullptr)
        return 0;
    char* expanded = sqlite3_expanded_sql(st);
    const std::lock_guard<std::mutex> hold(recorder.lock);
    // On a line of its own: a statement may end in a comment.
    recorder.script.append(expanded != nullptr ? expanded : sql).append("\n;\n");
    ++recorder.statements;
    sqlite3_free(expanded);
    return 0;
}

int traceConnection(sqlite3* db, const char**, const sqlite3_api_routines*)
{
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, recordStatement, nullptr);
    return SQLITE_OK;
}

QString quoted(const QString& path) { return "'" + QString(path).replace("'", "''") + "'"; }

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
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(traceConnection));
    recorder.script.clear();
    recorder.statements = 0;
    recorder.armed = true;
    const double cpu0 = mrv::bench::processCpuMs();
    const auto t0 = Clock::now();
    const int result = u.Update(8);
    const double s = seconds(Clock::now() - t0);
    const double cpuMs = mrv::bench::processCpuMs() - cpu0;
    recorder.armed = false;
    sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(traceConnection));
    const double rows = recs + cams + regions;
    std::printf("upgrade 0->8: result=%d recs=%d cams=%d regions=%d size=%.1fMB time=%.2fs cpu=%.0fms rows/s=%.0f\n",
                result, recs, cams, regions, size / 1e6, s, cpuMs, rows / s);

    // The shell: the same copy, then the same statements on it.
    const QString peer = dir.filePath("v8.sqlite3.ddd"), script = dir.filePath("upgrade.sql");
    QFile::remove(peer);
    {
        QFile out(script);
        out.open(QIODevice::WriteOnly | QIODevice::Truncate);
        out.write("VACUUM INTO " + quoted(peer).toUtf8() + ";\n.open " + quoted(peer).toUtf8() + "\n");
        out.write(recorder.script.data(), static_cast<qint64>(recorder.script.size()));
    }
    const mrv::bench::ProgramRun shell = mrv::bench::runProgram(
        {"sqlite3", "-bail", src.toStdString(), (".read " + quoted(script)).toStdString()});
    const int peerVersion = CDBUpdater::VersionOf(peer);
    const double ps = shell.wallMs / 1000.0;
    std::printf("upgrade 0->8 sqlite3: exit=%d statements=%ld version=%d time=%.2fs cpu=%.0fms rows/s=%.0f\n",
                shell.exitCode, recorder.statements, peerVersion, ps, shell.cpuMs, ps > 0 ? rows / ps : 0.0);
    if (shell.exitCode != 0)
        std::printf("  %s\n", shell.err.c_str());
    std::string why;
    if (shell.exitCode != 0)
        why = "the shell ended with code " + std::to_string(shell.exitCode);
    else if (peerVersion != 8)
        why = "the shell's copy is at version " + std::to_string(peerVersion);
    else if (shell.cpuMs < 0.5 * shell.wallMs)
        why = "the shell was on a CPU for " + std::to_string(static_cast<long>(shell.cpuMs)) + " ms of " +
              std::to_string(static_cast<long>(shell.wallMs)) + " ms";
    std::printf("upgrade speed ratio (ours / shell's): %s\n", mrv::bench::ratioText(ps, s, why).c_str());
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
        q.exec("PRAGMA wal_autocheckpoint=100");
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
    // One that does not end beside a steady writer is stopped after a while.
    std::vector<std::string> argv{program.toStdString()};
    for (const QString& a : args)
        argv.push_back(a.toStdString());
    const mrv::bench::ProgramRun copier = mrv::bench::runProgram(argv, 180000);
    const bool done = copier.exitCode == 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    stop = true;
    writer.join();
    std::printf("%s: exit=%d%s time=%.2fs cpu=%.0fms writer commits=%lld failed=%lld worst commit=%.1fms\n", what,
                copier.exitCode, done ? "" : " (failed or stopped, not done)", copier.wallMs / 1000.0, copier.cpuMs,
                commits.load(), failures.load(), worstUs / 1000.0);
    if (!done)
        std::printf("  %s\n", copier.err.c_str());
    return Copy{done, copier.wallMs / 1000.0, copier.cpuMs, worstUs / 1000.0};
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
    // The shell waits for the writer's locks as the suite's connections do,
    // and copies one read of the file (the writer goes on in the log).
    const Copy shell = backupWithWriter("sqlite3 VACUUM INTO", db, QStringLiteral("sqlite3"),
                                        {"-cmd", ".timeout 10000", db, "VACUUM INTO " + quoted(shellCopy)});
    std::string why;
    if (!shell.done)
        why = "the shell's copy did not end";
    else if (shell.cpuMs < shell.seconds * 500)
        why = "the shell was on a CPU for " + std::to_string(static_cast<long>(shell.cpuMs)) + " ms of " +
              std::to_string(static_cast<long>(shell.seconds * 1000)) + " ms";
    std::printf("backup ratios (ours / shell's): worst commit %s, time %s, cpu %s\n",
                mrv::bench::ratioText(ours.worstMs, shell.worstMs, why).c_str(),
                mrv::bench::ratioText(ours.seconds, shell.seconds, why).c_str(),
                mrv::bench::ratioText(ours.cpuMs, shell.cpuMs, why).c_str());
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
