// Decoders over libavcodec. Each decoder keeps one codec context, opened
// for low delay (one picture out per frame in, slice threads or the caller's
// thread alone) unless the caller allows pictures to come out late (frame
// threads), and one scaler that converts the decoded picture into the
// caller's colour code and pitch.
#include "mrv/pesgrove/Pesgrove.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>
#include <thread>
#include <vector>

namespace mrv::pesgrove {

int DefaultPitch(int colour, int width)
{
    if (width <= 0)
        return 0;
    switch (colour) {
    case kColourRGB:
    case kColourBGR:
        return 3 * width;
    case kColourRGB32:
    case kColourBGR32:
        return 4 * width;
    case kColourYUY2:
        return 2 * ((width + 1) & ~1);
    case kColourYV12:
        return (width + 1) & ~1;
    case kColourGray:
        return width;
    default:
        return 0;
    }
}

std::uint32_t ImageSize(int colour, int pitch, int height)
{
    if (pitch <= 0 || height <= 0 || colour < 0 || colour >= kColourUnsupported)
        return 0;
    const auto p = static_cast<std::uint32_t>(pitch);
    const auto h = static_cast<std::uint32_t>(height);
    if (colour == kColourYV12)
        return p * h + 2 * (p / 2) * ((h + 1) / 2);
    return p * h;
}

namespace {

AVCodecID codecFor(int format)
{
    switch (format) {
    case kFormatJPEG: return AV_CODEC_ID_MJPEG;
    case kFormatMPEG4: return AV_CODEC_ID_MPEG4;
    case kFormatH263: return AV_CODEC_ID_H263;
    case kFormatH264: return AV_CODEC_ID_H264;
    case kFormatMxPEG: return AV_CODEC_ID_MXPEG;
    case kFormatMPEG2: return AV_CODEC_ID_MPEG2VIDEO;
    case kFormatH265: return AV_CODEC_ID_HEVC;
    default: return AV_CODEC_ID_NONE;
    }
}

AVPixelFormat pixelFormatFor(int colour)
{
    switch (colour) {
    case kColourRGB: return AV_PIX_FMT_BGR24;
    case kColourBGR: return AV_PIX_FMT_RGB24;
    case kColourRGB32: return AV_PIX_FMT_BGR0;
    case kColourBGR32: return AV_PIX_FMT_RGB0;
    case kColourYUY2: return AV_PIX_FMT_YUYV422;
    case kColourYV12: return AV_PIX_FMT_YUV420P;
    case kColourGray: return AV_PIX_FMT_GRAY8;
    default: return AV_PIX_FMT_NONE;
    }
}

int bitsFor(int colour)
{
    static constexpr int kBits[] = {24, 24, 32, 32, 16, 12, 8};
    return colour >= 0 && colour < 7 ? kBits[colour] : 0;
}

// CPU time of the calling thread, in microseconds.
long threadCpuUs()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1000000L + t.tv_nsec / 1000;
}

// How a codec context spreads its work.
enum class Threads { One, Slices, Frames };

// Full-range JPEG formats become their limited-range twins with a full
// source range, which the scaler handles without a deprecation warning.
AVPixelFormat plainFormat(AVPixelFormat f, bool& fullRange)
{
    switch (f) {
    case AV_PIX_FMT_YUVJ420P: fullRange = true; return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P: fullRange = true; return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P: fullRange = true; return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P: fullRange = true; return AV_PIX_FMT_YUV440P;
    case AV_PIX_FMT_YUVJ411P: fullRange = true; return AV_PIX_FMT_YUV411P;
    default: return f;
    }
}

class AvDecoder final : public MRV_Pesgrove {
public:
    explicit AvDecoder(int format) : codecId_(codecFor(format)) {}
    ~AvDecoder() override { close(); }

    void SetOutputBuffer(void* buffer, int) override { out_ = static_cast<std::uint8_t*>(buffer); }

    int Initialize(const void* config, int length, int colour, int padding, int) override
    {
        close();
        const AVPixelFormat outFormat = pixelFormatFor(colour);
        if (outFormat == AV_PIX_FMT_NONE)
            return -2;
        if (length < 0 || (length > 0 && !config) || padding < 0 || padding > 4096)
            return -1;
        colour_ = colour;
        padding_ = padding;
        outFormat_ = outFormat;
        header_ = FrameHeader{};
        header_.biCompression = static_cast<std::uint32_t>(colour);
        header_.biBitCount = static_cast<std::uint16_t>(bitsFor(colour));
        const auto* bytes = static_cast<const std::uint8_t*>(config);
        // The configuration frame is decoded by a context of its own, so that
        // the working context starts clean on the caller's first frame.
        // It runs on this thread alone, which also tells what one picture
        // costs on one thread.
        int width = 0, height = 0;
        long probeUs = 0;
        {
            AVCodecContext* probe = openContext(bytes, length, Threads::One);
            if (!probe)
                return -1;
            AVFrame* frame = av_frame_alloc();
            const long t0 = costNow();
            const bool decoded = length > 0 && frame && decodeInto(probe, bytes, length, frame) == 0;
            probeUs = costNow() - t0;
            if (decoded) {
                width = frame->width;
                height = frame->height;
            } else if (probe->width > 0 && probe->height > 0) {
                width = probe->width;
                height = probe->height;
            }
            av_frame_free(&frame);
            avcodec_free_context(&probe);
        }
        // A configuration that tells no picture size sets nothing up: the
        // callers size their buffers from the header.
        if (width <= 0 || height <= 0)
            return -1;
        const AVCodec* codec = avcodec_find_decoder(codecId_);
        frameThreads_ = delay_ > 0 && codec && (codec->capabilities & AV_CODEC_CAP_FRAME_THREADS);
        oneThread_ = !frameThreads_ && budgetUs_ > 0 && probeUs <= budgetUs_;
        meanUs_ = probeUs;
        spreadDue_ = false;
        config_.assign(bytes, bytes + length);
        draining_ = false;
        ctx_ = openContext(bytes, length, frameThreads_ ? Threads::Frames : oneThread_ ? Threads::One : Threads::Slices);
        frame_ = av_frame_alloc();
        if (!ctx_ || !frame_) {
            close();
            return -1;
        }
        setSize(width, height);
        pitch_ = 0;
        if (notify_) {
            char text[96];
            std::snprintf(text, sizeof text, "%s %dx%d", avcodec_get_name(codecId_), width, height);
            notify_(0, text, notifyUser_);
        }
        return 0;
    }

    int Decode(const void* data, int length) override
    {
        if (!ctx_)
            return -1;
        int rc;
        if (!data && length == 0 && frameThreads_) {
            rc = drain();
        } else {
            if (!data || length <= 0)
                return -1;
            if (draining_) {
                // Frames after the held pictures were handed out start anew.
                avcodec_flush_buffers(ctx_);
                draining_ = false;
            }
            ctx_->skip_frame = skipNonRef_ ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
            const long t0 = oneThread_ ? costNow() : 0;
            rc = decodeInto(ctx_, static_cast<const std::uint8_t*>(data), length, frame_);
            if (oneThread_ && rc == 0)
                weighOneThread(costNow() - t0, static_cast<const std::uint8_t*>(data), length);
        }
        if (rc != 0)
            return rc;
        if (frame_->width != header_.biWidth || frame_->height != header_.biHeight) {
            av_frame_unref(frame_);
            return -2;
        }
        // A newer picture replaces the kept one.
        held_ = false;
        if (kept_)
            av_frame_unref(kept_);
        if (keep_ && (kept_ || (kept_ = av_frame_alloc()))) {
            av_frame_move_ref(kept_, frame_);
            held_ = true;
            return 0;
        }
        const int rcOut = convert();
        av_frame_unref(frame_);
        return rcOut;
    }

    void SetKeepPicture(bool keep) override { keep_ = keep; }

    bool GetPicture(Picture* picture) override
    {
        // Only where the conversion would be a plain copy of the planes.
        if (!held_ || !picture || colour_ != kColourYV12 || kept_->format != AV_PIX_FMT_YUV420P ||
            kept_->color_range == AVCOL_RANGE_JPEG)
            return false;
        for (int i = 0; i < 3; ++i) {
            picture->planes[i] = kept_->data[i];
            picture->strides[i] = kept_->linesize[i];
        }
        picture->width = kept_->width;
        picture->height = kept_->height;
        return true;
    }

    int WritePicture() override
    {
        if (!held_)
            return -1;
        std::swap(frame_, kept_);
        const int rc = convert();
        std::swap(frame_, kept_);
        return rc;
    }

    void GetFrameHeader(FrameHeader* header) override
    {
        if (header)
            *header = header_;
    }

    void Flush() override
    {
        held_ = false;
        if (kept_)
            av_frame_unref(kept_);
        if (ctx_)
            avcodec_flush_buffers(ctx_);
        draining_ = false;
    }

    void SetOutputPitch(int bytesPerLine) override { pitch_ = bytesPerLine > 0 ? bytesPerLine : 0; }

    void SetNotificationSink(PesgroveNotify sink, void* user) override
    {
        notify_ = sink;
        notifyUser_ = user;
    }

    void SetPictureDelay(int frames) override { delay_ = std::clamp(frames, 0, 15); }

    void SetLumaOnly(bool lumaOnly) override { lumaOnly_ = lumaOnly; }

    void SetOneThreadBudget(int microseconds) override { budgetUs_ = std::max(0, microseconds); }

    void SetCostClock(PesgroveClock clock, void* user) override
    {
        costClock_ = clock;
        costUser_ = user;
    }

    void SetSkipNonReference(bool skip) override { skipNonRef_ = skip; }

private:
    long costNow() const { return costClock_ ? costClock_(costUser_) : threadCpuUs(); }

    AVCodecContext* openContext(const std::uint8_t* config, int length, Threads threads)
    {
        const AVCodec* codec = avcodec_find_decoder(codecId_);
        if (!codec)
            return nullptr;
        AVCodecContext* c = avcodec_alloc_context3(codec);
        if (!c)
            return nullptr;
        if (threads == Threads::Frames) {
            // Each further thread holds one frame: the picture delay.
            c->thread_count = delay_ + 1;
            c->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
        } else {
            c->flags |= AV_CODEC_FLAG_LOW_DELAY;
            c->thread_count = threads == Threads::One ? 1 : 0;
            c->thread_type = FF_THREAD_SLICE;
        }
        // Parameter sets and stream headers also serve as extra data, so that
        // a configuration without a picture still sets the decoder up.
        if (length > 0 && codecId_ != AV_CODEC_ID_MJPEG && codecId_ != AV_CODEC_ID_MXPEG) {
            c->extradata = static_cast<std::uint8_t*>(av_mallocz(static_cast<size_t>(length) + AV_INPUT_BUFFER_PADDING_SIZE));
            if (c->extradata) {
                std::memcpy(c->extradata, config, static_cast<size_t>(length));
                c->extradata_size = length;
            }
        }
        if (avcodec_open2(c, codec, nullptr) < 0) {
            avcodec_free_context(&c);
            return nullptr;
        }
        return c;
    }

    // 0 with a picture in `frame`, 1 when the decoder gave none, -1 on error.
    int decodeInto(AVCodecContext* c, const std::uint8_t* data, int length, AVFrame* frame)
    {
        packetData_.resize(static_cast<size_t>(length) + AV_INPUT_BUFFER_PADDING_SIZE);
        std::memcpy(packetData_.data(), data, static_cast<size_t>(length));
        std::memset(packetData_.data() + length, 0, AV_INPUT_BUFFER_PADDING_SIZE);
        AVPacket* pkt = av_packet_alloc();
        if (!pkt)
            return -1;
        pkt->data = packetData_.data();
        pkt->size = length;
        int rc = avcodec_send_packet(c, pkt);
        if (rc == AVERROR(EAGAIN)) {
            // A picture is still pending: take it so that the packet fits.
            av_frame_unref(frame);
            avcodec_receive_frame(c, frame);
            rc = avcodec_send_packet(c, pkt);
        }
        av_packet_free(&pkt);
        bool got = false;
        for (;;) {
            AVFrame* next = got ? av_frame_alloc() : frame;
            if (!next)
                break;
            const int r = avcodec_receive_frame(c, next);
            if (r < 0) {
                if (next != frame)
                    av_frame_free(&next);
                break;
            }
            if (next != frame) {
                // Keep the newest picture.
                av_frame_unref(frame);
                av_frame_move_ref(frame, next);
                av_frame_free(&next);
            }
            got = true;
        }
        if (got)
            return 0;
        return rc < 0 && rc != AVERROR(EAGAIN) ? -1 : 1;
    }

    // Keeps a running mean of the CPU a picture costs on one thread. Once it
    // is over the budget, the next key picture moves the decoder to slice
    // threads: a new context decodes that same frame (which needs no other)
    // and goes on from there; the picture already decoded is the one given.
    void weighOneThread(long us, const std::uint8_t* data, int length)
    {
        meanUs_ += (us - meanUs_) / 8;
        spreadDue_ = spreadDue_ || meanUs_ > budgetUs_;
        if (!spreadDue_ || !frame_->key_frame)
            return;
        AVCodecContext* spread = openContext(config_.data(), static_cast<int>(config_.size()), Threads::Slices);
        AVFrame* scratch = av_frame_alloc();
        if (spread && scratch && decodeInto(spread, data, length, scratch) == 0) {
            spread->skip_frame = ctx_->skip_frame;
            avcodec_free_context(&ctx_);
            ctx_ = spread;
            spread = nullptr;
            oneThread_ = false;
        }
        av_frame_free(&scratch);
        avcodec_free_context(&spread);
    }

    // The next picture still held by a decoder that was told the stream
    // ended: 0 with a picture in frame_, 1 when none is left.
    int drain()
    {
        if (!draining_) {
            avcodec_send_packet(ctx_, nullptr);
            draining_ = true;
        }
        av_frame_unref(frame_);
        return avcodec_receive_frame(ctx_, frame_) == 0 ? 0 : 1;
    }

    void setSize(int width, int height)
    {
        header_.biWidth = width;
        header_.biHeight = height;
        header_.biSizeImage = ImageSize(colour_, DefaultPitch(colour_, width) + padding_, height);
    }

    int convert()
    {
        if (!out_)
            return -1;
        const int w = frame_->width, h = frame_->height;
        const int pitch = pitch_ > 0 ? pitch_ : DefaultPitch(colour_, w) + padding_;
        if (pitch < DefaultPitch(colour_, w))
            return -1;
        bool fullRange = frame_->color_range == AVCOL_RANGE_JPEG;
        // Between two YUV formats the scaler only honours a range change when
        // the source is named as a full-range format.
        const bool yuvOut = outFormat_ == AV_PIX_FMT_YUV420P || outFormat_ == AV_PIX_FMT_YUYV422;
        const AVPixelFormat src = yuvOut ? static_cast<AVPixelFormat>(frame_->format)
                                         : plainFormat(static_cast<AVPixelFormat>(frame_->format), fullRange);
        if (!sws_ || swsSrc_ != src || swsW_ != w || swsH_ != h || swsFull_ != fullRange) {
            sws_freeContext(sws_);
            sws_ = sws_getContext(w, h, src, w, h, outFormat_, SWS_BICUBIC, nullptr, nullptr, nullptr);
            if (!sws_)
                return -1;
            const int* coeffs = sws_getCoefficients(SWS_CS_ITU601);
            sws_setColorspaceDetails(sws_, coeffs, fullRange ? 1 : 0, coeffs, 0, 0, 1 << 16, 1 << 16);
            swsSrc_ = src;
            swsW_ = w;
            swsH_ = h;
            swsFull_ = fullRange;
            luma_ = LumaMap::Unknown;
        }
        if (lumaOnly_ && colour_ == kColourYV12) {
            if (luma_ == LumaMap::Unknown)
                probeLuma(src, w, h);
            if (luma_ != LumaMap::None) {
                convertLuma(pitch, h);
                return 0;
            }
        }
        std::uint8_t* planes[4] = {out_, nullptr, nullptr, nullptr};
        int strides[4] = {pitch, 0, 0, 0};
        if (colour_ == kColourYV12) {
            const int cp = pitch / 2;
            std::uint8_t* v = out_ + static_cast<size_t>(pitch) * h;
            std::uint8_t* u = v + static_cast<size_t>(cp) * ((h + 1) / 2);
            planes[1] = u;
            planes[2] = v;
            strides[1] = strides[2] = cp;
        }
        sws_scale(sws_, frame_->data, frame_->linesize, 0, h, planes, strides);
        return 0;
    }

    // Finds out whether the scaler's luma output is a function of the luma
    // input alone (true of every 8-bit planar YUV source: a copy or a range
    // change, no dithering), by converting a picture whose luma runs through
    // every value at many places. Anything else keeps the full conversion.
    void probeLuma(AVPixelFormat src, int w, int h)
    {
        luma_ = LumaMap::None;
        const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(src);
        constexpr auto kExcluded = AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_BE | AV_PIX_FMT_FLAG_HWACCEL
            | AV_PIX_FMT_FLAG_BITSTREAM;
        if (!d || (d->flags & kExcluded) || !(d->flags & AV_PIX_FMT_FLAG_PLANAR) || d->comp[0].plane != 0
            || d->comp[0].depth != 8 || d->comp[0].step != 1 || static_cast<long>(w) * h < 256)
            return;
        AVFrame* probe = av_frame_alloc();
        if (!probe)
            return;
        probe->format = src;
        probe->width = w;
        probe->height = h;
        if (av_frame_get_buffer(probe, 0) < 0) {
            av_frame_free(&probe);
            return;
        }
        for (int p = 1; p < 4 && probe->data[p]; ++p) {
            const int lines = p == 3 ? h : AV_CEIL_RSHIFT(h, d->log2_chroma_h);
            std::memset(probe->data[p], p == 3 ? 255 : 128, static_cast<size_t>(probe->linesize[p]) * lines);
        }
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                probe->data[0][static_cast<size_t>(y) * probe->linesize[0] + x] = static_cast<std::uint8_t>(x + 37 * y);
        const int cp = (w + 1) / 2;
        std::vector<std::uint8_t> out(static_cast<size_t>(w) * h + 2 * static_cast<size_t>(cp) * ((h + 1) / 2));
        std::uint8_t* planes[4] = {out.data(), out.data() + static_cast<size_t>(w) * h,
                                   out.data() + static_cast<size_t>(w) * h + static_cast<size_t>(cp) * ((h + 1) / 2), nullptr};
        int strides[4] = {w, cp, cp, 0};
        sws_scale(sws_, probe->data, probe->linesize, 0, h, planes, strides);
        std::array<int, 256> map;
        map.fill(-1);
        bool consistent = true;
        for (int y = 0; y < h && consistent; ++y)
            for (int x = 0; x < w; ++x) {
                const int in = probe->data[0][static_cast<size_t>(y) * probe->linesize[0] + x];
                const int got = out[static_cast<size_t>(y) * w + x];
                if (map[in] >= 0 && map[in] != got) {
                    consistent = false;
                    break;
                }
                map[in] = got;
            }
        av_frame_free(&probe);
        if (!consistent || std::find(map.begin(), map.end(), -1) != map.end())
            return;
        bool identity = true;
        for (int v = 0; v < 256; ++v) {
            lumaTable_[v] = static_cast<std::uint8_t>(map[v]);
            identity = identity && map[v] == v;
        }
        luma_ = identity ? LumaMap::Identity : LumaMap::Table;
    }

    void convertLuma(int pitch, int h)
    {
        const int w = frame_->width;
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* in = frame_->data[0] + static_cast<std::ptrdiff_t>(y) * frame_->linesize[0];
            std::uint8_t* line = out_ + static_cast<size_t>(y) * pitch;
            if (luma_ == LumaMap::Identity) {
                std::memcpy(line, in, static_cast<size_t>(w));
            } else {
                for (int x = 0; x < w; ++x)
                    line[x] = lumaTable_[in[x]];
            }
        }
    }

    void close()
    {
        held_ = false;
        av_frame_free(&kept_);
        avcodec_free_context(&ctx_);
        av_frame_free(&frame_);
        sws_freeContext(sws_);
        sws_ = nullptr;
    }

    AVCodecID codecId_;
    AVCodecContext* ctx_ = nullptr;
    AVFrame* frame_ = nullptr;
    SwsContext* sws_ = nullptr;
    // Pictures kept for the caller (SetKeepPicture): the last one in kept_.
    bool keep_ = false;
    bool held_ = false;
    AVFrame* kept_ = nullptr;
    AVPixelFormat swsSrc_ = AV_PIX_FMT_NONE;
    int swsW_ = 0, swsH_ = 0;
    bool swsFull_ = false;
    enum class LumaMap { Unknown, None, Identity, Table };
    LumaMap luma_ = LumaMap::Unknown;
    std::array<std::uint8_t, 256> lumaTable_{};
    bool lumaOnly_ = false;
    bool skipNonRef_ = false;
    int delay_ = 0;
    bool frameThreads_ = false;
    // One-thread decoding of live pictures (SetOneThreadBudget).
    int budgetUs_ = 0;
    bool oneThread_ = false;
    long meanUs_ = 0;
    bool spreadDue_ = false;
    PesgroveClock costClock_ = nullptr;
    void* costUser_ = nullptr;
    std::vector<std::uint8_t> config_;
    bool draining_ = false;
    AVPixelFormat outFormat_ = AV_PIX_FMT_NONE;
    FrameHeader header_{};
    int colour_ = kColourUnsupported;
    int padding_ = 0;
    int pitch_ = 0;
    std::uint8_t* out_ = nullptr;
    std::vector<std::uint8_t> packetData_;
    PesgroveNotify notify_ = nullptr;
    void* notifyUser_ = nullptr;
};

} // namespace

MRV_Pesgrove* CreatePesgrove(int format)
{
    // Stream damage is normal on camera input; the codec's own chatter stays
    // off unless someone raised the level on purpose.
    if (av_log_get_level() == AV_LOG_INFO)
        av_log_set_level(AV_LOG_QUIET);
    const AVCodecID id = codecFor(format);
    if (id == AV_CODEC_ID_NONE || !avcodec_find_decoder(id))
        return nullptr;
    return new (std::nothrow) AvDecoder(format);
}

void DeleteDecoder(MRV_Pesgrove* decoder)
{
    delete decoder;
}

int WorkingPictureDelay()
{
    // Past a handful of threads they mostly wait for one another.
    const unsigned cores = std::max(1U, std::thread::hardware_concurrency());
    return static_cast<int>(std::clamp(cores - 1, 1U, 7U));
}

} // namespace mrv::pesgrove
