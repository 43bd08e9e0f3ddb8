#pragma once
// Turns a frame whose two fields are stored one above the other (first field
// in the top half) into an interleaved frame smoothed across lines. It has an
// input buffer of its own: the preceding stage writes each frame there with
// twice the natural pitch. Only runs while enabled.
#include "mrv/fennimore/IVideoFilter.h"

#include <vector>

namespace mrv::fennimore {

class MRV_FIDeinterlace : public BaseVideoFilter {
public:
    std::uint8_t* GetPTR() override { return _buffer.data(); }
    int GetPitch() override { return 2 * _line; }
    int Initialize(const FrameHeader* header) override;
    int Transform() override;
    // No props.
    int SetFilterProps(const void* props, int size) override;


private:
    std::vector<std::uint8_t> _buffer;
    int _line = 0; // bytes per picture line: 3w, 2w or w
    std::vector<std::uint8_t> _compact, _previous, _current; // scratch, kept between frames
};

} // namespace mrv::fennimore
