#include "Falloway/CameraFactory.h"

#include "Falloway/CBosch.h"
#include "Falloway/CCanon.h"
#include "Falloway/CCisco.h"
#include "Falloway/CDispatcher.h"
#include "Falloway/CEquitel.h"
#include "Falloway/CHikvision.h"
#include "Falloway/CHoneywell.h"
#include "Falloway/CNone.h"
#include "Falloway/COnvif.h"
#include "Falloway/CPelco.h"
#include "Falloway/CZTE.h"

#include <new>

namespace mrv::falloway {
namespace {

using Maker = std::shared_ptr<CCamera> (*)();

template <typename T> std::shared_ptr<CCamera> make()
{
    return std::make_shared<T>();
}

// Brands that speak a protocol of their own: Bosch (RCP+), Canon, Cisco and
// ZTE (sessions), Equitel (TCP), Honeywell (XML after a login) and Pelco
// (SOAP services and HTTP API scripts).
Maker makerFor(int32_t brand)
{
    switch (brand) {
    case CB_BOSCH:
        return make<CBosch>;
    case CB_CANON:
        return make<CCanon>;
    case CB_EQUITEL:
        return make<CEquitel>;
    case CB_CISCO:
        return make<CCisco>;
    case CB_HONEYWELL:
        return make<CHoneywell>;
    case CB_ZTE:
        return make<CZTE>;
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
