#pragma once
// Flips the picture: mode 0 upside-down, 1 left-right, 2 both. A change of
// mode makes the chain re-initialise before the next frame; the output
// header's biClrUsed is 1 in mode 1 and 0 otherwise.
#include "mrv/fennimore/IVideoFilter.h"

#include <vector>

namespace mrv::fennimore {

class MRV_FIMirror : public BaseVideoFilter {
public:
    int Initialize(const FrameHeader* header) override;
    int Transform() override;
    void GetBitmapInfo(FrameHeader* header) override;
    // int16 mode in the first 2 bytes; shorter blocks or modes other than
    // 0..2 are refused with 1.
    int SetFilterProps(const void* props, int size) override;

    int mode() const { return _mode; }

private:
    int _mode = 0;
    std::vector<std::uint8_t> _line;
};

} // namespace mrv::fennimore
