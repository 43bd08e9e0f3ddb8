/*
 * Turns one raw picture in the caller's memory into something viewable through libswscale: packed
 * RGB pictures become a PNG file, YUV pictures become tightly packed BGR bytes. The two functions
 * share no state; each call sets up and frees its own converter, keeps the picture's size and
 * reports failure as false.
 */
#include "mrv/pesgrove/Snapshot.h"
#include "mrv/pesgrove/FrameHeader.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswscale/swscale.h>
}

#include <cstdio>

namespace mrv::pesgrove {

bool SavePng(const std::string& path, const void* picture, int width, int height, int pitch, int colour)
{
    AVPixelFormat src;
    switch (colour) {
    // FFmpeg names the byte order in memory, while these codes read the other way round: a red
    // kColourRGB pixel is stored as 0, 0, 255, which is BGR24.
    case kColourRGB: src = AV_PIX_FMT_BGR24; break;
    case kColourBGR: src = AV_PIX_FMT_RGB24; break;
    case kColourRGB32: src = AV_PIX_FMT_BGR0; break;
    case kColourBGR32: src = AV_PIX_FMT_RGB0; break;
    default: return false;
    }
    if (!picture || width <= 0 || height <= 0)
        return false;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_PNG);
    AVCodecContext* c = codec ? avcodec_alloc_context3(codec) : nullptr;
    AVFrame* frame = av_frame_alloc();
    AVPacket* pkt = av_packet_alloc();
    bool ok = false;
    // A missing encoder leaves c null, so every failed allocation skips to the shared cleanup with
    // ok still false.
    if (c && frame && pkt) {
        c->width = width;
        c->height = height;
        c->pix_fmt = AV_PIX_FMT_RGB24;
        c->time_base = AVRational{1, 25};
        frame->format = AV_PIX_FMT_RGB24;
        frame->width = width;
        frame->height = height;
        // av_frame_get_buffer sizes the planes from the format, width and height set above, so
        // those must come first.
        if (avcodec_open2(c, codec, nullptr) == 0 && av_frame_get_buffer(frame, 0) == 0) {
            SwsContext* sws = sws_getContext(width, height, src, width, height, AV_PIX_FMT_RGB24, SWS_POINT, nullptr,
                                             nullptr, nullptr);
            if (sws) {
                const auto* in = static_cast<const std::uint8_t*>(picture);
                const std::uint8_t* planes[4] = {in, nullptr, nullptr, nullptr};
                const int strides[4] = {pitch, 0, 0, 0};
                sws_scale(sws, planes, strides, 0, height, frame->data, frame->linesize);
                sws_freeContext(sws);
                if (avcodec_send_frame(c, frame) == 0 && avcodec_receive_packet(c, pkt) == 0) {
                    if (FILE* f = std::fopen(path.c_str(), "wb")) {
                        ok = std::fwrite(pkt->data, 1, static_cast<std::size_t>(pkt->size), f)
                            == static_cast<std::size_t>(pkt->size);
                        // fclose comes first in the expression so the file is closed even after a
                        // short write; it also flushes, so a full disk may only show up here.
                        ok = std::fclose(f) == 0 && ok;
                    }
                }
            }
        }
    }
    // These free functions accept null pointers, so a partly finished setup needs no separate
    // path.
    av_packet_free(&pkt);
    av_frame_free(&frame);
    avcodec_free_context(&c);
    return ok;
}

bool YuvToBgr24(const void* picture, int colour, int width, int height, int pitch, std::vector<std::uint8_t>& out)
{
    if (!picture || width <= 0 || height <= 0 || pitch <= 0)
        return false;
    const auto* in = static_cast<const std::uint8_t*>(picture);
    const std::uint8_t* planes[4] = {in, nullptr, nullptr, nullptr};
    int strides[4] = {pitch, 0, 0, 0};
    AVPixelFormat src;
    if (colour == kColourYUY2) {
        src = AV_PIX_FMT_YUYV422;
    } else if (colour == kColourYV12) {
        // Y, then V and U at half pitch, (height + 1) / 2 lines each.
        src = AV_PIX_FMT_YUV420P;
        const std::uint8_t* v = in + static_cast<std::size_t>(pitch) * height;
        // YUV420P expects U in plane 1, but V is stored first. At pitch 6 and height 2, V starts
        // at byte 12 and U at 12 + 3 * 1 = 15.
        planes[1] = v + static_cast<std::size_t>(pitch / 2) * ((height + 1) / 2);
        planes[2] = v;
        strides[1] = strides[2] = pitch / 2;
    } else {
        return false;
    }
    SwsContext* sws = sws_getContext(width, height, src, width, height, AV_PIX_FMT_BGR24, SWS_POINT, nullptr, nullptr,
                                     nullptr);
    if (!sws)
        return false;
    // libswscale converts whole blocks of pixels: the last line of a width
    // that is not a multiple of its block runs past a tight picture, so the
    // buffer gets room for a block more and is cut to the picture after.
    constexpr std::size_t kOverrun = 64 * 3;
    const std::size_t size = static_cast<std::size_t>(width) * height * 3;
    // For 6 x 2 pixels this is 36 + 192 = 228 bytes, cut back to 36 below. Refusals above leave
    // out unchanged.
    out.assign(size + kOverrun, 0);
    std::uint8_t* dst[4] = {out.data(), nullptr, nullptr, nullptr};
    const int dstStrides[4] = {width * 3, 0, 0, 0};
    const int lines = sws_scale(sws, planes, strides, 0, height, dst, dstStrides);
    sws_freeContext(sws);
    out.resize(size);
    return lines == height;
}

} // namespace mrv::pesgrove
