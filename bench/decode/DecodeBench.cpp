// decode_bench [CLIP.h264 | --seconds S]: without a clip, makes a 1080p H.264
// test clip of S seconds (8 by default) with ffmpeg. Prints name=value lines:
//   our decode plus conversion to RGB32 per frame, live (every picture out of
//   the call that brought its frame) and with the pictures allowed to come
//   out late (frame threads: one and two frames late, and `picture_delay`,
//   as late as ffmpeg's default threads make its own pictures, which the
//   "delayed" figure and ratio compare at equal latency), ffmpeg's decode
//   of the same clip (`ffmpeg -i clip -f null -`, default threads and one
//   thread; wall and CPU), their ratios (none beside an ffmpeg that failed,
//   decoded fewer frames than the clip has or was off the CPU most of its
//   run), and the RTP H.264 parser's cost per frame. With the clip it makes
//   itself it also times a clip of four slices per frame (as many cameras
//   send), where the live decoder works on the slices on several threads,
//   beside ffmpeg on that clip, and the live decoder kept on one thread (as
//   the camera control runs it): time per picture and CPU per picture of
//   both.
#include "mrv/pellworth/MRV_Pellworth.h"
#include "mrv/pesgrove/Pesgrove.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <utility>
#include <unistd.h>
#include <vector>

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

namespace {

double msSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Access units of an Annex-B stream written with access unit delimiters.
std::vector<Bytes> accessUnits(const Bytes& data)
{
    static constexpr std::uint8_t kAud[5] = {0, 0, 0, 1, 9};
    std::vector<Bytes> out;
    std::size_t start = 0;
    for (std::size_t i = 1; i + 5 <= data.size(); ++i) {
        if (std::memcmp(data.data() + i, kAud, 5) == 0) {
            out.emplace_back(data.begin() + static_cast<long>(start), data.begin() + static_cast<long>(i));
            start = i;
        }
    }
    out.emplace_back(data.begin() + static_cast<long>(start), data.end());
    return out;
}

// NAL units (without start codes) of an access unit.
std::vector<Bytes> nalUnits(const Bytes& au)
{
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i + 3 <= au.size(); ++i) {
        if (au[i] == 0 && au[i + 1] == 0 && au[i + 2] == 1) {
            starts.push_back(i + 3);
            i += 2;
        }
    }
    std::vector<Bytes> out;
    for (std::size_t k = 0; k < starts.size(); ++k) {
        std::size_t end = k + 1 < starts.size() ? starts[k + 1] - 3 : au.size();
        while (end > starts[k] && au[end - 1] == 0)
            --end;
        out.emplace_back(au.begin() + static_cast<long>(starts[k]), au.begin() + static_cast<long>(end));
    }
    return out;
}

// RTP packets of the clip: single NAL units up to 1400 bytes, FU-A above.
std::vector<Bytes> packetise(const std::vector<Bytes>& units)
{
    std::vector<Bytes> packets;
    std::uint16_t seq = 1;
    std::uint32_t ts = 1000;
    auto packet = [&](const std::uint8_t* p, std::size_t n, bool marker, std::uint8_t fuA = 0, std::uint8_t fuH = 0) {
        Bytes b = {0x80, static_cast<std::uint8_t>((marker ? 0x80 : 0) | 96), static_cast<std::uint8_t>(seq >> 8),
                   static_cast<std::uint8_t>(seq), static_cast<std::uint8_t>(ts >> 24), static_cast<std::uint8_t>(ts >> 16),
                   static_cast<std::uint8_t>(ts >> 8), static_cast<std::uint8_t>(ts), 1, 2, 3, 4};
        if (fuA) {
            b.push_back(fuA);
            b.push_back(fuH);
        }
        b.insert(b.end(), p, p + n);
        packets.push_back(std::move(b));
        ++seq;
    };
    for (const auto& au : units) {
        const auto nals = nalUnits(au);
        for (std::size_t k = 0; k < nals.size(); ++k) {
            const Bytes& n = nals[k];
            if (n.empty() || (n[0] & 0x1F) == 9)
                continue;
            const bool last = k + 1 == nals.size();
            if (n.size() <= 1400) {
                packet(n.data(), n.size(), last);
                continue;
            }
            const std::uint8_t ind = static_cast<std::uint8_t>((n[0] & 0xE0) | 28);
            for (std::size_t at = 1; at < n.size(); at += 1400) {
                const std::size_t len = std::min<std::size_t>(1400, n.size() - at);
                const bool s = at == 1, e = at + len == n.size();
                packet(n.data() + at, len, last && e, ind,
                       static_cast<std::uint8_t>((s ? 0x80 : 0) | (e ? 0x40 : 0) | (n[0] & 0x1F)));
            }
        }
        ts += 3600;
    }
    return packets;
}

bool makeClip(const std::string& path, const std::string& x264Params, int seconds)
{
    const std::string cmd = "ffmpeg -nostdin -y -loglevel error -f lavfi -i testsrc2=size=1920x1080:rate=25:duration="
        + std::to_string(seconds) + " -pix_fmt yuv420p -c:v libx264 -preset fast -bf 0 -g 50 -x264-params aud=1"
        + x264Params + " -f h264 '" + path + "'";
    return std::system(cmd.c_str()) == 0;
}

std::vector<Bytes> readUnits(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const Bytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return accessUnits(data);
}

double cpuMs(const rusage& r)
{
    return (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1000.0 + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1000.0;
}

double cpuMs()
{
    rusage r{};
    ::getrusage(RUSAGE_SELF, &r);
    return cpuMs(r);
}

struct FfmpegRun {
    double wallMs = -1; // -1: it failed
    double cpuMs = 0;
    long frames = 0; // by its last progress report
};

// ffmpeg decoding `clip` to nothing: its wall time (start included), its CPU
// (the children's, waited for) and the frames it reports.
FfmpegRun ffmpegRun(const std::string& clip, const std::string& threads)
{
    FfmpegRun run;
    const std::string progress = "/tmp/decode_bench." + std::to_string(::getpid()) + ".progress";
    rusage before{}, after{};
    ::getrusage(RUSAGE_CHILDREN, &before);
    const auto t0 = Clock::now();
    const std::string cmd = "ffmpeg -nostdin -loglevel error -progress '" + progress + "' " + threads + " -i '" + clip
                            + "' -f null - >/dev/null 2>&1";
    const int rc = std::system(cmd.c_str());
    const double wall = msSince(t0);
    ::getrusage(RUSAGE_CHILDREN, &after);
    std::ifstream in(progress);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("frame=", 0) == 0)
            run.frames = std::atol(line.c_str() + 6);
    std::remove(progress.c_str());
    if (rc != 0)
        return run;
    run.wallMs = wall;
    run.cpuMs = cpuMs(after) - cpuMs(before);
    return run;
}

// ours / ffmpeg's, or none with the reason when the ffmpeg run is no
// yardstick: it failed, decoded fewer frames than the clip has, or was on a
// CPU for less than half of its wall time.
std::string ratio(double ours, const FfmpegRun& ff, std::size_t frames)
{
    char text[160];
    if (ff.wallMs <= 0)
        std::snprintf(text, sizeof text, "none (ffmpeg failed)");
    else if (ff.frames < static_cast<long>(frames))
        std::snprintf(text, sizeof text, "none (ffmpeg decoded %ld of %zu frames)", ff.frames, frames);
    else if (ff.cpuMs < 0.5 * ff.wallMs)
        std::snprintf(text, sizeof text, "none (ffmpeg ran %.0f ms of CPU in %.0f ms)", ff.cpuMs, ff.wallMs);
    else
        std::snprintf(text, sizeof text, "%.2f", ours / ff.wallMs);
    return text;
}

void frameSink(void* user, void*, int, int)
{
    ++*static_cast<int*>(user);
}

} // namespace

int main(int argc, char** argv)
{
    std::string clip, slicedClip;
    char dir[] = "/tmp/mrvbenchXXXXXX";
    const bool made = argc < 2 || std::strcmp(argv[1], "--seconds") == 0;
    const int seconds = argc > 2 && made ? std::max(1, std::atoi(argv[2])) : 8;
    constexpr int kSlices = 4;
    if (made) {
        if (!::mkdtemp(dir))
            return 1;
        clip = std::string(dir) + "/clip.h264";
        slicedClip = std::string(dir) + "/sliced.h264";
        if (!makeClip(clip, "", seconds) || !makeClip(slicedClip, ":slices=" + std::to_string(kSlices), seconds)) {
            std::fprintf(stderr, "decode_bench: ffmpeg could not make the clip\n");
            return 1;
        }
    } else {
        clip = argv[1];
    }
    const auto units = readUnits(clip);

    // Our decoder: decode plus conversion to RGB32, every frame; `delay` 0 is
    // the live decoder, above 0 pictures may come out that many frames late;
    // `oneThread` keeps the live decoder on the calling thread. `cpu` (when
    // given) gets the process's CPU milliseconds.
    namespace pg = mrv::pesgrove;
    pg::FrameHeader h{};
    auto ours = [&](const std::vector<Bytes>& clipUnits, int delay, int& decoded, bool oneThread = false,
                    double* cpu = nullptr) {
        decoded = -1;
        pg::MRV_Pesgrove* d = pg::CreatePesgrove(pg::kFormatH264);
        if (!d)
            return 0.0;
        d->SetPictureDelay(delay);
        if (oneThread)
            d->SetOneThreadBudget(1000000000);
        if (d->Initialize(clipUnits[0].data(), static_cast<int>(clipUnits[0].size()), pg::kColourRGB32, 0, 0) != 0) {
            pg::DeleteDecoder(d);
            return 0.0;
        }
        d->GetFrameHeader(&h);
        std::vector<std::uint8_t> picture(h.biSizeImage);
        decoded = 0;
        const double cpu0 = cpuMs();
        const auto t0 = Clock::now();
        for (const auto& u : clipUnits) {
            d->SetOutputBuffer(picture.data(), 0);
            if (d->Decode(u.data(), static_cast<int>(u.size())) == 0)
                ++decoded;
        }
        while (delay > 0 && d->Decode(nullptr, 0) == 0)
            ++decoded;
        const double ms = msSince(t0);
        if (cpu)
            *cpu = cpuMs() - cpu0;
        pg::DeleteDecoder(d);
        return ms;
    };
    const FfmpegRun ffDefault = ffmpegRun(clip, "");
    const FfmpegRun ffSingle = ffmpegRun(clip, "-threads 1");

    int decoded = 0, decodedLate = 0;
    const double oursMs = ours(units, 0, decoded);
    if (decoded < 0) {
        std::fprintf(stderr, "decode_bench: the decoder refused the clip\n");
        return 1;
    }
    // ffmpeg's default decodes on as many frame threads as processors plus
    // one (at most 16), so its pictures come out that many frames less one
    // late: ours is timed at that delay (the same latency), and at one and
    // two frames late.
    const int ffmpegDelay = static_cast<int>(std::min(15u, std::max(1u, std::thread::hardware_concurrency())));
    std::vector<std::pair<int, double>> tried;
    for (int delay : {1, 2, ffmpegDelay}) {
        if (!tried.empty() && delay <= tried.back().first)
            continue;
        tried.emplace_back(delay, ours(units, delay, decodedLate));
        if (decodedLate < 0) {
            std::fprintf(stderr, "decode_bench: the decoder refused the clip\n");
            return 1;
        }
    }
    const double oursLateMs = tried.back().second;

    // The live decoder where a frame's slices can be decoded side by side.
    double slicedMs = 0, slicedCpu = 0, oneMs = 0, oneCpu = 0;
    FfmpegRun ffSliced;
    std::size_t slicedFrames = 0;
    int slicedDecoded = 0, oneDecoded = 0;
    if (!slicedClip.empty()) {
        const auto sliced = readUnits(slicedClip);
        slicedFrames = sliced.size();
        ffSliced = ffmpegRun(slicedClip, "");
        slicedMs = ours(sliced, 0, slicedDecoded, false, &slicedCpu);
        oneMs = ours(sliced, 0, oneDecoded, true, &oneCpu);
    }

    // The RTP H.264 parser alone, fed the clip as packets.
    const auto packets = packetise(units);
    int delivered = 0;
    mrv::pellworth::MRV_Pellworth* p = mrv::pellworth::CreatePellworthForStream(22, 31, 0, 0, 90000, 96, false);
    p->SetOnNewSampleCallBack(frameSink, &delivered);
    p->Initialize();
    const int rounds = 20;
    const auto t1 = Clock::now();
    for (int r = 0; r < rounds; ++r) {
        for (const auto& pk : packets)
            p->ReceiveSample(nullptr, const_cast<std::uint8_t*>(pk.data()), static_cast<int>(pk.size()) - 12);
    }
    const double parseMs = msSince(t1);
    mrv::pellworth::DeletePellworth(p);

    const double frames = static_cast<double>(units.size());
    std::printf("clip=%s\nwidth=%d\nheight=%d\nframes=%zu\ndecoded=%d\n", clip.c_str(), h.biWidth, h.biHeight,
                units.size(), decoded);
    std::printf("ours_decode_rgb32_ms_per_frame=%.3f\n", oursMs / frames);
    for (const auto& [d, ms] : tried)
        std::printf("ours_delay%d_decode_rgb32_ms_per_frame=%.3f\n", d, ms / frames);
    std::printf("ours_delayed_decode_rgb32_ms_per_frame=%.3f\npicture_delay=%d\ndecoded_delayed=%d\n",
                oursLateMs / frames, ffmpegDelay, decodedLate);
    std::printf("ffmpeg_frames=%ld\n", ffDefault.frames);
    std::printf("ffmpeg_null_ms_per_frame=%.3f\n", ffDefault.wallMs / frames);
    std::printf("ffmpeg_null_cpu_ms_per_frame=%.3f\n", ffDefault.cpuMs / frames);
    std::printf("ffmpeg_null_threads1_ms_per_frame=%.3f\n", ffSingle.wallMs / frames);
    std::printf("ffmpeg_null_threads1_cpu_ms_per_frame=%.3f\n", ffSingle.cpuMs / frames);
    std::printf("ratio_ours_to_ffmpeg=%s\n", ratio(oursMs, ffDefault, units.size()).c_str());
    std::printf("ratio_ours_delayed_to_ffmpeg=%s\n", ratio(oursLateMs, ffDefault, units.size()).c_str());
    std::printf("ratio_ours_to_ffmpeg_threads1=%s\n", ratio(oursMs, ffSingle, units.size()).c_str());
    if (slicedFrames > 0) {
        const double n = static_cast<double>(slicedFrames);
        std::printf("sliced_clip_slices=%d\nsliced_decoded=%d\n", kSlices, slicedDecoded);
        std::printf("ours_sliced_decode_rgb32_ms_per_frame=%.3f\n", slicedMs / n);
        std::printf("ffmpeg_sliced_null_ms_per_frame=%.3f\n", ffSliced.wallMs / n);
        std::printf("ffmpeg_sliced_null_cpu_ms_per_frame=%.3f\n", ffSliced.cpuMs / n);
        std::printf("ratio_ours_sliced_to_ffmpeg=%s\n", ratio(slicedMs, ffSliced, slicedFrames).c_str());
        std::printf("ours_sliced_cpu_ms_per_frame=%.3f\n", slicedCpu / n);
        std::printf("ours_one_thread_decoded=%d\n", oneDecoded);
        std::printf("ours_one_thread_decode_rgb32_ms_per_frame=%.3f\n", oneMs / n);
        std::printf("ours_one_thread_cpu_ms_per_frame=%.3f\n", oneCpu / n);
    }
    std::printf("rtp_h264_packets_per_frame=%.1f\n", static_cast<double>(packets.size()) / frames);
    std::printf("rtp_h264_parser_us_per_frame=%.2f\n", parseMs * 1000.0 / (frames * rounds));
    std::printf("rtp_h264_frames_delivered=%d\n", delivered);
    if (made)
        std::system((std::string("rm -rf '") + dir + "'").c_str());
    return 0;
}
