#pragma once
// Slows down the guessing of a password over the network. Each source
// address has a few wrong guesses for free; after them it waits before its
// next guess is looked at, twice as long after every further failure, up to
// a bound; a right guess, or a long quiet time, forgets its failures.
//
// Addresses and networks are cheap to come by (a whole 127.0.0.0/8 on one
// machine, a subnet or many on a network), so guesses are looked at within
// budgets too: a burst, then a steady rate a second. The addresses of the
// networks (the first `ipv4Prefix` or `ipv6Prefix` bits) that never showed
// the password share one budget, however many networks they come from; the
// networks that did (remembered, the most lately passed first) draw on a
// reserve of their own that no newcomer draws on, so that guessers from
// ever new networks keep no client of a network that logged in before
// waiting. A wrong guess is charged to its budget, a right one costs
// nothing. An address that has shown the password lately is looked at at
// once. A guess its budget has no room for is refused at once, unlooked at.
//
// One object for one password (or set of logins); not thread-safe: the
// listener that owns it calls it from its own thread.
#include <chrono>
#include <cstddef>
#include <map>
#include <optional>
#include <string>

namespace mrv::platform {

class GuessThrottle {
public:
    using Clock = std::chrono::steady_clock;
    struct Limits {
        int freeFailures = 3;                        // wrong guesses of one address before it waits
        std::chrono::milliseconds firstDelay{250};   // its wait after the next one, doubled after each
        std::chrono::milliseconds maxDelay{8000};    // the longest wait
        std::chrono::milliseconds forgetAfter{600000}; // quiet time that forgets an address
        int globalBurst = 20;                        // guesses of all addresses at once
        double globalPerSecond = 2;                  // and then a second
        int ipv4Prefix = 24;                         // the bits of an address that name its network
        int ipv6Prefix = 64;
    };
    // Networks that showed the password that are remembered, at most.
    static constexpr std::size_t kNetworksKept = 4096;

    GuessThrottle();
    explicit GuessThrottle(const Limits& limits);

    // When the next guess of `source` may be looked at: a time not after
    // `now` means at once; a later one, the wait its address's own failures
    // earned; nullopt: it is refused unlooked at.
    std::optional<Clock::time_point> checkAt(const std::string& source, Clock::time_point now = Clock::now());
    void failed(const std::string& source, Clock::time_point now = Clock::now());
    void passed(const std::string& source, Clock::time_point now = Clock::now());
    // New limits; what was learnt of the sources is kept.
    void setLimits(const Limits& limits) { limits_ = limits; }
    const Limits& limits() const { return limits_; }
    // Forgets the addresses quiet for `forgetAfter`.
    void forgetQuiet(Clock::time_point now = Clock::now());

private:
    struct Source {
        int failures = 0;
        Clock::time_point last;
        Clock::time_point waitUntil;
        bool passed = false;
    };
    struct Budget {
        double tokens = 0;
        std::optional<Clock::time_point> refilled; // from the first guess on
    };
    Source* find(const std::string& source, Clock::time_point now);
    std::string networkOf(const std::string& source) const;
    // The budget the guesses of `source` are charged to.
    Budget& budgetOf(const std::string& source);
    // Refills the budget for the time gone by; whether it has room for a guess.
    bool hasRoom(Budget& budget, Clock::time_point now);

    Limits limits_;
    std::map<std::string, Source> sources_;
    std::map<std::string, Clock::time_point> known_; // the last right guess of each network that made one
    Budget newcomers_; // of the networks that never showed the password
    Budget reserve_;   // of those that did
};

} // namespace mrv::platform
