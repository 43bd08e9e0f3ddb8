// brastel_bench [ROWS [REPEATS]]: the disk monitor service's time from its
// start to the finish event (what the recording services wait for) when a
// watched drive holding ROWS recs rows (100000) has changed: the start-up,
// the change test and the one statement that removes the drive's rows.
// Beside it, the sqlite3 shell removing the same rows from the same database
// as a process of its own. Before each try the database is put back as it
// was and the drive's identity file removed (so the drive is changed again).
// The drive is an ext4 image mounted through a loop device (root only).
// Figures: medians of REPEATS (5) tries after a warm-up run of each, the
// shell's CPU, and their ratio, none beside a shell that failed a try or
// did not delete the drive's rows (only those).
#include "BenchKit.h"

#include "database/SharedDatabase.h"
#include "database/SqlConnection.h"
#include "mrvlang/mdl_ml.h"

#include "mrv/platform/InstallationFolder.h"
#include "mrv/platform/NamedEvent.h"
#include "mrv/platform/Registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QVariant>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

int system(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// brastel -DEBUG until its finish event is set; the time to it (ms), or -1.
double timeToFinish(const std::string& brastel)
{
    char* argv[] = {const_cast<char*>(brastel.c_str()), const_cast<char*>("-DEBUG"), nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    const auto t0 = Clock::now();
    pid_t pid = -1;
    const bool started = posix_spawn(&pid, argv[0], &fa, nullptr, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&fa);
    if (!started)
        return -1;
    double ms = -1;
    while (Clock::now() - t0 < std::chrono::seconds(120)) {
        if (auto event = mrv::platform::NamedEvent::open("Global\\DiskMonFinEvent")) {
            if (event->wait(std::chrono::seconds(120)))
                ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int repeats = argc > 2 ? std::atoi(argv[2]) : 5;
    if (::geteuid() != 0) {
        std::printf("brastel_bench: needs root (its drive is an ext4 image on a loop device)\n");
        return 1;
    }

    QTemporaryDir home;
    ::setenv("MORVANE_HOME", QFile::encodeName(home.path()).constData(), 1);
    for (const char* sub : {"registry", "log", "tmp", "run", "lang"})
        QDir(home.path()).mkpath(QString::fromLatin1(sub));
    const QString db = home.filePath(QStringLiteral("vureda.ddd"));
    const QString pristine = home.filePath(QStringLiteral("pristine.ddd"));
    mrv::brennix::SharedDatabase::create(db);
    mrv::platform::Registry().writeString(mrv::platform::kSuiteKey, "FILE", db.toStdString());
    mrv::lang::installDefaultTexts();

    const QString image = home.filePath(QStringLiteral("disk.img"));
    const QString mount = home.filePath(QStringLiteral("disk"));
    const QString drive = mount + QLatin1Char('/');
    QDir().mkpath(mount);
    {
        QFile f(image);
        if (!f.open(QIODevice::WriteOnly) || !f.resize(32 * 1024 * 1024))
            return 1;
    }
    if (system(QStringLiteral("mkfs.ext4"), {"-q", "-F", image}) != 0 ||
        system(QStringLiteral("mount"), {"-o", "loop", image, mount}) != 0) {
        std::printf("brastel_bench: the drive cannot be made (mkfs.ext4, mount -o loop)\n");
        return 1;
    }
    ::setenv("MORVANE_MONITOR_DRIVES", QFile::encodeName(drive).constData(), 1);
    ::setenv("MORVANE_SERVICE_BACKEND", "pidfiles", 1);
    const std::string brastel = (mrv::platform::InstallationFolder::executableDir() / "brastel").string();

    // The first sweep knows the drive; then the rows of its recordings (and
    // as many elsewhere, which stay).
    const double first = timeToFinish(brastel);
    {
        mrv::brennix::SqlConnection c;
        c.open(db);
        QSqlQuery q(c.database());
        c.database().transaction();
        q.prepare(QStringLiteral("insert into recs (id, camid, file) values (?, 1, ?)"));
        for (int id = 0; id < 2 * rows; ++id) {
            q.addBindValue(id);
            q.addBindValue(id < rows ? QStringLiteral("%1rec/cam%2/r%3.dsc").arg(drive).arg(id % 64).arg(id)
                                     : QStringLiteral("/srv/rec/cam%1/r%2.dsc").arg(id % 64).arg(id));
            q.exec();
        }
        c.database().commit();
    }
    QFile::copy(db, pristine);
    const auto reset = [&] {
        QFile::remove(db);
        QFile::copy(pristine, db);
        QFile::remove(drive + QStringLiteral("uvistal.id"));
        QDir(home.filePath(QStringLiteral("log"))).removeRecursively();
        QDir(home.path()).mkpath(QStringLiteral("log"));
    };
    const std::string sql = QStringLiteral("delete from recs where substr(file, 1, length('%1')) = '%1'")
                                .arg(drive)
                                .toStdString();
    const std::vector<std::string> sqlite = {"sqlite3", db.toStdString(), sql};

    std::vector<double> service, shell, shellCpu;
    int shellFailed = 0;
    for (int r = -1; r < repeats; ++r) {
        reset();
        const double s = timeToFinish(brastel);
        reset();
        const mrv::bench::ProgramRun p = mrv::bench::runProgram(sqlite);
        if (r >= 0) {
            service.push_back(s);
            shell.push_back(p.wallMs);
            shellCpu.push_back(p.cpuMs);
            shellFailed += p.exitCode != 0;
        }
    }
    int left = -1;
    {
        mrv::brennix::SqlConnection c;
        c.open(db);
        QSqlQuery q(c.database());
        if (q.exec(QStringLiteral("select count(*) from recs")) && q.next())
            left = q.value(0).toInt();
    }
    system(QStringLiteral("umount"), {mount});

    const double sw = mrv::bench::median(service), pw = mrv::bench::median(shell);
    std::printf("rows=%d (on the drive) + %d (elsewhere) repeats=%d first sweep %.1f ms, rows after the shell %d\n",
                rows, rows, repeats, first, left);
    std::printf("brastel start to finish event: %.1f ms\n", sw);
    std::printf("sqlite3 delete of the drive's rows: %.1f ms, cpu %.1f ms\n", pw, mrv::bench::median(shellCpu));
    // No ratio beside a shell that failed a try or left other rows than
    // those elsewhere (the last try's database is the one counted).
    std::string why;
    if (shellFailed > 0)
        why = "the shell failed " + std::to_string(shellFailed) + " of " + std::to_string(repeats) + " tries";
    else if (left != rows)
        why = "the shell left " + std::to_string(left) + " rows, not " + std::to_string(rows);
    std::printf("ratio brastel/sqlite3: %s\n", mrv::bench::ratioText(sw, pw, why).c_str());
    return 0;
}
