#pragma once
// The video decoder library: one decoder per compressed format, writing
// pictures in a chosen colour code into a caller's buffer.
//
// Calling order: CreatePesgrove; Initialize with the configuration frame and
// an output colour; GetFrameHeader; per frame SetOutputBuffer,
// SetOutputPitch, Decode; on -2 initialise again; DeleteDecoder. One thread at
// a time uses a decoder.
//
// Two settings serve callers that need less than a live picture per frame:
// SetPictureDelay (before Initialize) lets pictures come out some frames late
// so that the decoder works on several frames at once, SetLumaOnly leaves
// the colour of YV12 pictures unwritten for callers that read only their
// luma plane, and SetSkipNonReference passes over frames that no other frame
// needs.
#include "mrv/pesgrove/FrameHeader.h"

#include <cstdint>

namespace mrv::pesgrove {

// Notification sink: (code, text or null, user value). Code 0 carries a
// description of the stream once a decoder is initialised.
using PesgroveNotify = int (*)(int code, const char* text, void* user);
// A clock in microseconds that weighs what a picture costs (see
// SetOneThreadBudget).
using PesgroveClock = long (*)(void* user);

class MRV_Pesgrove {
public:
    virtual ~MRV_Pesgrove() = default;
    // Where the next picture goes; the second argument is unused (0).
    virtual void SetOutputBuffer(void* buffer, int reserved) = 0;
    // 0 ready, -2 output colour not supported, -1 error. `padding` is added to
    // each line of the default pitch.
    virtual int Initialize(const void* config, int length, int colour, int padding, int reserved) = 0;
    // 0 picture written, -2 picture format changed (initialise again), other
    // values: no picture.
    virtual int Decode(const void* data, int length) = 0;
    virtual void GetFrameHeader(FrameHeader* header) = 0;
    // Drops decoder state kept between frames (references, pending output).
    virtual void Flush() = 0;
    virtual void SetOutputPitch(int bytesPerLine) = 0;
    virtual void SetNotificationSink(PesgroveNotify sink, void* user) = 0;
    // How many frames after its own frame a picture may come out, 0 to 15
    // (default 0: every picture comes out of the Decode call that brought its
    // frame). Above 0 the formats that allow it are decoded on that many
    // further threads, frames ahead; Decode then gives "no picture" for the
    // first frames, and Decode(nullptr, 0) hands out the pictures still held,
    // one per call, until it gives 1 (Flush or Initialize start again). Takes
    // effect at the next Initialize; live pictures leave it at 0.
    virtual void SetPictureDelay(int frames) = 0;
    // With YV12 output, writes only the luma plane (the same bytes as a full
    // picture's); the chroma planes keep what they held. For callers that
    // read nothing else, such as motion analysis. Other colours ignore it.
    virtual void SetLumaOnly(bool lumaOnly) = 0;
    // While set, frames that no other frame refers to are not decoded
    // (Decode gives 1 for them); the others decode as ever. For callers that
    // analyse fewer pictures than the stream has. Takes effect at once.
    virtual void SetSkipNonReference(bool skip) = 0;
    // Live pictures (no picture delay) are decoded by default with the
    // slices of a frame spread over as many threads as the machine has: the
    // shortest wait for each picture, paid for in CPU by handing work between
    // threads. A caller whose parallelism comes from many streams at once
    // sets a budget in microseconds of CPU per picture: the decoder then
    // stays on the caller's thread alone, the cheapest way per picture, as
    // long as one thread decodes the stream within the budget (judged on
    // the configuration picture at Initialize, then on the running mean of
    // the pictures); past it, it spreads the slices again from the next key
    // picture on. 0 (the default) always spreads. The pictures are the same
    // bytes either way. Takes effect at the next Initialize.
    virtual void SetOneThreadBudget(int microseconds) { (void)microseconds; }
    // The clock the budget is judged by: the calling thread's CPU time by
    // default (null), or the caller's own, read before and after each
    // picture, for a caller that weighs pictures on its own terms (a test
    // scripting what each picture costs, so the decisions do not hang on the
    // machine's speed).
    virtual void SetCostClock(PesgroveClock clock, void* user)
    {
        (void)clock;
        (void)user;
    }

    // For callers that convert pictures themselves (scaled to a window in
    // the same pass, say). While set, a Decode that gives a picture keeps it
    // instead of writing it to the output buffer; GetPicture then lends its
    // planes when they hold the very bytes the output colour would have
    // (YV12 from a limited-range 4:2:0 picture: planes Y, U, V), and
    // WritePicture writes it to the output buffer as Decode would have. The
    // picture stays until a later Decode gives a picture, or Flush or
    // Initialize.
    struct Picture {
        const std::uint8_t* planes[3] = {};
        int strides[3] = {};
        int width = 0, height = 0;
    };
    virtual void SetKeepPicture(bool keep) { (void)keep; }
    virtual bool GetPicture(Picture* picture)
    {
        (void)picture;
        return false;
    }
    // 0 written, -1 no picture kept (or no output buffer).
    virtual int WritePicture() { return -1; }
};

// A decoder for a decoder format code, or null for an unknown format.
MRV_Pesgrove* CreatePesgrove(int format);
// The picture delay for callers that can wait for pictures (playback,
// searches, exports): one frame per further thread, as many as keep this
// machine's cores busy while its other programs keep some.
int WorkingPictureDelay();
void DeleteDecoder(MRV_Pesgrove* decoder);

} // namespace mrv::pesgrove
