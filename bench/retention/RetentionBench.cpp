// Run: build-bench/bin/retention_bench [--rows N] [benchmark options]
// The retention tool's oldest-first cycle (select the unit's candidates,
// order them by their start instant, cut the oldest) on N recs rows (10^5
// by default), and the orphan search's match of N / 2 files (N / 4
// recording sets) against N recs rows.
#include "Retention.h"
#include "RetentionLog.h"

#include "mrvrecovery/OrphanSearch.h"

#include "database/SharedDatabase.h"
#include "database/SqlConnection.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

namespace bt = mrv::brennix;

int g_rows = 100000;

struct Installation {
    QTemporaryDir home;
    bt::SqlConnection db;
    QString rec;

    Installation()
    {
        ::setenv("MORVANE_HOME", QFile::encodeName(home.path()).constData(), 1);
        QDir(home.path()).mkpath("registry");
        rec = home.filePath("rec");
        QDir().mkpath(rec);
        bt::SharedDatabase::create(home.filePath("vureda.ddd"));
        db.open(home.filePath("vureda.ddd"));
        QSqlQuery q(db.database());
        q.exec("insert into ref (cod, nm, pth) values (1, 'cam', '" + rec + "')");
        db.database().transaction();
        q.prepare("insert into recs (id, camid, inittime, cadtime, lock, file) values (?, 1, ?, 0, 0, ?)");
        for (int i = 0; i < g_rows; ++i) {
            q.addBindValue(i);
            // Local and UTC starts mixed, as a long-lived installation has them.
            q.addBindValue(i % 2 ? -(40000.0 + i / 1000.0) : 40000.0 + i / 1000.0);
            q.addBindValue(QStringLiteral("%1/r%2.dsc").arg(rec).arg(i));
            q.exec();
        }
        db.database().commit();
    }
};

void BM_OldestFirstCycle(benchmark::State& state)
{
    Installation inst;
    mrv::ketterly::RetentionLog log(inst.home.filePath("log"));
    log.OpenLog();
    mrv::ketterly::Retention retention(inst.db.database().connectionName(), log);
    QSqlQuery q(inst.db.database());
    for (auto _ : state) {
        // One cycle: short of space once, enough after the first cut. The
        // oldest row names no files, so its cut ends it and its rows.
        int calls = 0;
        retention.setFreeShare([&calls](const QString&) { return std::optional<double>(calls++ == 0 ? 0.0 : 1.0); });
        retention.DeleteOldestRecordings(inst.rec, 0.5);
        state.PauseTiming();
        q.exec("select min(id) from recs");
        q.next();
        const int gone = q.value(0).toInt() - 1;
        q.finish();
        q.prepare("insert into recs (id, camid, inittime, cadtime, lock, file) values (?, 1, ?, 0, 0, ?)");
        q.addBindValue(gone);
        q.addBindValue(40000.0 + gone / 1000.0);
        q.addBindValue(QStringLiteral("%1/r%2.dsc").arg(inst.rec).arg(gone));
        q.exec();
        state.ResumeTiming();
    }
    state.counters["rows"] = g_rows;
}
BENCHMARK(BM_OldestFirstCycle)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_OrphanMatch(benchmark::State& state)
{
    Installation inst;
    const QString folder = inst.home.filePath("found");
    QDir().mkpath(folder);
    for (int i = 0; i < g_rows / 4; ++i)
        for (const char* ext : {".dsc", ".hhh"}) {
            QFile f(QStringLiteral("%1/r%2%3").arg(folder).arg(i * 4).arg(QLatin1String(ext)));
            f.open(QIODevice::WriteOnly);
        }
    mrv::recovery::OrphanSearch search(inst.db.database());
    qsizetype found = 0;
    for (auto _ : state)
        found = search.RefreshRecordingsManual(folder).size();
    state.counters["files"] = g_rows / 4 * 2;
    state.counters["orphans"] = static_cast<double>(found);
}
BENCHMARK(BM_OrphanMatch)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--rows") == 0)
            g_rows = std::max(4, std::atoi(argv[i + 1]));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
