#pragma once
// Stream parsers: turn the samples a stream client receives into whole
// compressed frames and deliver them one at a time, on a thread of their
// own and at the stream's pace, to a sink.
//
// A host connects a stream client and binds a parser to it with
// ConnectPellworth (or binds one to a connected client with CreatePellworth);
// the parser is fed by ReceiveSample on the client's receive thread, stopped
// by Stop and destroyed by DeletePellworth.
#include "mrv/pellworth/CSyncFrameBuffer.h"

#include <atomic>
#include <cstdint>
#include <thread>

namespace mrv::drevanta {
class MRV_Drevanta;
}

namespace mrv::pellworth {

// Frame sink: (user value, frame bytes, length, timestamp in ms). Called on
// the delivery thread; the bytes are valid only during the call.
using PellworthSink = void (*)(void* user, void* data, int length, int timestampMs);

class MRV_Pellworth {
public:
    MRV_Pellworth();
    MRV_Pellworth(const MRV_Pellworth&) = delete;
    MRV_Pellworth& operator=(const MRV_Pellworth&) = delete;
    virtual ~MRV_Pellworth();

protected:
    // Takes one frame from the buffer and delivers it: -1 buffer stopped,
    // 0 nothing delivered, 1 delivered.
    virtual int ParseSample();

public:
    // The type of the frame being delivered (0 configuration or
    // self-contained key frame, 1 key frame, 2+ dependent) and a null extra.
    virtual int GetCurrentSampleInfo(int* type, void** extra);
    // Consumes one sample; 1 when a frame was completed and stored.
    virtual int ReceiveSample(void* header, void* data, int length);
    virtual void SetOnNewSampleCallBack(PellworthSink sink, void* user);
    // On: while the buffer does not pace, each completed frame goes to the
    // sink at once on the receiving thread (the sink must then not block)
    // rather than through the delivery thread.
    void SetDirectDelivery(bool on);
    // (Re)starts the delivery thread.
    virtual int Initialize();
    virtual int Stop();
    // Decoder format code of the frames (5 unknown in the base).
    virtual int GetSampleFormat();
    virtual void SetUserSampleFormat(int format);

    // The stream client's video sink: passes samples on while not stopped.
    static std::int32_t _videocallback(void* user, void* header, void* data, std::int32_t length);

    // Stream parameters, set by the factories from the stream properties.
    void SetStreamParameters(int framesPerSecond, int clockRate, int payloadType, bool buffering);
    int ClockRate() const { return clock_rate_; }
    int FramesPerSecond() const { return fps_; }
    CSyncFrameBuffer& Buffer() { return buffer_; }

protected:
    static void _thread(MRV_Pellworth* self);
    static void _onnewsample(void*, void*, int, int) {}
    // Sets the stop event and waits for the delivery thread; every parser
    // calls it first in its destructor.
    void mt_destroy();
    void stopBufferAndJoin();
    // The shared delivery step of ParseSample: pulls a frame, sets the
    // reported type from it, calls the sink and releases the frame.
    int DeliverNext();
    // Reports one frame to the sink; false for an empty frame.
    bool Deliver(const CBufferedFrame& frame);
    virtual int ReportedType(const CBufferedFrame& frame) { return frame.type; }
    // The default buffer configuration: with a clock and buffering, collect
    // one second and pace by timestamps; else hand each frame over at once.
    void ConfigureDefault();
    // A free slot for the receive side; null (and the sample is dropped)
    // when none can be had.
    CBufferedFrame* TakeSlot();
    // Stops a running delivery thread (the buffer stops with it) / starts a
    // new one on a configured buffer.
    void StopDelivery();
    void StartDelivery();
    // The restart of every parser's Initialize: stop delivery, configure the
    // buffer, reuse or take the slot being filled, start delivery.
    void RestartWith(CBufferedFrame*& slot);
    // The buffer configuration of this parser's Initialize.
    virtual void ConfigureBuffer() { ConfigureDefault(); }

    std::thread thread_;
    std::atomic<bool> stop_{false};
    void* user_ = nullptr;
    PellworthSink sink_ = _onnewsample;
    int current_type_ = 0;
    void* current_extra_ = nullptr;
    int user_sample_format_ = 5;
    CSyncFrameBuffer buffer_;
    int payload_type_ = 0;
    int fps_ = 0;
    int clock_rate_ = 90000;
    int synthetic_step_ = 0;
    int next_synthetic_ = 1;
    bool buffering_ = false;
};

// The parser that suits the client's stream, configured from its
// properties, started and registered as its video sink; null when no parser
// suits the stream (the client is then left untouched).
MRV_Pellworth* CreatePellworth(drevanta::MRV_Drevanta* client);
MRV_Pellworth* CreatePellworth(drevanta::MRV_Drevanta* client, int buffering);
// How ConnectPellworth ended.
enum : int {
    kStreamBound = 1,        // connected, the parser receives the video
    kStreamNotConnected = 0, // Connect failed
    kStreamNoVideo = -1,     // connected, but the stream carries no video the client took
    kStreamNoParser = -2,    // connected, but no parser suits the stream's video
};
// The one way a host starts a stream: connects `client` (the arguments are
// those of MRV_Drevanta::Connect) and binds the parser that suits its video,
// started and registered as the client's video sink. `*parser` is set only
// with kStreamBound. The client stays connected whatever the result; the
// host starts it (Start) once its own sinks are in place.
int ConnectPellworth(drevanta::MRV_Drevanta* client, const char* url, char* audioUrl, const char* user,
                     const char* password, std::uint32_t flags, std::int32_t timeoutMs, int buffering,
                     MRV_Pellworth** parser);
// A parser from a stream kind and codec alone (kind 21 HTTP, 22 RTP), with no
// client, configuration or thread: the caller feeds it and calls Initialize.
MRV_Pellworth* CreatePellworth(int kind, int codec);
void DeletePellworth(MRV_Pellworth* parser);

// The parser for the given stream properties, configured but not started:
// kind, video codec id, relay flag (low byte), frame rate, video clock rate,
// RTP payload type, buffering. Null when none suits.
MRV_Pellworth* CreatePellworthForStream(int kind, int codec, int relay, int fps, int clockRate, int payloadType,
                                        bool buffering);

} // namespace mrv::pellworth
