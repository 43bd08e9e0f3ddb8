// The parser factory: picks the parser for a stream from its kind, codec and
// relay flag.
#include "mrv/pellworth/MRV_Pellworth.h"
#include "mrv/pellworth/RTPH264Pellworth.h"
#include "mrv/pellworth/RTPMJPEGPellworth.h"

#include "mrv/log/mrvlog.h"

#include <new>

namespace mrv::pellworth {

namespace {

enum : int { kKindHttp = 21, kKindRtp = 22, kKindRtpMpeg4 = 24, kKindMxpeg = 25, kKindMjpeg = 26,
             kKindCiscoMjpeg = 27, kKindH264ByteStream = 40 };
enum : int { kCodecJpeg = 28, kCodecMpeg4 = 29, kCodecH263 = 30, kCodecH264 = 31, kCodecMpeg2 = 43 };

MRV_Pellworth* rtpParser(int codec)
{
    switch (codec) {
    case kCodecJpeg: return new (std::nothrow) RTPMJPEGPellworth;
    case kCodecH264: return new (std::nothrow) RTPH264Pellworth;
    default: return nullptr;
    }
}

} // namespace

MRV_Pellworth* CreatePellworthForStream(int kind, int codec, int relay, int fps, int clockRate, int payloadType,
                                        bool buffering)
{
    MRV_Pellworth* parser = nullptr;
    (void)relay;
    if (kind == kKindRtp)
        parser = rtpParser(codec);
    if (parser)
        parser->SetStreamParameters(fps, clockRate, payloadType, buffering);
    return parser;
}

MRV_Pellworth* CreatePellworth(int kind, int codec)
{
    if (kind == kKindRtp)
        return rtpParser(codec);
    return nullptr;
}

} // namespace mrv::pellworth
