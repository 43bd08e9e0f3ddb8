// Rows per second of C_Rcd reading a 100,000-row query of the shared
// database, side by side with the sqlite3 command-line shell reading the
// same query from the same file.
#include "database/C_DBConnection.h"
#include "database/C_Rcd.h"
#include "database/SharedDatabase.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include <sys/resource.h>

using namespace mrv::brennix;

namespace {

constexpr int kRows = 100000;
const char* const kQuery = "select id, camid, rectype, inittime, endtime, frames, file from recs";

struct Fixture {
    QTemporaryDir dir;
    QString file;
    C_DBConnection conn;

    Fixture()
    {
        file = dir.filePath("vureda.ddd");
        if (!SharedDatabase::create(file) || !conn.ADODBConnection()->open(file))
            std::abort();
        conn.Execute("with recursive c(i) as (select 1 union all select i+1 from c where i < 100000) "
                     "insert into recs (id, camid, rectype, inittime, endtime, frames, file) "
                     "select i, i % 16, 1, 45000 + i / 1440.0, 45000 + (i + 1) / 1440.0, 1500, "
                     "'/rec/cam' || (i % 16) || '/' || i || '.avi' from c");
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_RcdReadByNumber(benchmark::State& state)
{
    Fixture& f = fixture();
    std::int64_t rows = 0;
    for (auto _ : state) {
        C_Rcd rcd;
        if (rcd.OpenRcd(kQuery, f.conn) != 0) {
            state.SkipWithError("query failed");
            return;
        }
        const int fields = rcd.FieldsCount();
        for (; !rcd.RECEOF(); rcd.MoveNext(), ++rows)
            for (int i = 0; i < fields; ++i)
                benchmark::DoNotOptimize(rcd.Values(i));
        rcd.CloseRcd();
    }
    state.counters["rows_per_second"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RcdReadByNumber)->Unit(benchmark::kMillisecond);

void BM_RcdReadByName(benchmark::State& state)
{
    Fixture& f = fixture();
    std::int64_t rows = 0;
    for (auto _ : state) {
        C_Rcd rcd;
        rcd.OpenRcd(kQuery, f.conn);
        for (; !rcd.RECEOF(); rcd.MoveNext(), ++rows) {
            benchmark::DoNotOptimize(rcd["id"]);
            benchmark::DoNotOptimize(rcd["file"]);
        }
        rcd.CloseRcd();
    }
    state.counters["rows_per_second"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RcdReadByName)->Unit(benchmark::kMillisecond);

// CPU time of the children waited for so far, in ms.
double childrenCpuMs()
{
    rusage r{};
    ::getrusage(RUSAGE_CHILDREN, &r);
    return (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1000.0 + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1000.0;
}

void BM_Sqlite3Shell(benchmark::State& state)
{
    Fixture& f = fixture();
    const std::string command =
        "sqlite3 -batch -noheader '" + f.file.toStdString() + "' '" + std::string(kQuery) + "'";
    std::int64_t rows = 0;
    char buffer[1 << 16];
    const double cpu0 = childrenCpuMs();
    for (auto _ : state) {
        FILE* p = popen(command.c_str(), "r");
        if (!p) {
            state.SkipWithError("cannot start sqlite3");
            return;
        }
        std::int64_t lines = 0;
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, p)) > 0)
            for (size_t i = 0; i < n; ++i)
                lines += buffer[i] == '\n';
        if (pclose(p) != 0 || lines != kRows) {
            state.SkipWithError("sqlite3 did not read the rows");
            return;
        }
        rows += lines;
    }
    state.counters["rows_per_second"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsRate);
    // The shell's own CPU (the CPU column is this process's, reading it).
    state.counters["sqlite3_cpu_ms"] = (childrenCpuMs() - cpu0) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Sqlite3Shell)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
