#pragma once
// The video decoder library: one decoder per compressed format, writing
// pictures in a chosen colour code into a caller's buffer.
//
// Calling order: CreatePesgrove; Initialize with the configuration frame and
// an output colour; GetFrameHeader; per frame SetOutputBuffer,
// SetOutputPitch, Decode; on -2 initialise again; DeleteDecoder. One thread at
// a time uses a decoder.
#include "mrv/pesgrove/FrameHeader.h"

#include <cstdint>

namespace mrv::pesgrove {

// Notification sink: (code, text or null, user value). Code 0 carries a
// description of the stream once a decoder is initialised.
using PesgroveNotify = int (*)(int code, const char* text, void* user);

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
};

// A decoder for a decoder format code, or null for an unknown format.
MRV_Pesgrove* CreatePesgrove(int format);
void DeleteDecoder(MRV_Pesgrove* decoder);

} // namespace mrv::pesgrove
