/*
 * Sends one record for each stay of an object in a slot, and draws the rectangles and exclusion
 * regions over the picture.
 */
#include "mrv/fennimore/MRV_FIAbandonedObjs.h"

#include <cstring>
#include <tuple>

namespace mrv::fennimore {

MRV_FIAbandonedObjs::MRV_FIAbandonedObjs() : ObjectAnalyticsFilter(2, false) {}

MRV_FIAbandonedObjs::~MRV_FIAbandonedObjs()
{
    _reset();
}

int MRV_FIAbandonedObjs::SetFilterProps(const void* props, int size)
{
    const auto* block = static_cast<const std::uint8_t*>(props);
    const auto saved = std::make_tuple(_a, _b, _c, _d, _show, _exclusions);
    const int at = parseCommon(block, size);
    if (at < 0 || at + 4 > size) {
        // A block refused here leaves these six members as they were before parsing.
        std::tie(_a, _b, _c, _d, _show, _exclusions) = saved;
        return 1;
    }
    std::memcpy(&_rule, block + at, 2);
    std::memcpy(&_f, block + at + 2, 2);
    return 0;
}

void MRV_FIAbandonedObjs::_checkconditions()
{
    for (Slot& s : _slots) {
        if (s.rect.empty()) {
            // An empty rectangle ends the stay, so the next object in this slot is reported again.
            s.reported = false;
        } else if (!s.reported) {
            s.reported = true;
            sendRecord(FILTER_ID_ABANDONED, _rule);
        }
    }
}

void MRV_FIAbandonedObjs::drawOverlays()
{
    _DrawRects(false);
    _DrawExclRegions();
}

} // namespace mrv::fennimore
