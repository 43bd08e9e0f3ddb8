#pragma once
// Which connections a listener keeps when clients crowd it, so that a few
// sources of silent or slow connections cannot lock the others out.
//
// A connection is admitted unauthenticated; it becomes authenticated once it
// has shown its right to be served (a whole request, or its credentials, as
// the listener defines). Rules:
//  - at most `connections` connections, and at most `perSource` of one
//    address;
//  - `reserved` of them are kept for authenticated connections: the
//    unauthenticated ones share the rest;
//  - when a new connection finds no room, the oldest unauthenticated
//    connection goes (the oldest of its own address when the address holds
//    its share); an authenticated connection never goes for a new one;
//  - an unauthenticated connection older than `authenticateWithin` is
//    overdue: the listener closes it.
// The listener closes the connections admit() and overdue() name, and
// reports every connection it closes for whatever reason (closed()). Safe
// to use from several threads.
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace mrv::platform {

class ConnectionAdmission {
public:
    using Id = std::uint64_t;
    using Clock = std::chrono::steady_clock;

    struct Limits {
        int connections = 64;
        int perSource = 8;
        int reserved = 16;
        std::chrono::milliseconds authenticateWithin{5000};
    };
    struct Admission {
        bool admitted = false;
        // Older unauthenticated connections to close for it.
        std::vector<Id> evicted;
    };

    explicit ConnectionAdmission(const Limits& limits);

    const Limits& limits() const { return limits_; }
    void setLimits(const Limits& limits);

    // A new connection `id` from the address `source`.
    Admission admit(Id id, const std::string& source, Clock::time_point now = Clock::now());
    void authenticated(Id id);
    bool isAuthenticated(Id id) const;
    // The connection is gone (closed by anyone); unknown ids are ignored.
    void closed(Id id);
    // Forgets every connection not in `live`, for a listener whose
    // connections also leave by ways that do not report to it.
    void retainOnly(const std::vector<Id>& live);
    // The unauthenticated connections older than authenticateWithin, oldest
    // first; they stay counted until closed().
    std::vector<Id> overdue(Clock::time_point now = Clock::now()) const;
    int count() const;
    // When the next connection falls overdue (Clock::time_point::max() when
    // none can), for a listener that waits with a timer.
    Clock::time_point nextDeadline() const;

private:
    struct Entry {
        std::string source;
        Clock::time_point since;
        std::uint64_t order = 0;
        bool authenticated = false;
    };
    // The oldest unauthenticated connection, of `source` only when given,
    // not among `skip`; end() when none.
    std::map<Id, Entry>::const_iterator oldestUnauthenticated(const std::string* source,
                                                              const std::vector<Id>& skip) const;

    Limits limits_;
    mutable std::mutex mutex_;
    std::map<Id, Entry> entries_;
    std::uint64_t order_ = 0;
};

} // namespace mrv::platform
