/*
 * Reads and stores a configuration as one uninterpreted text; SelectCamera goes first, as neither
 * GetConfig nor SetConfig names a camera.
 */
#include "Fulbrisk/CMDConfigHelper.h"

namespace mrv::fulbrisk {

std::int32_t CMDConfigHelper::SelectCamera(std::int16_t camera)
{
    return callLong("SelectCamera", {{"camera", std::to_string(camera)}});
}

std::string CMDConfigHelper::GetConfig() { return callText("GetConfig"); }
std::int32_t CMDConfigHelper::SetConfig(const std::string& config) { return callLong("SetConfig", {{"config", config}}); }

} // namespace mrv::fulbrisk
