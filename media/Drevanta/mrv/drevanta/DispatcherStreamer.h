#pragma once
// Reads the stream relay's multipart answer and hands each part to the
// caller's video or audio sink (with its part header lines).
#include "mrv/drevanta/sonymjpegstreamer.h"

#include <vector>

namespace mrv::drevanta {

class DispatcherStreamer : public sonymjpegstreamer {
public:
    DispatcherStreamer();
    ~DispatcherStreamer() override;

    std::int32_t IsAudioEnabled() override { return audioEnabled_ && !mute_ ? 1 : 0; }

    // The relay demultiplexer: one call per received chunk, `header` being
    // the answer's Content-Type text. Always returns 0.
    static std::int32_t Demultiplex(void* self, void* header, void* data, std::int32_t length);
    // Bytes held while waiting for the next boundary.
    std::size_t buffered() const { return buffer_.size() - head_; }
    const std::string& boundary() const { return boundary_; }

    // Upper bound of the bytes held while no further boundary arrives.
    static constexpr std::size_t kMaxBuffered = 8 * 1024 * 1024;

protected:
    std::int32_t OnConnect() override;
    void OnCallBackChange() override;
    std::int32_t AudioNameHook(const char* name) override;
    void OnStreamEnd(std::int32_t channel) override;

private:
    void split(bool final);
    void deliver(const char* part, std::size_t length);

    std::string boundary_;
    std::vector<char> buffer_;
    // Bytes at the front of buffer_ already handed on: dropped only now and
    // then, so that the part in hand is not moved for every chunk.
    std::size_t head_ = 0;
    // Where the search for the boundary that ends the held part goes on:
    // bytes before it were looked at already.
    std::size_t scanFrom_ = 0;
    DrevantaSink savedSink_ = nullptr;
    void* savedUser_ = nullptr;
};

} // namespace mrv::drevanta
