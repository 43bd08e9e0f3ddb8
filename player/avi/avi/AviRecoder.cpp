/*
 * Steps a clock from the start mark's time to the end mark's, finds the recording's frame for each
 * position, decodes and compresses it and hands the packet to an AviStreamFile, then makes a
 * second pass over the same span for the sound. The decoder and the encoder are set up before the
 * streams, whose headers need the picture's size, the rate and the encoder's extradata. Failures
 * are thrown and caught at the end of ExportAviRecoded, which turns them into the result's error
 * text. The video decoder and the number of the frame it had last are members, so one AviRecoder
 * cannot run two exports at once.
 */
#include "avi/AviRecoder.h"

#include "avi/AudioWord.h"
#include "avi/ExportCommon.h"
#include "avi/AviStreamFile.h"
#include "avi/CSampleDecoder.h"
#include "avi/ExportDecoder.h"
#include "avi/mAVIDecs.h"

#include "mrvdib/CMRVM4Dib.h"
#include "mrvdib/modMPEG4Dec.h"

#include "CMorvaneVideoDec.h"

#include "recording/CRecording.h"
#include "recording/TimeHelpers.h"

#include <QFile>

#include <cmath>
#include <cstdio>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace mrv::avi {

namespace {

using mrv::brennix::CRecording;

// Times are counted in units of 100 ns, so a step at 25 pictures a second is 400,000.
constexpr std::int64_t kTicksPerMs = 10000;
constexpr std::int64_t kTicksPerSecond = 10000000;

QString avError(int rc)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(rc, text, sizeof text);
    return QString::fromLocal8Bit(text);
}

// One libavcodec encoder fed the decoder's 24-bit top-down pictures, a
// packet out for every picture in.
class VideoEncoder {
public:
    // These calls all accept null, so an encoder whose open() threw half way is released as well.
    ~VideoEncoder()
    {
        sws_freeContext(sws_);
        av_frame_free(&frame_);
        av_packet_free(&packet_);
        avcodec_free_context(&ctx_);
    }
    // Must run once before the other calls, which use the context it makes. The size passed in is
    // the decoded picture's; the encoder's own may be one less each way, so stream headers have to
    // take width() and height() from here.
    void open(CompressionOptions::Codec codec, int width, int height, int rate, int keyint, int kbps)
    {
        using C = CompressionOptions::Codec;
        const char* name = codec == C::Mjpeg ? "mjpeg" : codec == C::Mpeg4 ? "mpeg4" : codec == C::H264 ? "libx264" : "ffv1";
        // Players choose their decoder by this code, so it has to change together with the encoder
        // name above. Any codec but the three named falls through to FFV1 in both choices.
        fourCC_ = MakeFourCC(codec == C::Mjpeg   ? QStringLiteral("MJPG")
                             : codec == C::Mpeg4 ? QStringLiteral("FMP4")
                             : codec == C::H264  ? QStringLiteral("H264")
                                                 : QStringLiteral("FFV1"));
        const AVCodec* enc = avcodec_find_encoder_by_name(name);
        if (!enc)
            failWith(QStringLiteral("the %1 encoder is not installed").arg(QString::fromLatin1(name)));
        ctx_ = avcodec_alloc_context3(enc);
        packet_ = av_packet_alloc();
        frame_ = av_frame_alloc();
        if (!ctx_ || !packet_ || !frame_)
            failWith(QStringLiteral("out of memory"));
        // FFV1 is lossless and gets RGB, so no chroma is thrown away before it. MJPEG takes the
        // full-range form of 4:2:0.
        const AVPixelFormat format = codec == C::Mjpeg ? AV_PIX_FMT_YUVJ420P
                                     : codec == C::Ffv1 ? AV_PIX_FMT_BGR0
                                                        : AV_PIX_FMT_YUV420P;
        // 4:2:0 pictures have whole chroma samples only at even sizes.
        const bool subsampled = format != AV_PIX_FMT_BGR0;
        // Clearing the lowest bit rounds down to even: 353 x 241 becomes 352 x 240. A width of 1
        // becomes 0 and is refused below.
        ctx_->width = subsampled ? width & ~1 : width;
        ctx_->height = subsampled ? height & ~1 : height;
        if (ctx_->width <= 0 || ctx_->height <= 0)
            failWith(QStringLiteral("a picture of %1 x %2 cannot be encoded").arg(width).arg(height));
        ctx_->pix_fmt = format;
        // One tick of the time base is one picture, which is why encode() just counts pts up by 1.
        ctx_->time_base = AVRational{1, rate};
        ctx_->framerate = AVRational{rate, 1};
        // Without an interval there is a key frame every second: at 25 pictures a second, every
        // 25th.
        ctx_->gop_size = keyint > 0 ? keyint : rate;
        // B-frames and frame threads make an encoder hold pictures back. encode() fetches at most
        // one packet for each picture and nothing drains the encoder at the end, so a delay here
        // would shift packets to later positions and lose the last ones.
        ctx_->max_b_frames = 0;
        ctx_->thread_count = 1;
        if (kbps > 0 && codec != C::Ffv1) {
            ctx_->bit_rate = static_cast<std::int64_t>(kbps) * 1000;
        } else if (codec == C::Mjpeg || codec == C::Mpeg4) {
            // With no bit rate asked for, these two run at a fixed quantiser of 3, which
            // FF_QP2LAMBDA scales to the units of global_quality. H.264 is left to the encoder's
            // own default.
            ctx_->flags |= AV_CODEC_FLAG_QSCALE;
            ctx_->global_quality = FF_QP2LAMBDA * 3;
        }
        AVDictionary* options = nullptr;
        if (codec == C::H264) {
            av_dict_set(&options, "preset", "veryfast", 0);
            // Turns off the lookahead, so that x264 too gives each picture's packet at once.
            av_dict_set(&options, "tune", "zerolatency", 0);
        }
        const int rc = avcodec_open2(ctx_, enc, &options);
        // Options the encoder did not take are still in the dictionary. It is freed before the
        // check because failWith leaves the function.
        av_dict_free(&options);
        if (rc < 0)
            failWith(QStringLiteral("the %1 encoder cannot start: %2").arg(QString::fromLatin1(name), avError(rc)));
        frame_->format = format;
        frame_->width = ctx_->width;
        frame_->height = ctx_->height;
        if (av_frame_get_buffer(frame_, 0) < 0)
            failWith(QStringLiteral("out of memory"));
        // The source keeps its full size, so an odd last row or column is scaled into the even
        // picture, not cut off.
        sws_ = sws_getContext(width, height, AV_PIX_FMT_RGB24, ctx_->width, ctx_->height, format, SWS_BILINEAR,
                              nullptr, nullptr, nullptr);
        if (!sws_)
            failWith(QStringLiteral("the picture cannot be converted for the encoder"));
        srcHeight_ = height;
    }
    // The packet of one picture (rows top-down, bytes R, G, B as the decoder
    // gives its BGR colour); empty when the encoder held it back.
    QByteArray encode(const std::uint8_t* bgr, std::ptrdiff_t stride, bool& key)
    {
        // The encoder may still hold a reference to the last picture's buffer; this gives the
        // frame a buffer of its own before it is overwritten.
        if (av_frame_make_writable(frame_) < 0)
            failWith(QStringLiteral("out of memory"));
        const std::uint8_t* src[1] = {bgr};
        const int srcStride[1] = {static_cast<int>(stride)};
        sws_scale(sws_, src, srcStride, 0, srcHeight_, frame_->data, frame_->linesize);
        frame_->pts = pts_++;
        int rc = avcodec_send_frame(ctx_, frame_);
        if (rc < 0)
            failWith(QStringLiteral("the encoder refused a picture: %1").arg(avError(rc)));
        QByteArray out;
        key = false;
        // EAGAIN only means that the encoder wants more input: the result is then empty and `key`
        // false. The packet's bytes are copied before the unref gives them back.
        rc = avcodec_receive_packet(ctx_, packet_);
        if (rc == 0) {
            out = QByteArray(reinterpret_cast<const char*>(packet_->data), packet_->size);
            key = (packet_->flags & AV_PKT_FLAG_KEY) != 0;
            av_packet_unref(packet_);
        } else if (rc != AVERROR(EAGAIN)) {
            failWith(QStringLiteral("the encoder failed: %1").arg(avError(rc)));
        }
        return out;
    }
    std::uint32_t fourCC() const { return fourCC_; }
    int width() const { return ctx_->width; }
    int height() const { return ctx_->height; }
    QByteArray extradata() const
    {
        return ctx_->extradata ? QByteArray(reinterpret_cast<const char*>(ctx_->extradata), ctx_->extradata_size)
                               : QByteArray();
    }

private:
    AVCodecContext* ctx_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    SwsContext* sws_ = nullptr;
    std::int64_t pts_ = 0;
    int srcHeight_ = 0;
    std::uint32_t fourCC_ = 0;
};

} // namespace

AviRecoder::AviRecoder() = default;
AviRecoder::~AviRecoder() = default;

// A measured rate of 1 or more wins. Otherwise the word's low byte is a unit and the rest a count:
// 25 * 256 + 's' (115) = 6515 gives 6515 / 256 = 25. Any other unit gives 1, and a count of 40 is
// cut to 30.
int AviRecoder::FrameRate(std::int32_t fpsWord, int measured)
{
    int r;
    if (measured >= 1) {
        r = measured;
    } else {
        const int unit = fpsWord & 0xFF;
        r = (unit == 's' || unit == 'S') ? fpsWord / 256 : 1;
        if (r == 0)
            r = 1;
    }
    return std::clamp(r, 1, 30);
}

// One reader and one file serve both passes. A cancel leaves by the same way as a failure but with
// an empty message, so a caller tells the two apart by `cancelled`.
AviRecodeResult AviRecoder::ExportAviRecoded(const AviRecodeRequest& q)
{
    AviRecodeResult res;
    AviStreamFile avi;
    try {
        if (q.outPath.isEmpty())
            failWith(QStringLiteral("no file name was given"));
        // The decoder may have been left in the middle of another recording. From 0 only frame 1
        // counts as the next one; a later start goes back to its key frame.
        lastDecoded_ = 0;
        CRecording reader;
        reader.setRemote(q.remote);
        reader.setRemoteHost(q.remoteHost);
        reader.setRemotePort(q.remotePort);
        reader.setRemotePassword(q.remotePassword);
        if (reader.LoadRecording(q.fileName) == -1)
            failWith(QStringLiteral("the recording %1 cannot be opened").arg(QString::fromStdString(q.fileName)));
        reader.setPrefetch(true);
        reader.setKeepOpen(false);
        const std::int32_t total = reader.TotalFrames();
        // Past this check `total` is at least 1, which the modulo steps in readForDecoding rely
        // on.
        if (q.iniFrame < 1 || q.finFrame < q.iniFrame || q.finFrame > total)
            failWith(QStringLiteral("frames %1 to %2 are not frames of the recording (1 to %3)")
                         .arg(q.iniFrame)
                         .arg(q.finFrame)
                         .arg(total));
        std::int32_t sz = 0;
        // The times of the two marks bound both passes and scale the progress.
        reader.GetImageDataUTC(q.iniFrame, sz, res.tIni);
        reader.GetImageDataUTC(q.finFrame, sz, res.tFin);
        const int vf = reader.VideoFormat();
        const bool withAudio = q.hasAudio && reader.HasAudio();
        const std::int32_t word = reader.AudioFormat();
        const int channels = AudioWord::GetAudioChannels(word);
        const int sampleRate = AudioWord::GetAudioSampleRate(word);

        if (!decoder_)
            decoder_ = std::make_unique<CMorvaneVideoDec>();
        mrv::client::CMRVM4Dib picture;
        if (!SetUpExportDecoder(*decoder_, reader, q.iniFrame, 0, picture))
            failWith(QStringLiteral("the recording's pictures cannot be decoded"));
        const int width = picture.Width(), height = picture.Height();

        // The frame rate: measured over the span with sound, else the
        // recording's own.
        int measured = 0;
        // Counts frames until one lies more than two seconds after the first. At 40 ms a frame
        // that is the one at 2040 ms, with 51 counted before it: 51 / 2.04 = 25. A shorter span,
        // or an empty frame before that, leaves `measured` at 0 and FrameRate falls back on the
        // word.
        if (withAudio) {
            std::int64_t count = 0, t0 = 0;
            for (std::int32_t i = q.iniFrame; i <= q.finFrame; ++i) {
                std::int64_t t = 0;
                std::int32_t size = 0;
                reader.GetImageDataUTC(i, size, t);
                if (size == 0)
                    break;
                const std::int64_t now = mrv::brennix::modTimeFuncs::UTCNowFileTime();
                if (t0 == 0)
                    t0 = t != 0 ? t : now;
                if (t == 0)
                    t = now;
                // Times of opposite sign give no usable difference, so the count starts over with
                // the frame after this one.
                if ((t < 0) != (t0 < 0)) {
                    count = 0;
                    t0 = 0;
                    continue;
                }
                if (t - t0 > 2000 * kTicksPerMs) {
                    const double rate = std::min(30.0, static_cast<double>(count) / (static_cast<double>(t - t0) / kTicksPerSecond));
                    measured = static_cast<int>(std::nearbyint(rate));
                    break;
                }
                ++count;
            }
        }
        const int R = FrameRate(reader.FPS(), measured);
        res.rate = R;

        VideoEncoder encoder;
        // Opened before the file, so a missing encoder or an unusable size fails before anything
        // is created on disk.
        encoder.open(q.options.codec, width, height, R, q.options.keyFrameInterval, q.options.kbps);

        avi.setMaxFileBytes(q.maxFileBytes);
        if (avi.AVIFileOpen(q.outPath) != AviStreamFile::kOk)
            failWith(avi.LastError());
        AviStreamHeader vh;
        vh.type = QStringLiteral("vids");
        vh.handler = encoder.fourCC();
        vh.scale = 1;
        vh.rate = static_cast<std::uint32_t>(R);
        // A whole uncompressed picture, as the size of buffer suggested to players: 640 x 480 x 3
        // = 921,600 bytes.
        vh.suggestedBufferSize = static_cast<std::uint32_t>(width * height * 3);
        vh.right = static_cast<std::int16_t>(encoder.width());
        vh.bottom = static_cast<std::int16_t>(encoder.height());
        const int video = avi.AVIFileCreateStream(vh);
        avi.AVIStreamSetFormat(video, BitmapInfoHeader(encoder.width(), encoder.height(), encoder.fourCC(), encoder.extradata()));
        int audio = -1;
        // The sound stream has to be made now, though its samples come last: the first picture
        // written closes the list of streams. Coming second, it gets number 1.
        if (withAudio) {
            AviStreamHeader ah;
            ah.type = QStringLiteral("auds");
            ah.scale = static_cast<std::uint32_t>(2 * channels);
            ah.rate = static_cast<std::uint32_t>(sampleRate * channels * 2);
            ah.quality = 0xFFFFFFFFu;
            ah.sampleSize = 2;
            audio = avi.AVIFileCreateStream(ah);
            QByteArray wf;
            // The fields of a WAVEFORMATEX in their order, tag 1 being PCM. The byte rate and
            // block size must agree with the rest: 8000 Hz mono gives 16,000 bytes a second in
            // blocks of 2.
            putU16(wf, 1);
            putU16(wf, static_cast<std::uint32_t>(channels));
            putU32(wf, static_cast<std::uint32_t>(sampleRate));
            putU32(wf, static_cast<std::uint32_t>(sampleRate * 2 * channels));
            putU16(wf, static_cast<std::uint32_t>(2 * channels));
            putU16(wf, 16);
            putU16(wf, 0);
            wf.append(QByteArray(4, '\0'));
            avi.AVIStreamSetFormat(audio, wf);
        }
        // Throws to cancel, so it may be called from any depth of the loops; without a callback
        // the export just goes on.
        auto progress = [&](const char* phase, std::int64_t t) {
            if (q.progress && !q.progress(phase, ProgressOf(t, res.tIni, res.tFin))) {
                res.cancelled = true;
                failWith(QString());
            }
        };
        progress("video", res.tIni);

        // Frame N for the decoder: the frames from its key frame (or from
        // the one decoded last) are fed first.
        auto readForDecoding = [&](std::int32_t n, QByteArray& bytes) {
            std::int64_t when = 0;
            std::int32_t size = 0;
            // In this format a frame is handed over alone, with no lead-in, and lastDecoded_ stays
            // as it is.
            if (vf == 0) {
                reader.GetImageUTC(n, bytes, size, when);
                bytes.truncate(std::max(size, 0));
                return;
            }
            // Brings the number into 1 to `total`: of 100 frames, 100 stays 100 and 101 becomes 1.
            const std::int32_t c = ((n - 1) % total) + 1;
            const std::int32_t last = lastDecoded_;
            if (n != last + 1) {
                std::int32_t k = reader.GetPrevIFrameNum(n);
                // Frames the decoder has had already are not fed again. With frame 12 decoded
                // last, 15 wanted and the key frame at 10, feeding starts at 13; with the key
                // frame at 14 it starts there. Going back to 11 starts at the key frame again.
                if (k < last && last < c)
                    k = last + 1;
                while (k != c) {
                    QByteArray lead;
                    reader.GetImageUTC(k, lead, size, when);
                    if (size > 0) {
                        lead.truncate(size);
                        decoder_->Decode(QVariant(lead));
                    }
                    // Wraps from the last frame to 1, so a key frame numbered higher than `c`
                    // still leads up to it.
                    k = (k % total) + 1;
                }
            }
            reader.GetImageUTC(c, bytes, size, when);
            bytes.truncate(std::max(size, 0));
            // Frame `c` is counted as decoded although the caller feeds it. Bytes that are not
            // empty must therefore go to the decoder before the next call, or later frames would
            // build on a missing one.
            lastDecoded_ = c;
        };
        // Positions without a picture are not written at all; the next write at a higher `j` makes
        // AVIStreamWrite fill them with empty chunks, so the pictures keep their times. An empty
        // packet is written too and holds its position.
        auto writePicture = [&](std::int64_t j) {
            bool key = false;
            const QByteArray packet = encoder.encode(picture.ImagePtr(), picture.BytesPerLine(), key);
            if (avi.AVIStreamWrite(video, j, 1, packet, key ? AviStreamFile::AVIIF_KEYFRAME : 0) != AviStreamFile::kOk)
                failWith(avi.LastError());
            ++res.pictures;
        };
        // One picture's time in ticks and in sound samples: at 30 a second and 8000 Hz, 333,333
        // ticks and 267 samples.
        const std::int64_t step = std::llround(static_cast<double>(kTicksPerSecond) / R);
        const std::int32_t wanted = static_cast<std::int32_t>(std::nearbyint(static_cast<double>(sampleRate) / R));

        QByteArray first;
        std::int32_t firstSize = 0;
        std::int64_t t = 0;
        // From the start mark itself, also when it is no key frame: the frames
        // from its key frame go to the decoder only (readForDecoding).
        reader.GetImageUTC(q.iniFrame, first, firstSize, t);
        // With an empty start frame both passes are skipped, and the file is completed with its
        // headers and no samples.
        bool haveFirst = firstSize > 0;
        std::int64_t j = 0;
        std::int32_t prev = 0;
        bool soundEnded = !withAudio;
        if (haveFirst) {
            if (withAudio)
                reader.SetAudioPosition(t);
            picture.CleanUp();
            // Tells whether `picture` holds a frame that a repeated position may write again.
            bool decoded = false;
            // A span of one moment (start and end mark on one frame) still
            // holds that frame.
            while (t < res.tFin || j == 0) {
                std::int64_t at = t;
                const std::int32_t idx = FrameAt(reader, at, true, prev);
                if (idx == 0)
                    failWith(QStringLiteral("no frame of the recording lies at the export's time"));
                const std::int64_t before = t;
                // Moves the clock by one picture's worth of sound. The samples read are dropped,
                // as only the time the reader reaches matters here; the second pass reads them
                // again to write them.
                auto advanceAudio = [&]() {
                    if (soundEnded) {
                        t = before + step;
                        return;
                    }
                    QByteArray drop;
                    std::int32_t got = 0;
                    const std::int32_t rc = reader.GetSamples(drop, wanted, got);
                    const std::int64_t audioTime = reader.AudioTime();
                    if (rc == 2 || audioTime <= before) {
                        // The sound ended, or there is none here: the frame
                        // clock goes on.
                        soundEnded = rc == 2 || audioTime == -1;
                        // `soundEnded` is set for good at the end of the sound. In a mere gap the
                        // reader is placed at the new time instead, to try again from there at the
                        // next position.
                        t = before + step;
                        if (!soundEnded)
                            reader.SetAudioPosition(t);
                        return;
                    }
                    t = audioTime;
                    if (rc != 0)
                        reader.SetAudioPosition(t);
                };
                // The clock is still within the frame shown last, so its picture is compressed
                // once more without decoding. This keeps the running time when the recording has
                // fewer frames than the file.
                if (idx == prev) {
                    if (withAudio)
                        advanceAudio();
                    if (decoded)
                        writePicture(j);
                } else {
                    QByteArray bytes;
                    readForDecoding(idx, bytes);
                    if (withAudio)
                        advanceAudio();
                    prev = idx;
                    // An empty or undecodable frame leaves its position without a picture, and so
                    // do its repeats, until another frame decodes.
                    decoded = !bytes.isEmpty() && mrv::client::modMPEG4Dec::DecodeToDib(picture, bytes, *decoder_);
                    if (decoded)
                        writePicture(j);
                }
                // FrameAt takes `at` by reference. Without sound the clock follows the time it
                // leaves there; if that is unchanged, one step is added, as the loop would
                // otherwise stand still.
                if (!withAudio)
                    t = at == before ? before + step : at;
                progress("video", t);
                ++j;
            }
        }
        // Every turn of the loop counts here, also those without a picture, so this is never less
        // than `pictures`.
        res.positions = j;

        // The sound starts over from the first picture's time, and its chunks all lie behind the
        // video's in the file.
        if (withAudio && haveFirst) {
            progress("audio", res.tIni);
            mrv::player::CSampleDecoder sound;
            sound.SetCodec(word);
            sound.ResetState();
            // Counts 16-bit values of all channels together, as the stream's sample size of 2
            // bytes demands, not moments in time.
            std::int64_t pos = 0;
            // The sound from the first picture's time, as the video's.
            reader.GetImageDataUTC(q.iniFrame, firstSize, t);
            reader.SetAudioPosition(t);
            while (t < res.tFin) {
                QByteArray bytes;
                std::int32_t got = 0;
                const std::int32_t rc = reader.GetSamples(bytes, wanted, got);
                const std::int64_t audioTime = reader.AudioTime();
                std::vector<std::int16_t> pcm;
                if (got > 0)
                    pcm = AudioWord::ConvertAudioToPcm16(sound, word, bytes);
                // `wanted` samples for each channel last as long as one `step`, so silence and
                // clock stay together and later sound keeps its place. An ending (2) goes to the
                // other branch, which still lets its last samples be written below.
                if (rc != 2 && audioTime <= t) {
                    // No sound at this time: silence, and the clock moves on.
                    pcm.assign(static_cast<std::size_t>(wanted) * channels, 0);
                    t += step;
                    reader.SetAudioPosition(t);
                } else {
                    t = audioTime;
                }
                if (!pcm.empty()) {
                    const QByteArray data(reinterpret_cast<const char*>(pcm.data()),
                                          static_cast<qsizetype>(pcm.size() * 2));
                    if (avi.AVIStreamWrite(audio, pos, static_cast<std::int64_t>(pcm.size()), data, 0) !=
                        AviStreamFile::kOk)
                        failWith(avi.LastError());
                    pos += static_cast<std::int64_t>(pcm.size());
                }
                // The sound ended before the end mark: so does its phase.
                if (rc == 2 || audioTime == -1)
                    break;
                progress("audio", t);
            }
            res.audioSamples = pos;
        }
        // The index and the final lengths are written only here, so a failure at this point fails
        // the whole export.
        if (avi.AVIFileRelease() != AviStreamFile::kOk)
            failWith(avi.LastError());
        // `failed` starts out true and is cleared only here, so every way out through a catch
        // reports a failure.
        res.failed = false;
    } catch (const ExportFailure& e) {
        res.error = e.message;
    } catch (const std::exception& e) {
        res.error = QString::fromLocal8Bit(e.what());
    }
    // A file not released (a failure, a cancel) goes with `avi`.
    return res;
}

} // namespace mrv::avi
