#include "src/EncoderCodec.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace mrvenc {

const char* codecName()
{
    return "mpeg4";
}

// MPEG-4 Part 2 simple profile: the stream headers (visual object sequence,
// object layer) travel in front of every key picture, so a player can start
// at any key picture it receives.
bool configure(AVCodecContext* codec)
{
    codec->profile = FF_PROFILE_MPEG4_SIMPLE;
    codec->qmin = 2;
    codec->qmax = 31;
    return true;
}

} // namespace mrvenc
