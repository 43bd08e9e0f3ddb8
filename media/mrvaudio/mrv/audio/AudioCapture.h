#pragma once
// The default microphone for talk-back; without an input device capture
// does not open.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace mrv::audio {

// Capture callback: (data, length, context); returning 1 stops capturing.
using CaptureCallback = int (*)(const void* data, int length, void* context);

// The default microphone through Qt Multimedia, as 8 kHz mono 16-bit PCM
// in blocks of 20 ms (fewer bytes when the block limit is lower). Needs a
// Qt application object.
class AudioCapture {
public:
    AudioCapture();
    ~AudioCapture();
    AudioCapture(const AudioCapture&) = delete;
    AudioCapture& operator=(const AudioCapture&) = delete;
    // 0 ready; -1 no input device that records this format.
    int Open();
    // Bits per sample, channels, samples per second (the encoder's order).
    const std::int32_t* Format() const { return format_; }
    void SetCallback(CaptureCallback callback, void* context);
    // The largest block handed to the callback, in bytes (even).
    void SetMaxBlock(int bytes);
    void Start();
    void Stop();
    // 0 silent ... 100 as recorded.
    void SetVolume(int volume) { volume_ = volume; }

private:
    struct Device;
    void deliver(const char* data, std::int64_t length);
    std::int32_t format_[3] = {16, 1, 8000};
    CaptureCallback callback_ = nullptr;
    void* context_ = nullptr;
    int block_ = 320;
    std::atomic<int> volume_{100};
    bool ended_ = false;
    std::vector<std::uint8_t> pending_;
    std::unique_ptr<Device> device_;
};

} // namespace mrv::audio
