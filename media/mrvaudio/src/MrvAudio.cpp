/*
 * Carries audio both ways between a stream client, the sound devices and an HTTP receiver. For
 * playing, the parser queues incoming blocks and calls a sink on its own thread, a decoder turns a
 * block into 16-bit PCM, and the renderer plays or counts it. For talking, the capture cuts the
 * microphone's sound into blocks for a callback, and the transmitter streams what it is given as
 * one POST. These parts do not call one another; the caller joins them through callbacks and PCM
 * pointers. Sound objects live on a SoundThread, while the parser and the transmitter guard their
 * state with a mutex.
 */
#include "mrv/audio/MrvAudio.h"

#include "mrv/drevanta/Drevanta.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}
#include <curl/curl.h>

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QAudioSource>
#include <QCoreApplication>
#include <QIODevice>
#include <QMediaDevices>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <utility>

namespace mrv::audio {

using namespace std::chrono_literals;

// ---------------------------------------------------------------- parser

AudioParser::AudioParser(drevanta::MRV_Drevanta* client) : client_(client)
{
    drevanta::_Drevantamproperties props{};
    client_->GetProperties(&props);
    format_ = props.acodec;
    if (props.aclock > 0)
        clock_ = props.aclock;
    // The worker starts before the callback is registered, so a block that arrives at once finds
    // it ready to drain the queue.
    thread_ = std::thread([this] { run(); });
    client_->SetAudioRecivedCallback(received, this);
}

AudioParser::~AudioParser()
{
    Stop();
}

// run copies the pair under this same lock, so a sink never gets another's user pointer. A block
// already taken may still reach the old sink after this returns.
void AudioParser::SetOnNewSampleCallBack(AudioSink sink, void* user)
{
    std::lock_guard g(lock_);
    sink_ = sink;
    user_ = user;
}

// The flag is set under the lock so that run cannot miss it between its test and its sleep. Blocks
// still queued are dropped.
void AudioParser::Stop()
{
    {
        std::lock_guard g(lock_);
        stop_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

std::int32_t AudioParser::received(void* user, void* header, void* data, std::int32_t length)
{
    auto* self = static_cast<AudioParser*>(user);
    if (length <= 0 || !data)
        return 0;
    int timestamp = 0;
    // RTP audio comes with its packet header: its time stamp gives the time.
    if (header && header != data) {
        const auto* h = static_cast<const std::uint8_t*>(header);
        // Bytes 4 to 7 hold the RTP time stamp, high byte first: 00 00 3E 80 is 16000, which at a
        // clock_ of 8000 becomes 2000 ms below.
        const std::uint32_t ts = (std::uint32_t{h[4]} << 24) | (std::uint32_t{h[5]} << 16) | (std::uint32_t{h[6]} << 8) | h[7];
        timestamp = static_cast<int>(static_cast<std::uint64_t>(ts) * 1000 / static_cast<std::uint32_t>(self->clock_));
    }
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::lock_guard g(self->lock_);
    if (self->stop_)
        return 1;
    if (self->queue_.size() < 100)
        self->queue_.emplace_back(std::vector<std::uint8_t>(bytes, bytes + length), timestamp);
    self->cv_.notify_all();
    return 0;
}

void AudioParser::run()
{
    std::unique_lock g(lock_);
    for (;;) {
        cv_.wait(g, [&] { return stop_ || !queue_.empty(); });
        if (stop_)
            return;
        auto block = std::move(queue_.front());
        queue_.pop_front();
        AudioSink sink = sink_;
        void* user = user_;
        // The sink runs without the lock, so a slow one does not hold up received, and it may
        // itself call SetOnNewSampleCallBack.
        g.unlock();
        if (sink)
            sink(user, block.first.data(), static_cast<int>(block.first.size()), block.second);
        g.lock();
    }
}

AudioParser* CreateAudioParser(drevanta::MRV_Drevanta* client)
{
    return client ? new AudioParser(client) : nullptr;
}

void DeleteAudioParser(AudioParser* parser)
{
    delete parser;
}

// ---------------------------------------------------------------- decoder

namespace {

// Keeps a copy of PCM that needs no decoding, so PCM() holds until the next Decode even if the
// caller's buffer is gone. A length of 0 or less gives an empty result and still answers 0.
class PassThrough : public AudioDecoder {
public:
    int Decode(const void* data, int length) override
    {
        const auto* b = static_cast<const std::uint8_t*>(data);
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

// Decodes through libavcodec, one packet per Decode call. The context is kept between calls
// because codecs such as G.726 and AAC carry state from block to block, so one object should serve
// one stream.
class AvAudio : public AudioDecoder {
public:
    AvAudio(AVCodecID id, int bits)
    {
        const AVCodec* codec = avcodec_find_decoder(id);
        if (!codec)
            return;
        ctx_ = avcodec_alloc_context3(codec);
        // The rate and channel count are set here because raw G.711 and G.726 data does not state
        // them.
        ctx_->sample_rate = 8000;
        av_channel_layout_default(&ctx_->ch_layout, 1);
        // G.726 needs the number of bits per code: 4 bits at 8000 samples a second make 32 kbit/s,
        // 5 bits make 40.
        if (bits)
            ctx_->bits_per_coded_sample = bits;
        // avcodec_free_context also sets ctx_ to null, which is how ok() sees the failure.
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

    // 0 means that PCM is ready, 1 that the packet was taken but gave no samples, -1 that it was
    // refused. The result is cleared first, so a failure leaves PCMSize at 0 rather than at the
    // last block's length.
    int Decode(const void* data, int length) override
    {
        pcm_.clear();
        size_ = 0;
        // av_new_packet adds the padding that decoders may read past the data, which the caller's
        // buffer need not have.
        if (length <= 0 || av_new_packet(packet_, length) < 0)
            return -1;
        std::memcpy(packet_->data, data, static_cast<std::size_t>(length));
        const int sent = avcodec_send_packet(ctx_, packet_);
        av_packet_unref(packet_);
        if (sent < 0)
            return -1;
        // One packet can give several frames, and all are joined in pcm_. 160 bytes of G.711 come
        // out as 320 bytes of PCM.
        while (avcodec_receive_frame(ctx_, frame_) == 0) {
            append();
            av_frame_unref(frame_);
        }
        size_ = static_cast<int>(pcm_.size());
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
            // Interleaved data steps by the channel count, so stereo L R L R is read at 0, 2, 4;
            // planar data has the first channel alone in data[0]. Other formats give silence of
            // the same length.
            switch (fmt) {
            case AV_SAMPLE_FMT_S16: s = reinterpret_cast<const std::int16_t*>(frame_->data[0])[i * channels]; break;
            case AV_SAMPLE_FMT_S16P: s = reinterpret_cast<const std::int16_t*>(frame_->data[0])[i]; break;
            case AV_SAMPLE_FMT_FLTP:
                // The clamp keeps overshooting floats within 16 bits; 0.5 becomes 16383.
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

// The little-endian flag is split off first and matters to the G.726 formats alone. An unknown
// format or a codec that will not open gives null; otherwise the caller owns the result and hands
// it to DeleteAudioDecoder.
AudioDecoder* CreateAudioDecoder(int format)
{
    const bool le = (format & kLittleEndianG726) != 0;
    const AVCodecID g726 = le ? AV_CODEC_ID_ADPCM_G726LE : AV_CODEC_ID_ADPCM_G726;
    std::unique_ptr<AvAudio> d;
    switch (format & ~kLittleEndianG726) {
    case kPCM: return new PassThrough;
    case kG711U: d = std::make_unique<AvAudio>(AV_CODEC_ID_PCM_MULAW, 0); break;
    case kG711A: d = std::make_unique<AvAudio>(AV_CODEC_ID_PCM_ALAW, 0); break;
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

// ---------------------------------------------------------------- renderer

// A thread with an event loop of its own for one sound object, which is
// made, used and destroyed there: the sound backend's timers and streams
// belong to the thread that made them, and the callers' threads (a stream's
// connection thread, a talk-back thread) may end long before the object.
class SoundThread {
public:
    SoundThread()
    {
        // Queued calls run on the thread their receiver belongs to, so moving the anchor is what
        // brings the work over.
        anchor_->moveToThread(&thread_);
        thread_.start();
    }
    ~SoundThread()
    {
        run([this] { delete anchor_; });
        thread_.quit();
        thread_.wait();
    }
    SoundThread(const SoundThread&) = delete;
    SoundThread& operator=(const SoundThread&) = delete;
    // Runs `f` on the thread and returns once it has. The wait is the
    // standard library's rather than a blocking queued call: whatever the
    // thread did before (the last blocks it delivered) is then ordered
    // before what follows here in a way the thread checker sees too, which
    // Qt's futex-based wake-ups are not.
    template <class F>
    void run(F f)
    {
        // f may capture locals by reference, since this frame outlives the call. Calling run from
        // the thread itself would wait for ever, as the queued call could not start.
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
        QMetaObject::invokeMethod(anchor_, [&] {
            f();
            // Held through notify_one because m and cv are on the waiting caller's stack, which it
            // may leave once it sees done.
            std::lock_guard g(m);
            done = true;
            cv.notify_one();
        }, Qt::QueuedConnection);
        std::unique_lock g(m);
        cv.wait(g, [&] { return done; });
    }
    // Queues `f` to run on the thread, in order.
    template <class F>
    void post(F f)
    {
        QMetaObject::invokeMethod(anchor_, std::move(f), Qt::QueuedConnection);
    }

private:
    QThread thread_;
    QObject* anchor_ = new QObject;
};

struct AudioRenderer::Device {
    SoundThread loop;
    // Touched only on `loop`.
    QAudioSink* sink = nullptr;
    QIODevice* io = nullptr;
    QTimer* pump = nullptr;
    // What the sink's buffer had no room for yet, written as it drains, so
    // that a caller may hand over more than the buffer holds at once.
    QByteArray pending;
    qsizetype pendingLimit = 0;
    void write()
    {
        while (io && !pending.isEmpty()) {
            const qint64 n = io->write(pending);
            if (n <= 0)
                break;
            pending.remove(0, static_cast<qsizetype>(n));
        }
        if (pump && pending.isEmpty())
            pump->stop();
        else if (pump && !pump->isActive())
            pump->start();
    }
    ~Device()
    {
        // Queued behind the jobs from Play and SetGain, so their raw Device pointer is still good
        // when they run. The timer is deleted before the sink, so no tick writes to a dead one.
        loop.run([this] {
            delete pump;
            if (sink)
                sink->stop();
            delete sink;
        });
    }
};

AudioRenderer::AudioRenderer() = default;
AudioRenderer::~AudioRenderer() = default;

int AudioRenderer::Initialize(int, const AUDIOINFO& pcm)
{
    if (pcm.sampleRate <= 0 || pcm.channels <= 0 || pcm.bitsPerSample != 16)
        return 1;
    pcm_ = pcm;
    device_.reset();
    {
        std::lock_guard g(nullLock_);
        nullHanded_ = nullSounded_ = 0;
        nullSince_ = 0;
    }
    if (forceNull_ || !QCoreApplication::instance())
        return 0;
    const QAudioDevice out = QMediaDevices::defaultAudioOutput();
    if (out.isNull())
        return 0; // no sound device: the PCM is only counted
    QAudioFormat format;
    format.setSampleRate(pcm.sampleRate);
    format.setChannelCount(pcm.channels);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!out.isFormatSupported(format))
        return 0;
    auto dev = std::make_unique<Device>();
    Device* d = dev.get();
    // Up to four seconds wait for room in the sink's buffer; beyond that
    // the oldest sound goes, so that a slow device never makes it grow.
    const qsizetype second = static_cast<qsizetype>(pcm.sampleRate) * pcm.channels * 2;
    d->loop.run([d, out, format, second] {
        d->sink = new QAudioSink(out, format);
        d->io = d->sink->start();
        d->pendingLimit = 4 * second;
        d->pump = new QTimer;
        d->pump->setInterval(10);
        QObject::connect(d->pump, &QTimer::timeout, d->pump, [d] { d->write(); });
    });
    device_ = std::move(dev);
    // Brings a gain set earlier to the new sink, since SetGain without a device just stores it.
    SetGain(gain_);
    return 0;
}

void AudioRenderer::Play(const void* pcm, int length)
{
    if (length <= 0)
        return;
    played_ += length;
    if (!device_) {
        nullSinkSounded(true);
        std::lock_guard g(nullLock_);
        nullHanded_ += length;
        return;
    }
    QByteArray bytes(static_cast<const char*>(pcm), length);
    Device* d = device_.get();
    d->loop.post([d, bytes] {
        d->pending += bytes;
        // At 8000 Hz mono the limit is 64000 bytes, so with 65000 waiting the first 1000 go.
        if (d->pending.size() > d->pendingLimit)
            d->pending.remove(0, d->pending.size() - d->pendingLimit);
        d->write();
    });
}

// Models a device that plays at the PCM's own rate, yet never more than it was given. After Play
// adds 4000 bytes at 16000 a second, a call 100 ms later counts 1600; one after a full second
// finds all 4000 sounded and, with adding false, clears nullSince_ to stop the clock.
std::int64_t AudioRenderer::nullSinkSounded(bool adding)
{
    std::lock_guard g(nullLock_);
    const std::int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count();
    const std::int64_t perSecond = static_cast<std::int64_t>(pcm_.sampleRate) * pcm_.channels * (pcm_.bitsPerSample / 8);
    if (nullSince_ != 0 && perSecond > 0) {
        // Whole bytes of the elapsed time only: the rest stays on the clock.
        const std::int64_t elapsed = now - nullSince_;
        const std::int64_t bytes = elapsed * perSecond / 1000000000;
        const std::int64_t taken = std::min(bytes, nullHanded_ - nullSounded_);
        nullSounded_ += taken;
        nullSince_ = taken < bytes ? now : nullSince_ + bytes * 1000000000 / perSecond;
    } else if (adding) {
        nullSince_ = now;
    }
    if (nullSounded_ == nullHanded_ && !adding)
        nullSince_ = 0; // starved: the clock waits for the next bytes
    else if (nullSince_ == 0)
        nullSince_ = now;
    return nullSounded_;
}

std::int64_t AudioRenderer::soundedBytes()
{
    if (!device_)
        return nullSinkSounded(false);
    Device* d = device_.get();
    std::int64_t usecs = 0;
    d->loop.run([d, &usecs] {
        if (d->sink)
            usecs = d->sink->processedUSecs();
    });
    const std::int64_t frame = static_cast<std::int64_t>(pcm_.channels) * (pcm_.bitsPerSample / 8);
    return usecs * pcm_.sampleRate / 1000000 * frame;
}

void AudioRenderer::SetVolume(int volume)
{
    SetGain(std::clamp(volume, 0, 100) / 100.0);
}

void AudioRenderer::SetGain(double gain)
{
    gain_ = std::clamp(gain, 0.0, 1.0);
    if (device_) {
        Device* d = device_.get();
        const double v = gain_;
        d->loop.post([d, v] {
            if (d->sink)
                d->sink->setVolume(v);
        });
    }
}

// Jobs already posted run before the Device goes; what then still waits in pending is lost. Later
// Play calls are counted instead, until Initialize opens a device again.
void AudioRenderer::Stop()
{
    device_.reset();
}

// ---------------------------------------------------------------- capture

namespace {

QAudioFormat captureFormat()
{
    QAudioFormat format;
    format.setSampleRate(8000);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    return format;
}

} // namespace

// The source is made, run and destroyed on a sound thread of its own, made
// by Start; the blocks reach the callback on that thread.
struct AudioCapture::Device {
    QAudioDevice input;
    std::unique_ptr<SoundThread> loop;
    // Touched only on `loop`.
    QAudioSource* source = nullptr;
    ~Device()
    {
        if (!loop)
            return;
        loop->run([this] {
            if (source)
                source->stop();
            delete source;
        });
    }
};

AudioCapture::AudioCapture() = default;

AudioCapture::~AudioCapture() = default;

// Has to come before Start, which does nothing without a device. Opening again ends a running
// capture.
int AudioCapture::Open()
{
    device_.reset();
    if (!QCoreApplication::instance())
        return -1;
    const QAudioDevice in = QMediaDevices::defaultAudioInput();
    if (in.isNull() || !in.isFormatSupported(captureFormat()))
        return -1;
    device_ = std::make_unique<Device>();
    device_->input = in;
    return 0;
}

// No lock covers these, and deliver reads them on the sound thread, so they belong before Start.
void AudioCapture::SetCallback(CaptureCallback callback, void* context)
{
    callback_ = callback;
    context_ = context;
}

void AudioCapture::SetMaxBlock(int bytes)
{
    // The low bit is cleared so that a block holds whole 16-bit samples: 321 becomes 320, and 1
    // ends up as 2. At the capture's 16000 bytes a second, 320 bytes are 20 ms.
    block_ = std::clamp(bytes & ~1, 2, 320);
}

void AudioCapture::Start()
{
    if (!device_ || device_->loop)
        return;
    ended_ = false;
    pending_.clear();
    Device* d = device_.get();
    d->loop = std::make_unique<SoundThread>();
    d->loop->run([this, d] {
        d->source = new QAudioSource(d->input, captureFormat());
        QIODevice* io = d->source->start();
        if (!io)
            return;
        // With the source as context, the lambda runs on the sound thread and the connection ends
        // with the source.
        QObject::connect(io, &QIODevice::readyRead, d->source, [this, io] {
            const QByteArray bytes = io->readAll();
            deliver(bytes.constData(), bytes.size());
        });
    });
}

// The old Device's destructor waits for the sound thread, so no callback comes after this returns.
// For the same reason it must not be called from the callback, which asks for the end by answering
// 1.
void AudioCapture::Stop()
{
    if (!device_ || !device_->loop)
        return;
    // Open's choice stays: the capture may start again.
    const QAudioDevice in = device_->input;
    device_ = std::make_unique<Device>();
    device_->input = in;
}

// Cuts the recording into blocks, scales them by the volume and hands them
// on until the callback asks for no more.
void AudioCapture::deliver(const char* data, std::int64_t length)
{
    if (ended_ || length <= 0)
        return;
    // Bytes short of a block stay for the next call: with 320-byte blocks, 500 bytes give one
    // block and keep 180.
    pending_.insert(pending_.end(), data, data + length);
    std::size_t at = 0;
    const int volume = volume_;
    while (!ended_ && pending_.size() - at >= static_cast<std::size_t>(block_)) {
        auto* samples = reinterpret_cast<std::int16_t*>(pending_.data() + at);
        // Volume 200 turns 20000 into 40000, which the clamp holds at 32767.
        if (volume != 100)
            for (int i = 0; i < block_ / 2; ++i)
                samples[i] = static_cast<std::int16_t>(std::clamp(samples[i] * volume / 100, -32768, 32767));
        // samples points into pending_, so the callback has it for the length of the call alone.
        // An answer of 1 stops the hand-over, while the source itself runs until Stop.
        if (callback_ && callback_(samples, block_, context_) == 1)
            ended_ = true;
        at += static_cast<std::size_t>(block_);
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(at));
}

// ---------------------------------------------------------------- transmitter

AudioTransmitter::AudioTransmitter() = default;

AudioTransmitter::~AudioTransmitter()
{
    Stop();
}

// libcurl calls this when it can take body bytes, and the first call is what Connect counts as
// connected. With 20000 bytes queued and room for 16384, 3616 stay for the next call.
std::size_t AudioTransmitter::readBody(char* buffer, std::size_t size, std::size_t count, void* user)
{
    auto* self = static_cast<AudioTransmitter*>(user);
    std::unique_lock g(self->lock_);
    self->started_ = true;
    self->cv_.notify_all();
    self->cv_.wait(g, [&] { return self->stop_ || !self->pending_.empty(); });
    if (self->stop_ && self->pending_.empty())
        return 0; // ends the chunked body
    const std::size_t n = std::min(size * count, self->pending_.size());
    std::copy_n(self->pending_.begin(), n, buffer);
    self->pending_.erase(self->pending_.begin(), self->pending_.begin() + static_cast<std::ptrdiff_t>(n));
    return n;
}

void AudioTransmitter::run(std::string url, std::string user, std::string password)
{
    CURL* curl = curl_easy_init();
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: audio/basic");
    headers = curl_slist_append(headers, "Transfer-Encoding: chunked");
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, readBody);
    curl_easy_setopt(curl, CURLOPT_READDATA, this);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, 5000L);
    // Stop ends a transfer still waiting for the receiver's answer.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, +[](void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) -> int {
        auto* self = static_cast<AudioTransmitter*>(user);
        std::lock_guard g(self->lock_);
        return self->stop_ && self->pending_.empty() ? 1 : 0;
    });
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    if (!user.empty()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.c_str());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.c_str());
        // The receiver's challenge picks the scheme (Digest where offered);
        // the audio only starts once the request is accepted.
        curl_easy_setopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_ANY);
    }
    const CURLcode rc = curl_easy_perform(curl);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    std::lock_guard g(lock_);
    ended_ = true;
    result_ = rc;
    cv_.notify_all();
}

bool AudioTransmitter::SchemeAllowed(const std::string& url)
{
    const auto sep = url.find("://");
    if (sep == std::string::npos)
        return false;
    std::string scheme = url.substr(0, sep);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    return scheme == "http" || scheme == "https";
}

// Success means that libcurl has asked for body bytes and the request has not ended. On a timeout
// the thread goes on, and a later Send works once started_ is set.
int AudioTransmitter::Connect(const std::string& url, const std::string& user, const std::string& password, int timeoutMs)
{
    // The flags must not be cleared while an old worker still reads them: with stop_ false again
    // it would go on waiting for audio.
    Stop();
    if (!SchemeAllowed(url))
        return kRefusedScheme;
    {
        std::lock_guard g(lock_);
        started_ = ended_ = stop_ = false;
        pending_.clear();
    }
    thread_ = std::thread([this, url, user, password] { run(url, user, password); });
    std::unique_lock g(lock_);
    cv_.wait_for(g, std::chrono::milliseconds(timeoutMs), [&] { return started_ || ended_; });
    return started_ && !ended_ ? 0 : -1;
}

int AudioTransmitter::Send(const void* data, int length)
{
    std::lock_guard g(lock_);
    // Tested before started_, which stays true: -2 is an end without a libcurl error, -1 a failed
    // one.
    if (ended_)
        return result_ == CURLE_OK ? -2 : -1;
    if (stop_)
        return -1;
    if (!started_)
        return 0; // not connected yet: nothing is sent
    const auto* b = static_cast<const std::uint8_t*>(data);
    pending_.insert(pending_.end(), b, b + std::max(0, length));
    cv_.notify_all();
    return length;
}

// Can be called again, or without a Connect, as a thread is joined only if there is one. Until the
// next Connect, Send then queues nothing.
void AudioTransmitter::Stop()
{
    {
        std::lock_guard g(lock_);
        stop_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

} // namespace mrv::audio
