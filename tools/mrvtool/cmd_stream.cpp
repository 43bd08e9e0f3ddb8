// mrvtool stream: connects a stream client to a camera (or relay, or file)
// and reports what arrives.
#include "Command.h"

#include "mrv/drevanta/Drevanta.h"

#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <thread>

using namespace mrv::drevanta;

namespace mrv::tool {
namespace {

struct StreamState {
    std::mutex m;
    std::condition_variable cv;
    std::atomic<long long> video{0}, audio{0}, bytes{0};
    long long maxFrames = 0;
    FILE* out = nullptr;
    bool ended = false;
};

std::int32_t onVideo(void* u, void*, void* data, std::int32_t len)
{
    auto* s = static_cast<StreamState*>(u);
    if (s->out && len > 0)
        std::fwrite(data, 1, static_cast<std::size_t>(len), s->out);
    s->bytes += len > 0 ? len : 0;
    if (++s->video >= s->maxFrames && s->maxFrames > 0) {
        std::lock_guard<std::mutex> g(s->m);
        s->cv.notify_all();
    }
    return 0;
}

std::int32_t onAudio(void* u, void*, void*, std::int32_t len)
{
    auto* s = static_cast<StreamState*>(u);
    ++s->audio;
    s->bytes += len > 0 ? len : 0;
    return 0;
}

std::int32_t onEvent(void* u, std::int32_t event, std::int32_t channel)
{
    auto* s = static_cast<StreamState*>(u);
    std::lock_guard<std::mutex> g(s->m);
    std::cout << "event=" << event << " channel=" << channel << std::endl;
    if (event != kEventStarted) {
        s->ended = true;
        s->cv.notify_all();
    }
    return 0;
}

int defaultTransport(const std::string& url)
{
    const std::string scheme = url.substr(0, url.find("://"));
    if (scheme == "rhttp" || scheme == "file")
        return kTransportHttpTunnel;
    if (scheme == "http" || scheme == "snaphttp")
        return kTransportHttp;
    return kTransportUnicast;
}

int runStream(Args& args)
{
    bool missing = false;
    const auto client = takeOption(args, "client", &missing);
    const auto transport = takeOption(args, "transport", &missing);
    const auto user = takeOption(args, "user", &missing);
    const auto password = takeOption(args, "password", &missing);
    const auto frames = takeOption(args, "frames", &missing);
    const auto seconds = takeOption(args, "seconds", &missing);
    const auto outFile = takeOption(args, "out", &missing);
    if (missing || args.size() != 1)
        return usage("stream");
    const std::string url = args[0];
    int brand = url.rfind("file://", 0) == 0 ? kBrandFile : kBrandGeneric;
    int type = defaultTransport(url);
    int maxFrames = 0;
    int limit = 10;
    const struct {
        const char* name;
        const std::optional<std::string>& text;
        long lowest;
        int& value;
    } numbers[] = {{"client", client, INT_MIN, brand},
                   {"transport", transport, INT_MIN, type},
                   {"frames", frames, 0, maxFrames},
                   {"seconds", seconds, 0, limit}};
    for (const auto& n : numbers) {
        if (!optionInt(n.text, n.lowest, INT_MAX, n.value)) {
            std::cerr << "mrvtool: --" << n.name << " takes a whole number, got '" << *n.text << "'\n";
            return usage("stream");
        }
    }
    MRV_Drevanta* d = CreateDrevanta(brand, type);
    if (!d)
        return fail("no stream client for client code " + std::to_string(brand) + " and transport "
                    + std::to_string(type) + "; check --client and --transport");
    StreamState state;
    state.maxFrames = maxFrames;
    if (outFile) {
        state.out = std::fopen(outFile->c_str(), "wbe");
        if (!state.out) {
            DeleteDrevanta(d);
            return fail("cannot write " + *outFile);
        }
    }
    d->SetStreamControl(onEvent, &state);
    d->SetVideoRecivedCallback(onVideo, &state);
    d->SetAudioRecivedCallback(onAudio, &state);
    int rc = 0;
    if (!d->Connect(url.c_str(), nullptr, user ? user->c_str() : nullptr, password ? password->c_str() : nullptr,
                    kFlagVideo | kFlagAudio, 5000)) {
        rc = fail("could not connect to the stream; check the address, the credentials and --transport");
    } else {
        d->Start();
        std::unique_lock<std::mutex> l(state.m);
        state.cv.wait_for(l, std::chrono::seconds(limit), [&] {
            return state.ended || (state.maxFrames > 0 && state.video >= state.maxFrames);
        });
    }
    _Drevantamproperties p{};
    d->GetProperties(&p);
    d->Disconnect();
    DeleteDrevanta(d);
    if (state.out)
        std::fclose(state.out);
    if (rc != 0)
        return rc;
    std::cout << "samples=" << state.video + state.audio << " video=" << state.video << " audio=" << state.audio
              << " vcodec=" << p.vcodec << " acodec=" << p.acodec << " bytes=" << state.bytes << std::endl;
    return 0;
}

Registrar reg({"stream",
               "stream [--client CODE] [--transport N] [--user U --password -] [--frames N] [--seconds S] "
               "[--out FILE] CONNECTION_STRING",
               "connect a stream client and count what arrives", runStream});

} // namespace
} // namespace mrv::tool
