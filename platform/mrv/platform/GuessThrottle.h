#pragma once
// Slows down the guessing of a password over the network. Each source
// address has a few wrong guesses for free; after them it waits before its
// next guess is looked at, twice as long after every further failure, up to
// a bound; a right guess, or a long quiet time, forgets its failures.
//
// Addresses are cheap to come by (a whole 127.0.0.0/8 on one machine, a
// subnet on a network), so the guesses of all addresses together have a
// budget too: a burst, then a steady rate a second. Only addresses that have
// not shown the password lately draw on it; one whose guess passed goes on
// at once however many others guess. A guess that would wait longer than
// the bound for the budget is refused without being looked at.
//
// One object for one password (or set of logins); not thread-safe: the
// listener that owns it calls it from its own thread.
#include <chrono>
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
    };

    GuessThrottle();
    explicit GuessThrottle(const Limits& limits);

    // When the next guess of `source` may be looked at: a time not after
    // `now` means at once, and the guess is then counted against the
    // budget; nullopt: it is refused unlooked at.
    std::optional<Clock::time_point> checkAt(const std::string& source, Clock::time_point now = Clock::now());
    void failed(const std::string& source, Clock::time_point now = Clock::now());
    void passed(const std::string& source, Clock::time_point now = Clock::now());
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

    Limits limits_;
    std::map<std::string, Source> sources_;
    double tokens_;
    std::optional<Clock::time_point> refilled_; // from the first guess on
};

} // namespace mrv::platform
