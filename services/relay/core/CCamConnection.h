#pragma once
// A camera source: one connection to a camera, shared by every client whose
// request matches it. Its thread opens the stream, a parser makes whole
// frames, and each frame is classified (still picture, key frame with its
// decoder configuration, key frame, other) and handed to the manager.
#include "CGenericWorker.h"
#include "Event.h"
#include "RelayCommon.h"
#include "RequestRecords.h"

#include "mrv/drevanta/Drevanta.h"

#include <atomic>
#include <ctime>
#include <mutex>
#include <string>

namespace mrv::pellworth {
class MRV_Pellworth;
}
namespace mrv::audio {
class AudioParser;
}

namespace mrv::relay {

class CCamConnection : public CGenericWorker {
public:
    using FrameCallback = void (*)(void* user, short slot, const char* frame, int size, int type, int timeValue);
    using AudioCallback = void (*)(void* user, short slot, const char* data, int size, int format, int timeValue);
    using DisconnectCallback = void (*)(void* user, short slot, int code);

    explicit CCamConnection(const CamRequestRecord& request);
    ~CCamConnection() override;

    int Run() override;
    // Signals the stop; does not wait.
    bool Stop() override;

    void SetSlot(short slot) { slot_ = slot; }
    short Slot() const { return slot_; }
    void SetFrameCallback(FrameCallback f, void* user) { frameCb_ = f; frameUser_ = user; }
    void SetAudioCallback(AudioCallback f, void* user) { audioCb_ = f; audioUser_ = user; }
    void SetDisconnectCallback(DisconnectCallback f, void* user) { discCb_ = f; discUser_ = user; }

    const CamRequestRecord& Request() const { return request_; }
    // A blanked source is failing or ending and is never shared again.
    bool Blank() const { return blank_.load(); }
    void BlankUrl() { blank_ = true; }
    bool ConnectingOrStreaming() const { return connecting_.load(); }
    int VideoCodec() const { return vcodec_.load(); }
    int AudioFormat() const { return acodec_.load(); }
    std::time_t StartTime() const { return startTime_.load(); }
    std::time_t LastSampleTime() const { return lastSample_.load(); }
    // The stream's decoder configuration (empty until a frame gave it).
    std::string Prefix() const;

    // Frame type by codec id: 0 still picture, 1 key frame with its
    // configuration, 2 key frame, 3 other frame, -1 not recognised.
    static int Classify(int codec, const unsigned char* frame, int size);
    // The part of a frame that is the stream's decoder configuration;
    // false when this frame gives none.
    static bool ExtractPrefix(int codec, const unsigned char* frame, int size, std::string& out);

private:
    static std::int32_t StreamControl(void* user, std::int32_t event, std::int32_t channel);
    static void VideoSample(void* user, void* data, int length, int timeValue);
    static void AudioSample(void* user, const void* data, int length, int timeValue);
    void Disconnected(int code);
    void Teardown();

    const CamRequestRecord request_;
    Event stop_{true};
    std::atomic<bool> blank_{false};
    std::atomic<bool> connecting_{false};
    std::atomic<short> slot_{-1};
    FrameCallback frameCb_ = nullptr;
    void* frameUser_ = nullptr;
    AudioCallback audioCb_ = nullptr;
    void* audioUser_ = nullptr;
    DisconnectCallback discCb_ = nullptr;
    void* discUser_ = nullptr;
    drevanta::MRV_Drevanta* client_ = nullptr;
    pellworth::MRV_Pellworth* parser_ = nullptr;
    audio::AudioParser* audioParser_ = nullptr;
    std::atomic<int> vcodec_{0};
    std::atomic<int> acodec_{6};
    mutable std::mutex configLock_;
    std::string prefix_;
    std::timed_mutex frameMutex_;
    std::atomic<std::time_t> startTime_{0};
    std::atomic<std::time_t> lastSample_{0};
};

} // namespace mrv::relay
