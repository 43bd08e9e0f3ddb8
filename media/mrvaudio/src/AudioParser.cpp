/*
 * Hands audio blocks from a stream client to a sink on a worker thread, so that the client's
 * callback does not wait for the sink. received copies a block and its time into a queue, and run
 * takes the blocks out in order and calls the sink without the lock. lock_ guards the queue, the
 * sink with its user pointer and the stop flag; once Stop has set that flag, nothing clears it
 * again.
 */
#include "mrv/audio/AudioParser.h"

#include "mrv/drevanta/Drevanta.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace mrv::audio {

using namespace std::chrono_literals;

AudioParser::AudioParser(drevanta::MRV_Drevanta* client) : client_(client)
{
    drevanta::_Drevantamproperties props{};
    client_->GetProperties(&props);
    format_ = props.acodec;
    // Without a positive rate clock_ keeps its earlier value, since received divides by it.
    if (props.aclock > 0)
        clock_ = props.aclock;
    thread_ = std::thread([this] { run(); });
    client_->SetAudioRecivedCallback(received, this);
}

AudioParser::~AudioParser()
{
    Stop();
}

void AudioParser::SetOnNewSampleCallBack(AudioSink sink, void* user)
{
    std::lock_guard g(lock_);
    sink_ = sink;
    user_ = user;
}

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
        const std::uint32_t ts = (std::uint32_t{h[4]} << 24) | (std::uint32_t{h[5]} << 16) | (std::uint32_t{h[6]} << 8) | h[7];
        // The product is taken in 64 bits because ts * 1000 can pass 32: with a clock_ of 8000, ts
        // 16000 gives 2000 ms.
        timestamp = static_cast<int>(static_cast<std::uint64_t>(ts) * 1000 / static_cast<std::uint32_t>(self->clock_));
    }
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::lock_guard g(self->lock_);
    if (self->stop_)
        return 1;
    // A full queue drops the new block, not the oldest, and the answer is still 0.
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
        // Tested before the queue is read, so blocks still waiting at a stop are not delivered.
        if (stop_)
            return;
        auto block = std::move(queue_.front());
        queue_.pop_front();
        AudioSink sink = sink_;
        void* user = user_;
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

} // namespace mrv::audio
