#pragma once
// RTSP client with RTP interleaved on the control connection ('$' framing),
// read by one thread that also skips RTSP answers between media frames.
#include "mrv/drevanta/axisrtpstreamer.h"

#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

namespace mrv::drevanta {

class AxisRTSPStreamer : public axisrtpstreamer {
public:
    AxisRTSPStreamer();
    ~AxisRTSPStreamer() override;

    // Largest interleaved frame accepted.
    static constexpr std::int32_t kMaxFrame = 16384;

protected:
    std::int32_t StartReceivers() override;
    void StopReceivers() override;
    void reader();
    // Reads exactly n bytes from the control connection; the socket result on failure.
    int readExact(std::uint8_t* out, std::int32_t n);
    // Puts bytes back in front of those not read yet.
    void unread(const void* data, std::int32_t n);
    // Gives the bytes read ahead back to the connection (the reader ends).
    void returnReadAhead();

    std::thread readerThread_;
    // The reader takes what the socket has in one call and serves the small
    // reads of the '$' framing from it: one wake-up and one system call per
    // burst of packets instead of two per packet.
    std::vector<std::uint8_t> readAhead_;
    std::size_t readPos_ = 0, readEnd_ = 0;
};

} // namespace mrv::drevanta
