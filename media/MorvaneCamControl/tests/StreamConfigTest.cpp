// What a stream's decoder is set up with before its first picture, frame by
// frame, without a decoder.
#include "MorvaneCamControl/StreamConfig.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

using mrv::camctrl::StreamConfig;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// H.264 units behind four-byte start codes: SPS (7), PPS (8), IDR slice (5),
// slice (1), SEI (6).
const Bytes sps{0, 0, 0, 1, 0x67, 0x42, 0x00}, pps{0, 0, 0, 1, 0x68, 0xCE}, pps2{0, 0, 0, 1, 0x68, 0xCF};
const Bytes idr{0, 0, 0, 1, 0x65, 0x88, 0x80}, slice{0, 0, 0, 1, 0x41, 0x9A}, sei{0, 0, 0, 1, 0x06, 0x05};

// The set-up bytes at a frame, or nothing while the stream has not given them.
struct Step {
    int frameType;
    Bytes frame;
    bool ready;
    Bytes want;
};

void run(int codec, const std::vector<Step>& steps)
{
    StreamConfig c;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        const Step& s = steps[i];
        StreamConfig::Bytes out;
        ASSERT_EQ(c.next(codec, s.frameType, s.frame.data(), static_cast<int>(s.frame.size()), out), s.ready);
        if (s.ready) {
            EXPECT_EQ(Bytes(out.data, out.data + out.length), s.want);
            c.taken(codec);
        }
    }
}

TEST(StreamConfig, H264ParameterSetsGoWithTheFirstPictureAndStay)
{
    run(31, {
                {1, slice, false, {}},                                    // before any configuration frame
                {0, cat({sei, sps, pps}), false, {}},                     // the sets must come first
                {0, cat({sps, pps, pps2}), false, {}},                    // kept, but no picture yet
                {1, idr, true, cat({sps, pps, pps2, idr})},               // they go with the picture
                {1, slice, true, cat({sps, pps, pps2, slice})},           // and stay for a later set-up
            });
    // A frame that carries its sets and its picture sets up alone.
    run(31, {{0, cat({sps, pps, idr}), true, cat({sps, pps, idr})}, {1, idr, true, cat({sps, pps, idr})}});
}

TEST(StreamConfig, AnMpeg4HeaderIsTheConfigurationFrameBeforeItsPicturesUsedOnce)
{
    const Bytes vol{0, 0, 1, 0xB0, 0x01, 0, 0, 1, 0xB5}, gop{0, 0, 1, 0xB3, 0x10}, vop{0, 0, 1, 0xB6, 0x20};
    run(29, {
                {1, vop, false, {}},
                {0, cat({vol, gop, vop}), true, vol},
                {1, vop, false, {}}, // used once: the next set-up waits for a configuration frame
                {0, vol, true, Bytes(vol.begin(), vol.end() - 4)}, // no group: all but its last 4 bytes
            });
    // Other codecs set up with the frame itself; a new stream forgets.
    run(28, {{1, vop, true, vop}});
    StreamConfig c;
    StreamConfig::Bytes out;
    const Bytes first = cat({sps, pps});
    c.next(31, 0, first.data(), static_cast<int>(first.size()), out);
    c.clear();
    EXPECT_FALSE(c.next(31, 1, idr.data(), static_cast<int>(idr.size()), out));
}

} // namespace
