// Run: build/bin/zemb_bench [SECONDS]
// 1. Latency from a state push part leaving a loopback module to OnNewState
//    of the I/O state control, beside `curl -N` reading the same stream (the
//    time until curl has written the part's end marker to its pipe).
//    curl's own CPU is printed; no ratio beside a curl that fell short of
//    the parts.
// 2. CPU of the camera event listener watching 256 camera inputs by polling
//    a local `python3 -m http.server` (one request 250 ms after each
//    answer) for SECONDS, beside a python client with 256 threads making as
//    many polls as the listener made, by the same rule (each thread its
//    share, one request 250 ms after each answer). Both figures are CPU time
//    per poll of the polling process only; the server's CPU in each side's
//    window is printed beside them. No ratio beside a python client that did
//    not make all its polls within three windows.
#include "ZennorService.h"

#include "database/SharedDatabase.h"
#include "database/SqlConnection.h"
#include "mrv/netzemb/MRVNetZEMBControl.h"
#include "mrv/netzemb/StateRecordScanner.h"

#include "../../media/testpeers/TestPeers.h"
#include "../common/BenchKit.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSqlQuery>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using mrv::bench::cpuMs;
using mrv::bench::processCpuMs;
namespace fs = std::filesystem;

constexpr int kParts = 400;
constexpr int kMonitors = 256;
const std::string kBoundary = "--myboundary\r\nContent-Type: text/plain\r\n\r\n";

void runLoop(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// A module's state push on loopback for one client: part i leaves once the
// reader has reported part i - 1; sent[i] is when it left.
class PushServer {
public:
    PushServer(std::atomic<int>& received, std::vector<Clock::time_point>& sent)
        : server_([&received, &sent](int fd) { serve(fd, received, sent); })
    {
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(server_.port()) + "/cgi-bin/io/states.cgi"; }

private:
    static void serve(int fd, std::atomic<int>& received, std::vector<Clock::time_point>& sent)
    {
        using mrv::testpeers::sendAll;
        mrv::testpeers::readRequestHeader(fd);
        sendAll(fd, "HTTP/1.0 200 OK\r\nContent-Type: multipart/x-mixed-replace;boundary=myboundary\r\n\r\n" + kBoundary);
        std::string zeros;
        for (int k = 1; k < 32; ++k)
            zeros += ",0";
        for (int i = 0; i < kParts; ++i) {
            const auto until = Clock::now() + std::chrono::seconds(10);
            while (received.load() < i && Clock::now() < until)
                std::this_thread::yield();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            const std::string part = "INPUTS=" + std::to_string(i % 128) + zeros + "\r\nOUTPUTS=0" + zeros + "\r\n" + kBoundary;
            sent[static_cast<std::size_t>(i)] = Clock::now();
            if (!sendAll(fd, part))
                return;
        }
        const auto until = Clock::now() + std::chrono::seconds(10);
        while (received.load() < kParts && Clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    mrv::testpeers::TcpServer server_;
};

struct Latency {
    double median = 0, p99 = 0;
    int parts = 0;
};

Latency summarize(const std::vector<Clock::time_point>& sent, const std::vector<Clock::time_point>& got, int parts)
{
    std::vector<double> us;
    for (int i = 0; i < parts; ++i)
        us.push_back(std::chrono::duration<double, std::micro>(got[static_cast<std::size_t>(i)] - sent[static_cast<std::size_t>(i)]).count());
    Latency l;
    l.parts = parts;
    if (us.empty())
        return l;
    std::sort(us.begin(), us.end());
    l.median = us[us.size() / 2];
    l.p99 = us[std::min(us.size() - 1, us.size() * 99 / 100)];
    return l;
}

Latency controlLatency()
{
    std::atomic<int> received{0};
    std::vector<Clock::time_point> sent(kParts), got(kParts);
    PushServer server(received, sent);
    mrv::netzemb::MRVNetZEMBControl control;
    control.setURL(QString::fromStdString(server.url()));
    control.OnNewState = [&](const QString&, int) {
        const int i = received.load();
        if (i < kParts)
            got[static_cast<std::size_t>(i)] = Clock::now();
        received = i + 1;
    };
    control.Play();
    const auto until = Clock::now() + std::chrono::seconds(60);
    while (received.load() < kParts && Clock::now() < until)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    control.Stop();
    return summarize(sent, got, received.load());
}

Latency curlLatency(bool& ok, double& curlCpuMs)
{
    std::atomic<int> received{0};
    std::vector<Clock::time_point> sent(kParts), got(kParts);
    PushServer server(received, sent);
    int out[2];
    ok = ::pipe(out) == 0;
    pid_t pid = 0;
    if (ok) {
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        posix_spawn_file_actions_addclose(&fa, out[0]);
        const std::string url = server.url();
        const char* argv[] = {"curl", "-sN", url.c_str(), nullptr};
        ok = posix_spawnp(&pid, "curl", &fa, nullptr, const_cast<char**>(argv), environ) == 0;
        posix_spawn_file_actions_destroy(&fa);
        ::close(out[1]);
    }
    if (ok) {
        mrv::netzemb::StateRecordScanner scanner("INPUTS=", "--");
        char buf[4096];
        std::string record;
        while (received.load() < kParts) {
            const ssize_t n = ::read(out[0], buf, sizeof buf);
            if (n <= 0)
                break;
            scanner.feed(std::string_view(buf, static_cast<std::size_t>(n)));
            while (scanner.next(record) == mrv::netzemb::StateRecordScanner::Result::Record) {
                const int i = received.load();
                got[static_cast<std::size_t>(i)] = Clock::now();
                received = i + 1;
            }
        }
        ::kill(pid, SIGTERM);
        rusage r{};
        ::wait4(pid, nullptr, 0, &r);
        curlCpuMs = cpuMs(r);
        ::close(out[0]);
    } else {
        received = kParts; // lets the server finish
    }
    return summarize(sent, got, ok ? received.load() : 0);
}

pid_t spawn(const std::vector<std::string>& args, const std::string& outFile, const std::string& errFile)
{
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0)
        pid = 0;
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}

long countRequests(const std::string& logFile)
{
    std::ifstream in(logFile);
    long n = 0;
    for (std::string line; std::getline(in, line);)
        if (line.find("\"GET ") != std::string::npos)
            ++n;
    return n;
}

// The port python's http.server reports on its first output line ("Serving
// HTTP on 127.0.0.1 port N ..."); 0 until then.
int servingPort(const std::string& outFile)
{
    std::ifstream in(outFile);
    std::string line;
    std::getline(in, line);
    const std::size_t at = line.find(" port ");
    return at == std::string::npos ? 0 : std::atoi(line.c_str() + at + 6);
}

// TOTAL polls over N threads, each its share, given up after LIMIT seconds;
// prints the polls made and the seconds they took. MRV_TEST_POLLER_HOLD_MS
// holds each thread that long before its first poll: a poller that falls
// short, for the check that no ratio is then given.
const char* kPythonPoller = R"(
import http.client, os, sys, threading, time
port, n, total, limit = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4])
hold = float(os.environ.get('MRV_TEST_POLLER_HOLD_MS') or 0) / 1000
count = [0] * n
start = time.monotonic()
end = start + limit
def poll(k):
    share = total // n + (1 if k < total % n else 0)
    time.sleep(hold)
    while count[k] < share and time.monotonic() < end:
        try:
            c = http.client.HTTPConnection('127.0.0.1', port, timeout=10)
            c.request('GET', '/axis-cgi/io/input.cgi?check=%d' % (k % 256))
            c.getresponse().read()
            c.close()
            count[k] += 1
        except OSError:
            pass
        if count[k] < share:
            time.sleep(0.25)
threads = [threading.Thread(target=poll, args=(k,)) for k in range(n)]
for t in threads: t.start()
for t in threads: t.join()
print(sum(count), time.monotonic() - start, file=sys.stderr)
)";

} // namespace

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    QCoreApplication app(argc, argv);

    // 1. Latency.
    const Latency ours = controlLatency();
    bool curlOk = false;
    double curlCpu = 0;
    const Latency theirs = curlLatency(curlOk, curlCpu);
    std::printf("state push parts=%d\n", kParts);
    std::printf("control parts=%d median_us=%.0f p99_us=%.0f\n", ours.parts, ours.median, ours.p99);
    if (curlOk) {
        std::printf("curl    parts=%d median_us=%.0f p99_us=%.0f cpu_ms=%.0f\n", theirs.parts, theirs.median,
                    theirs.p99, curlCpu);
        if (ours.parts < kParts || theirs.parts < kParts)
            std::printf("ratio_control_to_curl=none (parts read: control %d, curl %d of %d)\n", ours.parts,
                        theirs.parts, kParts);
        else
            std::printf("ratio_control_to_curl=%.2f\n", theirs.median > 0 ? ours.median / theirs.median : 0.0);
    } else {
        std::printf("curl    not available\n");
    }

    // 2. The listener's CPU with 256 polling monitors.
    const fs::path home = fs::temp_directory_path() / ("zemb_bench." + std::to_string(::getpid()));
    fs::create_directories(home / "www/axis-cgi/io");
    std::ofstream(home / "www/axis-cgi/io/input.cgi") << "input1=1\n";
    ::setenv("MORVANE_HOME", home.c_str(), 1);
    const std::string serverOut = (home / "server.out").string(), serverLog = (home / "server.log").string();
    const pid_t server = spawn({"python3", "-u", "-m", "http.server", "--bind", "127.0.0.1", "0", "--directory",
                                (home / "www").string()},
                               serverOut, serverLog);
    int port = 0;
    const auto until = Clock::now() + std::chrono::seconds(20);
    while (server && (port = servingPort(serverOut)) == 0 && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (port == 0) {
        std::printf("listener not measured: python3 -m http.server did not start\n");
        fs::remove_all(home);
        return 0;
    }
    double listenerMs = 0, listenerServerMs = 0;
    long listenerPolls = 0;
    {
        const QString file = QString::fromStdString((home / "bench.ddd").string());
        mrv::brennix::SharedDatabase::create(file);
        auto db = std::make_shared<mrv::brennix::SqlConnection>();
        db->open(file);
        QSqlQuery q(db->database());
        q.prepare(QStringLiteral("insert into ref (cod, refid, nm, brnd, mdl, ip, port, num, al) "
                                 "values (1, 0, 'cam', 'AXIS', 'AXIS M1065-L Network Camera', '127.0.0.1', ?, 1, 0)"));
        q.addBindValue(port);
        q.exec();
        db->database().transaction();
        for (int i = 0; i < kMonitors; ++i)
            q.exec(QStringLiteral("insert into vzembin values (%1, 'in', 1, -1, 0, %1, '')").arg(i));
        db->database().commit();
        mrv::vzemb::ModuleSettings settings;
        settings.inPort = 0;
        mrv::zennor::ZennorService listener(db, settings);
        listener.Start();
        listener.LoadConfig();
        runLoop(2000); // connections and first answers are not counted
        rusage before{}, after{};
        ::getrusage(RUSAGE_SELF, &before);
        const long first = countRequests(serverLog);
        const double server0 = processCpuMs(server);
        runLoop(seconds * 1000);
        ::getrusage(RUSAGE_SELF, &after);
        listenerServerMs = processCpuMs(server) - server0;
        listenerPolls = countRequests(serverLog) - first;
        listenerMs = cpuMs(after) - cpuMs(before);
    }

    // The python client, alone against the same server, making the
    // listener's polls; given three windows for them.
    const std::string pollerLog = (home / "poller.log").string();
    const pid_t poller = spawn({"python3", "-c", kPythonPoller, std::to_string(port), std::to_string(kMonitors),
                                std::to_string(listenerPolls), std::to_string(3 * seconds)},
                               "/dev/null", pollerLog);
    double pythonMs = 0, pythonSeconds = 0, pythonServerMs = 0;
    long pythonPolls = 0;
    if (poller) {
        const double server0 = processCpuMs(server);
        int status = 0;
        rusage r{};
        ::wait4(poller, &status, 0, &r);
        pythonServerMs = processCpuMs(server) - server0;
        pythonMs = cpuMs(r);
        std::ifstream(pollerLog) >> pythonPolls >> pythonSeconds;
    }
    ::kill(server, SIGTERM);
    ::waitpid(server, nullptr, 0);

    const double oursPerPoll = listenerPolls ? listenerMs * 1000.0 / static_cast<double>(listenerPolls) : 0.0;
    const double theirsPerPoll = pythonPolls ? pythonMs * 1000.0 / static_cast<double>(pythonPolls) : 0.0;
    std::printf("polling monitors=%d seconds=%d\n", kMonitors, seconds);
    std::printf("listener polls=%ld seconds=%d cpu_ms=%.0f cpu_us_per_poll=%.1f server_cpu_ms=%.0f\n", listenerPolls,
                seconds, listenerMs, oursPerPoll, listenerServerMs);
    std::printf("python   polls=%ld seconds=%.1f cpu_ms=%.0f cpu_us_per_poll=%.1f server_cpu_ms=%.0f\n", pythonPolls,
                pythonSeconds, pythonMs, theirsPerPoll, pythonServerMs);
    if (listenerPolls == 0 || pythonPolls < listenerPolls)
        std::printf("ratio_listener_to_python=none (python made %ld of the listener's %ld polls)\n", pythonPolls,
                    listenerPolls);
    else
        std::printf("ratio_listener_to_python=%.2f\n", theirsPerPoll > 0 ? oursPerPoll / theirsPerPoll : 0.0);
    std::error_code ec;
    fs::remove_all(home, ec);
    return 0;
}
