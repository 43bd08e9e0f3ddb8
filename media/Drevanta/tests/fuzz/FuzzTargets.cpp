// Fuzz entry of the RTSP client: a camera's answers to OPTIONS, DESCRIBE
// (the session description), SETUP and PLAY, then interleaved media with
// answers between the frames, all on the control connection.
#include "ScriptClient.h"

#include "mrv/drevanta/AxisRTSPStreamer.h"
#include "mrv/fuzz/FuzzEntry.h"

#include <memory>

namespace {

using namespace mrv::drevanta;

std::int32_t ignore(void*, void*, void*, std::int32_t) { return 0; }

// Talks to a scripted camera instead of a socket, and reads the stream on
// the caller's thread.
class ScriptedRtsp : public AxisRTSPStreamer {
public:
    ScriptedRtsp(const std::uint8_t* data, std::size_t size, int chunk) : data_(data), size_(size), chunk_(chunk) {}
    ~ScriptedRtsp() override { axisrtpstreamer::OnDisconnect(); }
    void readStream() { reader(); }

protected:
    std::int32_t OpenControlConnection() override
    {
        control_connection_ = std::make_unique<mrv::net::fuzz::ScriptClient>(data_, size_, chunk_);
        return 1;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    int chunk_;
};

// Byte 0: the largest piece one receive hands over; byte 1: the tracks asked
// for (bit 0 audio, bit 1 video); then what the camera sends.
int fuzzRtspAnswers(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    ScriptedRtsp client(data + 2, size - 2, data[0]);
    client.SetVideoRecivedCallback(ignore, nullptr);
    client.SetAudioRecivedCallback(ignore, nullptr);
    if (client.Connect("rtsp://127.0.0.1:554/media", nullptr, "user", "pass", data[1] & 3, 1000) == 1)
        client.readStream();
    return 0;
}

} // namespace

MRV_FUZZ_REGISTER(RtspAnswers, fuzzRtspAnswers);
