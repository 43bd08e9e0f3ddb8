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

// 3,000 addresses of one network guessing once each passed every
// per-address delay. Together they have a burst, then a rate; beyond the
// longest wait a guess is refused unlooked at, while an address that passed
// goes on at once.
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
    EXPECT_EQ(slow.checkAt("10.0.0.1", t0), t0); // its network guessed nothing yet
    slow.failed("10.0.0.1", t0);
    EXPECT_EQ(slow.checkAt("10.0.0.2", t0), std::nullopt);
    EXPECT_EQ(t.checkAt("good", t0 + 1s), t0 + 1s);
}

// Four wrong guesses a second from 1, 8 or 64 addresses used to spend the
// budget that an address which had never passed drew on too: a client with
// the right password waited for seconds. An address of a network that has
// not guessed wrong is looked at at once; one of a guessers' network still
// draws on the budget, and so do ever new networks beyond those remembered.
TEST(GuessThrottle, GuessersElsewhereHoldUpNoNewAddress)
{
    const GuessThrottle::Limits limits{.ipv4Prefix = 32, .ipv6Prefix = 128};
    for (const int addresses : {1, 8, 64}) {
        SCOPED_TRACE(addresses);
        GuessThrottle t(limits);
        auto now = GuessThrottle::Clock::now();
        // A minute of them; the budget is soon spent.
        for (int i = 0; i < 240; ++i) {
            now += 250ms;
            const std::string a = "127.0.0." + std::to_string(2 + i % addresses);
            if (const auto at = t.checkAt(a, now); at && *at <= now)
                t.failed(a, now);
        }
        EXPECT_EQ(t.checkAt("127.0.0.200", now), now) << "a client of a network of its own waited";
    }
    // Addresses that count by their /24: a client of the guessers' network
    // waits as they do, from the moment they spent the budget.
    GuessThrottle shared({.ipv4Prefix = 24});
    auto now = GuessThrottle::Clock::now();
    for (int i = 0; i < 240; ++i) {
        now += 250ms;
        const std::string a = "10.1.1." + std::to_string(i % 250);
        if (const auto at = shared.checkAt(a, now); at && *at <= now)
            shared.failed(a, now);
    }
    EXPECT_NE(shared.checkAt("10.1.1.251", now), std::make_optional(now));
    EXPECT_EQ(shared.checkAt("10.1.2.1", now), now);
    // Ever new networks: one guess each at once, until as many as are
    // remembered guessed; then even a new one draws on the budget.
    GuessThrottle fresh(limits);
    for (std::size_t n = 0; n < GuessThrottle::kNetworksKept; ++n) {
        const std::string a = "10." + std::to_string(n / 256) + "." + std::to_string(n % 256) + ".1";
        ASSERT_EQ(fresh.checkAt(a, now), now) << a;
        fresh.failed(a, now);
    }
    EXPECT_NE(fresh.checkAt("192.168.1.1", now), std::make_optional(now));
}

} // namespace
