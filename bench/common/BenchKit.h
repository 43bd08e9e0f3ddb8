#pragma once
// What the benchmarks of the client's and the player's windows share: CPU
// clocks, letting the event loop run for a while, the median of tries,
// running a program to its end, and ffmpeg decoding the same streams to
// nothing as the yardstick.
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace mrv::bench {

inline double cpuMs(const rusage& r)
{
    return (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1000.0 + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1000.0;
}

// CPU time of the whole process so far, in ms.
inline double processCpuMs()
{
    rusage r{};
    ::getrusage(RUSAGE_SELF, &r);
    return cpuMs(r);
}

// CPU time of the calling thread so far, in ms.
inline double threadCpuMs()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

// CPU time so far of another process (all its threads), in ms; 0 when it
// cannot be read.
inline double processCpuMs(pid_t pid)
{
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    char text[1024] = {};
    if (FILE* f = std::fopen(path.c_str(), "r")) {
        const std::size_t n = std::fread(text, 1, sizeof text - 1, f);
        text[n] = '\0';
        std::fclose(f);
    }
    // The fields after the command's closing parenthesis, from the state on:
    // user and system time are the 12th and 13th.
    const char* p = std::strrchr(text, ')');
    unsigned long long utime = 0, stime = 0;
    if (!p || std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime, &stime) != 2)
        return 0;
    return 1000.0 * static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// Runs the event loop for `ms`.
inline void runEvents(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct ProgramRun {
    int exitCode = -1; // -1: it did not start or did not end by itself
    double cpuMs = 0;  // its CPU time (and its children's)
    double wallMs = 0;
    std::string err; // what it wrote to stderr
};

// Runs `argv` (found on PATH) to its end, stdout to nothing; with
// `stopAfterMs`, one still running then is killed (its exit code -1).
inline ProgramRun runProgram(const std::vector<std::string>& argv, int stopAfterMs = 0)
{
    ProgramRun run;
    const std::string log = "/tmp/mrv_bench_run." + std::to_string(::getpid());
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (spawned == 0) {
        int status = 0;
        rusage usage{};
        const auto stopAt = t0 + std::chrono::milliseconds(stopAfterMs);
        bool ended = false;
        while (stopAfterMs > 0 && !ended && std::chrono::steady_clock::now() < stopAt) {
            ended = ::wait4(pid, &status, WNOHANG, &usage) == pid;
            if (!ended)
                ::usleep(2000);
        }
        if (!ended && stopAfterMs > 0)
            ::kill(pid, SIGKILL);
        if (!ended)
            ::wait4(pid, &status, 0, &usage);
        run.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        run.cpuMs = cpuMs(usage);
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    if (FILE* f = std::fopen(log.c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            run.err.append(buf, n);
        std::fclose(f);
    }
    std::remove(log.c_str());
    return run;
}

// The frames an ffmpeg run reports in its last progress line ("frame=").
inline long ffmpegFrames(const std::string& err)
{
    const auto pos = err.rfind("frame=");
    return pos == std::string::npos ? 0 : std::atol(err.c_str() + err.find_first_not_of(' ', pos + 6));
}

// Why a run of the peer is no yardstick, or empty when it is one: it failed,
// it did fewer frames than asked, or it was on a CPU for less than half of
// its wall time, so that its figure measures the machine's load (or its
// waits) rather than the peer.
inline std::string starvedPeer(const ProgramRun& run, long frames, long asked)
{
    if (run.exitCode != 0)
        return "the peer ended with code " + std::to_string(run.exitCode);
    if (frames < asked)
        return "the peer did " + std::to_string(frames) + " of the " + std::to_string(asked) + " frames asked";
    if (run.cpuMs < 0.5 * run.wallMs)
        return "the peer ran " + std::to_string(static_cast<long>(run.cpuMs)) + " ms of CPU in " +
               std::to_string(static_cast<long>(run.wallMs)) + " ms";
    return {};
}

// The ratio of two figures as text, or "none (why)" when the peer's run
// was no yardstick.
inline std::string ratioText(double ours, double theirs, const std::string& why)
{
    if (!why.empty())
        return "none (" + why + ")";
    if (theirs <= 0)
        return "none (the peer's figure is 0)";
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", ours / theirs);
    return text;
}

struct DecodeRun {
    bool ran = false; // every decoder started
    int failed = 0;   // decoders that ended with an error
    long frames = 0;  // frames all of them decoded
    double cpuMs = 0; // their CPU time together
};

// `count` ffmpeg processes decoding `url` (over TCP) to nothing at the same
// time: what they decoded, by the "frame=" of each one's progress, and the
// CPU they took. With `warmupSeconds` 0 their whole runs of `seconds`
// count; otherwise, as our side is measured, only a window of `seconds`
// that opens `warmupSeconds` after their start, once they have started,
// connected and set up the stream, and closes before they end (their CPU
// read from /proc at both ends, their frames from the progress they print
// ten times a second); `window` is then told when the window opens (true)
// and closes (false), for the peer's own figures over the same window.
inline DecodeRun runFfmpegDecoders(const std::string& url, int count, int seconds, int warmupSeconds = 0,
                                   const std::function<void(bool)>& window = {})
{
    DecodeRun run;
    run.ran = true;
    struct Child {
        pid_t pid;
        std::string log;
        double cpu0 = 0;
        long frames0 = 0;
    };
    std::vector<Child> children;
    // A windowed run goes on a second past the window's end.
    const std::string s = std::to_string(warmupSeconds > 0 ? warmupSeconds + seconds + 1 : seconds);
    for (int i = 0; i < count; ++i) {
        const std::string log = "/tmp/mrv_bench_ffmpeg." + std::to_string(::getpid()) + "." + std::to_string(i);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
        const char* argv[] = {"ffmpeg", "-nostdin", "-hide_banner", "-stats_period", "0.1", "-rtsp_transport", "tcp",
                              "-i", url.c_str(), "-t", s.c_str(), "-f", "null", "-", nullptr};
        pid_t pid = 0;
        if (posix_spawnp(&pid, "ffmpeg", &fa, nullptr, const_cast<char**>(argv), environ) == 0)
            children.push_back({pid, log});
        else
            run.ran = false;
        posix_spawn_file_actions_destroy(&fa);
    }
    const auto logText = [](const std::string& log) {
        std::string text;
        if (FILE* f = std::fopen(log.c_str(), "r")) {
            char buf[4096];
            std::size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
                text.append(buf, n);
            std::fclose(f);
        }
        return text;
    };
    // utime + stime of a running child, in milliseconds.
    const auto childCpuMs = [](pid_t pid) {
        std::string stat;
        if (FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r")) {
            char buf[1024];
            std::size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
                stat.append(buf, n);
            std::fclose(f);
        }
        const auto end = stat.rfind(')');
        if (end == std::string::npos)
            return 0.0;
        std::istringstream fields(stat.substr(end + 2));
        std::string field;
        double ticks = 0;
        for (int i = 3; i <= 15 && fields >> field; ++i)
            if (i == 14 || i == 15)
                ticks += std::atof(field.c_str());
        return ticks * 1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
    };
    if (warmupSeconds > 0) {
        std::this_thread::sleep_for(std::chrono::seconds(warmupSeconds));
        if (window)
            window(true);
        for (Child& c : children) {
            c.cpu0 = childCpuMs(c.pid);
            c.frames0 = ffmpegFrames(logText(c.log));
        }
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        for (Child& c : children) {
            run.cpuMs += childCpuMs(c.pid) - c.cpu0;
            run.frames += ffmpegFrames(logText(c.log)) - c.frames0;
        }
        if (window)
            window(false);
    }
    for (const Child& c : children) {
        int status = 0;
        rusage usage{};
        ::wait4(c.pid, &status, 0, &usage);
        if (warmupSeconds <= 0) {
            run.cpuMs += cpuMs(usage);
            run.frames += ffmpegFrames(logText(c.log));
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            ++run.failed;
        std::remove(c.log.c_str());
    }
    return run;
}

// Why live decoders are no yardstick, or empty: one of them failed, or they
// decoded fewer pictures than `count` streams at 25 a second give in
// `seconds` (two short each, for the ends).
inline std::string decodersShort(const DecodeRun& run, int count, int seconds)
{
    if (!run.ran)
        return "not every decoder started";
    if (run.failed > 0)
        return std::to_string(run.failed) + " of the decoders failed";
    const long asked = static_cast<long>(count) * (25L * seconds - 2);
    if (run.frames < asked)
        return "the decoders did " + std::to_string(run.frames) + " of the " + std::to_string(asked) + " frames asked";
    return {};
}

} // namespace mrv::bench
