#pragma once
// The operator's voice to the camera (talk-back): on a thread of its own the
// sound input is recorded (8 kHz mono 16-bit), encoded as G.711 u-law and
// sent to the camera's audio address with the camera's login, the login
// beside the request and never in its address, until it is stopped, the
// control stops, or the camera stops taking the sound. When the camera
// cannot be reached or stops taking it, `retry` is called (on the
// talk-back's threads) so that the owner may try again later.
#include "MorvaneCamControl/EventSet.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace mrv::audio {
class AudioCapture;
class AudioTransmitter;
}
namespace mrv::sonnickode {
class MRV_Sonnick;
}

namespace mrv::camctrl {

class Talkback {
public:
    // `controlStop`, an event of `events`, ends the talk-back when set.
    // `trace` gets the talk-back's diagnostic lines.
    Talkback(EventSet& events, EventSet::Event& controlStop, std::function<void()> retry,
             std::function<void(const char*)> trace);
    ~Talkback();
    Talkback(const Talkback&) = delete;
    Talkback& operator=(const Talkback&) = delete;

    // Starts the thread; the caller stops a running one first.
    void start(std::string url, std::string user, std::string password);
    // Ends the thread and waits for it.
    void stop();
    bool running() const { return thread_.joinable(); }
    // Whether the talk-back has ended (or never ran), waiting up to `ms`.
    bool ended(int ms) { return events_.wait(ended_, ms); }
    // The sound input's volume, now and for the next start.
    void setVolume(std::int32_t volume);

private:
    void run(const std::string& url, const std::string& user, const std::string& password);
    static int captured(const void* data, int length, void* context);
    // The sound input, the encoder and the sender go (under lock_).
    void release();

    EventSet& events_;
    EventSet::Event& controlStop_;
    EventSet::Event ended_{true, true};
    std::function<void()> retry_;
    std::function<void(const char*)> trace_;
    std::mutex lock_;
    std::thread thread_;
    std::int32_t volume_ = 100;
    mrv::audio::AudioCapture* capture_ = nullptr;
    mrv::sonnickode::MRV_Sonnick* encoder_ = nullptr;
    mrv::audio::AudioTransmitter* transmitter_ = nullptr;
    std::vector<std::uint8_t> encoded_ = std::vector<std::uint8_t>(2048);
};

} // namespace mrv::camctrl
