#include "EncoderCodec.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
}

#include <thread>

namespace mrvenc {

const char* codecName()
{
    return "libx264";
}

// Baseline profile without look-ahead (one picture in, its NAL units out),
// Annex B start codes; a requested key picture is an IDR. The picture is cut
// into slices that threads encode at once, which shortens the wait for each
// frame without holding any back (frame threads would).
bool configure(AVCodecContext* codec)
{
    // x264 counts the rate in whole kbit/s: below 1000 bit/s it gets 0 and
    // refuses to open, and its failed open leaks the copy of its settings.
    // Such a rate is refused here before the library sees it.
    if (codec->bit_rate > 0 && codec->bit_rate < 1000)
        return false;
    codec->profile = FF_PROFILE_H264_BASELINE;
    av_opt_set(codec->priv_data, "profile", "baseline", 0);
    av_opt_set(codec->priv_data, "preset", "veryfast", 0);
    av_opt_set(codec->priv_data, "tune", "zerolatency", 0);
    av_opt_set_int(codec->priv_data, "forced-idr", 1, 0);
    // Two slices from about 540 lines on; more threads mostly wait for one
    // another on a busy machine, and each frame waits for its last slice.
    const int rows = (codec->height + 15) / 16;
    codec->thread_count = rows >= 32 && std::thread::hardware_concurrency() >= 4 ? 2 : 1;
    codec->thread_type = FF_THREAD_SLICE;
    return true;
}

} // namespace mrvenc
