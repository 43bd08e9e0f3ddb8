// mrvtool motion [--client CODE] [--transport N] [--user U] [--password -]
//                [--timeout MS] [--seconds S] CONNECTION_STRING
// Receives a camera stream, decodes it and runs the motion detection filter
// with its default properties over the whole picture; prints one level=N
// line per second (the highest level of that second) and max=N at the end.
// The stream options are those of `mrvtool stream`.
#include "Command.h"

#include "mrv/drevanta/Drevanta.h"
#include "mrv/fennimore/MRV_FIMotDetection.h"
#include "mrv/fennimore/MRV_Fennimore.h"
#include "mrv/pellworth/MRV_Pellworth.h"
#include "mrv/pesgrove/Pesgrove.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace mrv::tool {
namespace {

namespace drv = mrv::drevanta;
namespace fen = mrv::fennimore;
namespace pes = mrv::pesgrove;
namespace pel = mrv::pellworth;

// Decodes the parser's frames into the filter chain (on the parser's
// delivery thread) and collects the motion levels.
struct MotionPipeline {
    pes::MRV_Pesgrove* decoder = nullptr;
    int format = 5;
    bool ready = false;
    fen::MRV_Fennimore chain;
    fen::MRV_FIMotDetection motion;
    std::vector<std::uint8_t> picture;
    std::mutex lock;
    float secondMax = -1.0f;
    float overallMax = 0.0f;
    std::atomic<int> frames{0};
    std::atomic<int> errors{0};
    std::atomic<bool> stopped{false};

    ~MotionPipeline()
    {
        if (decoder != nullptr)
            pes::DeleteDecoder(decoder);
    }

    static int onLevel(void* user, void* data, int length)
    {
        auto* self = static_cast<MotionPipeline*>(user);
        if (length < static_cast<int>(sizeof(fen::MotionRecord)))
            return 0;
        fen::MotionRecord rec;
        std::memcpy(&rec, data, sizeof rec);
        std::lock_guard guard(self->lock);
        self->secondMax = std::max(self->secondMax, rec.level);
        self->overallMax = std::max(self->overallMax, rec.level);
        return 0;
    }

    bool setUp(const void* data, int length)
    {
        decoder = pes::CreatePesgrove(format);
        if (decoder == nullptr)
            return false;
        decoder->SetLumaOnly(true); // the motion filter reads nothing else
        if (decoder->Initialize(data, length, pes::kColourYV12, 0, 0) != 0)
            return false;
        pes::FrameHeader header{};
        decoder->GetFrameHeader(&header);
        chain.AddFilter(&motion);
        chain.SetMetaDataCallback(onLevel, this);
        if (chain.Initialize(&header) != 0)
            return false;
        picture.assign(static_cast<std::size_t>(header.biWidth) * header.biHeight * 3 / 2 + 64, 0);
        chain.SetDestination(picture.data());
        return true;
    }

    static void onFrame(void* user, void* data, int length, int /*timestampMs*/)
    {
        auto* self = static_cast<MotionPipeline*>(user);
        if (self->stopped)
            return;
        if (!self->ready) {
            if (self->decoder != nullptr) {
                pes::DeleteDecoder(self->decoder);
                self->decoder = nullptr;
            }
            self->chain.RemoveFilter(&self->motion);
            self->ready = self->setUp(data, length);
            if (!self->ready) {
                ++self->errors;
                return;
            }
        }
        self->decoder->SetOutputBuffer(self->chain.GetPTR(), 0);
        self->decoder->SetOutputPitch(self->chain.GetPitch());
        const int rc = self->decoder->Decode(data, length);
        if (rc == -2) {
            self->ready = false; // the picture format changed: set up again
            return;
        }
        if (rc != 0) {
            ++self->errors;
            return;
        }
        self->chain.Transform();
        ++self->frames;
    }
};

struct ClientDeleter {
    void operator()(drv::MRV_Drevanta* c) const { drv::DeleteDrevanta(c); }
};
struct ParserDeleter {
    void operator()(pel::MRV_Pellworth* p) const { pel::DeletePellworth(p); }
};

std::atomic<int> g_lastEvent{0};

std::int32_t onStreamEvent(void* /*user*/, std::int32_t event, std::int32_t channel)
{
    if (channel == drv::kChannelVideo)
        g_lastEvent = event;
    return 0;
}

// The transport a connection string implies, as `mrvtool stream` picks it.
int defaultTransport(const std::string& url)
{
    const std::string scheme = url.substr(0, url.find("://"));
    if (scheme == "rhttp" || scheme == "file")
        return drv::kTransportHttpTunnel;
    if (scheme == "http" || scheme == "snaphttp")
        return drv::kTransportHttp;
    return drv::kTransportUnicast;
}

int runMotion(Args& args)
{
    bool missing = false;
    const auto brandText = takeOption(args, "client", &missing);
    const auto transportText = takeOption(args, "transport", &missing);
    const auto user = takeOption(args, "user", &missing);
    const auto password = takeOption(args, "password", &missing);
    const auto timeoutText = takeOption(args, "timeout", &missing);
    const auto secondsText = takeOption(args, "seconds", &missing);
    if (missing || args.size() != 1)
        return usage("motion");
    const std::string url = args[0];
    int brand = url.rfind("file://", 0) == 0 ? drv::kBrandFile : drv::kBrandGeneric;
    int seconds = 10;
    int timeout = 10000;
    int transport = defaultTransport(url);
    if (brandText && !parseInt(*brandText, 0, 1000, brand))
        return fail("--client takes a stream client code, got '" + *brandText + "'");
    if (transportText && !parseInt(*transportText, 1, 5, transport))
        return fail("--transport takes 1 to 5 (multicast, unicast, interleaved, HTTP tunnel, HTTP), got '" +
                    *transportText + "'");
    if (secondsText && !parseInt(*secondsText, 1, 86400, seconds))
        return fail("--seconds takes 1 to 86400, got '" + *secondsText + "'");
    if (timeoutText && !parseInt(*timeoutText, 100, 600000, timeout))
        return fail("--timeout takes 100 to 600000 milliseconds, got '" + *timeoutText + "'");

    std::unique_ptr<drv::MRV_Drevanta, ClientDeleter> client(drv::CreateDrevanta(brand, transport));
    if (!client)
        return fail("no stream client for client code " + std::to_string(brand) + " and transport " +
                    std::to_string(transport) + "; check --client and --transport");
    client->SetStreamControl(onStreamEvent, nullptr);
    char audio[8] = "mute";
    pel::MRV_Pellworth* bound = nullptr;
    const int result = pel::ConnectPellworth(client.get(), url.c_str(), audio, user ? user->c_str() : nullptr,
                                             password ? password->c_str() : nullptr, drv::kFlagVideo, timeout, 0,
                                             &bound);
    std::unique_ptr<pel::MRV_Pellworth, ParserDeleter> parser(bound);
    if (result == pel::kStreamNotConnected)
        return fail("cannot connect to the stream; check the address, the credentials and that the camera is up");
    if (result != pel::kStreamBound) {
        drv::_Drevantamproperties props{};
        client->GetProperties(&props);
        client->Disconnect();
        if (result == pel::kStreamNoVideo)
            return fail("the stream carries no video; check the address");
        return fail("the stream's video format (codec " + std::to_string(props.vcodec) + ") has no parser");
    }
    MotionPipeline pipeline;
    pipeline.format = parser->GetSampleFormat();
    parser->SetOnNewSampleCallBack(MotionPipeline::onFrame, &pipeline);
    // As in the camera control, Start's result is not read: the clients do not
    // agree on it (some report a started stream with 0). A stream that does
    // not start shows as an error event or as no picture below.
    client->Start();
    const auto start = std::chrono::steady_clock::now();
    bool lost = false;
    for (int s = 1; s <= seconds; ++s) {
        std::this_thread::sleep_until(start + std::chrono::seconds(s));
        float level = -1.0f;
        {
            std::lock_guard guard(pipeline.lock);
            level = pipeline.secondMax;
            pipeline.secondMax = -1.0f;
        }
        if (level >= 0.0f)
            print("level", static_cast<long long>(std::lround(level)));
        const int event = g_lastEvent;
        if (event == drv::kEventError || event == drv::kEventRemoteStopped) {
            lost = true;
            break;
        }
    }
    pipeline.stopped = true;
    client->Disconnect();
    parser->Stop();
    parser.reset();
    client.reset();
    if (pipeline.frames == 0 && lost)
        return fail("cannot connect to the stream, or it ended at once; check the address, the credentials and "
                    "that the camera is up");
    if (pipeline.frames == 0)
        return fail("no picture was decoded from the stream (" + std::to_string(pipeline.errors.load()) +
                    " frames failed); check that it carries video");
    print("max", static_cast<long long>(std::lround(pipeline.overallMax)));
    return 0;
}

Registrar reg({"motion",
               "motion [--client CODE] [--transport N] [--user U] [--password -] [--timeout MS] [--seconds S] "
               "CONNECTION_STRING",
               "motion levels of a camera stream, one line a second", runMotion});

} // namespace
} // namespace mrv::tool
