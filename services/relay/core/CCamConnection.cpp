/*
 * Runs one camera source: Run connects the streaming client, creates the parsers, reports success
 * and then sleeps until stop_ is set. Meanwhile the static callbacks receive stream events and
 * samples, with the object as their user pointer, and pass them on under its slot. Video frames
 * are classified on the way, and the first suitable one supplies the stored configuration prefix.
 * Failed starts and normal stops both end in Teardown, which silences the parsers before deleting
 * anything and finally posts the slot to the manager.
 */
#include "CCamConnection.h"

#include "CConnectionManager.h"
#include "Hobrisk.h"

#include "mrv/pellworth/MRV_Pellworth.h"
#include "mrv/url/Url.h"

#include <sched.h>

#include <chrono>
#include <cstring>

namespace mrv::relay {
namespace {

// First position at or after `start` where `pattern` lies whole inside the data.
long findPattern(const unsigned char* data, int size, const unsigned char* pattern, int patternLength, int start)
{
    for (int i = start; i + patternLength <= size; ++i)
        if (std::memcmp(data + i, pattern, patternLength) == 0)
            return i;
    return -1;
}

constexpr unsigned char kStart3[] = {0, 0, 1};

// H.264 NAL units: the position of each header byte after a start code of
// three or four bytes.
long nextNalHeader(const unsigned char* frame, int size, int from)
{
    const long pos = findPattern(frame, size, kStart3, 3, from);
    // A start code at the very end counts as none, so the returned index can be read: 00 00 01 65
    // gives 3, 00 00 01 alone gives -1.
    return pos < 0 || pos + 3 >= size ? -1 : pos + 3;
}

// Start of the start code that precedes the NAL header at `header`.
long startCodeOf(const unsigned char* frame, long header)
{
    // For 00 00 00 01 67 the header is at 4 and the start code at 0; for 00 00 01 67 they are at 3
    // and 0.
    return header >= 4 && frame[header - 4] == 0 ? header - 4 : header - 3;
}

} // namespace

CCamConnection::CCamConnection(const CamRequestRecord& request) : request_(request) {}

CCamConnection::~CCamConnection()
{
    // The event lets Run leave its wait before the base class stops the worker.
    Stop();
    CGenericWorker::Stop();
}

bool CCamConnection::Stop()
{
    // This only signals; the disconnecting and deleting is done by Run itself in Teardown.
    debugLine("Stop event set");
    stop_.set();
    return true;
}

std::string CCamConnection::Prefix() const
{
    std::lock_guard<std::mutex> g(configLock_);
    return prefix_;
}

// Gives 1 for a frame with configuration data, 2 for an intra picture, 3 for a predicted one, 0
// for codec 28 and -1 when undecided. The minimum of 10 bytes keeps the fixed reads up to f[7]
// inside the frame.
int CCamConnection::Classify(int codec, const unsigned char* f, int size)
{
    if (size < 10)
        return -1;
    switch (codec) {
    case 28:
        return 0;
    case 29: {
        if (f[3] == 0xB0 || f[3] == 0x20)
            return 1;
        static constexpr unsigned char vop[] = {0, 0, 1, 0xB6};
        const long pos = findPattern(f, size, vop, 4, 0);
        if (pos < 0 || pos + 4 >= size)
            return -1;
        // The top two bits after the start code hold the picture type: 0x10 gives 0, an intra
        // picture, and 0x56 gives 1, a predicted one. Other types stay undecided.
        const int kind = f[pos + 4] >> 6;
        return kind == 0 ? 2 : kind == 1 ? 3 : -1;
    }
    case 30: {
        const unsigned char b = f[4];
        if ((b & 0x1C) != 0x1C)
            return (b & 0x02) ? 3 : 2;
        // All three format bits set means an extended header, as in H.263. The value u straddles
        // two bytes: low bits 00 in f[4] and 0x80 in f[5] make 1. Only then does an optional part
        // come first, which moves the picture type from f[5] to f[7].
        const int u = ((b & 3) << 1) | (f[5] >> 7);
        if (u == 1)
            return (f[7] & 0x1C) ? 3 : 2;
        return (f[5] & 0x70) ? 3 : 2;
    }
    case 31:
    case 34: {
        // The NAL unit type is five bits: with four, type 21 would read as
        // an IDR picture.
        for (long h = nextNalHeader(f, size, 0); h >= 0; h = nextNalHeader(f, size, static_cast<int>(h))) {
            // The first deciding unit wins: 0x67 is type 7, a parameter set, 0x65 is 5, an IDR
            // slice, and 0x41 is 1, another slice. Units such as type 6 or 9 are passed over.
            const int type = f[h] & 0x1F;
            if (type == 7)
                return 1;
            if (type == 5)
                return 2;
            if (type >= 1 && type < 5)
                return 3;
        }
        return -1;
    }
    case 43: {
        if (f[3] == 0xB3)
            return 1;
        static constexpr unsigned char pic[] = {0, 0, 1, 0};
        const long pos = findPattern(f, size, pic, 4, 0);
        if (pos < 0 || pos + 5 >= size)
            return -1;
        // The type sits in three bits below the two last bits of the picture number: 0x08 gives 1
        // (intra) and 0x10 gives 2 (predicted).
        const int type = (f[pos + 5] >> 3) & 7;
        return type == 1 ? 2 : type == 2 ? 3 : -1;
    }
    default:
        return -1;
    }
}

// Copies the bytes a decoder needs ahead of the first picture into `out`. Where the frame does not
// begin as expected, it is mostly taken whole. False leaves `out` untouched, so a later frame can
// still supply the prefix.
bool CCamConnection::ExtractPrefix(int codec, const unsigned char* f, int size, std::string& out)
{
    const auto take = [&](long length) {
        out.assign(reinterpret_cast<const char*>(f), static_cast<std::size_t>(length));
        return true;
    };
    if (codec == 29) {
        if (size < 4 || f[0] != 0 || f[1] != 0 || f[2] != 1)
            return take(size);
        static constexpr unsigned char vop[] = {0, 0, 1, 0xB6};
        static constexpr unsigned char vos[] = {0, 0, 1, 0xB0};
        if (f[3] == 0xB0 || f[3] == 0x01) {
            const long pos = findPattern(f, size, vop, 4, 0);
            return take(pos < 0 ? size : pos);
        }
        if (f[3] == 0xB2) {
            const long start = findPattern(f, size, vos, 4, 0);
            const long pos = start < 0 ? -1 : findPattern(f, size, vop, 4, static_cast<int>(start));
            return pos < 0 ? false : take(pos);
        }
        return take(size);
    }
    if (codec == 31 || codec == 34) {
        // Everything before the first picture slice: the parameter sets.
        if (size < 4 || findPattern(f, size, kStart3, 3, 0) > 1)
            return take(size);
        for (long h = nextNalHeader(f, size, 0); h >= 0; h = nextNalHeader(f, size, static_cast<int>(h))) {
            const int type = f[h] & 0x1F;
            // With the slice's start code at offset 30, the 30 bytes before it are taken; a slice
            // at the very start has nothing before it to save.
            if (type >= 1 && type <= 5)
                return startCodeOf(f, h) > 0 ? take(startCodeOf(f, h)) : false;
        }
        return false;
    }
    return take(size);
}

void CCamConnection::Disconnected(int code)
{
    if (discCb_ && slot_ != -1)
        discCb_(discUser_, slot_, code);
}

std::int32_t CCamConnection::StreamControl(void* user, std::int32_t event, std::int32_t channel)
{
    auto* self = static_cast<CCamConnection*>(user);
    debugLine("Stream Control");
    // Events of other channels do not end the connection.
    if (channel != drevanta::kChannelVideo)
        return 0;
    switch (event) {
    case drevanta::kEventStarted:
        debugLine("Start %d", self->slot_.load());
        self->startTime_ = std::time(nullptr);
        break;
    case drevanta::kEventStopped:
        self->BlankUrl();
        debugLine("Stop %d", self->slot_.load());
        self->Disconnected(1);
        break;
    case drevanta::kEventError:
        self->BlankUrl();
        self->Disconnected(1);
        debugLine("ERROR4 %d", self->slot_.load());
        break;
    case drevanta::kEventRemoteStopped:
        // A snapshot request stays up when the remote side stops.
        if (!self->request_.snapshot) {
            self->BlankUrl();
            debugLine("Remote Stop %d", self->slot_.load());
            self->Disconnected(1);
        }
        break;
    default:
        break;
    }
    return 0;
}

void CCamConnection::VideoSample(void* user, void* data, int length, int timeValue)
{
    auto* self = static_cast<CCamConnection*>(user);
    self->lastSample_ = std::time(nullptr);
    // Gives up once stop_ is set. Teardown holds this mutex while it stops the parsers, so waiting
    // without end here could block both threads.
    if (!lockUnlessStopped(self->frameMutex_, self->stop_))
        return;
    std::lock_guard<std::timed_mutex> g(self->frameMutex_, std::adopt_lock);
    const auto* frame = static_cast<const unsigned char*>(data);
    const int codec = self->vcodec_.load();
    int type = Classify(codec, frame, length);
    {
        std::lock_guard<std::mutex> c(self->configLock_);
        // Done once per connection. Codec 29 must show a configuration frame, while the other four
        // may carry the data in front of an intra or undecided picture; that frame is then passed
        // on as type 1.
        if (self->prefix_.empty()
            && (type == 1 || ((type == 2 || type == -1) && (codec == 30 || codec == 31 || codec == 34 || codec == 43)))) {
            if (ExtractPrefix(codec, frame, length, self->prefix_))
                type = 1;
        }
    }
    if (self->frameCb_ && self->slot_ != -1) {
        // configLock_ is released by now, so the callback can call Prefix without locking itself
        // out; the frame mutex is still held.
        self->frameCb_(self->frameUser_, self->slot_, static_cast<const char*>(data), length, type, timeValue);
        sched_yield();
    }
}

void CCamConnection::AudioSample(void* user, const void* data, int length, int timeValue)
{
    auto* self = static_cast<CCamConnection*>(user);
    self->lastSample_ = std::time(nullptr);
    // Shares the video path's mutex, so audio and video callbacks of one source never overlap.
    if (!lockUnlessStopped(self->frameMutex_, self->stop_))
        return;
    std::lock_guard<std::timed_mutex> g(self->frameMutex_, std::adopt_lock);
    if (self->audioCb_ && self->slot_ != -1) {
        self->audioCb_(self->audioUser_, self->slot_, static_cast<const char*>(data), length, self->acodec_.load(),
                       timeValue);
        sched_yield();
    }
}

int CCamConnection::Run()
{
    const std::uint32_t flags = request_.sourceAudio == 1 ? 3 : 2;
    startTime_ = std::time(nullptr);
    // The log lines use this form; Connect gets the full URL.
    const std::string shownUrl = url::withoutCredentials(request_.url);
    client_ = drevanta::CreateDrevanta(request_.brandCode, request_.transport);
    if (!client_) {
        BlankUrl();
        connecting_ = true;
        Disconnected(1);
        Teardown();
        return 0;
    }
    drevanta::_Drevantamproperties props{};
    client_->GetProperties(&props);
    client_->SetStreamControl(&CCamConnection::StreamControl, this);
    client_->SetHTTPProxy(request_.proxy.c_str());
    connecting_ = true;
    debugLine("Connecting %s", shownUrl.c_str());
    char audioUrl[2] = {0};
    if (!client_->Connect(request_.url.c_str(), audioUrl, request_.user.c_str(), request_.password.c_str(), flags,
                          60000)) {
        debugLine("Connect ERROR %s", shownUrl.c_str());
        BlankUrl();
        // The owner hears of the failure before Teardown, which ends by posting the slot as
        // finished.
        Disconnected(1);
        Teardown();
        return 0;
    }
    debugLine("Connected %s", shownUrl.c_str());
    if (!client_->IsVideoEnabled()) {
        BlankUrl();
        Disconnected(1);
        debugLine("ERROR 2 %d", slot_.load());
        Teardown();
        return 0;
    }
    parser_ = pellworth::CreatePellworth(client_);
    // Read again now that the camera is connected. The codecs must be stored before the sample
    // callbacks are set, since VideoSample classifies by them.
    client_->GetProperties(&props);
    vcodec_ = props.vcodec;
    acodec_ = props.acodec;
    if (client_->IsAudioEnabled())
        audioParser_ = hobrisk::CreateHobrisk(client_);
    if (!parser_) {
        BlankUrl();
        Disconnected(1);
        debugLine("ERROR 3 %d", slot_.load());
        Teardown();
        return 0;
    }
    parser_->SetOnNewSampleCallBack(&CCamConnection::VideoSample, this);
    // Audio is optional: without its parser the stream goes on with video alone.
    if (audioParser_)
        audioParser_->SetOnNewSampleCallBack(&CCamConnection::AudioSample, this);
    // Code 0 reports success through the same callback that carries 1 for an end or failure, and
    // it goes out before streaming is started.
    Disconnected(0);
    client_->Start();
    // The worker sleeps here for the life of the stream, whose work is done in the callbacks.
    stop_.wait();
    connecting_ = false;
    Teardown();
    return 0;
}

void CCamConnection::Teardown()
{
    BlankUrl();
    connecting_ = false;
    debugLine("Finish CamConnection %d", slot_.load());
    // Start failures arrive without the event set. It must be set before the frame mutex is taken,
    // so that sample callbacks waiting for that mutex give up.
    stop_.set();
    {
        // Waits for a sample callback in progress to finish and keeps the next one out while the
        // parsers and the client are stopped.
        std::lock_guard<std::timed_mutex> g(frameMutex_);
        if (parser_) {
            debugLine("Stopping parser");
            parser_->Stop();
            debugLine("Parser stopped");
        }
        if (audioParser_)
            audioParser_->Stop();
        if (client_) {
            debugLine("Disconnecting streamer");
            client_->Disconnect();
            debugLine("Streamer disconnected");
        }
    }
    // Deleted outside the frame mutex: a parser's delivery thread may be
    // waiting for it and must see the stop first.
    if (parser_) {
        pellworth::DeletePellworth(parser_);
        parser_ = nullptr;
        debugLine("Parser deleted");
    }
    if (audioParser_) {
        hobrisk::DeleteHobrisk(audioParser_);
        audioParser_ = nullptr;
        debugLine("Audio Parser deleted");
    }
    // Deleted after both parsers, which were created on it.
    if (client_) {
        drevanta::DeleteDrevanta(client_);
        client_ = nullptr;
        debugLine("Streamer deleted");
    }
    if (auto* manager = CConnectionManager::Instance()) {
        // The finish is posted only after the slot's clients have gone, when no parser is left to
        // deliver to them.
        manager->WaitCamClientsGone(slot_);
        manager->Post(CConnectionManager::kMsgCamFinished, slot_);
    }
    debugLine("Worker stopped");
}

} // namespace mrv::relay
