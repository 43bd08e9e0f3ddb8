// recording_bench [--dir DIR] [--seconds S] [--frame-bytes B] [--fps F] [--repeats N] [--young-seconds Y]
//
// 1. Writer throughput: 1, 4, 16 and 64 recordings fed frame by frame from
//    one thread (as the recording service feeds them), S seconds of video at
//    F frames per second each; beside it, as many dd processes writing the
//    same number of bytes per recording in blocks of the lazy writer's size
//    (started before the clock starts, as the recordings are set up before).
//    Prints MB/s, frames/s and CPU of the writer, MB/s and CPU of dd, the
//    ratio of the speeds and that of the bytes moved per CPU second, each the
//    median of N tries (5), the writer's and dd's in turn; no ratio beside a
//    dd that failed, wrote short or was starved.
// 2. Reader: a 24-hour recording at F frames per second (small frames): the
//    time to load it, the mean time of lookups by random times (first round
//    and again), and of a lookup that is the first in its section of a
//    recording just loaded (cold: nothing of that section's index read yet).
// 3. Young recordings: 64 recordings started at once and fed in real time at
//    F frames per second for Y seconds (10), once with the writer's young
//    interval (a young recording's frames go to the disk every 500 ms until
//    its first LazyWriteTimeout has passed) and once with the lazy interval
//    only: the process's write calls and CPU seconds of each, their ratio,
//    and the longest time one round of 64 frames took to hand over.
// 4. Opens: an existing shared file opened through the site-file helper
//    (what every reader and writer of a recording does) and with open(2),
//    in turns, the mean of each, their ratio (the helper's / open(2)'s),
//    and the mean time to load a short recording (its files opened, its
//    index read), each the median of N tries.
#include "recording/CActiveRecording.h"
#include "recording/CRecording.h"
#include "recording/TimeHelpers.h"

#include "mrv/platform/Registry.h"
#include "mrv/platform/SiteFiles.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace mrv::brennix;

namespace {

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void clearDir(const fs::path& dir)
{
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir);
}

// `count` JPEG recordings in a fresh `dir`, set up as the service does.
std::vector<std::unique_ptr<CActiveRecording>> makeWriters(const fs::path& dir, const char* prefix, int count, int fps,
                                                          int youngMs)
{
    clearDir(dir);
    std::vector<std::unique_ptr<CActiveRecording>> writers;
    for (int i = 0; i < count; ++i) {
        auto w = std::make_unique<CActiveRecording>();
        w->setFileName((dir / (prefix + std::to_string(i))).string());
        w->setYoungWriteMs(youngMs);
        if (w->Initialize(QString("Camera %1").arg(i), VF_JPEG, fps) != 0) {
            std::fprintf(stderr, "cannot initialise recording %d\n", i);
            std::exit(1);
        }
        writers.push_back(std::move(w));
    }
    return writers;
}

double cpuMsOf(const rusage& r)
{
    return (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1000.0 + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1000.0;
}

// Writer: `count` recordings, `frames` frames of `frameBytes` each; `cpuMs`
// is what the process spent on it (every thread).
double runWriters(const fs::path& dir, int count, int frames, int frameBytes, int fps, double& framesPerSecond,
                  double& cpuMs)
{
    const auto writers = makeWriters(dir, "rec", count, fps, CActiveRecording::kYoungWriteMs);
    QByteArray frame(frameBytes, '\x5a');
    frame[0] = '\xff';
    frame[1] = '\xd8';
    const std::int64_t t0 = modTimeFuncs::UTCNowFileTime();
    rusage before{}, after{};
    ::getrusage(RUSAGE_SELF, &before);
    const auto start = Clock::now();
    for (int f = 0; f < frames; ++f)
        for (auto& w : writers)
            w->AddVideo(frame, t0 + static_cast<std::int64_t>(f) * 10000000 / fps);
    for (auto& w : writers)
        w->finish();
    const double s = seconds(Clock::now() - start);
    ::getrusage(RUSAGE_SELF, &after);
    cpuMs = cpuMsOf(after) - cpuMsOf(before);
    framesPerSecond = static_cast<double>(frames) * count / s;
    return static_cast<double>(frames) * frameBytes * count / s / 1e6;
}

struct DdRun {
    double mbps = 0;
    double cpuMs = 0;  // all the processes together
    double wallMs = 0;
    std::string why;   // why it is no yardstick; empty when it is one
};

// dd: `count` processes at once, each writing `bytes` in blocks of `block`.
// The processes are started first and wait on their standard input, so that
// starting 64 processes one after the other is not counted as writing time.
// No yardstick when a dd failed or wrote fewer bytes, or when together they
// were on a CPU for less than half of the wall time.
DdRun runDd(const fs::path& dir, int count, std::int64_t bytes, std::int64_t block)
{
    clearDir(dir);
    std::vector<std::unique_ptr<QProcess>> procs;
    for (int i = 0; i < count; ++i) {
        auto p = std::make_unique<QProcess>();
        const QString dd = QString("dd if=/dev/zero of='%1' bs=%2 count=%3 status=none")
                               .arg(QString::fromStdString((dir / ("dd" + std::to_string(i))).string()))
                               .arg(block)
                               .arg((bytes + block - 1) / block);
        p->start("sh", {"-c", "read -r go && exec " + dd});
        if (!p->waitForStarted(-1)) {
            std::fprintf(stderr, "cannot start dd\n");
            std::exit(1);
        }
        procs.push_back(std::move(p));
    }
    rusage before{}, after{};
    ::getrusage(RUSAGE_CHILDREN, &before);
    const auto start = Clock::now();
    for (auto& p : procs) {
        p->write("go\n");
        p->waitForBytesWritten(-1);
    }
    for (auto& p : procs)
        p->waitForFinished(-1);
    const double s = seconds(Clock::now() - start);
    ::getrusage(RUSAGE_CHILDREN, &after);
    DdRun run;
    run.mbps = static_cast<double>(bytes) * count / s / 1e6;
    run.cpuMs = cpuMsOf(after) - cpuMsOf(before);
    run.wallMs = s * 1000;
    int failed = 0, shortFiles = 0;
    for (int i = 0; i < count; ++i) {
        failed += procs[static_cast<std::size_t>(i)]->exitCode() != 0;
        std::error_code ec;
        shortFiles += static_cast<std::int64_t>(fs::file_size(dir / ("dd" + std::to_string(i)), ec)) < bytes;
    }
    if (failed > 0 || shortFiles > 0)
        run.why = std::to_string(failed) + " dd failed, " + std::to_string(shortFiles) + " wrote fewer bytes";
    else if (run.cpuMs < 0.5 * run.wallMs)
        run.why = "dd ran " + std::to_string(static_cast<long>(run.cpuMs)) + " ms of CPU in "
                  + std::to_string(static_cast<long>(run.wallMs)) + " ms";
    return run;
}

void readerLookup(const fs::path& dir, int fps)
{
    clearDir(dir);
    const std::string base = (dir / "day").string();
    const int frames = 24 * 3600 * fps;
    const std::int64_t t0 = modTimeFuncs::UTCNowFileTime();
    const std::int64_t step = 10000000 / fps;
    {
        CActiveRecording w;
        w.setFileName(base);
        w.setSectionSizeLimit(4 * 1024 * 1024);
        w.Initialize("Day", VF_JPEG, fps);
        const QByteArray frame("\xff\xd8 one day of frames", 20);
        const auto start = Clock::now();
        for (int f = 0; f < frames; ++f)
            w.AddVideo(frame, t0 + f * step);
        w.finish();
        std::printf("day_write_s=%.2f\n", seconds(Clock::now() - start));
    }
    CRecording r;
    auto start = Clock::now();
    if (r.LoadRecording(base) != 0) {
        std::fprintf(stderr, "cannot open the 24-hour recording\n");
        std::exit(1);
    }
    std::printf("day_frames=%d day_sections=%d load_ms=%.3f\n", r.TotalFrames(), r.sectionCount(),
                seconds(Clock::now() - start) * 1e3);
    std::mt19937_64 rng(7);
    std::uniform_int_distribution<std::int64_t> pick(0, static_cast<std::int64_t>(frames - 1) * step);
    const int lookups = 2000;
    int wrong = 0;
    // The first round reads each section's index as it is first asked for;
    // the second finds them all in memory.
    for (const char* round : {"lookup_us", "lookup_again_us"}) {
        start = Clock::now();
        for (int i = 0; i < lookups; ++i) {
            const std::int64_t off = pick(rng);
            std::int64_t t = t0 + off;
            const std::int32_t n = r.GetFrameIndexByDateUTC(t);
            const std::int64_t expected = (off + step - 1) / step + 1;
            if (n != expected)
                ++wrong;
        }
        const double per = seconds(Clock::now() - start) / lookups;
        std::printf("%s=%.1f ", round, per * 1e6);
    }
    std::printf("lookups=%d wrong=%d ", lookups, wrong);
    // Measured while the first reader still holds its indexes, so that the
    // second one cannot reuse memory they have already touched.
    {
        // One lookup in the middle of each section of a recording just loaded.
        CRecording cold;
        if (cold.LoadRecording(base) != 0) {
            std::fprintf(stderr, "cannot open the 24-hour recording\n");
            std::exit(1);
        }
        const int n = cold.sectionCount();
        const std::int64_t day = static_cast<std::int64_t>(frames - 1) * step;
        double total = 0;
        for (int k = 0; k < n; ++k) {
            std::int64_t t = t0 + day * (2 * k + 1) / (2 * n);
            const auto one = Clock::now();
            cold.GetFrameIndexByDateUTC(t);
            total += seconds(Clock::now() - one);
        }
        std::printf("lookup_cold_us=%.1f\n", total / n * 1e6);
    }
}

struct YoungRun {
    long long writeCalls = 0;
    double cpuSeconds = 0, worstRoundMs = 0;
};

long long writeCalls()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("syscw:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

double cpuSeconds()
{
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

YoungRun runYoung(const fs::path& dir, int count, int secondsOfVideo, int frameBytes, int fps, int youngMs)
{
    const auto writers = makeWriters(dir, "young", count, fps, youngMs);
    QByteArray frame(frameBytes, '\x5a');
    frame[0] = '\xff';
    frame[1] = '\xd8';
    YoungRun run;
    const long long calls = writeCalls();
    const double cpu = cpuSeconds();
    const std::int64_t t0 = modTimeFuncs::UTCNowFileTime();
    const auto start = Clock::now();
    for (int f = 0; f < secondsOfVideo * fps; ++f) {
        std::this_thread::sleep_until(start + std::chrono::microseconds(static_cast<std::int64_t>(f) * 1000000 / fps));
        const auto round = Clock::now();
        for (auto& w : writers) {
            // A copy per recording, as each camera's frame is its own.
            QByteArray own = frame;
            own.detach();
            w->AddVideo(own, t0 + static_cast<std::int64_t>(f) * 10000000 / fps);
        }
        run.worstRoundMs = std::max(run.worstRoundMs, seconds(Clock::now() - round) * 1e3);
    }
    for (auto& w : writers)
        w->finish();
    run.writeCalls = writeCalls() - calls;
    run.cpuSeconds = cpuSeconds() - cpu;
    return run;
}

void youngRecordings(const fs::path& dir, int secondsOfVideo, int frameBytes, int fps)
{
    const YoungRun young = runYoung(dir, 64, secondsOfVideo, frameBytes, fps, CActiveRecording::kYoungWriteMs);
    const YoungRun plain = runYoung(dir, 64, secondsOfVideo, frameBytes, fps, 0);
    std::printf("young recordings=64 seconds=%d write_calls_young=%lld write_calls_plain=%lld calls_ratio=%.2f "
                "cpu_s_young=%.2f cpu_s_plain=%.2f cpu_ratio=%.2f worst_round_ms_young=%.1f worst_round_ms_plain=%.1f\n",
                secondsOfVideo, young.writeCalls, plain.writeCalls,
                plain.writeCalls > 0 ? static_cast<double>(young.writeCalls) / plain.writeCalls : 0.0, young.cpuSeconds,
                plain.cpuSeconds, plain.cpuSeconds > 0 ? young.cpuSeconds / plain.cpuSeconds : 0.0, young.worstRoundMs,
                plain.worstRoundMs);
    std::fflush(stdout);
}

// Mean microseconds of `count` calls of `open` (each closes what it opened).
template <typename Open>
double meanOpenUs(int count, Open open)
{
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i) {
        const int fd = open();
        if (fd < 0) {
            std::fprintf(stderr, "an open failed: %s\n", std::strerror(errno));
            std::exit(1);
        }
        ::close(fd);
    }
    return seconds(Clock::now() - start) / count * 1e6;
}

void opens(const fs::path& dir, int fps, int repeats)
{
    fs::create_directories(dir);
    const std::string base = (dir / "short").string();
    {
        CActiveRecording w;
        w.setFileName(base);
        w.Initialize("Short", VF_JPEG, fps);
        const QByteArray frame("\xff\xd8 a short recording", 20);
        const std::int64_t t0 = modTimeFuncs::UTCNowFileTime();
        for (int f = 0; f < 10 * fps; ++f)
            w.AddVideo(frame, t0 + f * (10000000 / fps));
        w.finish();
    }
    const fs::path file = base + ".dat";
    constexpr int kOpens = 20000, kLoads = 2000;
    std::vector<double> plain, site, load;
    for (int r = 0; r < std::max(repeats, 3); ++r) {
        plain.push_back(meanOpenUs(kOpens, [&] { return ::open(file.c_str(), O_RDONLY | O_CLOEXEC); }));
        site.push_back(meanOpenUs(kOpens, [&] {
            return mrv::platform::openExistingSiteFile(file, O_RDONLY | O_CLOEXEC, mrv::platform::kSiteFileMode);
        }));
        const auto start = Clock::now();
        for (int i = 0; i < kLoads; ++i) {
            CRecording rec;
            if (rec.LoadRecording(base) != 0) {
                std::fprintf(stderr, "cannot load the short recording\n");
                std::exit(1);
            }
        }
        load.push_back(seconds(Clock::now() - start) / kLoads * 1e6);
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::printf("opens open2_us=%.2f site_open_us=%.2f ratio=%.2f recording_load_us=%.1f\n", median(plain),
                median(site), median(site) / median(plain), median(load));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    std::string dirArg;
    int secondsOfVideo = 20, frameBytes = 40000, fps = 25, repeats = 5, youngSeconds = 10;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--dir")
            dirArg = argv[i + 1];
        else if (a == "--seconds")
            secondsOfVideo = std::atoi(argv[i + 1]);
        else if (a == "--frame-bytes")
            frameBytes = std::atoi(argv[i + 1]);
        else if (a == "--fps")
            fps = std::atoi(argv[i + 1]);
        else if (a == "--repeats")
            repeats = std::max(1, std::atoi(argv[i + 1]));
        else if (a == "--young-seconds")
            youngSeconds = std::max(1, std::atoi(argv[i + 1]));
    }
    QTemporaryDir tmp;
    const fs::path root = dirArg.empty() ? fs::path(tmp.path().toStdString()) : fs::path(dirArg);
    if (qEnvironmentVariableIsEmpty("MORVANE_HOME"))
        qputenv("MORVANE_HOME", QByteArray::fromStdString((root / "home").string()));
    const std::int64_t block = mrv::platform::Registry(mrv::platform::Hive::LocalMachine)
                                   .readDword(mrv::platform::kMediaKey, "LazyWriteSize", 524288);
    const int frames = secondsOfVideo * fps;
    std::printf("frames_per_recording=%d frame_bytes=%d block=%lld\n", frames, frameBytes, static_cast<long long>(block));
    // A few milliseconds of writing per try on a shared machine: each figure
    // is the median of `repeats` tries, the writer's and dd's taking turns.
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    for (const int count : {1, 4, 16, 64}) {
        std::vector<double> writer, writerFps, writerCpu, dd, ddCpu;
        std::string why; // the first try's reason dd was no yardstick
        for (int r = 0; r < repeats; ++r) {
            double fpsOut = 0, cpuOut = 0;
            writer.push_back(runWriters(root / "w", count, frames, frameBytes, fps, fpsOut, cpuOut));
            writerFps.push_back(fpsOut);
            writerCpu.push_back(cpuOut);
            const DdRun d = runDd(root / "d", count, static_cast<std::int64_t>(frames) * frameBytes, block);
            dd.push_back(d.mbps);
            ddCpu.push_back(d.cpuMs);
            if (why.empty())
                why = d.why;
        }
        // The writer feeds every recording from one thread while the dd
        // processes write at once on as many cores as they find: beside the
        // speeds, the bytes each side moved per CPU second (dd's / ours of
        // the CPU, the bytes being the same).
        char ratio[160], cpuRatio[160];
        if (why.empty()) {
            std::snprintf(ratio, sizeof ratio, "%.2f", median(writer) / median(dd));
            std::snprintf(cpuRatio, sizeof cpuRatio, "%.2f", median(ddCpu) / std::max(median(writerCpu), 0.1));
        } else {
            std::snprintf(ratio, sizeof ratio, "none (%s)", why.c_str());
            std::snprintf(cpuRatio, sizeof cpuRatio, "none");
        }
        std::printf("recordings=%d writer_MBps=%.1f writer_fps=%.0f writer_cpu_ms=%.1f dd_MBps=%.1f dd_cpu_ms=%.1f "
                    "ratio=%s bytes_per_cpu_ratio=%s\n",
                    count, median(writer), median(writerFps), median(writerCpu), median(dd), median(ddCpu), ratio,
                    cpuRatio);
        std::fflush(stdout);
    }
    clearDir(root / "w");
    clearDir(root / "d");
    readerLookup(root / "r", fps);
    clearDir(root / "r");
    youngRecordings(root / "y", youngSeconds, frameBytes, fps);
    clearDir(root / "y");
    opens(root / "o", fps, repeats);
    clearDir(root / "o");
    return 0;
}
