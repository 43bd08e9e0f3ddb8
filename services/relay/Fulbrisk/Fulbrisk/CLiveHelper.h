#pragma once
// The live camera record of a web session: opens a camera of the session and
// tells its stream address, credentials and settings; a later instance made
// from the saved state builds the camera's PTZ command addresses.
#include "Fulbrisk/CHelperBase.h"

namespace mrv::fulbrisk {

class CLiveHelper : public CHelperBase {
public:
    static constexpr const char* kProgId = "Fulbrisk.CLiveHelper";
    CLiveHelper() : CHelperBase("CLiveHelper") {}

    std::int32_t OpenCamera(std::int16_t camera);
    std::int32_t OpenCameraProfile(std::int16_t camera, std::int32_t profile);
    std::int32_t SaveState(std::string& state) { return saveState(state); }
    std::int32_t RestoreState(const std::string& state) { return restoreState(state); }

    std::string GetStreamUrl();
    std::int32_t GetPtz();
    std::int32_t GetDewarpFactor();
    std::string GetMask();
    std::string GetPtzUrl();
    std::string GetUser();
    std::string GetPassword();
    std::int32_t GetMake();
    std::int32_t GetQueryMake();
    std::string GetResConv();
    std::int32_t GetAudio();
    std::int32_t GetTimeOffset();
    std::string GetProxy();
    std::string GetRelayChain();

    std::string GetZoomUrl(std::int32_t zoom);
    std::string GetMoveUrl(std::int32_t x, std::int32_t y);
};

} // namespace mrv::fulbrisk
