/*
 * Turns blocks of coded audio into 16-bit PCM, through libavcodec or, for input that is PCM
 * already, by a plain copy. The factory picks the implementation from the format number and gives
 * the caller an object to hand back to DeleteAudioDecoder. Each Decode replaces the PCM of the one
 * before, so the result has to be read or copied before the next call. Codec state carries over
 * between blocks, so a decoder belongs to one stream and takes its blocks in order.
 */
#include "mrv/audio/AudioDecoder.h"

#include "mrv/audio/AudioFormat.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

#include <algorithm>
#include <cstring>
#include <vector>

namespace mrv::audio {

namespace {

class PassThrough : public AudioDecoder {
public:
    int Decode(const void* data, int length) override
    {
        const auto* b = static_cast<const std::uint8_t*>(data);
        // A negative length counts as empty, and an empty block still returns 0 here, unlike in
        // AvAudio.
        pcm_.assign(b, b + std::max(0, length));
        size_ = static_cast<int>(pcm_.size());
        return 0;
    }
    const std::uint8_t* PCM() const override { return pcm_.data(); }
    const int* PCMSize() const override { return &size_; }

private:
    std::vector<std::uint8_t> pcm_;
    int size_ = 0;
};

class AvAudio : public AudioDecoder {
public:
    AvAudio(AVCodecID id, int bits)
    {
        const AVCodec* codec = avcodec_find_decoder(id);
        if (!codec)
            return;
        ctx_ = avcodec_alloc_context3(codec);
        // Raw G.711 and G.726 carry no header, so rate and channel count must be set before the
        // codec is opened.
        ctx_->sample_rate = 8000;
        av_channel_layout_default(&ctx_->ch_layout, 1);
        if (bits)
            ctx_->bits_per_coded_sample = bits;
        // Freeing also sets ctx_ to null, which is how ok() learns that the open failed.
        if (avcodec_open2(ctx_, codec, nullptr) < 0)
            avcodec_free_context(&ctx_);
        frame_ = av_frame_alloc();
        packet_ = av_packet_alloc();
    }
    ~AvAudio() override
    {
        av_packet_free(&packet_);
        av_frame_free(&frame_);
        avcodec_free_context(&ctx_);
    }
    bool ok() const { return ctx_ != nullptr; }

    int Decode(const void* data, int length) override
    {
        // Cleared first, so a failed call leaves no PCM of the previous block behind.
        pcm_.clear();
        size_ = 0;
        // libavcodec reads past the end of its input; av_new_packet adds the zeroed padding this
        // needs, hence the copy.
        if (length <= 0 || av_new_packet(packet_, length) < 0)
            return -1;
        std::memcpy(packet_->data, data, static_cast<std::size_t>(length));
        const int sent = avcodec_send_packet(ctx_, packet_);
        av_packet_unref(packet_);
        if (sent < 0)
            return -1;
        while (avcodec_receive_frame(ctx_, frame_) == 0) {
            append();
            av_frame_unref(frame_);
        }
        size_ = static_cast<int>(pcm_.size());
        // 1 means the codec took the block but gave no samples yet; -1 means the block was
        // refused.
        return size_ > 0 ? 0 : 1;
    }
    const std::uint8_t* PCM() const override { return pcm_.data(); }
    const int* PCMSize() const override { return &size_; }

private:
    // The first channel as 16-bit samples.
    void append()
    {
        const int n = frame_->nb_samples;
        const auto fmt = static_cast<AVSampleFormat>(frame_->format);
        const int channels = std::max(1, frame_->ch_layout.nb_channels);
        for (int i = 0; i < n; ++i) {
            std::int16_t s = 0;
            switch (fmt) {
            // Interleaved formats step by the channel count, so sample 3 of a stereo frame is at
            // index 6; in planar ones data[0] holds the first channel alone.
            case AV_SAMPLE_FMT_S16: s = reinterpret_cast<const std::int16_t*>(frame_->data[0])[i * channels]; break;
            case AV_SAMPLE_FMT_S16P: s = reinterpret_cast<const std::int16_t*>(frame_->data[0])[i]; break;
            case AV_SAMPLE_FMT_FLTP:
                // Decoded floats can exceed full scale; unclamped, 1.2 * 32767 would not fit 16
                // bits.
                s = static_cast<std::int16_t>(std::clamp(reinterpret_cast<const float*>(frame_->data[0])[i], -1.0f, 1.0f) * 32767);
                break;
            case AV_SAMPLE_FMT_FLT:
                s = static_cast<std::int16_t>(
                    std::clamp(reinterpret_cast<const float*>(frame_->data[0])[i * channels], -1.0f, 1.0f) * 32767);
                break;
            default: break;
            }
            const auto* b = reinterpret_cast<const std::uint8_t*>(&s);
            pcm_.insert(pcm_.end(), b, b + 2);
        }
    }
    AVCodecContext* ctx_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    std::vector<std::uint8_t> pcm_;
    int size_ = 0;
};

} // namespace

AudioDecoder* CreateAudioDecoder(int format)
{
    // The flag is masked off before the switch: 0x10000001 selects case 1 with the low-bits-first
    // codec.
    const bool le = (format & kLittleEndianG726) != 0;
    const AVCodecID g726 = le ? AV_CODEC_ID_ADPCM_G726LE : AV_CODEC_ID_ADPCM_G726;
    std::unique_ptr<AvAudio> d;
    switch (format & ~kLittleEndianG726) {
    case kPCM: return new PassThrough;
    case kG711U: d = std::make_unique<AvAudio>(AV_CODEC_ID_PCM_MULAW, 0); break;
    case kG711A: d = std::make_unique<AvAudio>(AV_CODEC_ID_PCM_ALAW, 0); break;
    // Bits per code are the bit rate over 8000 samples: 32000 / 8000 = 4.
    case kG726_32: d = std::make_unique<AvAudio>(g726, 4); break;
    case kG726_24: d = std::make_unique<AvAudio>(g726, 3); break;
    case kG726_16: d = std::make_unique<AvAudio>(g726, 2); break;
    case kG726_40: d = std::make_unique<AvAudio>(g726, 5); break;
    case kAAC: d = std::make_unique<AvAudio>(AV_CODEC_ID_AAC, 0); break;
    default: return nullptr;
    }
    return d->ok() ? d.release() : nullptr;
}

void DeleteAudioDecoder(AudioDecoder* decoder)
{
    delete decoder;
}

} // namespace mrv::audio
