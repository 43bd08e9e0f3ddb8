#include "mrv/audio/AudioCapture.h"

#include "SoundThread.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QCoreApplication>
#include <QIODevice>
#include <QMediaDevices>

#include <algorithm>
#include <cstring>

namespace mrv::audio {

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

void AudioCapture::SetCallback(CaptureCallback callback, void* context)
{
    callback_ = callback;
    context_ = context;
}

void AudioCapture::SetMaxBlock(int bytes)
{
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
        QObject::connect(io, &QIODevice::readyRead, d->source, [this, io] {
            const QByteArray bytes = io->readAll();
            deliver(bytes.constData(), bytes.size());
        });
    });
}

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
    pending_.insert(pending_.end(), data, data + length);
    std::size_t at = 0;
    const int volume = volume_;
    while (!ended_ && pending_.size() - at >= static_cast<std::size_t>(block_)) {
        auto* samples = reinterpret_cast<std::int16_t*>(pending_.data() + at);
        if (volume != 100)
            for (int i = 0; i < block_ / 2; ++i)
                samples[i] = static_cast<std::int16_t>(std::clamp(samples[i] * volume / 100, -32768, 32767));
        if (callback_ && callback_(samples, block_, context_) == 1)
            ended_ = true;
        at += static_cast<std::size_t>(block_);
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(at));
}

} // namespace mrv::audio
