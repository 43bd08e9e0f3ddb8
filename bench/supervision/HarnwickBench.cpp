// harnwick_bench [ENTRIES [ROWS [REPEATS]]]: the recording file probe's whole
// run (start, the recs rows read into its set, the walk, the reports, the
// end) over a tree of ENTRIES entries (200000: folders of 200 files, four
// files to a recording set, every set known but one per folder) with ROWS
// recs rows (100000), beside `find TREE -name '*.dsc'` on the same tree.
// Both run as processes, in turn, after one run each to warm the page
// cache; the figures are medians of REPEATS (5) tries: wall time, CPU time
// and entries per second of wall time, then the ratio, none beside a find
// that failed or was off the CPU most of a try.
#include "BenchKit.h"

#include "database/SharedDatabase.h"
#include "database/SqlConnection.h"
#include "mrvlang/mdl_ml.h"

#include "mrv/platform/InstallationFolder.h"
#include "mrv/platform/Registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <chrono>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <vector>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int entries = argc > 1 ? std::atoi(argv[1]) : 200000;
    const int rows = argc > 2 ? std::atoi(argv[2]) : 100000;
    const int repeats = argc > 3 ? std::atoi(argv[3]) : 5;
    constexpr int kFilesPerFolder = 200;

    QTemporaryDir home;
    ::setenv("MORVANE_HOME", QFile::encodeName(home.path()).constData(), 1);
    for (const char* sub : {"registry", "log", "tmp", "run", "lang"})
        QDir(home.path()).mkpath(QString::fromLatin1(sub));
    const QString db = home.filePath(QStringLiteral("vureda.ddd"));
    mrv::brennix::SharedDatabase::create(db);
    mrv::platform::Registry().writeString(mrv::platform::kSuiteKey, "FILE", db.toStdString());
    mrv::lang::installDefaultTexts();

    // The tree: each folder holds 50 recording sets (.dsc, .hhh, .dat,
    // .rec); set k of the whole tree is "r<k>".
    const QString tree = home.filePath(QStringLiteral("tree"));
    int made = 0, set = 0, folders = 0;
    while (made < entries) {
        const QString folder = QStringLiteral("%1/d%2/e%3").arg(tree).arg(folders / 100).arg(folders % 100);
        QDir().mkpath(folder);
        made += 1 + (folders % 100 == 0);
        ++folders;
        for (int i = 0; i < kFilesPerFolder / 4 && made < entries; ++i, ++set)
            for (const char* ext : {".dsc", ".hhh", ".dat", ".rec"}) {
                QFile f(QStringLiteral("%1/r%2%3").arg(folder).arg(set).arg(QLatin1String(ext)));
                (void)f.open(QIODevice::WriteOnly);
                ++made;
            }
    }
    // Rows for every set but the first of each folder, then more to ROWS.
    {
        mrv::brennix::SqlConnection c;
        c.open(db);
        QSqlQuery q(c.database());
        c.database().transaction();
        q.prepare(QStringLiteral("insert into recs (id, camid, file) values (?, 1, ?)"));
        for (int i = 0, id = 0; id < rows; ++i) {
            if (i < set && i % (kFilesPerFolder / 4) == 0)
                continue;
            q.addBindValue(id++);
            q.addBindValue(QStringLiteral("/srv/rec/cam%1/r%2.dsc").arg(i % 64).arg(i));
            q.exec();
        }
        c.database().commit();
    }
    ::setenv("MORVANE_MONITOR_DRIVES", QFile::encodeName(tree).constData(), 1);
    const std::string harnwick = (mrv::platform::InstallationFolder::executableDir() / "harnwick").string();
    const std::vector<std::string> probe = {harnwick};
    const std::vector<std::string> find = {"find", tree.toStdString(), "-name", "*.dsc"};

    mrv::bench::runProgram(probe);
    mrv::bench::runProgram(find);
    std::vector<double> probeWall, probeCpu, findWall, findCpu;
    std::string why; // the first try's reason find was no yardstick
    for (int r = 0; r < repeats; ++r) {
        // The log and the record files grow with each run's reports: start
        // each run from none.
        QDir(home.filePath(QStringLiteral("log"))).removeRecursively();
        QDir(home.path()).mkpath(QStringLiteral("log"));
        const mrv::bench::ProgramRun p = mrv::bench::runProgram(probe);
        probeWall.push_back(p.wallMs);
        probeCpu.push_back(p.cpuMs);
        const mrv::bench::ProgramRun f = mrv::bench::runProgram(find);
        findWall.push_back(f.wallMs);
        findCpu.push_back(f.cpuMs);
        if (why.empty())
            why = mrv::bench::starvedPeer(f, 0, 0);
    }
    const double pw = mrv::bench::median(probeWall), fw = mrv::bench::median(findWall);
    std::printf("entries=%d folders=%d sets=%d rows=%d orphans=%d repeats=%d\n", made, folders, set, rows,
                folders, repeats);
    std::printf("harnwick: wall %.1f ms, cpu %.1f ms, %.0f entries/s\n", pw, mrv::bench::median(probeCpu),
                made / (pw / 1000));
    std::printf("find -name '*.dsc': wall %.1f ms, cpu %.1f ms, %.0f entries/s\n", fw, mrv::bench::median(findCpu),
                made / (fw / 1000));
    std::printf("ratio harnwick/find (wall): %s\n", mrv::bench::ratioText(pw, fw, why).c_str());
    return 0;
}
