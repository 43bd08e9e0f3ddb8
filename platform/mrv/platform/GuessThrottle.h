#pragma once
// Slows down the guessing of a password over the network. Each source
// address has a few wrong guesses for free; after them it waits before its
// next guess is looked at, twice as long after every further failure, up to
// a bound; a right guess, or a long quiet time, forgets its failures.
//
// Addresses are cheap to come by (a whole 127.0.0.0/8 on one machine, a
// subnet on a network), so the guesses of all addresses together have a
// budget too: a burst, then a steady rate a second. A wrong guess marks its
// address's network (the first `ipv4Prefix` or `ipv6Prefix` bits); the
// guesses of the addresses of marked networks draw on the budget, except
// those of an address that has shown the password lately. An address of a
// network that has not guessed wrong lately is looked at at once, whatever
// the others spent, so that a client with the right password is never held
// up by guessers elsewhere; its wrong guess marks the network and is
// charged to the budget all the same. Ever new networks gain a guesser one
// guess each at most, and only as many as are remembered: once that many
// are marked, every address that has not passed draws on the budget. A
// guess that would wait longer than the bound for the budget is refused
// without being looked at.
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
    // Networks marked by a wrong guess that are remembered, at most.
    static constexpr std::size_t kNetworksKept = 4096;

    GuessThrottle();
    explicit GuessThrottle(const Limits& limits);

    // When the next guess of `source` may be looked at: a time not after
    // `now` means at once, and the guess is then counted against the
    // budget; nullopt: it is refused unlooked at.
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
    Source* find(const std::string& source, Clock::time_point now);
    std::string networkOf(const std::string& source) const;
    // Neither the address nor its network guessed wrong lately.
    bool unmarked(const Source* s, const std::string& source, Clock::time_point now);
    // Takes one guess from the budget; false when it holds none.
    bool spend(Clock::time_point now);

    Limits limits_;
    std::map<std::string, Source> sources_;
    std::map<std::string, Clock::time_point> networks_; // the last wrong guess of each marked network
    double tokens_;
    std::optional<Clock::time_point> refilled_; // from the first guess on
};

} // namespace mrv::platform
