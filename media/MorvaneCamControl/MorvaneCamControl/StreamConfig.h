#pragma once
// What a stream's decoder is set up with before its first picture. An MPEG-4
// stream (codec 29) gives its header in a configuration frame (type 0): the
// bytes before its first group of pictures, used for one set-up. An H.264
// stream (31) gives its parameter sets in one: the SPS and the PPSs after it,
// kept until the stream ends; since the decoder learns the picture's size
// from a whole picture, they go with the first frame that holds a picture
// (the frame alone when it carries them itself). Any other codec sets up
// with the frame itself.
#include <cstdint>
#include <vector>

namespace mrv::camctrl {

class StreamConfig {
public:
    struct Bytes {
        const std::uint8_t* data = nullptr;
        int length = 0;
    };

    // The bytes to set the decoder up with at this frame, valid until the
    // next call; false when the stream has not given them yet (the frame is
    // dropped).
    bool next(int codec, int frameType, const std::uint8_t* frame, int length, Bytes& out);
    // The decoder was set up with them: an MPEG-4 header is not used again.
    void taken(int codec);
    // A new stream.
    void clear();

private:
    std::vector<std::uint8_t> mpeg4Header_;
    std::vector<std::uint8_t> h264Params_;
    std::vector<std::uint8_t> config_;
};

} // namespace mrv::camctrl
