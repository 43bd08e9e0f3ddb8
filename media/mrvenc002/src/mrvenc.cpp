/*
 * Encodes RGB24 or planar YV12 pictures to H.264 through FFmpeg's libavcodec, behind a plain C
 * interface. The opaque handle is an Encoder: it is created closed, MRVENC_Init copies the
 * parameters and opens it, and only then do the frame calls take pictures. A frame call converts
 * its input into one reused picture buffer, sends that to the codec and copies the packets that
 * come back into the caller's memory. The ready flag guards this order.
 */
#include "mrvenc/mrvenc.h"

#include "EncoderCodec.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <cstring>

namespace {

struct Encoder {
    AVCodecContext* codec = nullptr;
    AVFrame* picture = nullptr; // planar 4:2:0 buffer of the encoder's size
    AVPacket* packet = nullptr;
    SwsContext* convert = nullptr; // RGB input only
    MRVENC_Params params{};
    std::int32_t keyFrameDistance = 0;
    int requestedType = 0; // 0 none, 1..4 as MRVENC_GetFrameEx documents
    std::int64_t pts = 0;
    bool ready = false;

    // The free functions take null and, except for sws_freeContext, reset the pointer they are
    // given. With convert cleared by hand, this can run on a half-open encoder, or twice. params
    // and keyFrameDistance stay, which is what MRVENC_Reset reopens from.
    void close()
    {
        avcodec_free_context(&codec);
        av_frame_free(&picture);
        av_packet_free(&packet);
        sws_freeContext(convert);
        convert = nullptr;
        ready = false;
    }

    // Needs a closed encoder, since it overwrites the pointers without freeing them. An early
    // return leaves what was already allocated in place; both callers answer a failure with close.
    int open()
    {
        const AVCodec* encoder = avcodec_find_encoder_by_name(mrvenc::codecName());
        if (encoder == nullptr)
            return MRVENC_ERR_INIT;
        codec = avcodec_alloc_context3(encoder);
        picture = av_frame_alloc();
        packet = av_packet_alloc();
        if (codec == nullptr || picture == nullptr || packet == nullptr)
            return MRVENC_ERR_FAILED;
        codec->width = params.width;
        codec->height = params.height;
        codec->pix_fmt = AV_PIX_FMT_YUV420P;
        codec->bit_rate = params.bitrate;
        codec->rc_max_rate = params.bitrate;
        codec->rc_buffer_size = params.bitrate;
        const double rate = params.frameRate > 0.0 && std::isfinite(params.frameRate) ? params.frameRate : 10.0;
        // One tick is one picture, as pts grows by 1 per picture: a rate of 10 gives a time base
        // of 1/10.
        codec->time_base = av_d2q(1.0 / rate, 100000);
        codec->framerate = av_d2q(rate, 100000);
        if (params.aspectX > 0 && params.aspectY > 0)
            codec->sample_aspect_ratio = AVRational{params.aspectX, params.aspectY};
        // Equal upper and lower limits fix the spacing of key pictures: a distance of 5 puts them
        // at pictures 0, 5 and 10. Without a positive distance the limits are 250 and 25.
        codec->gop_size = keyFrameDistance > 0 ? keyFrameDistance : 250;
        codec->keyint_min = keyFrameDistance > 0 ? keyFrameDistance : 25;
        // One picture in, its frame out: no reordering, no frame threading.
        codec->max_b_frames = 0;
        codec->thread_count = 1;
        if (!mrvenc::configure(codec) || avcodec_open2(codec, encoder, nullptr) < 0)
            return MRVENC_ERR_INIT;
        picture->format = AV_PIX_FMT_YUV420P;
        picture->width = params.width;
        picture->height = params.height;
        if (av_frame_get_buffer(picture, 0) < 0)
            return MRVENC_ERR_FAILED;
        if (params.format == MRVENC_FORMAT_RGB24) {
            // Both sizes match, so this converts only the pixel format. A non-null convert later
            // tells MRVENC_GetFrameEx that the input is RGB.
            convert = sws_getContext(params.width, params.height, AV_PIX_FMT_RGB24, params.width, params.height,
                                     AV_PIX_FMT_YUV420P, SWS_POINT, nullptr, nullptr, nullptr);
            if (convert == nullptr)
                return MRVENC_ERR_FAILED;
        }
        pts = 0;
        ready = true;
        return MRVENC_OK;
    }
};

AVPictureType pictureTypeFor(int requested)
{
    switch (requested) {
    case 1:
    case 4:
        return AV_PICTURE_TYPE_I;
    case 2:
    case 3: // Baseline has no bi-predicted pictures
        return AV_PICTURE_TYPE_P;
    default:
        return AV_PICTURE_TYPE_NONE;
    }
}

} // namespace

extern "C" {

void* MRVENC_Create(void* /*unused*/)
{
    return new Encoder;
}

int MRVENC_Init(void* handle, MRVENC_Params* params)
{
    // These refusals come before any close, so a running encoder survives them; the later ones
    // leave the handle closed.
    if (handle == nullptr || params == nullptr || params->keyFrameDistance == nullptr)
        return MRVENC_ERR_INVALID_PARAMS;
    auto* enc = static_cast<Encoder*>(handle);
    if (params->format != MRVENC_FORMAT_RGB24 && params->format != MRVENC_FORMAT_YV12) {
        enc->close();
        return MRVENC_ERR_UNSUPPORTED;
    }
    enc->close();
    if (params->width <= 0 || params->height <= 0 || params->bitrate <= 0)
        return MRVENC_ERR_INVALID_PARAMS;
    enc->params = *params;
    // Only the number behind the caller's pointer is kept, so the caller's variable may go away
    // after this call.
    enc->params.keyFrameDistance = nullptr;
    enc->keyFrameDistance = *params->keyFrameDistance;
    const int status = enc->open();
    if (status != MRVENC_OK)
        enc->close();
    return status;
}

int MRVENC_GetInfo(void* handle, MRVENC_Params* params)
{
    if (handle == nullptr || params == nullptr)
        return MRVENC_ERR_INVALID_PARAMS;
    const auto* enc = static_cast<Encoder*>(handle);
    // The struct copy puts the stored null over the caller's pointer, so it is saved first and put
    // back. Unlike in MRVENC_Init, it may be null.
    std::int32_t* keyFrameDistance = params->keyFrameDistance;
    *params = enc->params;
    params->keyFrameDistance = keyFrameDistance;
    if (keyFrameDistance != nullptr)
        *keyFrameDistance = enc->keyFrameDistance;
    return MRVENC_OK;
}

int MRVENC_Reset(void* handle)
{
    if (handle == nullptr)
        return MRVENC_ERR_INVALID_PARAMS;
    auto* enc = static_cast<Encoder*>(handle);
    if (!enc->ready)
        return MRVENC_ERR_NOT_INITIALIZED;
    // A fresh encoder: the next picture starts a new stream with its headers.
    enc->close();
    const int status = enc->open();
    if (status != MRVENC_OK)
        enc->close();
    return status;
}

int MRVENC_SetParams(void* /*handle*/, void* /*params*/)
{
    return MRVENC_OK;
}

int MRVENC_GetFrame(void* handle, const void* rgb, int inputLength, void* output, int* length)
{
    // Type 0 also cancels a type that an earlier MRVENC_GetFrameEx call left in force.
    return MRVENC_GetFrameEx(handle, rgb, inputLength, output, length, 0);
}

int MRVENC_GetFrameEx(void* handle, const void* rgb, int inputLength, void* output, int* length, int frameType)
{
    if (handle == nullptr || rgb == nullptr || output == nullptr || length == nullptr || *length < 0)
        return MRVENC_ERR_INVALID_PARAMS;
    auto* enc = static_cast<Encoder*>(handle);
    // length carries the capacity in and the byte count out, so the capacity is saved before it is
    // cleared.
    const int capacity = *length;
    *length = 0;
    if (!enc->ready)
        return MRVENC_ERR_NOT_INITIALIZED;
    // The picture is read whole; a shorter input would be read past its end.
    const int w = enc->params.width, h = enc->params.height;
    if (inputLength < MRVENC_PictureBytes(enc->params.format, w, h))
        return MRVENC_ERR_INVALID_PARAMS;

    // The codec may still hold a reference to the previous picture's data; this gives the frame a
    // buffer of its own before it is overwritten.
    if (av_frame_make_writable(enc->picture) < 0)
        return MRVENC_ERR_FAILED;
    const auto* in = static_cast<const std::uint8_t*>(rgb);
    if (enc->convert != nullptr) {
        const std::uint8_t* src[1] = {in};
        const int srcStride[1] = {w * 3};
        sws_scale(enc->convert, src, srcStride, 0, h, enc->picture->data, enc->picture->linesize);
    } else {
        // Luma, then Cr, then Cb.
        const int cw = (w + 1) / 2, ch = (h + 1) / 2;
        // Chroma sides round up, so a width of 5 has 3 samples per chroma row. At 320x240, Cr
        // starts at byte 76800 and Cb at 96000.
        const std::uint8_t* cr = in + static_cast<std::size_t>(w) * h;
        // AV_PIX_FMT_YUV420P wants Cb before Cr, the reverse of the input, hence the exchanged
        // pointers.
        const std::uint8_t* src[4] = {in, cr + static_cast<std::size_t>(cw) * ch, cr, nullptr};
        const int srcStride[4] = {w, cw, cw, 0};
        av_image_copy(enc->picture->data, enc->picture->linesize, src, srcStride, AV_PIX_FMT_YUV420P, w, h);
    }

    // A value outside 0 to 4 keeps the type already in force.
    if (frameType >= 0 && frameType <= 4)
        enc->requestedType = frameType;
    enc->picture->pict_type = pictureTypeFor(enc->requestedType);
    enc->picture->pts = enc->pts++;

    if (avcodec_send_frame(enc->codec, enc->picture) < 0)
        return MRVENC_ERR_FAILED;
    int status = MRVENC_ERR_NOT_ENOUGH_DATA;
    auto* out = static_cast<std::uint8_t*>(output);
    int produced = 0;
    // Draining until EAGAIN leaves the codec able to take the next picture. If no packet comes,
    // the status stays MRVENC_ERR_NOT_ENOUGH_DATA with length 0.
    for (;;) {
        const int rc = avcodec_receive_packet(enc->codec, enc->packet);
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
            break;
        if (rc < 0)
            return MRVENC_ERR_FAILED;
        if (enc->packet->size > capacity - produced) {
            av_packet_unref(enc->packet);
            *length = produced;
            return MRVENC_ERR_NOT_ENOUGH_BUFFER;
        }
        std::memcpy(out + produced, enc->packet->data, static_cast<std::size_t>(enc->packet->size));
        produced += enc->packet->size;
        av_packet_unref(enc->packet);
        status = MRVENC_OK;
    }
    *length = produced;
    return status;
}

void MRVENC_Destroy(void* handle)
{
    auto* enc = static_cast<Encoder*>(handle);
    if (enc == nullptr)
        return;
    enc->close();
    delete enc;
}

} // extern "C"

MRVENC::Status MRVENC_Reset2(void* /*unused*/)
{
    return MRVENC_OK;
}
