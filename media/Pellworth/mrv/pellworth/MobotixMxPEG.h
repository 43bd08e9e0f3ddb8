#pragma once
// The parser of MxPEG cameras: motion JPEG frames as the marker splitter
// cuts them, reported as MxPEG when the flag is set.
#include "mrv/pellworth/MJPGPellworth.h"

namespace mrv::pellworth {

class MobotixMxPEG : public MJPGPellworth {
public:
    ~MobotixMxPEG() override { mt_destroy(); }
    int GetSampleFormat() override { return mxpeg_ ? 4 : 0; }
    bool mxpeg_ = false;
};

} // namespace mrv::pellworth
