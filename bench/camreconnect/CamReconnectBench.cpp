// Run: build/bin/camreconnect_bench [ROUNDS]
// Reconnection of the camera control: the camera (the fan-out camera, one
// encode for every client, 320x240 H.264 at 25 fps) is killed and started
// again on its port ROUNDS times (100 by default) under a running control
// with Reconnect set. Each round prints the time from the camera's return
// (listening again) to the control's next picture, the time from the kill to
// the control's broken-connection event, and the camera's CPU from its return
// to the kill with the pictures it wrote the control meanwhile; the end
// prints median and maximum of the times, and the rounds whose camera wrote
// fewer pictures than the round waits for (a camera that could not keep up:
// those rounds' times are the camera's).
#include "CameraPeer.h"

#include "MorvaneCamControl/CMorvaneCamCtrl.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

int startPeer(mrv::bench::FanOutCamera& peer, int port)
{
    return peer.start("320x240", 2, {"--port", std::to_string(port)});
}

// Runs the event loop until `done` or `timeoutMs`; false on time-out.
bool waitFor(const std::function<bool()>& done, int timeoutMs)
{
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (Clock::now() >= end)
            return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

void summary(const char* name, std::vector<double> v)
{
    if (v.empty()) {
        std::printf("%s none\n", name);
        return;
    }
    std::sort(v.begin(), v.end());
    const double median = v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    std::printf("%s rounds=%zu median_ms=%.0f max_ms=%.0f\n", name, v.size(), median, v.back());
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qargc = 1;
    QApplication app(qargc, argv);

    auto peer = std::make_unique<mrv::bench::FanOutCamera>();
    const int port = startPeer(*peer, 0);
    if (port <= 0)
        return 1;
    auto camera0 = peer->mark();
    mrv::camctrl::CMorvaneCamCtrl ctl;
    ctl.resize(320, 240);
    ctl.show();
    long images = 0, broken = 0;
    QObject::connect(&ctl, &mrv::camctrl::CMorvaneCamCtrl::OnNewImage, [&] { ++images; });
    QObject::connect(&ctl, &mrv::camctrl::CMorvaneCamCtrl::OnConnectionBroken, [&] { ++broken; });
    ctl.setReconnect(-1);
    ctl.setMediaURL(QString("rtsp://127.0.0.1:%1/h264").arg(port));
    ctl.Play();
    if (!waitFor([&] { return images >= 10; }, 30000)) {
        std::fprintf(stderr, "no picture from the peer\n");
        return 1;
    }

    std::vector<double> back, detected;
    int failures = 0, shortRounds = 0;
    for (int round = 1; round <= rounds; ++round) {
        const long brokenBefore = broken;
        const auto given = peer->since(camera0);
        const auto killed = Clock::now();
        peer.reset();
        if (!waitFor([&] { return broken > brokenBefore; }, 60000)) {
            std::printf("round=%d no broken event\n", round);
            ++failures;
        } else {
            detected.push_back(msSince(killed));
        }
        peer = std::make_unique<mrv::bench::FanOutCamera>();
        if (startPeer(*peer, port) != port) {
            std::fprintf(stderr, "round=%d the camera did not come back on port %d\n", round, port);
            return 1;
        }
        camera0 = peer->mark();
        const auto returned = Clock::now();
        const long before = images;
        if (!waitFor([&] { return images > before; }, 120000)) {
            std::printf("round=%d no picture within 120 s\n", round);
            ++failures;
            continue;
        }
        back.push_back(msSince(returned));
        // What the camera before this one gave in its round (the first:
        // from the start).
        std::printf("round=%d picture_back_ms=%.0f broken_after_ms=%.0f previous_%s\n", round, back.back(),
                    detected.empty() ? 0.0 : detected.back(), mrv::bench::givenText(given).c_str());
        shortRounds += given.least < 10 ? 1 : 0;
        std::fflush(stdout);
        // Some pictures before the next kill, as a camera that runs a while.
        waitFor([&] { return images >= before + 10; }, 10000);
    }
    ctl.Stop();
    summary("picture_back", back);
    summary("broken_detected", detected);
    std::printf("failures=%d camera_short_rounds=%d\n", failures, shortRounds);
    return 0;
}
