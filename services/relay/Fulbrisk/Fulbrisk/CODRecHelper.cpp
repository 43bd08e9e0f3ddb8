/*
 * KeepAlive and StopRecording pass no recording id: they must run on the instance that started it,
 * whose state identifies the recording.
 */
#include "Fulbrisk/CODRecHelper.h"

namespace mrv::fulbrisk {

std::int32_t CODRecHelper::StartRecording(std::int16_t camera, std::int32_t profile)
{
    return callLong("StartRecording", {{"camera", std::to_string(camera)}, {"profile", std::to_string(profile)}});
}

std::int32_t CODRecHelper::KeepAlive() { return callLong("KeepAlive"); }
void CODRecHelper::StopRecording() { call("StopRecording"); }

} // namespace mrv::fulbrisk
