#pragma once
// The sound of a recording in a playback window, and the window's clock
// while it plays: two seconds of sound are queued in the sink as a ring of
// 50 blocks of 40 ms; each block the sink has sounded is counted as a
// notification that advances the clock by 40 ms, raises NextFrame and
// queues the next block of the recording. When the recording's sound runs
// short, the queued two seconds play out; then the clock jumps to where the
// sound resumes, or StopPlayback is raised when it has ended.
#include "avi/CSampleDecoder.h"
#include "PlaybackAudio.h"

#include <QByteArray>

#include <cstdint>
#include <memory>

class QTimer;

namespace mrv::audio {
class AudioRenderer;
}
namespace mrv::brennix {
class CRecording;
}

namespace mrv::player {

class CAudioPlayer : public PlaybackAudio {
    Q_OBJECT
public:
    static constexpr int kBlocks = 50;
    static constexpr std::int64_t kBlockTicks = 400000; // 40 ms in FILETIME ticks

    explicit CAudioPlayer(QObject* parent = nullptr);
    ~CAudioPlayer() override;

    // The audio clock (UTC FILETIME).
    std::int64_t PlayTime() const override { return playTime_; }
    // 0 to 100: the sink's level is volume x 100 - 10000 hundredths of a
    // decibel (100 full level, 80 at -20 dB, 0 at -100 dB).
    void setVolume(int volume) override;
    // That level as a factor of the samples' amplitude.
    static double gainOf(int volume);
    // The level the sink plays at (-1 while none plays).
    double sinkGain() const;
    int Volume() const override { return volume_; }
    void StopPlay() override;
    // 0 when the recording has sound at `utc`, -1 when it has none there.
    std::int32_t SetPosition(std::int64_t utc) override;
    void Play() override;
    // Sets up the sink for the bound recording's format. With `nullSink` the
    // sound goes nowhere, on the sink's own clock, even where a sound device
    // exists.
    void Initialize(bool nullSink = false);
    // One block notification; a foreign id changes nothing.
    void Callback(std::int32_t eventId);
    void RecDSC(mrv::brennix::CRecording* recording);

    std::int32_t eventId() const { return eventId_; }
    std::int32_t sampleRate() const { return sampleRate_; }
    int channels() const { return channels_; }
    double bytesPerSample() const { return bytesPerSample_; }
    qsizetype ringBytes() const { return ring_.size(); }
    // Byte offset of block i (0 to 49) in the ring.
    qsizetype blockStart(int i) const;
    // The ring as last written (16-bit little-endian samples).
    const QByteArray& ring() const { return ring_; }
    bool playing() const { return renderer_ != nullptr; }

    // The window's player for `rec` (null without an output device, unless
    // `nullSink`); registered as the playback windows' audio factory.
    static std::unique_ptr<PlaybackAudio> make(mrv::brennix::CRecording& rec, QObject* owner, bool nullSink = false);

private:
    std::int64_t toRecording(std::int64_t utc) const;
    std::int64_t toUtc(std::int64_t recordingTime) const;
    void startSink(qsizetype fromBlock);
    void stopSink();
    void poll();
    // Decodes `frames` sample frames of raw audio into `out` (16-bit LE),
    // padded with silence up to `wantFrames`.
    QByteArray decodeBlock(const QByteArray& raw, std::int32_t wantFrames);
    int blockOf(qsizetype offset) const;

    mrv::brennix::CRecording* rec_ = nullptr;
    std::unique_ptr<CSampleDecoder> decoder_;
    std::unique_ptr<mrv::audio::AudioRenderer> renderer_;
    QTimer* clock_ = nullptr;
    bool nullSink_ = false;
    bool initialised_ = false;
    std::int32_t eventId_ = 0;
    std::int32_t sampleRate_ = 8000;
    int channels_ = 1;
    double bytesPerSample_ = 1.0;
    QByteArray ring_;
    qsizetype writePos_ = 0;
    bool stopped_ = false;
    bool skip_ = false;
    std::int32_t drain_ = -1;
    std::int64_t playTime_ = 0;
    int volume_ = 100;
    // Block starts the sink has reached since it was started.
    std::int64_t notified_ = 0;
    std::uint64_t sinkGeneration_ = 0;
};

} // namespace mrv::player
