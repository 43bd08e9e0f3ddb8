#pragma once
// Which connections a listener keeps when clients crowd it, so that a few
// sources of silent or slow connections cannot lock the others out.
//
// A source is the network of a connection's address: the first
// `ipv4Prefix` bits of an IPv4 address, the first `ipv6Prefix` of an IPv6
// one (IPv4-mapped IPv6 addresses count as IPv4), so that addresses that
// are cheap to come by (a host's own /64, a block of a provider) count as
// one; with 32 and 128 each address is a source of its own. A source that
// is no address counts as it is written.
//
// A connection is admitted unauthenticated; it becomes authenticated once it
// has shown its right to be served (a whole request, or its credentials, as
// the listener defines). Rules:
//  - at most `connections` connections; a network holds more than
//    `perSource` only while the listener has room: once it is full, a
//    newcomer of a network at its share takes its own network's oldest
//    waiting place or is refused, and (without `shareAuthenticated`) a
//    network beyond its share gives way to a newcomer of one within it;
//  - `reserved` of them are kept for authenticated connections: the
//    unauthenticated ones share the rest;
//  - when a new connection finds no room, an unauthenticated connection
//    goes, taken from the address that presses hardest: the one holding the
//    most waiting connections plus the connections it lost lately (closed
//    before they authenticated, or refused). A flood of silent connections
//    from many addresses thus keeps churning among its own addresses, and a
//    client that connected once and takes a moment to send keeps its place.
//    Among addresses that press alike the oldest waiting connection goes;
//    when the hardest-pressing address is the newcomer's own and holds
//    nothing waiting, the newcomer is refused;
//  - an authenticated connection goes for a new one only with
//    `shareAuthenticated`, and only from an address that then still holds
//    more than the newcomer's (its oldest authenticated connection goes):
//    one or a few addresses cannot keep every slot by making requests; and
//    when every address holds one at most, a newcomer of an address that
//    holds none and has lost none lately still gets one: the connection of
//    the address that lost most lately goes, among alike the newest, so
//    that many addresses holding one each cannot keep another out, and the
//    clients that came before them keep their places. Before either, an
//    authenticated connection the listener names as behind (it does not
//    take what it is sent) goes for any newcomer its address's share
//    admits: that of the address holding most, among alike the one named
//    first (the listener names the furthest behind first). With
//    `placeOnRequest` a connection that has shown its right is never closed
//    for a silent newcomer: the newcomer waits beyond the places, and the
//    rules above give it one only once it is authenticated (authenticated()
//    names what goes, the newcomer itself when none owes it one). Every
//    connection that goes for a newcomer counts as a loss of its address;
//  - a network that had a connection authenticated is known from then on
//    (the `kKnownKept` that made most requests, among alike the longest
//    known), and a connection it opens later is served first: it is never
//    closed for a newcomer while a connection of a network never seen
//    before, that presses alike or harder, waits; a newcomer of a network
//    never seen takes the place of a known network's waiting connection only
//    when that network presses clearly harder; and among authenticated
//    connections that would give way as every address holds one, those of
//    networks that lost lately go first, then those of networks never seen
//    before. So a flood from ever new networks, which cannot have made
//    requests before, churns among itself, while a console or a device of a
//    network that was served before keeps its place;
//  - an unauthenticated connection older than `authenticateWithin` is
//    overdue: the listener closes it.
// The listener closes the connections admit() and overdue() name, and
// reports every connection it closes for whatever reason (closed()). Safe
// to use from several threads.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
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
        bool shareAuthenticated = false;
        // With shareAuthenticated: a newcomer that finds every place held by
        // authenticated connections takes none of them before it is
        // authenticated itself; it waits beyond `connections` meanwhile
        // (within the unauthenticated share).
        bool placeOnRequest = false;
        int ipv4Prefix = 32; // the bits of an address that name its source
        int ipv6Prefix = 128;
    };
    // Why a newcomer was refused.
    enum class Refusal {
        none,
        full,         // every place is held, and none is owed to it
        waitingFull,  // the places of connections not yet served are
        networkShare, // its network holds its share, the others the rest
    };
    struct Admission {
        bool admitted = false;
        // Older unauthenticated connections to close for it.
        std::vector<Id> evicted;
        Refusal refusal = Refusal::none;
    };

    explicit ConnectionAdmission(const Limits& limits);

    const Limits& limits() const { return limits_; }
    void setLimits(const Limits& limits);

    // A new connection `id` from the address `source`; `behind` names the
    // authenticated connections that do not keep up with what they are
    // sent, the furthest behind first.
    Admission admit(Id id, const std::string& source, Clock::time_point now = Clock::now(),
                    const std::vector<Id>& behind = {});
    // With placeOnRequest, the connections to close for one that was
    // admitted beyond the places: a silent one, else an authenticated one as
    // admit() would choose for a newcomer, else `id` itself (none owes it a
    // place). Otherwise none.
    std::vector<Id> authenticated(Id id);
    bool isAuthenticated(Id id) const;
    // The connection made a request that was answered without giving it a
    // place of its own (a device's link test): its network counts as served
    // for the connections it opens later; this one stays as it is.
    void served(Id id);
    // Whether `id` came from a network that had a connection authenticated
    // before, for a listener that also serves such clients first.
    bool knownNetwork(Id id) const;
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

    // A refusal's reason as a log line gives it, with the numbers of the
    // limits in force ("64 connections already").
    std::string refusalText(Refusal why) const;

    // The source an address counts as: its network under `limits`.
    static std::string networkOf(std::string_view address, const Limits& limits);
    // A prefix length of a setting's text: a whole number from 0 to
    // `longest`, else `otherwise`.
    static int prefixSetting(std::string_view text, int longest, int otherwise);

    // How hard `source` presses now (waiting connections and recent losses).
    double pressure(const std::string& source, Clock::time_point now = Clock::now()) const;

    // Losses fade with this time constant.
    static constexpr std::chrono::seconds kLossMemory{60};
    // An address that lost this much lately (faded) is owed no place.
    static constexpr double kOwedBelowLosses = 0.5;
    // Addresses remembered without a connection, at most.
    static constexpr std::size_t kSourcesKept = 4096;
    // Networks remembered as known, at most.
    static constexpr std::size_t kKnownKept = 4096;

private:
    struct Source {
        int waiting = 0;       // unauthenticated connections held
        int authenticated = 0; // authenticated connections held
        double losses = 0;     // faded count of lost connections
        Clock::time_point lossesAt{};
    };
    struct Entry {
        std::string source;
        Clock::time_point since;
        std::uint64_t order = 0;
        bool authenticated = false;
        bool known = false; // its network was known when it came
    };
    struct Known {
        std::uint64_t requests = 0; // connections authenticated
        std::uint64_t order = 0;    // when it became known
    };
    // The oldest unauthenticated connection, of `source` only when given,
    // not among `skip`; end() when none.
    std::map<Id, Entry>::const_iterator oldest(const std::string& source, bool authenticated,
                                               const std::vector<Id>& skip) const;
    double lossesOf(const Source& s, Clock::time_point now) const;
    void lose(const std::string& source, Clock::time_point now);
    void forget(std::map<Id, Entry>::iterator it, Clock::time_point now);
    // The unauthenticated connection, not among `skip`, to close for a
    // newcomer of `source`, or end() when the newcomer itself should go.
    std::map<Id, Entry>::const_iterator victim(const std::string& source, bool known, Clock::time_point now,
                                               const std::vector<Id>& skip) const;
    // The authenticated connection, not among `skip`, that gives way to one
    // of `source`, whose address holds `ownHeld` once `gone` is closed; end()
    // when none owes it a place.
    std::map<Id, Entry>::const_iterator giver(const std::string& source, int ownHeld, Clock::time_point now,
                                              const std::vector<Id>& gone, const std::vector<Id>& skip,
                                              const std::vector<Id>& behind) const;
    // For a newcomer of `source` (holding `ownHeld`) within its share, a
    // connection of the network holding most beyond its share, not among
    // `gone`: its oldest waiting one, else its oldest; end() when none.
    std::map<Id, Entry>::const_iterator overShare(const std::string& source, int ownHeld,
                                                  const std::vector<Id>& gone) const;
    void pruneSources();
    // One more connection of `source` was authenticated.
    void remember(const std::string& source);

    Limits limits_;
    mutable std::mutex mutex_;
    std::map<Id, Entry> entries_;
    std::map<std::string, Source, std::less<>> sources_;
    std::uint64_t order_ = 0;
    std::map<std::string, Known, std::less<>> known_;
    // (requests, newest first, network): the first goes when known_ is full.
    std::set<std::tuple<std::uint64_t, std::uint64_t, std::string>> knownRank_;
    std::uint64_t knownOrder_ = 0;
};

} // namespace mrv::platform
