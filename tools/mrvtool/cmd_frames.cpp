// mrvtool frames / decode: a stream client and its parser, as the camera
// control joins them.
//   frames [stream options] [--out FILE] URL
//       writes whole frames as delivered (Annex-B for H.264, JPEG images back
//       to back) and prints frames=N keyframes=N vcodec=NAME width=W height=H
//   decode [stream options] [--snapshot PNG] URL
//       the same through the decoder library; prints decoded=N width=W
//       height=H and writes the last picture as PNG
// Stream options as mrvtool stream: --client CODE (default 6, 12 for file
// URLs), --transport N (default by the URL's scheme), --user U, --password -,
// --frames N (stop after N frames), --seconds S (default 10); and
// --buffering (paced delivery).
#include "Command.h"

#include "mrv/drevanta/Drevanta.h"
#include "mrv/pellworth/MRV_Pellworth.h"
#include "mrv/pellworth/SonyH263Pellworth.h"
#include "mrv/pesgrove/Pesgrove.h"
#include "mrv/pesgrove/Snapshot.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace mrv::tool {
namespace {

namespace pg = mrv::pesgrove;

// Names the parser's sample format for the vcodec= line. 5, the value a Session starts with, is
// among those shown as unknown.
const char* codecName(int format)
{
    switch (format) {
    case 0: return "jpeg";
    case 1: return "mpeg4";
    case 2: return "h263";
    case 3: return "h264";
    case 4: return "mxpeg";
    case 6: return "mpeg2";
    case 7: return "h265";
    default: return "unknown";
    }
}

// The state shared by runStream, which waits, and onFrame, which is called for each frame. The
// lock covers the counters, the picture and the decoder while frames arrive. The parser, the
// format and the limits are set before the client starts and only read after that.
struct Session {
    pellworth::MRV_Pellworth* parser = nullptr;
    int format = 5;
    bool decodeAll = false;
    // 0 means no limit.
    long maxFrames = 0;
    FILE* out = nullptr;
    std::mutex lock;
    std::condition_variable changed;
    long frames = 0, keyframes = 0, decoded = 0;
    // Kept as a flag because a frame callback has no way to return an error; runStream reports it
    // once the stream is closed.
    bool writeFailed = false;
    pg::MRV_Pesgrove* decoder = nullptr;
    pg::FrameHeader header{};
    std::vector<std::uint8_t> picture;
    // True once a decoder has given a picture width, which ends the decoding that the frames
    // command does only to learn the size.
    bool sized = false;

    // Sets the decoder up from `frame`; false when it refuses.
    bool setUp(const std::uint8_t* frame, int length)
    {
        // Created once and then set up again in place, so a later call from decode() keeps the
        // same decoder.
        if (!decoder)
            decoder = pg::CreatePesgrove(format);
        if (!decoder || decoder->Initialize(frame, length, pg::kColourRGB32, 0, 0) != 0)
            return false;
        decoder->GetFrameHeader(&header);
        // The buffer may move here, so the decoder must be given its address again before the next
        // picture.
        picture.assign(header.biSizeImage, 0);
        sized = header.biWidth > 0;
        return true;
    }
    void decode(const std::uint8_t* frame, int length)
    {
        // If an earlier set-up failed after the decoder was created, the decoder exists but the
        // picture is still empty. This test then lets the frame through, and the loop below tries
        // the set-up again.
        if (!decoder && !setUp(frame, length))
            return;
        // At most one repeat for each frame. A -2, or a picture buffer that is still empty, sets
        // the decoder up from this very frame and decodes it again; another error code drops the
        // frame. A second -2 sets up once more, but the frame is then given up, uncounted, and the
        // next one gets its turn.
        for (int attempt = 0; attempt < 2; ++attempt) {
            decoder->SetOutputBuffer(picture.data(), 0);
            const int rc = picture.empty() ? -2 : decoder->Decode(frame, length);
            if (rc == 0) {
                ++decoded;
                return;
            }
            if (rc != -2 || !setUp(frame, length))
                return;
        }
    }
};

void onFrame(void* user, void* data, int length, int)
{
    auto* s = static_cast<Session*>(user);
    // Starts as neither configuration nor intra, so a frame whose type is not filled in does not
    // count as a key frame.
    int type = 2;
    s->parser->GetCurrentSampleInfo(&type, nullptr);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::lock_guard g(s->lock);
    // Tested under the lock, since frames can still come between the last one wanted and the stop.
    // With --frames 5 a sixth is neither counted, written nor decoded.
    if (s->maxFrames > 0 && s->frames >= s->maxFrames)
        return; // enough: the rest is left out
    ++s->frames;
    // The parsers' frame types mean "configuration" (0) and "intra" (1) for
    // most codecs; H.263's are intra and inter, so its pictures are typed
    // from their own header.
    const bool key = s->format == 2 ? pellworth::SonyH263Pellworth::PictureType(bytes, length) == 1
                                    : type == 0 || type == 1;
    if (key)
        ++s->keyframes;
    if (s->out && std::fwrite(bytes, 1, static_cast<std::size_t>(length), s->out) != static_cast<std::size_t>(length))
        s->writeFailed = true;
    // The decode command decodes every frame. The frames command decodes only until the size is
    // known, because width= and height= are taken from the decoder's header.
    if (s->decodeAll || !s->sized)
        s->decode(bytes, length);
    s->changed.notify_all();
}

// Set by the control callback, which does not take the session's lock, hence atomic. It is global
// because the callback gets no session, and so must be cleared at the start of each run.
std::atomic<bool> g_streamEnded{false};
std::int32_t onControl(void*, std::int32_t event, std::int32_t)
{
    if (event == drevanta::kEventStopped || event == drevanta::kEventError || event == drevanta::kEventRemoteStopped)
        g_streamEnded = true;
    return 0;
}

// Leaves `value` alone when the option is absent, so the caller's default stands. `bad` is only
// ever set, never cleared, which lets several calls share one flag that is tested at the end. True
// means only that a text was there, not that it was a number.
bool takeInt(Args& args, const char* name, int& value, bool& bad)
{
    bool missing = false;
    const auto text = takeOption(args, name, &missing);
    if (missing) {
        bad = true;
        return false;
    }
    if (!text)
        return false;
    try {
        std::size_t used = 0;
        value = std::stoi(*text, &used);
        // stoi stops at the first character that is no digit: "12x" gives 12 with used = 2 of 3,
        // and is refused here. A text without a number, or one too large for int, throws and is
        // caught below.
        if (used != text->size())
            bad = true;
    } catch (...) {
        bad = true;
    }
    return true;
}

int runStream(Args& args, bool decodeAll)
{
    const char* command = decodeAll ? "decode" : "frames";
    bool bad = false, missing = false;
    int brand = 0, transport = 0, maxFrames = 0, seconds = 10;
    takeInt(args, "client", brand, bad);
    takeInt(args, "transport", transport, bad);
    takeInt(args, "frames", maxFrames, bad);
    takeInt(args, "seconds", seconds, bad);
    const auto user = takeOption(args, "user", &missing);
    const auto password = takeOption(args, "password", &missing);
    // An option of the other command is not taken out, so it stays in args and the count below
    // refuses it: decode has no --out and frames has no --snapshot.
    const auto outPath = decodeAll ? std::nullopt : takeOption(args, "out", &missing);
    const auto snapshot = decodeAll ? takeOption(args, "snapshot", &missing) : std::nullopt;
    const bool buffering = takeFlag(args, "buffering");
    if (bad || missing || args.size() != 1 || seconds <= 0 || maxFrames < 0)
        return usage(command);
    const std::string url = args[0];
    // Without "://" the find gives npos and the whole text becomes the scheme. It then matches
    // none of the names below and gets the generic client with unicast.
    const std::string scheme = url.substr(0, url.find("://"));
    // 0 stands for not given, here and for the transport, so a default is chosen only where the
    // user named none. An rtsp address gets the generic client over unicast, an rhttp one the same
    // client through the HTTP tunnel.
    if (brand == 0)
        brand = scheme == "file" ? drevanta::kBrandFile : drevanta::kBrandGeneric;
    if (transport == 0)
        transport = scheme == "rhttp" || scheme == "file" ? drevanta::kTransportHttpTunnel
            : scheme == "http" || scheme == "snaphttp"    ? drevanta::kTransportHttp
                                                          : drevanta::kTransportUnicast;

    drevanta::MRV_Drevanta* client = drevanta::CreateDrevanta(brand, transport);
    if (!client)
        return fail("no stream client for client code " + std::to_string(brand) + " and transport "
                    + std::to_string(transport) + "; check --client and --transport");
    Session s;
    s.decodeAll = decodeAll;
    s.maxFrames = maxFrames;
    if (outPath) {
        // Opened before connecting, so a path that cannot be written is reported without any
        // contact with the camera. The client already exists and has to be deleted on this way
        // out.
        s.out = std::fopen(outPath->c_str(), "wb");
        if (!s.out) {
            drevanta::DeleteDrevanta(client);
            return fail("cannot write " + *outPath);
        }
    }
    // Cleared before the callback is installed; afterwards it could wipe out an end that was
    // already reported.
    g_streamEnded = false;
    client->SetStreamControl(onControl, nullptr);
    int rc = 0;
    const int bound = pellworth::ConnectPellworth(client, url.c_str(), nullptr, user ? user->c_str() : nullptr,
                                                  password ? password->c_str() : nullptr, drevanta::kFlagVideo, 10000,
                                                  buffering ? 1 : 0, &s.parser);
    if (bound == pellworth::kStreamNotConnected) {
        rc = fail("cannot connect to the stream (check the URL, the credentials and that the camera is reachable)");
    } else if (bound == pellworth::kStreamNoVideo) {
        rc = fail("the stream carries no video; check the URL");
    } else if (bound != pellworth::kStreamBound) {
        drevanta::_Drevantamproperties props{};
        client->GetProperties(&props);
        rc = fail("no parser for stream kind " + std::to_string(props.streamkind) + " codec "
                  + std::to_string(props.vcodec));
    } else {
        // The format and the callback must be in place before Start, because the first frame
        // already needs both the format and the parser.
        s.format = s.parser->GetSampleFormat();
        s.parser->SetOnNewSampleCallBack(onFrame, &s);
        client->Start();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        std::unique_lock g(s.lock);
        // The wait gives up the lock so that onFrame can work, and takes it back for the test. New
        // frames wake it at once. The end of the stream does not notify, so it is noticed within
        // the 100 ms limit, as is the deadline.
        while (!g_streamEnded && (maxFrames == 0 || s.frames < maxFrames) && std::chrono::steady_clock::now() < deadline)
            s.changed.wait_for(g, std::chrono::milliseconds(100));
        // Released before the stop: a frame on its way needs this lock to finish, and stopping
        // with the lock held could leave both sides waiting for each other.
        g.unlock();
        s.parser->Stop();
    }
    // Failed connections come through here too, which is why rc is only looked at afterwards. The
    // parser goes before the client it was bound to.
    client->Disconnect();
    pellworth::DeletePellworth(s.parser);
    drevanta::DeleteDrevanta(client);
    // Buffered data may reach the disk only at the close, so a full disk can show up here for the
    // first time.
    if (s.out && std::fclose(s.out) != 0)
        s.writeFailed = true;
    if (rc != 0) {
        pg::DeleteDecoder(s.decoder);
        return rc;
    }
    // Only an open output file can set the flag, so outPath holds a value here.
    if (s.writeFailed) {
        pg::DeleteDecoder(s.decoder);
        return fail("cannot write " + *outPath);
    }
    if (decodeAll) {
        print("decoded", s.decoded);
    } else {
        print("frames", s.frames);
        print("keyframes", s.keyframes);
        print("vcodec", codecName(s.format));
    }
    // The header starts as zeros, so both sizes are 0 when no decoder could be set up.
    print("width", s.header.biWidth);
    print("height", s.header.biHeight);
    bool snapshotFailed = false;
    if (snapshot) {
        // Without a decoded picture the buffer is empty or all zeros, so nothing is saved. The
        // counters are already printed by then and stay visible when the snapshot fails.
        snapshotFailed = s.decoded == 0
            || !pg::SavePng(*snapshot, s.picture.data(), s.header.biWidth, s.header.biHeight,
                            pg::DefaultPitch(pg::kColourRGB32, s.header.biWidth), pg::kColourRGB32);
    }
    pg::DeleteDecoder(s.decoder);
    if (snapshotFailed)
        return fail("no picture to write to " + *snapshot);
    return 0;
}

// A registered function gets the arguments alone; this one and runDecode add the choice that
// runStream needs.
int runFrames(Args& args)
{
    return runStream(args, false);
}

int runDecode(Args& args)
{
    return runStream(args, true);
}

Registrar framesCommand({"frames",
                         "frames [--client CODE] [--transport N] [--user U --password -] [--frames N] [--seconds S] "
                         "[--buffering] [--out FILE] CONNECTION_STRING",
                         "whole frames of a camera stream through its parser", runFrames});
Registrar decodeCommand({"decode",
                         "decode [--client CODE] [--transport N] [--user U --password -] [--frames N] [--seconds S] "
                         "[--buffering] [--snapshot PNG] CONNECTION_STRING",
                         "decoded pictures of a camera stream", runDecode});

} // namespace
} // namespace mrv::tool
