#pragma once
// On-demand recording of a camera of a web session: start (the recording id,
// -1 when refused), keep-alive and stop.
#include "Fulbrisk/CHelperBase.h"

namespace mrv::fulbrisk {

class CODRecHelper : public CHelperBase {
public:
    static constexpr const char* kProgId = "Fulbrisk.CODRecHelper";
    CODRecHelper() : CHelperBase("CODRecHelper") {}

    std::int32_t StartRecording(std::int16_t camera, std::int32_t profile);
    std::int32_t KeepAlive();
    void StopRecording();
};

} // namespace mrv::fulbrisk
