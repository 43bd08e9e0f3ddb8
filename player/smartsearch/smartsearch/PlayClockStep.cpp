/*
 * Whole milliseconds are returned and the signed remainder kept: one 10 ms tick at speed 0.25
 * gives 2, then 3.
 */
#include "smartsearch/PlayClockStep.h"

#include <cmath>

namespace mrv::smartsearch {

std::int32_t PlayClockStep::Advance(std::int64_t ticks, std::int32_t intervalMs, double speed)
{
    const double exact = static_cast<double>(ticks) * intervalMs * speed + carry_;
    const double whole = std::nearbyint(exact);
    carry_ = exact - whole;
    return static_cast<std::int32_t>(whole);
}

} // namespace mrv::smartsearch
