/*
 * Spends the quick retries first, then returns 5000, 10000 and so on, staying at 80000 ms.
 */
#include "MorvaneCamControl/ReconnectBackoff.h"

namespace mrv::camctrl {

int ReconnectBackoff::next()
{
    if (quick_ > 0) {
        --quick_;
        return kQuickDelayMs;
    }
    const int wait = delay_;
    if (delay_ < kLongestDelayMs)
        delay_ *= 2;
    return wait;
}

} // namespace mrv::camctrl
