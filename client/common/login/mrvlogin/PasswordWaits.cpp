#include "mrvlogin/PasswordWaits.h"

#include <algorithm>

namespace mrv::login {

namespace {
// Wrong answers that cost no wait, and the waits after them.
constexpr int kFreeTries = 3;
constexpr std::chrono::seconds kFirstWait{1};
constexpr std::chrono::seconds kLongestWait{30};
} // namespace

std::chrono::steady_clock::time_point PasswordWaits::now() const
{
    return clock_ ? clock_() : std::chrono::steady_clock::now();
}

std::chrono::seconds PasswordWaits::waitFor(const QString& key) const
{
    const auto it = tries_.constFind(key);
    if (it == tries_.constEnd() || it->notBefore <= now())
        return std::chrono::seconds::zero();
    // "0 s" never shows while a wait runs.
    return std::chrono::ceil<std::chrono::seconds>(it->notBefore - now());
}

bool PasswordWaits::refused(const QString& key)
{
    Tries& tries = tries_[key];
    if (++tries.wrong < kFreeTries)
        return false;
    const int doublings = std::min(tries.wrong - kFreeTries, 5); // 2^5 s is past the longest wait
    tries.notBefore = now() + std::min<std::chrono::seconds>(kFirstWait * (1 << doublings), kLongestWait);
    return true;
}

} // namespace mrv::login
