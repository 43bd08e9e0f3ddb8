// The parser factory: picks the parser for a stream from its kind, codec and
// relay flag.
#include "mrv/pellworth/CiscoMJPGPellworth.h"
#include "mrv/pellworth/DispatcherParser.h"
#include "mrv/pellworth/MJPGPellworth.h"
#include "mrv/pellworth/MRV_Pellworth.h"
#include "mrv/pellworth/MobotixMxPEG.h"
#include "mrv/pellworth/RTPH263Pellworth.h"
#include "mrv/pellworth/RTPH264Pellworth.h"
#include "mrv/pellworth/RTPH265Pellworth.h"
#include "mrv/pellworth/RTPMJPEGPellworth.h"
#include "mrv/pellworth/RTPMPEG2Pellworth.h"
#include "mrv/pellworth/RTPMPEG4Pellworth.h"
#include "mrv/pellworth/SonyH263Pellworth.h"
#include "mrv/pellworth/SonyH264BSPellworth.h"
#include "mrv/pellworth/SonyMPEG2Pellworth.h"
#include "mrv/pellworth/SonyMPEG4Pellworth.h"

#include "mrv/log/mrvlog.h"

#include <new>

namespace mrv::pellworth {

namespace {

enum : int { kKindHttp = 21, kKindRtp = 22, kKindRtpMpeg4 = 24, kKindMxpeg = 25, kKindMjpeg = 26,
             kKindCiscoMjpeg = 27, kKindH264ByteStream = 40 };
enum : int { kCodecJpeg = 28, kCodecMpeg4 = 29, kCodecH263 = 30, kCodecH264 = 31, kCodecMpeg2 = 43, kCodecH265 = 45 };

MRV_Pellworth* rtpParser(int codec)
{
    switch (codec) {
    case kCodecJpeg: return new (std::nothrow) RTPMJPEGPellworth;
    case kCodecMpeg4: return new (std::nothrow) RTPMPEG4Pellworth;
    case kCodecH263: return new (std::nothrow) RTPH263Pellworth;
    case kCodecH264: return new (std::nothrow) RTPH264Pellworth;
    case kCodecMpeg2: return new (std::nothrow) RTPMPEG2Pellworth;
    case kCodecH265: return new (std::nothrow) RTPH265Pellworth;
    default: return nullptr;
    }
}

MRV_Pellworth* httpParser(int codec)
{
    switch (codec) {
    case kCodecH264: return new (std::nothrow) SonyH264BSPellworth;
    case kCodecMpeg4: return new (std::nothrow) SonyMPEG4Pellworth;
    case kCodecMpeg2: return new (std::nothrow) SonyMPEG2Pellworth;
    case kCodecH263: return new (std::nothrow) SonyH263Pellworth;
    default: return new (std::nothrow) MJPGPellworth;
    }
}

int relayFormat(int codec)
{
    switch (codec) {
    case kCodecMpeg4: return 1;
    case kCodecH263: return 2;
    case kCodecH264: return 3;
    case kCodecMpeg2: return 6;
    case kCodecH265: return 7;
    default: return 0;
    }
}

} // namespace

MRV_Pellworth* CreatePellworthForStream(int kind, int codec, int relay, int fps, int clockRate, int payloadType,
                                        bool buffering)
{
    MRV_Pellworth* parser = nullptr;
    if ((relay & 0xFF) == 1) {
        parser = new (std::nothrow) DispatcherParser(relayFormat(codec));
    } else {
        switch (kind) {
        case kKindHttp: parser = httpParser(codec); break;
        case kKindRtp: parser = rtpParser(codec); break;
        case kKindRtpMpeg4: parser = new (std::nothrow) RTPMPEG4Pellworth; break;
        case kKindMxpeg:
            if (auto* m = new (std::nothrow) MobotixMxPEG) {
                m->mxpeg_ = true;
                parser = m;
            }
            break;
        case kKindMjpeg: parser = new (std::nothrow) MJPGPellworth; break;
        case kKindCiscoMjpeg: parser = new (std::nothrow) CiscoMJPGPellworth; break;
        case kKindH264ByteStream: parser = new (std::nothrow) SonyH264BSPellworth; break;
        default: break;
        }
    }
    if (parser)
        parser->SetStreamParameters(fps, clockRate, payloadType, buffering);
    return parser;
}

MRV_Pellworth* CreatePellworth(int kind, int codec)
{
    if (kind == kKindHttp)
        return new (std::nothrow) MJPGPellworth;
    if (kind == kKindRtp && codec != kCodecJpeg)
        return rtpParser(codec);
    return nullptr;
}

} // namespace mrv::pellworth
