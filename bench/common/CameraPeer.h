#pragma once
// The camera of the benchmarks that play live streams: one H.264 clip
// encoded once at start and its packets looped by one thread to every client
// (services/recording/camera/tests/rtsp_camera.py --direct --fanout; RTSP
// over TCP or tunnelled in HTTP), so that no client costs the camera an
// encoder. It keeps a count of the pictures written to each client, by which,
// with its own CPU, a side's run tells whether it measured the side or the
// camera.
#include "BenchKit.h"

#include <mrv/test/PeerProcess.h>
#include <mrv/test/TestPaths.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace mrv::bench {

class FanOutCamera {
public:
    // What the camera gave a side's clients in a window: its CPU, and the
    // fewest and most pictures it wrote to one of them.
    struct Given {
        double cpuMs = 0;
        long least = 0, most = 0;
        int clients = 0;
    };
    struct Mark {
        double cpuMs = 0;
        std::vector<long> counts; // each client's pictures, -1 for one gone
    };

    FanOutCamera() : framesFile_("/tmp/mrv_bench_camera." + std::to_string(::getpid()) + "." + std::to_string(next()))
    {
    }
    // The camera first: it writes the counts file until it ends.
    ~FanOutCamera()
    {
        process_.stop();
        std::remove(framesFile_.c_str());
    }

    // Starts the camera with pictures of `size` ("1280x720") at 25 a second
    // from a clip of `clipSeconds`; `extra` are more of its options (--port P,
    // --bitrate K). The port, or 0 after a message on stderr.
    int start(const std::string& size, int clipSeconds = 10, const std::vector<std::string>& extra = {})
    {
        std::vector<std::string> argv{"/usr/bin/python3",
                                      mrv::test::source("services/recording/camera/tests/rtsp_camera.py"),
                                      "--direct", "--fanout", "--clip", std::to_string(clipSeconds), "--size", size,
                                      "--frames", framesFile_};
        argv.insert(argv.end(), extra.begin(), extra.end());
        const int port = process_.start(argv, 60000);
        if (port <= 0)
            std::fprintf(stderr, "the RTSP camera did not start (GStreamer and x264 needed)\n");
        return port;
    }
    void stop() { process_.stop(); }
    pid_t pid() const { return process_.pid(); }

    Mark mark() const { return Mark{processCpuMs(pid()), counts()}; }

    // Since `from`: the clients that played at `from` (but those that went
    // within its first second: the side before's) and those that started
    // after it.
    Given since(const Mark& from) const
    {
        Given g;
        g.cpuMs = processCpuMs(pid()) - from.cpuMs;
        const std::vector<long> now = counts();
        bool any = false;
        for (std::size_t i = 0; i < now.size(); ++i) {
            const bool before = i < from.counts.size();
            if (before && from.counts[i] < 0)
                continue; // gone before the window
            const long got = std::labs(now[i]) - (before ? from.counts[i] : 0);
            // A client of the side before that had not gone yet at `from`
            // and went within the window's first second.
            if (before && now[i] < 0 && got < 25)
                continue;
            g.least = any ? std::min(g.least, got) : got;
            g.most = any ? std::max(g.most, got) : got;
            any = true;
            ++g.clients;
        }
        return g;
    }

    // The pictures written to each client that started, in the order they
    // started, negative for a client gone.
    std::vector<long> counts() const
    {
        std::vector<long> out;
        FILE* f = std::fopen(framesFile_.c_str(), "r");
        if (!f)
            return out;
        char line[1 << 16];
        while (std::fgets(line, sizeof line, f))
            if (std::strncmp(line, "clients=", 8) == 0)
                for (char* p = line + 8; *p && *p != '\n';) {
                    char* end = nullptr;
                    const long n = std::strtol(p, &end, 10);
                    if (end == p)
                        break;
                    p = end;
                    const bool gone = *p == 'x';
                    p += gone ? 1 : 0;
                    out.push_back(gone ? -n : n);
                    p += *p == ',' ? 1 : 0;
                }
        std::fclose(f);
        return out;
    }

private:
    static int next()
    {
        static int n = 0;
        return n++;
    }
    mrv::test::PeerProcess process_;
    std::string framesFile_;
};

// Why a side's figure measures the camera rather than the side, or empty:
// the camera used more CPU than the side it fed, had no client of the side,
// or wrote one of them fewer pictures than `asked`.
inline std::string cameraShort(const FanOutCamera::Given& g, double sideCpuMs, long asked)
{
    if (g.cpuMs > sideCpuMs)
        return "the camera used " + std::to_string(static_cast<long>(g.cpuMs)) + " ms of CPU, more than the " +
               std::to_string(static_cast<long>(sideCpuMs)) + " ms of the side it fed";
    if (g.clients == 0)
        return "the camera had no client of the side";
    if (g.least < asked)
        return "the camera wrote " + std::to_string(g.least) + " pictures to a client, of " + std::to_string(asked) +
               " asked";
    return {};
}

// The camera's figures of a side as text: "cpu_ms=C pictures=L-M".
inline std::string givenText(const FanOutCamera::Given& g)
{
    char text[96];
    std::snprintf(text, sizeof text, "camera_cpu_ms=%.0f camera_pictures_a_client=%ld-%ld", g.cpuMs, g.least, g.most);
    return text;
}

} // namespace mrv::bench
