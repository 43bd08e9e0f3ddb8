#pragma once
// The motion detection configuration text of a camera of a web session.
#include "Fulbrisk/CHelperBase.h"

namespace mrv::fulbrisk {

class CMDConfigHelper : public CHelperBase {
public:
    static constexpr const char* kProgId = "Fulbrisk.CMDConfigHelper";
    CMDConfigHelper() : CHelperBase("CMDConfigHelper") {}

    std::int32_t SelectCamera(std::int16_t camera);
    std::string GetConfig();
    // 0 when the configuration was stored.
    std::int32_t SetConfig(const std::string& config);
};

} // namespace mrv::fulbrisk
