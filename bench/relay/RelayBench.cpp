// Run: build-bench/bin/relay_bench [SECONDS [COUNTS]]
// Fan-out of one H.264 camera (a GStreamer RTSP server, 1280x720 at 25 fps)
// to COUNTS clients (default 1,16,64), each phase SECONDS long (default 10):
// through thornvale (HTTP multipart clients) and through a GStreamer RTSP
// server whose shared media factory relays the camera (rtspsrc, depay, pay;
// RTSP clients). Per relay and count: the camera connections it made, its
// CPU time per client stream-second and per delivered frame, frames per
// second per client, and the latency it adds against a client reading the
// camera directly, p50 and p99 (frames matched by a hash of their last
// slice NAL unit: the camera encodes once for all its clients, so a frame's
// slice is the same bytes at the reference client and behind either relay).
// Then the same with thornvale's whole client table on both relays, and
// thornvale's threads, memory per client, the connection past the cap,
// from an address of its own, served in the place of a client of an
// address holding more, and the others still served. The HTTP clients come from as many
// loopback addresses (127.0.0.x) as thornvale's per-address cap needs; the
// caps in force are printed. Both GStreamer servers share one media among
// their clients, and the camera's CPU is printed beside the relays'; a ratio
// against a GStreamer relay that delivered fewer frames than the camera sent
// is not printed.
#include "RelayCommon.h"
#include "CCamConnection.h"

#include "../../services/relay/tests/RelayHarness.h"
#include "mrv/net/Base64.h"

#include <fcntl.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <unordered_map>

namespace {

using Clock = std::chrono::steady_clock;
using mrv::relay::CCamConnection;

std::int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// FNV-1a over the last slice NAL unit (type 1 or 5) of an Annex B access
// unit, without its start code and trailing zeros; 0 when it has none.
std::uint64_t lastSliceHash(const unsigned char* p, std::size_t n)
{
    std::size_t sliceStart = 0, sliceEnd = 0;
    bool found = false;
    std::size_t i = 0;
    while (i + 3 <= n) {
        if (p[i] == 0 && p[i + 1] == 0 && p[i + 2] == 1) {
            const std::size_t header = i + 3;
            if (found && sliceEnd == 0)
                sliceEnd = i;
            if (header < n && ((p[header] & 0x1f) == 1 || (p[header] & 0x1f) == 5)) {
                sliceStart = header;
                sliceEnd = 0;
                found = true;
            }
            i = header;
        } else {
            ++i;
        }
    }
    if (!found)
        return 0;
    if (sliceEnd == 0)
        sliceEnd = n;
    while (sliceEnd > sliceStart && p[sliceEnd - 1] == 0)
        --sliceEnd;
    std::uint64_t h = 1469598103934665603ULL;
    for (std::size_t k = sliceStart; k < sliceEnd; ++k)
        h = (h ^ p[k]) * 1099511628211ULL;
    return h;
}

// Frames a client received: (hash, arrival in ns).
struct Received {
    std::mutex m;
    std::vector<std::pair<std::uint64_t, std::int64_t>> frames;
    std::atomic<long> count{0};
    void add(std::uint64_t hash, std::int64_t at, bool keep)
    {
        ++count;
        if (!keep)
            return;
        std::lock_guard g(m);
        frames.emplace_back(hash, at);
    }
};

// The reference: when each frame reached a client of the camera. The test
// picture repeats itself, and so do its encoded slices now and then: a
// relayed frame is matched with the nearest arrival of its hash.
struct Direct {
    std::mutex m;
    std::unordered_map<std::uint64_t, std::vector<std::int64_t>> arrivals;
    std::size_t frames = 0;
    const std::int64_t* nearest(std::uint64_t hash, std::int64_t at) const
    {
        const auto it = arrivals.find(hash);
        if (it == arrivals.end())
            return nullptr;
        const std::int64_t* best = nullptr;
        for (const std::int64_t& t : it->second)
            if (!best || std::llabs(t - at) < std::llabs(*best - at))
                best = &t;
        return best;
    }
};

// An RTSP client through the relay's own camera source class (stream
// client and parser of the suite); frames go to `sink`.
class RtspClient {
public:
    RtspClient(const std::string& url, std::function<void(const unsigned char*, int)> sink) : sink_(std::move(sink))
    {
        mrv::relay::CamRequestRecord r;
        r.url = url;
        r.brandCode = 6;
        r.transport = 3;
        cam_ = std::make_unique<CCamConnection>(r);
        cam_->SetSlot(0);
        cam_->SetFrameCallback(&RtspClient::frame, this);
        cam_->Start();
    }
    ~RtspClient()
    {
        cam_->Stop();
        cam_.reset();
    }

private:
    static void frame(void* user, short, const char* data, int size, int, int)
    {
        static_cast<RtspClient*>(user)->sink_(reinterpret_cast<const unsigned char*>(data), size);
    }
    std::function<void(const unsigned char*, int)> sink_;
    std::unique_ptr<CCamConnection> cam_;
};

// A connection to 127.0.0.1:port from 127.0.0.(1 + group).
int connectFrom(int port, int group)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(INADDR_LOOPBACK + 1U + static_cast<unsigned>(group % 250));
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0
        || ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// HTTP clients of thornvale, `perAddress` of them from each loopback
// address, read with poll on a thread per 16 of them (at most one a core),
// as the GStreamer side's clients each read on threads of their own: a
// single reader hashing every frame of hundreds of clients would add its
// own delay to the latency measured. Each multipart frame part ends at the
// boundary the relay sends right after it.
class HttpClients {
public:
    HttpClients(int port, const std::string& request, int count, int perAddress)
    {
        for (int i = 0; i < count; ++i) {
            Conn c;
            c.fd = connectFrom(port, i / std::max(1, perAddress));
            if (c.fd < 0)
                continue;
            mrv::testpeers::sendAll(c.fd, request);
            c.received = std::make_unique<Received>();
            conns_.push_back(std::move(c));
        }
        const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
        const std::size_t readers = std::clamp<std::size_t>((conns_.size() + 15) / 16, 1, cores);
        for (std::size_t r = 0; r < readers; ++r)
            threads_.emplace_back([this, r, readers] { run(r, readers); });
    }
    ~HttpClients()
    {
        stop_ = true;
        for (auto& t : threads_)
            t.join();
        for (auto& c : conns_)
            ::close(c.fd);
    }
    std::size_t size() const { return conns_.size(); }
    Received& client(std::size_t i) { return *conns_[i].received; }
    // Clients that have gone (the relay closed them).
    int closed() const { return closed_.load(); }

private:
    struct Conn {
        int fd = -1;
        std::string buffer;
        bool open = true;
        std::unique_ptr<Received> received;
    };

    // Reads the clients first, first + step, ...
    void run(std::size_t first, std::size_t step)
    {
        static const std::string boundary = "--myboundary\r\n";
        std::vector<Conn*> mine;
        for (std::size_t i = first; i < conns_.size(); i += step)
            mine.push_back(&conns_[i]);
        std::vector<pollfd> fds(mine.size());
        std::vector<char> chunk(1 << 16);
        while (!stop_) {
            for (std::size_t i = 0; i < mine.size(); ++i)
                fds[i] = {mine[i]->open ? mine[i]->fd : -1, POLLIN, 0};
            if (::poll(fds.data(), fds.size(), 100) <= 0)
                continue;
            const std::int64_t at = nowNs();
            for (std::size_t i = 0; i < mine.size(); ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                Conn& c = *mine[i];
                const ssize_t n = ::recv(c.fd, chunk.data(), chunk.size(), 0);
                if (n <= 0) {
                    c.open = false;
                    ++closed_;
                    continue;
                }
                c.buffer.append(chunk.data(), static_cast<std::size_t>(n));
                // Whole parts: boundary, head, data, boundary.
                std::size_t pos = c.buffer.find(boundary);
                while (pos != std::string::npos) {
                    const std::size_t head = pos + boundary.size();
                    const std::size_t next = c.buffer.find(boundary, head);
                    if (next == std::string::npos)
                        break;
                    const std::size_t headEnd = c.buffer.find("\r\n\r\n", head);
                    if (headEnd < next && c.buffer.compare(head, 24, "Content-Type: image/jpeg") == 0) {
                        const auto* data = reinterpret_cast<const unsigned char*>(c.buffer.data() + headEnd + 4);
                        c.received->add(lastSliceHash(data, next - headEnd - 4), at, true);
                    }
                    pos = next;
                }
                if (pos != std::string::npos && pos > 0)
                    c.buffer.erase(0, pos);
            }
        }
    }

    std::vector<Conn> conns_;
    std::atomic<bool> stop_{false};
    std::atomic<int> closed_{0};
    std::vector<std::thread> threads_;
};

struct ProcStat {
    double cpuMs = 0;
    long threads = 0;
    long rssKiB = 0;
};

ProcStat procStat(pid_t pid)
{
    ProcStat s;
    const std::string stat = relaytest::readFile("/proc/" + std::to_string(pid) + "/stat");
    const auto close = stat.rfind(')');
    if (close != std::string::npos) {
        std::istringstream in(stat.substr(close + 2));
        std::string field;
        unsigned long long utime = 0, stime = 0;
        // Fields from the state on; utime and stime are the 12th and 13th.
        for (int i = 0; i < 13 && in >> field; ++i) {
            if (i == 11)
                utime = std::stoull(field);
            if (i == 12)
                stime = std::stoull(field);
        }
        s.cpuMs = 1000.0 * static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
    }
    std::istringstream status(relaytest::readFile("/proc/" + std::to_string(pid) + "/status"));
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Threads:", 0) == 0)
            s.threads = std::atol(line.c_str() + 8);
        if (line.rfind("VmRSS:", 0) == 0)
            s.rssKiB = std::atol(line.c_str() + 6);
    }
    return s;
}

int lines(const std::string& path)
{
    const std::string text = relaytest::readFile(path);
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5))];
}

struct Result {
    int cameraConnections = 0;
    double cpuMsPerStreamSecond = 0;
    double cpuMsPerFrame = 0;
    double fpsPerClient = 0;
    double p50 = -1, p99 = -1;
    int clients = 0;
    long frames = 0;
    long unmatched = 0; // frames without a partner at the reference client
};

// Figures of one phase, from the clients' frames of [from, to).
Result measure(std::vector<Received*> clients, Direct& direct, double cpuMs, double seconds, int cameraConnections)
{
    Result r;
    r.clients = static_cast<int>(clients.size());
    r.cameraConnections = cameraConnections;
    long frames = 0;
    std::vector<double> latency;
    std::lock_guard g(direct.m);
    for (Received* c : clients) {
        std::lock_guard h(c->m);
        frames += static_cast<long>(c->frames.size());
        for (const auto& [hash, at] : c->frames) {
            // A frame the reference client lost has no partner; an arrival
            // of the same picture seconds away is not one.
            const std::int64_t* t = hash != 0 ? direct.nearest(hash, at) : nullptr;
            if (t && std::llabs(at - *t) < 2'000'000'000LL)
                latency.push_back(static_cast<double>(at - *t) / 1e6);
            else
                ++r.unmatched;
        }
    }
    r.frames = frames;
    r.fpsPerClient = clients.empty() ? 0 : static_cast<double>(frames) / static_cast<double>(clients.size()) / seconds;
    r.cpuMsPerStreamSecond = clients.empty() ? 0 : cpuMs / (seconds * static_cast<double>(clients.size()));
    r.cpuMsPerFrame = frames ? cpuMs / static_cast<double>(frames) : 0;
    r.p50 = percentile(latency, 0.50);
    r.p99 = percentile(latency, 0.99);
    return r;
}

void print(const char* relay, const Result& r)
{
    std::printf("  %-9s camera_connections=%d cpu_ms_per_stream_s=%.3f cpu_ms_per_frame=%.4f fps_per_client=%.1f "
                "added_latency_ms p50=%.1f p99=%.1f (frames %ld, unmatched %ld)\n",
                relay, r.cameraConnections, r.cpuMsPerStreamSecond, r.cpuMsPerFrame, r.fpsPerClient, r.p50, r.p99,
                r.frames, r.unmatched);
}

double ratio(double ours, double theirs)
{
    return theirs != 0 ? ours / theirs : 0;
}

void sleepSeconds(double s)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(s));
}

} // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::max(1.0, std::atof(argv[1])) : 10.0;
    std::vector<int> counts;
    {
        std::stringstream list(argc > 2 ? argv[2] : "1,16,64");
        std::string item;
        while (std::getline(list, item, ','))
            if (std::atoi(item.c_str()) > 0)
                counts.push_back(std::atoi(item.c_str()));
    }
    // 1024 client sockets here and in thornvale, which inherits the limit.
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = std::min<rlim_t>(files.rlim_max, 16384);
    ::setrlimit(RLIMIT_NOFILE, &files);
    ::signal(SIGPIPE, SIG_IGN);

    char logPattern[] = "/tmp/relay-bench-camera-XXXXXX";
    ::close(::mkstemp(logPattern));
    const std::string cameraLog = logPattern;
    const std::string peers = std::string(MRV_SOURCE_DIR) + "/bench/relay/relay_peers.py";
    const std::string pidFile = cameraLog + ".pid";
    const std::string cameraPidFile = cameraLog + ".camera.pid";
    mrv::testpeers::PeerProcess camera;
    const int cameraPort = camera.start(
        {"/usr/bin/python3", peers, "camera", "--shared", "--log", cameraLog, "--pidfile", cameraPidFile}, 30000);
    if (cameraPort <= 0) {
        std::fprintf(stderr, "the camera did not start\n");
        return 1;
    }
    const std::string cameraUrl = "rtsp://127.0.0.1:" + std::to_string(cameraPort) + "/cam";
    mrv::testpeers::PeerProcess gstRelay;
    const int gstPort
        = gstRelay.start({"/usr/bin/python3", peers, "relay", "--source", cameraUrl, "--pidfile", pidFile, "--shared"}, 30000);
    if (gstPort <= 0) {
        std::fprintf(stderr, "the GStreamer relay did not start\n");
        return 1;
    }
    relaytest::Thornvale thornvale;
    const int port = relaytest::freePort();
    if (!thornvale.start(port)) {
        std::fprintf(stderr, "thornvale did not start\n");
        return 1;
    }
    // The caps thornvale reads from its settings file, read the same way.
    ::setenv("MORVANE_HOME", thornvale.home().c_str(), 1);
    const mrv::relay::ClientLimits limits = mrv::relay::clientLimits();
    const int perAddress = limits.perSource;

    Direct direct;
    RtspClient reference(cameraUrl, [&](const unsigned char* data, int size) {
        const std::uint64_t h = lastSliceHash(data, static_cast<std::size_t>(size));
        const std::int64_t at = nowNs();
        std::lock_guard g(direct.m);
        direct.arrivals[h].push_back(at);
        ++direct.frames;
    });
    if (!relaytest::waitFor([&] {
            std::lock_guard g(direct.m);
            return direct.frames > 25;
        }, 60000)) {
        std::fprintf(stderr, "no frames from the camera\n");
        return 1;
    }

    std::string payload = cameraUrl + "\n\n\n0\n";
    payload += '\0';
    payload += '0';
    const std::string request = "GET /dispatcher.cgi?" + mrv::net::MRV_Base64Encode(payload) + " HTTP/1.0\r\n\r\n";
    const pid_t gstPid = static_cast<pid_t>(std::atol(relaytest::readFile(pidFile).c_str()));
    const pid_t cameraPid = static_cast<pid_t>(std::atol(relaytest::readFile(cameraPidFile).c_str()));
    std::printf("relay_bench: one H.264 camera 1280x720 at 25 fps, %.0f s a phase\n", seconds);
    std::printf("thornvale caps: %d clients per address, %d clients in all; HTTP clients come from 127.0.0.1 on, "
                "%d from each address\n",
                limits.perSource, limits.clients, perAddress);
    const auto referenceFrames = [&] {
        std::lock_guard g(direct.m);
        return static_cast<long>(direct.frames);
    };
    // Clients join and the stream settles before the measured window.
    const double settle = 3.0;

    // One side's figures and the camera's own CPU and the frames it sent
    // (to the reference client) in that side's window.
    struct Side {
        Result r;
        double cameraCpuMs = 0;
        long sent = 0;
    };
    // The window on clients that joined and settled; their frames from
    // before it are left out.
    const auto window = [&](pid_t relayPid, const std::vector<Received*>& all, int before,
                            const std::function<void(bool)>& keep) {
        sleepSeconds(settle);
        for (Received* c : all) {
            std::lock_guard g(c->m);
            c->frames.clear();
        }
        keep(true);
        const ProcStat s0 = procStat(relayPid);
        const ProcStat c0 = procStat(cameraPid);
        const long f0 = referenceFrames();
        sleepSeconds(seconds);
        const ProcStat s1 = procStat(relayPid);
        keep(false);
        Side side;
        side.cameraCpuMs = procStat(cameraPid).cpuMs - c0.cpuMs;
        side.sent = referenceFrames() - f0;
        side.r = measure(all, direct, s1.cpuMs - s0.cpuMs, seconds, lines(cameraLog) - before);
        return side;
    };
    // Thornvale's side; with the whole client table also its threads,
    // memory and the client past the cap.
    const auto oursSide = [&](int count, bool table) {
        const ProcStat idle = procStat(thornvale.pid());
        const int before = lines(cameraLog);
        HttpClients clients(port, request, count, perAddress);
        std::vector<Received*> all;
        for (std::size_t i = 0; i < clients.size(); ++i)
            all.push_back(&clients.client(i));
        std::string extra;
        int refused = -1;
        if (table) {
            relaytest::waitFor(
                [&] {
                    for (Received* c : all)
                        if (c->count == 0)
                            return false;
                    return true;
                },
                120000);
            // From an address of its own, so that only the cap on all
            // clients can refuse it.
            refused = connectFrom(port, (limits.clients + perAddress - 1) / std::max(1, perAddress));
            if (refused >= 0) {
                mrv::testpeers::sendAll(refused, request);
                relaytest::readUntil(refused, extra, [](const std::string&) { return false; }, 10000);
                ::close(refused);
            }
        }
        std::vector<long> counts0(all.size());
        const Side side = window(thornvale.pid(), all, before, [&](bool on) {
            if (on)
                for (std::size_t i = 0; i < all.size(); ++i)
                    counts0[i] = all[i]->count;
        });
        if (table) {
            const ProcStat s1 = procStat(thornvale.pid());
            int starved = 0;
            double lowest = 1e9;
            for (std::size_t i = 0; i < all.size(); ++i) {
                const long got = all[i]->count - counts0[i];
                starved += got == 0;
                lowest = std::min(lowest, static_cast<double>(got) / seconds);
            }
            const double perClient = static_cast<double>(std::max<std::size_t>(1, all.size()));
            std::printf("  connected=%zu threads=%ld rss_kib_per_client=%.1f lowest_fps=%.1f\n", clients.size(),
                        s1.threads, static_cast<double>(s1.rssKiB - idle.rssKiB) / perClient, lowest);
            const char* past = refused < 0     ? "not connected"
                               : extra.empty() ? "REFUSED (closed without a reply)"
                                               : "served";
            std::printf("  client %d: %s; clients closed by the relay: %d, clients without frames in the window: %d\n",
                        limits.clients + 1, past, clients.closed(), starved);
        }
        return side;
    };
    const auto theirsSide = [&](int count) {
        const int before = lines(cameraLog);
        std::vector<std::unique_ptr<Received>> received;
        std::vector<std::unique_ptr<RtspClient>> clients;
        std::atomic<bool> keep{false};
        for (int i = 0; i < count; ++i) {
            received.push_back(std::make_unique<Received>());
            Received* sink = received.back().get();
            clients.push_back(std::make_unique<RtspClient>(
                "rtsp://127.0.0.1:" + std::to_string(gstPort) + "/relay",
                [sink, &keep](const unsigned char* data, int size) {
                    sink->add(lastSliceHash(data, static_cast<std::size_t>(size)), nowNs(), keep.load());
                }));
        }
        std::vector<Received*> all;
        for (auto& r : received)
            all.push_back(r.get());
        const Side side = window(gstPid, all, before, [&](bool on) { keep = on; });
        clients.clear();
        return side;
    };
    // Both sides at `count` clients, thornvale's first.
    const auto phase = [&](int count, bool table) {
        const Side ours = oursSide(count, table);
        const Side theirs = theirsSide(count);
        print("thornvale", ours.r);
        print("gstreamer", theirs.r);
        std::printf("  camera: cpu_ms %.0f and %.0f, frames sent %ld and %ld (in thornvale's and gstreamer's window)\n",
                    ours.cameraCpuMs, theirs.cameraCpuMs, ours.sent, theirs.sent);
        const double asked = static_cast<double>(theirs.sent) / seconds;
        if (ours.r.clients < count || theirs.r.clients < count || theirs.r.fpsPerClient < 0.9 * asked) {
            std::printf("  no ratio: gstreamer delivered %.1f of the camera's %.1f fps per client, clients %d and %d "
                        "of %d\n",
                        theirs.r.fpsPerClient, asked, ours.r.clients, theirs.r.clients, count);
        } else {
            std::printf("  ratio thornvale/gstreamer: cpu_per_stream_s=%.2f cpu_per_frame=%.2f fps_per_client=%.2f "
                        "p50=%.2f p99=%.2f\n",
                        ratio(ours.r.cpuMsPerStreamSecond, theirs.r.cpuMsPerStreamSecond),
                        ratio(ours.r.cpuMsPerFrame, theirs.r.cpuMsPerFrame),
                        ratio(ours.r.fpsPerClient, theirs.r.fpsPerClient), ratio(ours.r.p50, theirs.r.p50),
                        ratio(ours.r.p99, theirs.r.p99));
        }
        std::fflush(stdout);
        // The camera source ends once its clients have gone.
        relaytest::waitFor([&] { return thornvale.status().find("Total CamConnections: 0") != std::string::npos; },
                           30000);
    };

    for (const int count : counts) {
        std::printf("clients=%d\n", count);
        phase(count, false);
    }
    // The client table full, and as many clients of the GStreamer relay.
    std::printf("clients=%d (thornvale's whole client table)\n", limits.clients);
    phase(limits.clients, true);
    thornvale.stop();
    ::unlink(cameraLog.c_str());
    ::unlink(pidFile.c_str());
    ::unlink(cameraPidFile.c_str());
    return 0;
}
