/*
 * Plays 16-bit PCM through Qt's audio sink or, where no sink can be had, counts it against the
 * clock as if it were sounding. Initialize picks between the two, and a null device_ marks the
 * counting case for Play and soundedBytes alike. The sink, its timer and the waiting bytes belong
 * to the Device's own thread, so other threads reach them through jobs given to loop. The counting
 * case keeps its numbers under nullLock_. A gain set without a device is stored and applied by the
 * next Initialize that opens one.
 */
#include "mrv/audio/AudioRenderer.h"

#include "SoundThread.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QCoreApplication>
#include <QIODevice>
#include <QMediaDevices>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace mrv::audio {

using namespace std::chrono_literals;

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
    // The sink may take fewer bytes than offered, or none when it is full. What remains waits for
    // the pump's next 10 ms tick, and the timer stops once nothing is left.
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
        // The timer goes first, so that no tick can call write on a deleted sink; io belongs to
        // the sink and ends with it.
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

// 0 means that the format was accepted, not that sound comes out: without an application, an
// output or support for the format the PCM is just counted.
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
    SetGain(gain_);
    return 0;
}

void AudioRenderer::Play(const void* pcm, int length)
{
    if (length <= 0)
        return;
    played_ += length;
    if (!device_) {
        // Time is settled against the old bytes before the new ones join, or a silent gap would
        // count as playing time for them.
        nullSinkSounded(true);
        std::lock_guard g(nullLock_);
        nullHanded_ += length;
        return;
    }
    QByteArray bytes(static_cast<const char*>(pcm), length);
    Device* d = device_.get();
    d->loop.post([d, bytes] {
        d->pending += bytes;
        if (d->pending.size() > d->pendingLimit)
            d->pending.remove(0, d->pending.size() - d->pendingLimit);
        d->write();
    });
}

// At 8000 Hz mono a second is 16000 bytes, so 20.03 ms give 320 whole bytes; nullSince_ moves on
// by 20 ms and the other 0.03 ms count next time. If fewer bytes were waiting than the time could
// play, the surplus time is dropped.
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
    // Dividing before multiplying by frame keeps the result to whole frames: 1500000 microseconds
    // at 8000 Hz mono are 12000 frames, or 24000 bytes.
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

void AudioRenderer::Stop()
{
    device_.reset();
}

} // namespace mrv::audio
