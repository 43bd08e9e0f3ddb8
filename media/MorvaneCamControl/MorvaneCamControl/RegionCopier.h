#pragma once
// A region of the decoded picture as the host reads it out: a 44-byte header
// (the picture's, with the region's size, 24 bits a pixel and no
// compression) and then the region's pixels, 3 bytes each (B, G, R for the
// 24- and 32-bit codes as the bitmap convention stores them, converted for
// YUV), its top line first. The picture is one of the decoder's colour codes
// in a buffer whose lines are `pitch` bytes apart; a YV12 picture's two
// chroma planes follow its luma at half pitch, (height + 1) / 2 lines each,
// as the decoder writes them.
#include "MorvaneCamControl/CamCtrlRules.h"
#include "mrv/pesgrove/FrameHeader.h"

#include <QByteArray>

#include <cstdint>

namespace mrv::camctrl {

class RegionCopier {
public:
    static constexpr int kHeaderBytes = 44;

    // `picture`: the picture's size and colour code (biCompression).
    explicit RegionCopier(const mrv::pesgrove::FrameHeader& picture);

    // The part of the picture a read-out asks for (below 0 or 1: centred, or
    // the rest of the picture), kept inside it.
    Region region(int left, int top, int width, int height) const;
    // The read-out of `r` with its pixels still zero.
    QByteArray blank(const Region& r) const;
    // The renderer that converts for the window (kind 1) keeps only its
    // 24-bit and YUV pictures readable: its 32-bit and grey ones read out as
    // zero.
    bool readable(bool intermediate) const;
    // Copies `r` out of `buffer` into `out` (r.width * 3 bytes a line). A
    // region outside the picture, a pitch too short for a line, or a colour
    // code it does not read leave `out` as it is.
    void copy(const std::uint8_t* buffer, int pitch, const Region& r, std::uint8_t* out) const;

private:
    mrv::pesgrove::FrameHeader picture_;
    int colour_;
    int width_;
    int height_;
};

} // namespace mrv::camctrl
