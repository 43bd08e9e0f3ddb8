/*
 * Fetches a camera's values from the helper page, with one request and no caching for each getter.
 * OpenCamera or OpenCameraProfile goes first, or RestoreState in a later instance, because the
 * other methods name no camera and rely on the carried state. When a call fails, the numeric
 * getters give -1 and the text getters an empty string.
 */
#include "Fulbrisk/CLiveHelper.h"

namespace mrv::fulbrisk {

std::int32_t CLiveHelper::OpenCamera(std::int16_t camera)
{
    return callLong("OpenCamera", {{"camera", std::to_string(camera)}});
}

std::int32_t CLiveHelper::OpenCameraProfile(std::int16_t camera, std::int32_t profile)
{
    return callLong("OpenCameraProfile", {{"camera", std::to_string(camera)}, {"profile", std::to_string(profile)}});
}

std::string CLiveHelper::GetStreamUrl() { return callText("GetStreamUrl"); }
std::int32_t CLiveHelper::GetPtz() { return callLong("GetPtz"); }
std::int32_t CLiveHelper::GetDewarpFactor() { return callLong("GetDewarpFactor"); }
std::string CLiveHelper::GetMask() { return callText("GetMask"); }
std::string CLiveHelper::GetPtzUrl() { return callText("GetPtzUrl"); }
std::string CLiveHelper::GetUser() { return callText("GetUser"); }
std::string CLiveHelper::GetPassword() { return callText("GetPassword"); }
std::int32_t CLiveHelper::GetMake() { return callLong("GetMake"); }
std::int32_t CLiveHelper::GetQueryMake() { return callLong("GetQueryMake"); }
std::string CLiveHelper::GetResConv() { return callText("GetResConv"); }
std::int32_t CLiveHelper::GetAudio() { return callLong("GetAudio"); }
std::int32_t CLiveHelper::GetTimeOffset() { return callLong("GetTimeOffset"); }
std::string CLiveHelper::GetProxy() { return callText("GetProxy"); }
std::string CLiveHelper::GetRelayChain() { return callText("GetRelayChain"); }

// The zoom and move methods return an address built by the server; requesting it, and so moving
// the camera, is left to the caller.
std::string CLiveHelper::GetZoomUrl(std::int32_t zoom)
{
    return callText("GetZoomUrl", {{"zoom", std::to_string(zoom)}});
}

std::string CLiveHelper::GetMoveUrl(std::int32_t x, std::int32_t y)
{
    return callText("GetMoveUrl", {{"x", std::to_string(x)}, {"y", std::to_string(y)}});
}

} // namespace mrv::fulbrisk
