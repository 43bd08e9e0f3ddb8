#pragma once
// Playback of 16-bit PCM on the default output device; without one the PCM
// is discarded (counted) at the pace a device would take it.
#include "mrv/audio/AudioFormat.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace mrv::audio {

class AudioRenderer {
public:
    AudioRenderer();
    ~AudioRenderer();
    AudioRenderer(const AudioRenderer&) = delete;
    AudioRenderer& operator=(const AudioRenderer&) = delete;
    // 0 ready.
    int Initialize(int reserved, const AUDIOINFO& pcm);
    // Without a device the PCM goes to the null sink even when the machine
    // has one (set before Initialize).
    void setForceNullSink(bool force) { forceNull_ = force; }
    void Play(const void* pcm, int length);
    // 0 silent ... 100 full, on a straight line.
    void SetVolume(int volume);
    // The sink's level as a factor of the samples' amplitude (0 to 1).
    void SetGain(double gain);
    double gain() const { return gain_.load(); }
    void Stop();
    bool nullSink() const { return device_ == nullptr; }
    // Bytes handed to Play.
    std::int64_t playedBytes() const { return played_.load(); }
    // Bytes the sink has sounded since Initialize: the device's processed
    // count, or for the null sink what its own clock at the PCM's rate has
    // taken of the bytes handed over (it pauses while it has none).
    std::int64_t soundedBytes();

private:
    struct Device;
    std::int64_t nullSinkSounded(bool adding);
    std::unique_ptr<Device> device_;
    std::atomic<std::int64_t> played_{0};
    std::atomic<double> gain_{1.0};
    AUDIOINFO pcm_{};
    bool forceNull_ = false;
    // The null sink's clock (touched under nullLock_).
    std::mutex nullLock_;
    std::int64_t nullHanded_ = 0, nullSounded_ = 0;
    std::int64_t nullSince_ = 0; // steady clock, ns
};

} // namespace mrv::audio
