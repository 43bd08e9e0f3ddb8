#pragma once
// A camera group (multi-camera view) of a web session.
#include "Fulbrisk/CHelperBase.h"

namespace mrv::fulbrisk {

class CGroupHelper : public CHelperBase {
public:
    static constexpr const char* kProgId = "Fulbrisk.CGroupHelper";
    CGroupHelper() : CHelperBase("CGroupHelper") {}

    // 0 when the group was found.
    std::int32_t SelectGroup(std::int16_t group);
    std::string GetGeneral();
    std::string GetGeometry();
    std::string GetCameras();
};

} // namespace mrv::fulbrisk
