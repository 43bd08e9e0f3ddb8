#include "EncoderCodec.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
}

namespace mrvenc {

const char* codecName()
{
    return "libx264";
}

// Baseline profile without look-ahead (one picture in, its NAL units out),
// Annex B start codes; a requested key picture is an IDR.
void configure(AVCodecContext* codec)
{
    codec->profile = FF_PROFILE_H264_BASELINE;
    av_opt_set(codec->priv_data, "profile", "baseline", 0);
    av_opt_set(codec->priv_data, "preset", "veryfast", 0);
    av_opt_set(codec->priv_data, "tune", "zerolatency", 0);
    av_opt_set_int(codec->priv_data, "forced-idr", 1, 0);
}

} // namespace mrvenc
