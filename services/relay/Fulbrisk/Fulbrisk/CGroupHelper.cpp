/*
 * Each method is one request; the getters pass no group number, so SelectGroup comes first and the
 * carried state tells the server which group is meant.
 */
#include "Fulbrisk/CGroupHelper.h"

namespace mrv::fulbrisk {

std::int32_t CGroupHelper::SelectGroup(std::int16_t group)
{
    return callLong("SelectGroup", {{"group", std::to_string(group)}});
}

std::string CGroupHelper::GetGeneral() { return callText("GetGeneral"); }
std::string CGroupHelper::GetGeometry() { return callText("GetGeometry"); }
std::string CGroupHelper::GetCameras() { return callText("GetCameras"); }

} // namespace mrv::fulbrisk
