#pragma once
// The audio of a stream client, cut into timed blocks and handed to a sink
// on a thread of the parser's own.
#include "mrv/audio/AudioFormat.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace mrv::drevanta {
class MRV_Drevanta;
}

namespace mrv::audio {

// Block sink: (user, data, length, time stamp in ms), on the parser thread.
using AudioSink = void (*)(void* user, const void* data, int length, int timestampMs);

class AudioParser {
public:
    explicit AudioParser(drevanta::MRV_Drevanta* client);
    ~AudioParser();
    AudioParser(const AudioParser&) = delete;
    AudioParser& operator=(const AudioParser&) = delete;
    int Format() const { return format_; }
    void SetOnNewSampleCallBack(AudioSink sink, void* user);
    void Stop();
    // The client's audio sink.
    static std::int32_t received(void* user, void* header, void* data, std::int32_t length);

private:
    void run();
    drevanta::MRV_Drevanta* client_;
    int format_ = kG711U;
    int clock_ = 8000;
    std::mutex lock_;
    std::condition_variable cv_;
    std::deque<std::pair<std::vector<std::uint8_t>, int>> queue_;
    AudioSink sink_ = nullptr;
    void* user_ = nullptr;
    bool stop_ = false;
    std::thread thread_;
};
AudioParser* CreateAudioParser(drevanta::MRV_Drevanta* client);
void DeleteAudioParser(AudioParser* parser);

} // namespace mrv::audio
