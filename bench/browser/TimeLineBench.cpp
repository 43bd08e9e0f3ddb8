// Run: build-bench/bin/timeline_bench [--repeats N] [--cameras N]
// The time line's month scale on N cameras (64 by default) with 744 recordings each (one
// an hour for the 31 days of December 2025, types in turn), drawn whole into
// a 1920-pixel-wide picture as a paint of its window does: grid, rows, bars
// and the hit list. Prints the query's and the paint's median times over N
// tries (20 by default), per bar too. No other program draws this picture,
// so there is no peer figure to set beside it.
#include "BenchKit.h"
#include "BenchLogin.h"

#include "browser/TimeLineModel.h"

#include "mrvplayer/PlayerSession.h"

#include "database/C_DBConnection.h"
#include "database/SharedDatabase.h"
#include "database/SqlConnection.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

int main(int argc, char** argv)
{
    int repeats = 20, cameras = 64;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--repeats") == 0)
            repeats = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--cameras") == 0)
            cameras = std::max(1, std::atoi(argv[i + 1]));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir home;
    const QString dbPath = home.filePath("vureda.ddd");
    QString error;
    auto& db = mrv::player::session::Db();
    if (!mrv::brennix::SharedDatabase::create(dbPath, &error) || !db.ADODBConnection()->open(dbPath, &error)) {
        std::fprintf(stderr, "cannot make the database: %s\n", qPrintable(error));
        return 1;
    }
    if (!mrv::bench::logInWithLoginsOff(db))
        return 1;
    constexpr int kPerCamera = 744;
    constexpr double kFirst = 45992; // 2025-12-01
    db.Execute(mrv::brennix::Sql("begin"));
    int id = 1;
    for (int cam = 1; cam <= cameras; ++cam) {
        db.Execute(mrv::brennix::Sql("insert into ref (cod,nm,imageproc) values (?,?,'')")
                   << cam << QStringLiteral("Camera %1").arg(cam, 2, 10, QLatin1Char('0')));
        for (int h = 0; h < kPerCamera; ++h, ++id)
            db.Execute(mrv::brennix::Sql("insert into recs (id,camid,rectype,inittime,endtime,whenexpired) values "
                                         "(?,?,?,?,?,-1)")
                       << id << cam << (h % 4) << kFirst + h / 24.0 << kFirst + (h + 0.75) / 24.0);
    }
    db.Execute(mrv::brennix::Sql("commit"));

    mrv::player::TimeLineModel model;
    model.setWindow(mrv::player::TimeLineModel::Month, kFirst);
    model.LoadCameraRows();
    const QSize size(1920, cameras * mrv::player::TimeLineModel::kRowHeight);
    QImage graph(size, QImage::Format_RGB32);
    std::vector<double> queryMs, paintMs;
    qsizetype bars = 0;
    for (int r = 0; r < repeats; ++r) {
        auto t0 = std::chrono::steady_clock::now();
        model.QueryRecordings(kFirst + 40);
        auto t1 = std::chrono::steady_clock::now();
        QPainter p(&graph);
        bars = model.DrawTimeLine(p, size, {true, true, true, true}, kFirst + 40).size();
        p.end();
        auto t2 = std::chrono::steady_clock::now();
        queryMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        paintMs.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
    }
    const double paint = mrv::bench::median(paintMs);
    std::printf("timeline month cameras=%d recordings=%d bars=%lld query_ms=%.2f paint_ms=%.2f paint_us_per_bar=%.3f "
                "peer=none (no other program draws this picture)\n",
                cameras, cameras * kPerCamera, static_cast<long long>(bars), mrv::bench::median(queryMs), paint,
                bars ? paint * 1000.0 / static_cast<double>(bars) : 0.0);
    db.CloseDB();
    return bars == cameras * kPerCamera ? 0 : 1;
}
