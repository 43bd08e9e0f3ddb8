#include "mrv/platform/GuessThrottle.h"

#include <gtest/gtest.h>

using mrv::platform::GuessThrottle;
using namespace std::chrono_literals;

namespace {

TEST(GuessThrottle, AnAddressWaitsLongerAfterEachFailureBeyondItsFreeOnes)
{
    GuessThrottle t({.freeFailures = 2, .firstDelay = 100ms, .maxDelay = 300ms, .globalBurst = 100});
    const auto t0 = GuessThrottle::Clock::now();
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(t.checkAt("a", t0), t0);
        t.failed("a", t0);
    }
    EXPECT_EQ(t.checkAt("a", t0), t0);
    t.failed("a", t0);
    EXPECT_EQ(t.checkAt("a", t0), t0 + 100ms);
    EXPECT_EQ(t.checkAt("b", t0), t0); // another address is not held up
    t.failed("a", t0 + 100ms);
    EXPECT_EQ(t.checkAt("a", t0 + 100ms), t0 + 300ms);
    t.failed("a", t0 + 300ms);
    EXPECT_EQ(t.checkAt("a", t0 + 300ms), t0 + 600ms); // bounded
    // A right guess forgets the failures.
    t.passed("a", t0 + 600ms);
    t.failed("a", t0 + 600ms);
    EXPECT_EQ(t.checkAt("a", t0 + 600ms), t0 + 600ms);
}

// 3,000 addresses guessing once each passed every per-address delay.
// Together they have a burst, then a rate; beyond the longest wait a guess
// is refused unlooked at, while an address that passed goes on at once.
TEST(GuessThrottle, ManyAddressesShareABudget)
{
    GuessThrottle t({.freeFailures = 3, .maxDelay = 2s, .globalBurst = 2, .globalPerSecond = 1});
    const auto t0 = GuessThrottle::Clock::now();
    t.passed("good", t0);
    for (const char* a : {"127.0.0.1", "127.0.0.2"}) {
        EXPECT_EQ(t.checkAt(a, t0), t0) << a;
        t.failed(a, t0);
    }
    EXPECT_EQ(t.checkAt("127.0.0.3", t0), t0 + 1s);
    EXPECT_EQ(t.checkAt("127.0.0.3", t0 + 1s), t0 + 1s);
    EXPECT_EQ(t.checkAt("127.0.0.4", t0 + 1s), t0 + 2s);
    GuessThrottle slow({.maxDelay = 2s, .globalBurst = 0, .globalPerSecond = 0.1});
    EXPECT_EQ(slow.checkAt("x", t0), std::nullopt);
    EXPECT_EQ(t.checkAt("good", t0 + 1s), t0 + 1s);
}

} // namespace
