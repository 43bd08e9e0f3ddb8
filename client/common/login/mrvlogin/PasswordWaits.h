#pragma once
// The waits that wrong passwords cost, the same for a login and for an
// access password: after three wrong answers for one key (a user, a user and
// a camera) each further answer waits, 1 s after the third and doubling up to
// 30 s; an answer before the wait is over is refused without a look at it.
// The right answer ends the waits of its key.
#include <QHash>
#include <QString>

#include <chrono>
#include <functional>

namespace mrv::login {

class PasswordWaits {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    void setClock(Clock clock) { clock_ = std::move(clock); }

    // The wait before the next answer for `key` (zero: none), in whole
    // seconds rounded up.
    std::chrono::seconds waitFor(const QString& key) const;
    // A wrong answer for `key`; true when it starts a wait.
    bool refused(const QString& key);
    void accepted(const QString& key) { tries_.remove(key); }

private:
    std::chrono::steady_clock::time_point now() const;

    struct Tries {
        int wrong = 0;
        std::chrono::steady_clock::time_point notBefore;
    };
    QHash<QString, Tries> tries_;
    Clock clock_;
};

} // namespace mrv::login
