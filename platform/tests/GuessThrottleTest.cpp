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
// per-address delay. Together they have a burst, then a rate; a guess the
// budget has no room for is refused at once, unlooked at, while an address
// that passed goes on at once.
TEST(GuessThrottle, ManyAddressesShareABudget)
{
    GuessThrottle t({.freeFailures = 3, .maxDelay = 2s, .globalBurst = 2, .globalPerSecond = 1});
    const auto t0 = GuessThrottle::Clock::now();
    t.passed("good", t0);
    for (const char* a : {"127.0.0.1", "127.0.0.2"}) {
        EXPECT_EQ(t.checkAt(a, t0), t0) << a;
        t.failed(a, t0);
    }
    EXPECT_EQ(t.checkAt("127.0.0.3", t0), std::nullopt);
    EXPECT_EQ(t.checkAt("127.0.0.3", t0 + 1s), t0 + 1s);
    EXPECT_EQ(t.checkAt("127.0.0.4", t0 + 1s), t0 + 1s) << "a right password cost nothing";
    t.failed("127.0.0.3", t0 + 1s);
    EXPECT_EQ(t.checkAt("127.0.0.4", t0 + 1s), std::nullopt);
    GuessThrottle none({.maxDelay = 2s, .globalBurst = 0, .globalPerSecond = 0.1});
    EXPECT_EQ(none.checkAt("10.0.0.1", t0), std::nullopt);
    EXPECT_EQ(t.checkAt("good", t0 + 1s), t0 + 1s);
}

// Wrong guesses from ever new networks used to be looked at one each for
// free (4,094 in 13 s against a budget of 20 and 2 a second), and once the
// table of networks was full a right password of a new one waited for
// good. Networks that never showed the password share one budget; those
// that did keep a reserve of their own.
TEST(GuessThrottle, GuessersFromEverNewNetworksHoldUpNoNetworkThatLoggedInBefore)
{
    const GuessThrottle::Limits limits{.ipv4Prefix = 24};
    const auto network = [](int n) { return "10." + std::to_string(n / 256 % 256) + "." + std::to_string(n % 256) + "."; };
    // The guessers from 1, 8 and 64 networks, and from a new one each time;
    // four a second for a minute, then a flood of 8,192 at once.
    for (const int networks : {1, 8, 64, 0}) {
        SCOPED_TRACE(networks);
        GuessThrottle t(limits);
        const auto t0 = GuessThrottle::Clock::now();
        t.passed("192.168.7.1", t0); // a client's network logged in once
        auto now = t0;
        int checked = 0;
        const auto guess = [&](int i) {
            const std::string a = network(networks ? i % networks : i) + std::to_string(1 + i / 256 % 250);
            if (const auto at = t.checkAt(a, now); at && *at <= now) {
                ++checked;
                t.failed(a, now);
            }
        };
        for (int i = 0; i < 240; ++i) {
            now += 250ms;
            guess(i);
        }
        for (int i = 240; i < 240 + 8192; ++i)
            guess(i);
        const double seconds = std::chrono::duration<double>(now - t0).count();
        EXPECT_LE(checked, limits.globalBurst + limits.globalPerSecond * seconds);
        // Another address of the network that logged in is looked at at once,
        // again and again; a never seen network got what the guessers left.
        for (int k = 0; k < 10; ++k)
            EXPECT_EQ(t.checkAt("192.168.7." + std::to_string(2 + k), now), now) << k;
        EXPECT_EQ(t.checkAt("172.16.0.1", now), std::nullopt);
    }
    // Only networks that showed the password are remembered; when the table
    // is full, the one that passed longest ago makes room.
    GuessThrottle full({.globalBurst = 1, .globalPerSecond = 0, .ipv4Prefix = 24});
    auto now = GuessThrottle::Clock::now();
    for (std::size_t n = 0; n <= GuessThrottle::kNetworksKept; ++n) {
        now += 1ms;
        full.passed(network(static_cast<int>(n)) + "1", now);
    }
    EXPECT_EQ(full.checkAt("172.16.0.1", now), now); // the newcomers' one guess
    full.failed("172.16.0.1", now);
    EXPECT_EQ(full.checkAt(network(0) + "2", now), std::nullopt) << "the oldest network is a newcomer again";
    EXPECT_EQ(full.checkAt(network(1) + "2", now), now) << "a remembered network draws on the reserve";
}

} // namespace
