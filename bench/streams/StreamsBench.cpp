// Run: build/bin/streams_bench [--benchmark_filter=...]
#include "mrv/drevanta/DispatcherStreamer.h"

#include "../../media/testpeers/TestPeers.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>

using namespace mrv::drevanta;

namespace {

std::string relayAnswer(std::size_t bytes)
{
    std::string s;
    int i = 0;
    while (s.size() < bytes) {
        s += "--myboundary\r\nContent-Type: image/jpeg\r\nx-mrv-timestamp: " + std::to_string(i * 40) + "\r\n\r\n";
        s += std::string(20000 + (i % 7) * 1000, static_cast<char>(i));
        ++i;
    }
    return s + "--myboundary";
}

std::int32_t countSink(void* u, void*, void*, std::int32_t)
{
    ++*static_cast<long long*>(u);
    return 0;
}

// The relay client's demultiplexer fed in 8192-byte receive chunks.
void BM_RelayDemultiplex(benchmark::State& state)
{
    const std::string data = relayAnswer(8 << 20);
    char type[] = "multipart/x-mixed-replace;boundary=myboundary";
    long long parts = 0;
    for (auto _ : state) {
        DispatcherStreamer d;
        d.SetVideoRecivedCallback(countSink, &parts);
        for (std::size_t i = 0; i < data.size(); i += 8192) {
            const auto n = static_cast<std::int32_t>(std::min<std::size_t>(8192, data.size() - i));
            DispatcherStreamer::Demultiplex(&d, type, const_cast<char*>(data.data() + i), n);
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
    state.counters["parts"] = static_cast<double>(parts) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RelayDemultiplex)->Unit(benchmark::kMillisecond);

// The floor: finding every '-' of the same buffer with memchr.
void BM_MemchrScan(benchmark::State& state)
{
    const std::string data = relayAnswer(8 << 20);
    for (auto _ : state) {
        long long hits = 0;
        const char* p = data.data();
        const char* end = p + data.size();
        while ((p = static_cast<const char*>(std::memchr(p, '-', static_cast<std::size_t>(end - p))))) {
            ++hits;
            ++p;
        }
        benchmark::DoNotOptimize(hits);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_MemchrScan)->Unit(benchmark::kMillisecond);

double cpuSeconds(int who)
{
    rusage u{};
    getrusage(who, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec)
        + static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

int peerPort()
{
    static mrv::testpeers::PeerProcess peer;
    static const int port = mrv::testpeers::startRtspPeer(peer);
    return port;
}

// CPU time of this process per received RTP packet, N parallel H.264
// streams (range(0)) over UDP (range(1) 2) or interleaved TCP (3).
void BM_RtspClientCpuPerSample(benchmark::State& state)
{
    const int port = peerPort();
    if (port <= 0) {
        state.SkipWithError("no RTSP peer");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    const int transport = static_cast<int>(state.range(1));
    const std::string url = "rtsp://127.0.0.1:" + std::to_string(port) + "/h264";
    for (auto _ : state) {
        std::vector<MRV_Drevanta*> clients;
        std::atomic<long long> samples{0};
        auto sink = [](void* u, void*, void*, std::int32_t) -> std::int32_t {
            ++*static_cast<std::atomic<long long>*>(u);
            return 0;
        };
        for (int i = 0; i < n; ++i) {
            auto* d = CreateDrevanta(6, transport);
            d->SetVideoRecivedCallback(sink, &samples);
            if (d->Connect(url.c_str(), nullptr, nullptr, nullptr, kFlagVideo, 5000))
                d->Start();
            clients.push_back(d);
        }
        const double cpu0 = cpuSeconds(RUSAGE_SELF);
        const long long s0 = samples;
        std::this_thread::sleep_for(std::chrono::seconds(3));
        const double cpu = cpuSeconds(RUSAGE_SELF) - cpu0;
        const long long got = samples - s0;
        for (auto* d : clients)
            DeleteDrevanta(d);
        state.counters["us_cpu_per_sample"] = got > 0 ? cpu * 1e6 / static_cast<double>(got) : 0;
        state.counters["samples"] = static_cast<double>(got);
        state.counters["ms_cpu_per_stream_second"] = cpu * 1e3 / (3.0 * n);
    }
}
BENCHMARK(BM_RtspClientCpuPerSample)->Args({1, 2})->Args({4, 2})->Args({1, 3})->Args({4, 3})->Iterations(1)->UseRealTime();

// ffmpeg copying the same streams to nothing, for comparison: its CPU time
// per stream-second, the frames it copied (by its progress reports) and the
// ffmpeg processes that failed.
void BM_FfmpegCpuPerSample(benchmark::State& state)
{
    const int port = peerPort();
    if (port <= 0) {
        state.SkipWithError("no RTSP peer");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    const char* transport = state.range(1) == 2 ? "udp" : "tcp";
    const std::string url = "rtsp://127.0.0.1:" + std::to_string(port) + "/h264";
    for (auto _ : state) {
        std::vector<pid_t> pids;
        std::vector<std::string> progress;
        for (int i = 0; i < n; ++i) {
            progress.push_back("/tmp/streams_bench." + std::to_string(getpid()) + "." + std::to_string(i));
            const pid_t pid = fork();
            if (pid == 0) {
                execlp("ffmpeg", "ffmpeg", "-v", "error", "-progress", progress.back().c_str(), "-rtsp_transport",
                       transport, "-i", url.c_str(), "-t", "3", "-c", "copy", "-f", "null", "-",
                       static_cast<char*>(nullptr));
                _exit(127);
            }
            pids.push_back(pid);
        }
        double cpu = 0;
        int failed = 0;
        for (pid_t pid : pids) {
            int status = 0;
            rusage u{};
            wait4(pid, &status, 0, &u);
            failed += !WIFEXITED(status) || WEXITSTATUS(status) != 0;
            cpu += static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec)
                + static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
        }
        long frames = 0;
        for (const std::string& file : progress) {
            long last = 0;
            std::ifstream in(file);
            for (std::string line; std::getline(in, line);)
                if (line.rfind("frame=", 0) == 0)
                    last = std::atol(line.c_str() + 6);
            frames += last;
            std::remove(file.c_str());
        }
        state.counters["frames"] = static_cast<double>(frames);
        state.counters["failed"] = failed;
        // The peer sends about 25 frames of a few packets each per second;
        // ffmpeg counts frames, so the comparison is per stream-second.
        state.counters["ms_cpu_per_stream_second"] = cpu * 1e3 / (3.0 * n);
    }
}
BENCHMARK(BM_FfmpegCpuPerSample)->Args({1, 2})->Args({4, 2})->Args({1, 3})->Args({4, 3})->Iterations(1)->UseRealTime();

// The console's table, then the relay demultiplexer's rate beside memchr's
// and their ratio (medians when the runs are repeated).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& r : runs) {
            if (r.error_occurred || (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median"))
                continue;
            const auto rate = r.counters.find("bytes_per_second");
            if (rate != r.counters.end())
                rates_[r.run_name.function_name] = rate->second.value;
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const auto ours = rates_.find("BM_RelayDemultiplex"), floor = rates_.find("BM_MemchrScan");
        if (ours != rates_.end() && floor != rates_.end() && floor->second > 0)
            std::printf("relay_demultiplex_GBps=%.2f memchr_GBps=%.2f ratio_relay_to_memchr=%.2f\n",
                        ours->second / 1e9, floor->second / 1e9, ours->second / floor->second);
    }

private:
    std::map<std::string, double> rates_;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
