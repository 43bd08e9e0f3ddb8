#include "Falloway/CameraFactory.h"

#include "Falloway/CDispatcher.h"
#include "Falloway/CHikvision.h"
#include "Falloway/CNone.h"
#include "Falloway/COnvif.h"
#include "Falloway/CPelco.h"

#include <new>

namespace mrv::falloway {
namespace {

using Maker = std::shared_ptr<CCamera> (*)();

template <typename T> std::shared_ptr<CCamera> make()
{
    return std::make_shared<T>();
}

// Brands that speak a protocol of their own. Bosch (RCP+), Canon, Cisco and
// ZTE (sessions), Equitel (TCP) and Honeywell are answered by the plain
// handler until their own handlers exist.
Maker makerFor(int32_t brand)
{
    switch (brand) {
    case CB_BOSCH:
    case CB_CANON:
    case CB_EQUITEL:
    case CB_CISCO:
    case CB_HONEYWELL:
    case CB_ZTE:
        return make<CNone>;
    case CB_PELCO:
        return make<CPelco>;
    case CB_HIKVISION:
        return make<CHikvision>;
    case CB_ONVIF:
        return make<COnvif>;
    default:
        return make<CNone>;
    }
}

} // namespace

std::shared_ptr<CCamera> createCamera(const std::string& dispatcher, int32_t brand)
{
    try {
        if (!dispatcher.empty())
            return std::make_shared<CDispatcher>(dispatcher, brand);
        return makerFor(brand)();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace mrv::falloway
