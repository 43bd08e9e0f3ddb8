// motion_bench [--seconds S] [--fps F] [--rounds N]
//
// For 640 x 480 and 1920 x 1080 MJPEG streams (frames made by ffmpeg, a
// moving test picture), in one run:
//  1. our motion detection per frame: the filter alone on decoded pictures,
//     and JPEG decoding plus the filter (what a camera stream costs; the
//     decoder writes only the luma that the filter reads, as `mrvtool
//     motion` and a hidden camera control with motion detection have it);
//  2. the motion daemon detecting on the same stream, served over HTTP on
//     loopback at F frames per second for S seconds: its CPU seconds (user +
//     system, from /proc) divided by the frames served;
//  3. a full filter chain (levels, equalizer, mask, zoom, text overlay,
//     motion) per frame.
// Our figures are the mean of N rounds over the 50 frames (10 at 640 x 480
// and 4 at 1920 x 1080 unless N is given).
// All figures are CPU seconds per frame; the ratio is ours (decode and
// filter) to the daemon's. The daemon's own CPU and the frames it took of
// those the window asks are printed beside it; no ratio is given when the
// daemon did not run or took fewer than nine in ten of the frames asked.
#include "mrv/fennimore/MRV_FIDigitalZoom.h"
#include "mrv/fennimore/MRV_FIEqualizer.h"
#include "mrv/fennimore/MRV_FILevels.h"
#include "mrv/fennimore/MRV_FIMaskZone.h"
#include "mrv/fennimore/MRV_FIMotDetection.h"
#include "mrv/fennimore/MRV_FITextOverlay.h"
#include "mrv/fennimore/MRV_Fennimore.h"
#include "mrv/pesgrove/Pesgrove.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
namespace fen = mrv::fennimore;
namespace pes = mrv::pesgrove;
using Clock = std::chrono::steady_clock;

namespace {

double processCpu()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// CPU seconds (user + system) of another process, from /proc.
double childCpu(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto close = stat.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::vector<std::string> fields;
    std::string field;
    for (char c : stat.substr(close + 2)) {
        if (c == ' ') {
            fields.push_back(field);
            field.clear();
        } else {
            field.push_back(c);
        }
    }
    if (fields.size() < 13)
        return 0;
    const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
    return (std::stod(fields[11]) + std::stod(fields[12])) / ticks;
}

// JPEG frames of a moving test picture, made by ffmpeg.
std::vector<std::string> makeFrames(const fs::path& dir, int w, int h, int count)
{
    const fs::path file = dir / ("frames-" + std::to_string(w) + ".mjpeg");
    const std::string cmd = "ffmpeg -v error -y -f lavfi -i testsrc=size=" + std::to_string(w) + "x" + std::to_string(h) +
                            ":rate=25 -frames:v " + std::to_string(count) + " -q:v 5 -f image2pipe -vcodec mjpeg " +
                            file.string();
    std::vector<std::string> frames;
    if (std::system(cmd.c_str()) != 0)
        return frames;
    std::ifstream in(file, std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t at = 0;
    while (true) {
        const std::size_t soi = all.find("\xFF\xD8", at);
        if (soi == std::string::npos)
            break;
        const std::size_t eoi = all.find("\xFF\xD9", soi + 2);
        if (eoi == std::string::npos)
            break;
        frames.push_back(all.substr(soi, eoi + 2 - soi));
        at = eoi + 2;
    }
    return frames;
}

struct Decoded {
    pes::FrameHeader header{};
    std::vector<std::vector<std::uint8_t>> pictures;
};

Decoded decodeAll(const std::vector<std::string>& frames)
{
    Decoded out;
    pes::MRV_Pesgrove* d = pes::CreatePesgrove(pes::kFormatJPEG);
    if (d == nullptr || d->Initialize(frames[0].data(), static_cast<int>(frames[0].size()), pes::kColourYV12, 0, 0) != 0)
        return out;
    d->GetFrameHeader(&out.header);
    const std::size_t size = static_cast<std::size_t>(out.header.biWidth) * out.header.biHeight * 3 / 2;
    for (const auto& f : frames) {
        std::vector<std::uint8_t> pic(size);
        d->SetOutputBuffer(pic.data(), 0);
        d->SetOutputPitch(out.header.biWidth);
        if (d->Decode(f.data(), static_cast<int>(f.size())) == 0)
            out.pictures.push_back(std::move(pic));
    }
    pes::DeleteDecoder(d);
    return out;
}

// Runs frames through a chain; CPU seconds per frame.
double chainCost(fen::MRV_Fennimore& chain, const Decoded& dec, std::vector<fen::MRV_FIMotDetection*> motions, int rounds)
{
    std::vector<std::uint8_t> work(dec.pictures[0].size());
    chain.SetDestination(work.data());
    const double start = processCpu();
    std::uint64_t stamp = 0;
    int n = 0;
    for (int r = 0; r < rounds; ++r)
        for (const auto& pic : dec.pictures) {
            std::memcpy(work.data(), pic.data(), pic.size());
            stamp += 400000; // 40 ms: every frame is analysed
            for (auto* m : motions)
                m->SetTimeStamp(stamp);
            chain.Transform();
            ++n;
        }
    return (processCpu() - start) / n;
}

double decodeAndDetect(const std::vector<std::string>& frames, int rounds)
{
    pes::MRV_Pesgrove* d = pes::CreatePesgrove(pes::kFormatJPEG);
    d->SetLumaOnly(true);
    d->Initialize(frames[0].data(), static_cast<int>(frames[0].size()), pes::kColourYV12, 0, 0);
    pes::FrameHeader h{};
    d->GetFrameHeader(&h);
    fen::MRV_Fennimore chain;
    fen::MRV_FIMotDetection motion;
    chain.AddFilter(&motion);
    chain.Initialize(&h);
    std::vector<std::uint8_t> work(static_cast<std::size_t>(h.biWidth) * h.biHeight * 3 / 2);
    chain.SetDestination(work.data());
    const double start = processCpu();
    std::uint64_t stamp = 0;
    int n = 0;
    for (int r = 0; r < rounds; ++r)
        for (const auto& f : frames) {
            d->SetOutputBuffer(chain.GetPTR(), 0);
            d->SetOutputPitch(chain.GetPitch());
            d->Decode(f.data(), static_cast<int>(f.size()));
            stamp += 400000;
            motion.SetTimeStamp(stamp);
            chain.Transform();
            ++n;
        }
    pes::DeleteDecoder(d);
    return (processCpu() - start) / n;
}

// An HTTP MJPEG server on loopback that serves `frames` in a loop at `fps`.
class MjpegServer {
public:
    MjpegServer(const std::vector<std::string>& frames, int fps) : frames_(frames), fps_(fps)
    {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(fd_, 4);
        socklen_t len = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~MjpegServer()
    {
        stop_ = true;
        shutdown(fd_, SHUT_RDWR);
        close(fd_);
        thread_.join();
    }
    int port() const { return port_; }
    long sent() const { return sent_; }

private:
    void serve()
    {
        while (!stop_) {
            const int c = accept(fd_, nullptr, nullptr);
            if (c < 0)
                return;
            char buf[4096];
            (void)!recv(c, buf, sizeof buf, 0);
            const std::string head = "HTTP/1.0 200 OK\r\nContent-Type: multipart/x-mixed-replace;boundary=mrvframe\r\n\r\n";
            bool ok = send(c, head.data(), head.size(), MSG_NOSIGNAL) > 0;
            auto next = Clock::now();
            for (std::size_t i = 0; ok && !stop_; ++i) {
                const std::string& f = frames_[i % frames_.size()];
                const std::string part = "--mrvframe\r\nContent-Type: image/jpeg\r\nContent-Length: " +
                                         std::to_string(f.size()) + "\r\n\r\n" + f + "\r\n";
                ok = send(c, part.data(), part.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(part.size());
                if (ok)
                    ++sent_;
                next += std::chrono::microseconds(1000000 / fps_);
                std::this_thread::sleep_until(next);
            }
            close(c);
        }
    }
    const std::vector<std::string>& frames_;
    int fps_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<long> sent_{0};
    std::thread thread_;
};

// The motion daemon's run on the stream: its CPU seconds and the frames the
// server got out to it in the window, of those the window asks for.
struct DaemonRun {
    bool ran = false; // the daemon is installed and was still running at the end
    double cpu = 0;
    long served = 0, asked = 0;
    double perFrame() const { return served > 0 ? cpu / static_cast<double>(served) : 0.0; }
    // Why its figure is no yardstick, or empty: it did not run, or it took
    // fewer frames than asked (it did not keep up, or the server was held off).
    std::string shortOf() const
    {
        if (!ran)
            return "the daemon did not run";
        if (served < asked * 9 / 10)
            return "the daemon took " + std::to_string(served) + " of the " + std::to_string(asked) + " frames asked";
        return {};
    }
};

DaemonRun daemonRun(const fs::path& dir, const std::vector<std::string>& frames, int w, int h, int fps, int seconds)
{
    DaemonRun run;
    run.asked = static_cast<long>(fps) * seconds;
    if (std::system("command -v motion >/dev/null 2>&1") != 0)
        return run;
    MjpegServer server(frames, fps);
    const fs::path conf = dir / ("motion-" + std::to_string(w) + ".conf");
    std::ofstream(conf) << "daemon off\nsetup_mode off\nlog_level 1\n"
                        << "target_dir " << dir.string() << "\n"
                        << "netcam_url http://127.0.0.1:" << server.port() << "/\n"
                        << "width " << w << "\nheight " << h << "\nframerate " << fps << "\n"
                        << "picture_output off\nmovie_output off\nwebcontrol_port 0\nstream_port 0\n"
                        << "threshold 1500\n";
    const pid_t pid = fork();
    if (pid == 0) {
        const std::string log = (dir / "motion.log").string();
        execlp("motion", "motion", "-n", "-c", conf.c_str(), "-l", log.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    std::this_thread::sleep_for(std::chrono::seconds(3)); // connected and settled
    const double cpu0 = childCpu(pid);
    const long sent0 = server.sent();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const double cpu1 = childCpu(pid);
    const long sent1 = server.sent();
    run.ran = waitpid(pid, nullptr, WNOHANG) == 0;
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    run.cpu = cpu1 - cpu0;
    run.served = sent1 - sent0;
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    int seconds = 10;
    int fps = 15;
    int roundsGiven = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--seconds") == 0)
            seconds = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--rounds") == 0)
            roundsGiven = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--fps") == 0)
            fps = std::atoi(argv[i + 1]);
    }
    const fs::path dir = fs::temp_directory_path() / ("motion-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::printf("%-10s %16s %16s %16s %12s %14s %8s %16s\n", "size", "ours_filter", "ours_decode+flt", "motion_daemon",
                "daemon_cpu_s", "daemon_frames", "ratio", "full_chain");
    for (auto [w, h] : {std::pair{640, 480}, std::pair{1920, 1080}}) {
        const auto frames = makeFrames(dir, w, h, 50);
        if (frames.empty()) {
            std::fprintf(stderr, "motion_bench: ffmpeg could not make the %dx%d frames\n", w, h);
            return 1;
        }
        const Decoded dec = decodeAll(frames);
        const int rounds = roundsGiven > 0 ? roundsGiven : w > 1000 ? 4 : 10;

        fen::MRV_Fennimore motionOnly;
        fen::MRV_FIMotDetection motion;
        motionOnly.AddFilter(&motion);
        motionOnly.Initialize(&dec.header);
        const double filterCost = chainCost(motionOnly, dec, {&motion}, rounds);
        const double decodeCost = decodeAndDetect(frames, rounds);

        fen::MRV_Fennimore chain;
        fen::MRV_FILevels levels;
        const fen::LevelsProps lp{16, 235, 1.2, {}};
        levels.SetFilterProps(&lp, sizeof lp);
        fen::MRV_FIEqualizer equalizer;
        fen::MRV_FIMaskZone mask;
        const fen::ZoneProps zone{0, 0, 200, 200};
        mask.SetFilterProps(&zone, sizeof zone);
        fen::MRV_FIDigitalZoom zoom;
        const fen::ZoomProps zp{w / 8, h / 8, w / 2, h / 2, 2};
        zoom.SetFilterProps(&zp, sizeof zp);
        fen::MRV_FITextOverlay overlay;
        std::vector<std::uint8_t> text(4 + sizeof(fen::TextBoxProps), 0);
        const std::int32_t one = 1;
        std::memcpy(text.data(), &one, 4);
        fen::TextBoxProps box{};
        box.width = 400;
        box.height = 60;
        std::strcpy(box.face, "DejaVu Sans");
        box.textColour = 0xFFFFFF;
        box.background = -1;
        std::strcpy(box.text, "Camera 1 2026-12-16 22:00:00");
        std::memcpy(text.data() + 4, &box, sizeof box);
        overlay.SetFilterProps(text.data(), static_cast<int>(text.size()));
        fen::MRV_FIMotDetection chainMotion;
        for (fen::IVideoFilter* f : std::initializer_list<fen::IVideoFilter*>{&levels, &equalizer, &mask, &zoom, &overlay, &chainMotion})
            chain.AddFilter(f);
        chain.Initialize(&dec.header);
        const double chainCostPerFrame = chainCost(chain, dec, {&chainMotion}, rounds);

        const DaemonRun daemon = daemonRun(dir, frames, w, h, fps, seconds);
        const std::string why = daemon.shortOf();
        char size[32];
        std::snprintf(size, sizeof size, "%dx%d", w, h);
        char daemonText[32], ratioText[32], served[32];
        std::snprintf(daemonText, sizeof daemonText, "%.6f", daemon.perFrame());
        std::snprintf(served, sizeof served, "%ld/%ld", daemon.served, daemon.asked);
        if (why.empty() && daemon.perFrame() > 0)
            std::snprintf(ratioText, sizeof ratioText, "%.2f", decodeCost / daemon.perFrame());
        else
            std::snprintf(ratioText, sizeof ratioText, "%s", "-");
        std::printf("%-10s %16.6f %16.6f %16s %12.3f %14s %8s %16.6f\n", size, filterCost, decodeCost, daemonText,
                    daemon.cpu, served, ratioText, chainCostPerFrame);
        if (!why.empty())
            std::printf("           no ratio: %s\n", why.c_str());
        std::fflush(stdout);
    }
    fs::remove_all(dir);
    return 0;
}
