/*
 * Plays a recording's sound by decoding it into a ring, queueing that in a renderer, and driving
 * the playback clock from the bytes the renderer reports as sounded. make binds the recording
 * through RecDSC before Initialize, which does nothing without one. Play fills the ring and
 * startSink queues it whole; from then on the timer runs poll, which turns sounded bytes into
 * Callback calls, and Callback refills the block at writePos_. The fields writePos_, drain_, skip_
 * and stopped_ carry the state between these calls, so seeking and stopping work by changing them.
 */
#include "CAudioPlayer.h"

#include "mrv/audio/AudioRenderer.h"
#include "recording/CRecording.h"
#include "recording/FrameClassifier.h"
#include "recording/TimeHelpers.h"

#include <QAudioDevice>
#include <QMediaDevices>

#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace mrv::player {

namespace {

std::int32_t nextEventId()
{
    // Ids start at 1, which leaves 0 for a player not yet initialised; Callback refuses 0.
    static std::atomic<std::int32_t> last{0};
    return ++last;
}

// Windows get their sound from this player once the library is loaded.
[[maybe_unused]] const bool registered = [] {
    setPlaybackAudioFactory([](mrv::brennix::CRecording& rec, QObject* owner) { return CAudioPlayer::make(rec, owner); });
    return true;
}();

} // namespace

CAudioPlayer::CAudioPlayer(QObject* parent) : PlaybackAudio(parent), eventId_(0) {}

std::unique_ptr<PlaybackAudio> CAudioPlayer::make(mrv::brennix::CRecording& rec, QObject* owner, bool nullSink)
{
    if (!rec.HasAudio() || mrv::brennix::audioBytesPerSample(rec.AudioFormat()) == 0)
        return nullptr;
    // A null sink needs no device, so only real output depends on a default one being present.
    if (!nullSink && QMediaDevices::defaultAudioOutput().isNull())
        return nullptr;
    auto p = std::make_unique<CAudioPlayer>(owner);
    p->RecDSC(&rec);
    p->Initialize(nullSink);
    return p;
}

std::int64_t CAudioPlayer::toRecording(std::int64_t utc) const
{
    // Callers work in UTC, while a recording whose UTC() is false keeps local time; without a
    // recording the value passes through unchanged.
    return rec_ && !rec_->UTC() ? mrv::brennix::fileTimeUtcToLocal(utc) : utc;
}

std::int64_t CAudioPlayer::toUtc(std::int64_t recordingTime) const
{
    return rec_ && !rec_->UTC() ? mrv::brennix::fileTimeLocalToUtc(recordingTime) : recordingTime;
}

CAudioPlayer::~CAudioPlayer()
{
    stopSink();
}

void CAudioPlayer::RecDSC(mrv::brennix::CRecording* recording)
{
    stopped_ = false;
    rec_ = recording;
    if (!decoder_)
        decoder_ = std::make_unique<CSampleDecoder>();
    if (rec_)
        decoder_->SetCodec(rec_->AudioFormat());
}

void CAudioPlayer::Initialize(bool nullSink)
{
    if (!rec_)
        return;
    nullSink_ = nullSink;
    const std::int32_t word = rec_->AudioFormat();
    sampleRate_ = mrv::brennix::audioSampleRate(word);
    channels_ = mrv::brennix::audioChannels(word);
    bytesPerSample_ = mrv::brennix::audioBytesPerChannelSample(word);
    ring_ = QByteArray(static_cast<qsizetype>(sampleRate_) * channels_ * 4, '\0');
    writePos_ = 0;
    // A repeated Initialize keeps the timer and its connection; connecting again would run poll
    // twice per tick.
    if (!clock_) {
        clock_ = new QTimer(this);
        clock_->setTimerType(Qt::PreciseTimer);
        clock_->setInterval(5);
        connect(clock_, &QTimer::timeout, this, &CAudioPlayer::poll);
    }
    eventId_ = nextEventId();
    initialised_ = true;
}

qsizetype CAudioPlayer::blockStart(int i) const
{
    // Divides in whole frames before scaling to bytes, so a block never starts inside a frame. At
    // 8000 Hz mono block 1 starts at frame 320, byte 640, and index 50 would give the ring's full
    // 32000 bytes.
    return static_cast<qsizetype>(static_cast<std::int64_t>(i) * sampleRate_ / 25) * channels_ * 2;
}

int CAudioPlayer::blockOf(qsizetype offset) const
{
    for (int i = 0; i < kBlocks; ++i)
        if (blockStart(i) == offset)
            return i;
    return -1;
}

void CAudioPlayer::setVolume(int volume)
{
    volume_ = std::clamp(volume, 0, 100);
    if (renderer_)
        renderer_->SetGain(gainOf(volume_));
}

double CAudioPlayer::gainOf(int volume)
{
    // Volume 80 gives (8000 - 10000) / 100 = -20 dB, a factor of 0.1; volume 0 still gives 0.00001
    // rather than zero.
    const double decibels = (std::clamp(volume, 0, 100) * 100 - 10000) / 100.0;
    return std::pow(10.0, decibels / 20.0);
}

double CAudioPlayer::sinkGain() const
{
    return renderer_ ? renderer_->gain() : -1;
}

void CAudioPlayer::StopPlay()
{
    stopSink();
    stopped_ = true;
}

std::int32_t CAudioPlayer::SetPosition(std::int64_t utc)
{
    if (!rec_)
        return 0;
    playTime_ = utc;
    writePos_ = 0;
    // With stopped_ cleared, the next Play reads afresh from the new position instead of resuming
    // the old ring.
    stopped_ = false;
    return rec_->SetAudioPosition(toRecording(utc));
}

QByteArray CAudioPlayer::decodeBlock(const QByteArray& raw, std::int32_t wantFrames)
{
    const std::vector<std::int16_t> samples = decoder_->DecodeSamples(raw);
    QByteArray out(static_cast<qsizetype>(wantFrames) * channels_ * 2, '\0');
    // Surplus samples are dropped and a shortfall leaves the zeros standing, so the result has
    // exactly the length its place in the ring needs.
    const std::size_t n = std::min(samples.size(), static_cast<std::size_t>(out.size() / 2));
    std::memcpy(out.data(), samples.data(), n * 2);
    return out;
}

void CAudioPlayer::Play()
{
    try {
        drain_ = -1;
        if (!initialised_ || !rec_)
            return;
        // writePos_ marks the oldest block in the ring. Stopped after three refills it stands at
        // block 3, so blocks 3 to 49 play first, then the newer 0 to 2.
        if (stopped_ && !ring_.isEmpty()) {
            // Resumes where it stopped, with what the ring holds.
            startSink(std::max(0, blockOf(writePos_)));
            stopped_ = false;
            return;
        }
        if (!decoder_)
            decoder_ = std::make_unique<CSampleDecoder>();
        decoder_->SetCodec(rec_->AudioFormat());
        decoder_->ResetState();
        const std::int32_t desired = sampleRate_ * 2;
        QByteArray raw;
        std::int32_t read = 0;
        std::int32_t result = rec_->GetSamples(raw, desired, read);
        if (result < 0 || read < 0)
            return;
        if (read == 0) {
            if (rec_->AudioTime() < 0) { // the recording's sound has ended
                emit StopPlayback();
                return;
            }
            // The sound resumes later: start there with a full ring rather
            // than with whatever the ring held from before.
            SetPosition(toUtc(rec_->AudioTime()));
            raw.clear();
            read = 0;
            result = rec_->GetSamples(raw, desired, read);
            if (result < 0 || read < 0)
                return;
        }
        ring_ = decodeBlock(read > 0 ? raw : QByteArray(), desired);
        // A short first read already holds the last sound before a gap, so Callback reads nothing
        // more until 50 blocks have been notified.
        if (read < desired || result != 0)
            drain_ = kBlocks;
        writePos_ = 0;
        // Must be set before startSink, which raises the first notification itself.
        skip_ = true;
        startSink(0);
        stopped_ = false;
    } catch (...) {
    }
}

void CAudioPlayer::startSink(qsizetype fromBlock)
{
    stopSink();
    ++sinkGeneration_;
    renderer_ = std::make_unique<mrv::audio::AudioRenderer>();
    renderer_->setForceNullSink(nullSink_);
    // Any result but 0 leaves no renderer and the timer stopped, so playing() is false.
    if (renderer_->Initialize(0, mrv::audio::AUDIOINFO{sampleRate_, channels_, 16}) != 0) {
        renderer_.reset();
        return;
    }
    renderer_->SetGain(gainOf(volume_));
    // The ring from the block at `fromBlock` round to the one before it.
    const qsizetype from = blockStart(static_cast<int>(fromBlock));
    const QByteArray queued = ring_.mid(from) + ring_.left(from);
    renderer_->Play(queued.constData(), static_cast<int>(queued.size()));
    notified_ = 0;
    // A fresh ring is notified at its first block's start at once; that one
    // is skipped, as no sound has played yet.
    if (skip_)
        Callback(eventId_);
    clock_->start();
}

void CAudioPlayer::stopSink()
{
    if (clock_)
        clock_->stop();
    renderer_.reset();
}

void CAudioPlayer::poll()
{
    if (!renderer_)
        return;
    // Every block is the same length: the rates are whole multiples of 25.
    const std::int64_t block = blockStart(1);
    const std::int64_t reached = block > 0 ? renderer_->soundedBytes() / block : 0;
    // A notification may stop the sink or start a new one (after a drain):
    // the count belongs to the sink it was read from.
    const std::uint64_t sink = sinkGeneration_;
    // A late tick can find several blocks finished: 1500 bytes sounded at 640 a block reach 2, and
    // each block gets its own Callback.
    while (renderer_ && sinkGeneration_ == sink && notified_ < reached) {
        ++notified_;
        Callback(eventId_);
    }
}

void CAudioPlayer::Callback(std::int32_t eventId)
{
    try {
        if (eventId != eventId_ || eventId == 0)
            return;
        if (skip_) {
            skip_ = false;
            return;
        }
        playTime_ += kBlockTicks;
        if (!stopped_)
            emit NextFrame();
        // Looked up after NextFrame, because a slot may have called SetPosition and so moved
        // writePos_.
        const int i = blockOf(writePos_);
        if (drain_ > 0) {
            if (--drain_ == 0) {
                stopSink();
                const std::int64_t next = rec_ ? rec_->AudioTime() : -1;
                if (next < 0) {
                    emit StopPlayback();
                } else {
                    // SetPosition moves the clock over the gap and clears stopped_, so Play
                    // refills the ring; the new sink also ends the loop in poll.
                    SetPosition(toUtc(next));
                    Play();
                }
            }
            return;
        }
        if (i < 0) {
            stopSink();
            return;
        }
        const qsizetype end = i + 1 < kBlocks ? blockStart(i + 1) : ring_.size();
        const std::int32_t frames = static_cast<std::int32_t>((end - writePos_) / 2 / channels_);
        QByteArray raw;
        std::int32_t read = 0;
        const std::int32_t result = rec_->GetSamples(raw, frames, read);
        QByteArray pcm;
        if (read <= 0) {
            // Silence takes this block's place, and 50 further notifications let it and the 49
            // blocks queued before it play out.
            drain_ = kBlocks;
            pcm = QByteArray(static_cast<qsizetype>(frames) * channels_ * 2, '\0');
        } else {
            pcm = decodeBlock(raw, frames);
            if (read < frames || result != 0)
                drain_ = kBlocks;
        }
        std::memcpy(ring_.data() + writePos_, pcm.constData(), static_cast<std::size_t>(pcm.size()));
        // If a slot stopped the sink, the block still lands in the ring and is queued from there
        // when Play resumes.
        if (renderer_)
            renderer_->Play(pcm.constData(), static_cast<int>(pcm.size()));
        // Wraps after the last block, 31360 + 640 giving 0 at 8000 Hz mono, and stays on a block
        // start, as blockOf requires.
        writePos_ = (writePos_ + pcm.size()) % ring_.size();
    } catch (...) {
    }
}

} // namespace mrv::player
