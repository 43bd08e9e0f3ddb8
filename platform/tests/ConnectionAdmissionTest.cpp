#include "mrv/platform/ConnectionAdmission.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

using mrv::platform::ConnectionAdmission;

namespace {

using namespace std::chrono_literals;

TEST(ConnectionAdmission, AFloodOfSilentConnectionsChurnsAmongItsOwnAddresses)
{
    // Attackers from 1, 8 or 64 addresses open connections as fast as they
    // are dropped and never send; a client from another address connects in
    // the middle of it and takes a while to send its request.
    for (const int addresses : {1, 8, 64}) {
        SCOPED_TRACE(addresses);
        ConnectionAdmission admission({.connections = 64, .perSource = 8, .reserved = 16, .authenticateWithin = 5s});
        auto now = ConnectionAdmission::Clock::now();
        std::deque<ConnectionAdmission::Id> open;
        ConnectionAdmission::Id next = 1;
        const auto flood = [&](int n) {
            for (int i = 0; i < n; ++i) {
                now += 1ms;
                const auto id = next++;
                const auto a = admission.admit(id, "10.0.0." + std::to_string(id % addresses), now);
                for (const auto gone : a.evicted)
                    std::erase(open, gone);
                if (a.admitted)
                    open.push_back(id);
            }
        };
        flood(500);
        const ConnectionAdmission::Id client = 1'000'000;
        const auto a = admission.admit(client, "192.168.1.9", now);
        ASSERT_TRUE(a.admitted);
        flood(2000); // two seconds of it
        EXPECT_FALSE(admission.isAuthenticated(client));
        admission.authenticated(client);
        EXPECT_TRUE(admission.isAuthenticated(client)) << "the client was closed before it could send";
        EXPECT_LE(admission.count(), 64);
        EXPECT_GT(admission.pressure("10.0.0.0", now), admission.pressure("192.168.1.9", now));
    }
}

TEST(ConnectionAdmission, ConnectionsThatHoldSlotsMakeRoomInTheOrderTheyCame)
{
    ConnectionAdmission admission({.connections = 6, .perSource = 3, .reserved = 2, .authenticateWithin = 5s});
    const auto t0 = ConnectionAdmission::Clock::now();
    // Two authenticated connections hold their slots.
    ASSERT_TRUE(admission.admit(1, "10.0.0.1", t0).admitted);
    ASSERT_TRUE(admission.admit(2, "10.0.0.2", t0).admitted);
    admission.authenticated(1);
    admission.authenticated(2);
    const struct {
        ConnectionAdmission::Id id;
        const char* source;
        std::vector<ConnectionAdmission::Id> evicted;
    } steps[] = {
        // Silent ones of several addresses fill the rest of the slots ...
        {10, "10.0.0.3", {}},
        {11, "10.0.0.4", {}},
        {12, "10.0.0.5", {}},
        {13, "10.0.0.6", {}},
        // ... the unauthenticated share is full: the oldest waiting one goes
        // while every address presses alike ...
        {14, "10.0.0.7", {10}},
        // ... an address that lost one comes back: its newcomer has no
        // place taken for it (refused, below) ...
        {15, "10.0.0.3", {}},
        // ... and an address that holds two waiting ones loses its own.
        {16, "10.0.0.8", {11}},
        {17, "10.0.0.8", {16}},
    };
    int i = 0;
    for (const auto& s : steps) {
        const auto a = admission.admit(s.id, s.source, t0 + std::chrono::milliseconds(++i));
        EXPECT_EQ(a.admitted, s.id != 15) << s.id;
        EXPECT_EQ(a.evicted, s.evicted) << s.id;
    }
    EXPECT_EQ(admission.count(), 6);
    EXPECT_TRUE(admission.isAuthenticated(1));
    EXPECT_TRUE(admission.isAuthenticated(2));
}

TEST(ConnectionAdmission, AuthenticatedConnectionsGoOnlyFromAnAddressHoldingMoreThanItsShare)
{
    const auto t0 = ConnectionAdmission::Clock::now();
    for (const bool share : {false, true}) {
        SCOPED_TRACE(share);
        ConnectionAdmission admission(
            {.connections = 4, .perSource = 4, .reserved = 1, .authenticateWithin = 5s, .shareAuthenticated = share});
        // One address made a request on every slot.
        for (ConnectionAdmission::Id id = 1; id <= 4; ++id) {
            ASSERT_TRUE(admission.admit(id, "a", t0 + std::chrono::milliseconds(id)).admitted);
            admission.authenticated(id);
        }
        const auto b = admission.admit(10, "b", t0 + 10ms);
        EXPECT_EQ(b.admitted, share);
        if (!share)
            continue;
        EXPECT_EQ(b.evicted, (std::vector<ConnectionAdmission::Id>{1}));
        admission.authenticated(10);
        // "a" holds 3 and "b" 1: another of "b" takes one more of "a"'s ...
        EXPECT_EQ(admission.admit(11, "b", t0 + 11ms).evicted, (std::vector<ConnectionAdmission::Id>{2}));
        admission.authenticated(11);
        // ... but then the two hold alike and neither gives way to the other;
        EXPECT_FALSE(admission.admit(12, "b", t0 + 12ms).admitted);
        // new addresses take one from an address holding two ...
        EXPECT_EQ(admission.admit(13, "c", t0 + 13ms).evicted, (std::vector<ConnectionAdmission::Id>{3}));
        admission.authenticated(13);
        EXPECT_EQ(admission.admit(14, "d", t0 + 14ms).evicted, (std::vector<ConnectionAdmission::Id>{10}));
        admission.authenticated(14);
        // ... and, once every address holds one, from the address that lost
        // most lately ("a", three), which is then owed none for a while.
        EXPECT_EQ(admission.admit(15, "e", t0 + 15ms).evicted, (std::vector<ConnectionAdmission::Id>{4}));
        admission.authenticated(15);
        EXPECT_FALSE(admission.admit(16, "a", t0 + 16ms).admitted);
        EXPECT_EQ(admission.count(), 4);
    }
}

// Logins from 64 addresses, one each, used to hold every slot for good: a
// client of another address was refused. Now it takes the place of the one
// that came last; the clients that were there before the flood keep theirs,
// and the address that gave way is refused when it comes straight back.
TEST(ConnectionAdmission, ManyAddressesHoldingOneEachKeepNoNewAddressOut)
{
    ConnectionAdmission admission(
        {.connections = 64, .perSource = 16, .reserved = 16, .authenticateWithin = 5s, .shareAuthenticated = true});
    auto now = ConnectionAdmission::Clock::now();
    const auto login = [&](ConnectionAdmission::Id id, const std::string& source) {
        now += 1ms;
        const auto a = admission.admit(id, source, now);
        if (a.admitted)
            admission.authenticated(id);
        return a;
    };
    ASSERT_TRUE(login(1, "192.168.1.1").admitted); // a client before the flood
    for (ConnectionAdmission::Id id = 2; id <= 64; ++id)
        ASSERT_TRUE(login(id, "10.0.0." + std::to_string(id)).admitted);
    // The flood's 64th address takes the place of its 63rd, which comes back.
    EXPECT_EQ(login(65, "10.0.0.65").evicted, (std::vector<ConnectionAdmission::Id>{64}));
    EXPECT_FALSE(login(66, "10.0.0.64").admitted);
    const auto client = login(100, "192.168.1.2");
    ASSERT_TRUE(client.admitted);
    EXPECT_EQ(client.evicted, (std::vector<ConnectionAdmission::Id>{65}));
    EXPECT_TRUE(admission.isAuthenticated(1));
    // Its address's second connection is no newcomer's due.
    EXPECT_FALSE(login(101, "192.168.1.2").admitted);
    EXPECT_EQ(admission.count(), 64);
}

// Slow readers from ever new addresses, one each, used to churn through the
// client that came last, however well it kept up: a newcomer took its place.
// Those the listener names as behind now go first, for any newcomer its
// address's share admits.
TEST(ConnectionAdmission, ConnectionsThatAreBehindGoBeforeThoseThatKeepUp)
{
    using Ids = std::vector<ConnectionAdmission::Id>;
    auto now = ConnectionAdmission::Clock::now();
    ConnectionAdmission admission(
        {.connections = 8, .perSource = 8, .reserved = 2, .authenticateWithin = 5s, .shareAuthenticated = true});
    const auto login = [&](ConnectionAdmission::Id id, const std::string& source, const Ids& behind) {
        now += 1ms;
        const auto a = admission.admit(id, source, now, behind);
        if (a.admitted)
            admission.authenticated(id);
        return a;
    };
    // Seven slow readers of addresses of their own, then a client that
    // keeps up.
    for (ConnectionAdmission::Id id = 1; id <= 7; ++id)
        ASSERT_TRUE(login(id, "10.0.0." + std::to_string(id), {}).admitted);
    ASSERT_TRUE(login(8, "192.168.1.1", {}).admitted);
    std::deque<ConnectionAdmission::Id> behind = {1, 2, 3, 4, 5, 6, 7};
    // Each newcomer of a new address takes the place of the oldest slow
    // reader, and is one itself soon after.
    for (ConnectionAdmission::Id id = 9; id <= 20; ++id) {
        const auto a = login(id, "10.0.1." + std::to_string(id), Ids(behind.begin(), behind.end()));
        ASSERT_TRUE(a.admitted) << id;
        EXPECT_EQ(a.evicted, Ids{behind.front()}) << "newcomer " << id;
        behind.pop_front();
        behind.push_back(id);
    }
    // The client's address, though it holds one, is owed another while a
    // slow reader holds a slot ...
    EXPECT_EQ(login(30, "192.168.1.1", Ids(behind.begin(), behind.end())).evicted, Ids{behind.front()});
    EXPECT_TRUE(admission.isAuthenticated(8));
    // ... but not when none is behind.
    EXPECT_FALSE(login(31, "192.168.1.1", {}).admitted);

    // An address holding more than its share gives up one of its own that
    // is behind before its oldest.
    ConnectionAdmission shares(
        {.connections = 4, .perSource = 4, .reserved = 1, .authenticateWithin = 5s, .shareAuthenticated = true});
    for (ConnectionAdmission::Id id = 1; id <= 4; ++id) {
        ASSERT_TRUE(shares.admit(id, "a", now + std::chrono::milliseconds(id)).admitted);
        shares.authenticated(id);
    }
    EXPECT_EQ(shares.admit(10, "b", now + 10ms, {3}).evicted, Ids{3});
}

// Addresses that follow one another: 256 of each /24.
std::string everNew(int n) { return "10." + std::to_string(n / 65536) + "." + std::to_string(n / 256 % 256) + "." + std::to_string(n % 256); }

// Connections from ever new addresses, each the first of its address, used
// to beat every per-address share: 64 subscribers of their own addresses
// each, and more of new ones, took the place of the console that had just
// subscribed; silent ones from 64 new addresses a round closed a device
// before it sent. Addresses now count by their network, so the flood shares
// the places of the few networks it comes from.
TEST(ConnectionAdmission, EverNewAddressesShareTheirNetworksPlaces)
{
    const struct {
        const char* what;
        bool subscribe; // the newcomers make a request at once
        int perRound;   // newcomers between two looks at the client
    } cases[] = {{"subscribers", true, 1}, {"subscribers", true, 8}, {"subscribers", true, 64},
                 {"silent", false, 64}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " " + std::to_string(c.perRound));
        ConnectionAdmission admission({.connections = 64, .perSource = c.subscribe ? 16 : 8, .reserved = 16,
                                       .authenticateWithin = 5s, .shareAuthenticated = c.subscribe,
                                       .ipv4Prefix = 24, .ipv6Prefix = 64});
        auto now = ConnectionAdmission::Clock::now();
        int n = 0;
        const auto flood = [&](int count) {
            for (int i = 0; i < count; ++i) {
                now += 1ms;
                const ConnectionAdmission::Id id = 1000 + n;
                if (admission.admit(id, everNew(n++), now).admitted && c.subscribe)
                    admission.authenticated(id);
            }
        };
        flood(64);
        const ConnectionAdmission::Id client = 1;
        ASSERT_TRUE(admission.admit(client, "192.168.1.9", now).admitted);
        if (c.subscribe)
            admission.authenticated(client);
        for (int round = 0; round < 20; ++round)
            flood(c.perRound);
        // The client is still there: closing it finds it.
        EXPECT_EQ(admission.isAuthenticated(client), c.subscribe);
        const int before = admission.count();
        admission.closed(client);
        EXPECT_EQ(admission.count(), before - 1) << "the client lost its place";
    }
}

// Subscribers of an address each holding every place, a console that had
// just subscribed was closed for the next connection of a new address before
// that one had sent anything. A silent newcomer now waits beyond the places
// and takes one only once it makes a request.
TEST(ConnectionAdmission, ASilentNewcomerTakesNoPlaceFromOneThatMadeARequest)
{
    using Ids = std::vector<ConnectionAdmission::Id>;
    ConnectionAdmission admission({.connections = 8, .perSource = 4, .reserved = 2, .authenticateWithin = 5s,
                                   .shareAuthenticated = true, .placeOnRequest = true});
    auto now = ConnectionAdmission::Clock::now();
    const auto admit = [&](ConnectionAdmission::Id id, const std::string& source) {
        now += 1ms;
        const auto a = admission.admit(id, source, now);
        EXPECT_TRUE(a.admitted) << id;
        return a.evicted;
    };
    for (ConnectionAdmission::Id id = 1; id <= 8; ++id) {
        EXPECT_EQ(admit(id, "10.0.0." + std::to_string(id)), Ids{});
        EXPECT_EQ(admission.authenticated(id), Ids{});
    }
    // The console comes beyond the places and takes the newest's with its
    // request.
    const ConnectionAdmission::Id console = 100;
    EXPECT_EQ(admit(console, "192.168.1.9"), Ids{});
    EXPECT_EQ(admission.count(), 9);
    EXPECT_EQ(admission.authenticated(console), Ids{8});
    // Silent newcomers of ever new addresses churn among themselves.
    for (ConnectionAdmission::Id id = 200; id < 220; ++id)
        EXPECT_EQ(admit(id, "10.0.1." + std::to_string(id - 199)), id == 200 ? Ids{} : Ids{id - 1}) << id;
    EXPECT_TRUE(admission.isAuthenticated(console));
    EXPECT_EQ(admission.count(), 9);
    // One of an address that holds a place already is owed none: its request
    // closes it, not another.
    EXPECT_EQ(admit(300, "10.0.0.1"), Ids{219});
    EXPECT_EQ(admission.authenticated(300), Ids{300});
    EXPECT_TRUE(admission.isAuthenticated(console));
    EXPECT_EQ(admission.count(), 8);
}

// Each newcomer from a /24 never seen before used to count as alike with a
// client of a network that had been served before: a device that takes a
// moment to send, or a console that subscribed, was closed within a round
// or two of 64 such newcomers, silent or subscribing at once. A network
// that had a connection authenticated is now served first.
TEST(ConnectionAdmission, AClientOfANetworkServedBeforeOutlastsEverNewNetworks)
{
    const struct {
        const char* what;
        bool subscribe;     // the newcomers make a request at once
        bool placeOnRequest; // as the supervision channel
        bool clientWaits;    // the client sends only after the flood's rounds
    } cases[] = {
        {"device before it sends, silent newcomers", false, false, true},
        {"client before it sends, subscribing newcomers", true, false, true},
        {"subscribed console, subscribing newcomers", true, false, false},
        {"subscribed console, newcomers placed on their request", true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ConnectionAdmission admission({.connections = 64, .perSource = 16, .reserved = 16, .authenticateWithin = 5s,
                                       .shareAuthenticated = c.subscribe, .placeOnRequest = c.placeOnRequest,
                                       .ipv4Prefix = 24, .ipv6Prefix = 64});
        auto now = ConnectionAdmission::Clock::now();
        // The client's network was served once, an hour before.
        ASSERT_TRUE(admission.admit(1, "192.168.1.9", now).admitted);
        admission.authenticated(1);
        admission.closed(1);
        int n = 0;
        const auto flood = [&](int count) {
            for (int i = 0; i < count; ++i, ++n) {
                now += 1ms;
                const ConnectionAdmission::Id id = 1000 + n;
                const std::string network = "10." + std::to_string(n / 256 % 256) + "." + std::to_string(n % 256) + ".1";
                if (admission.admit(id, network, now).admitted && c.subscribe)
                    admission.authenticated(id);
            }
        };
        flood(64);
        const ConnectionAdmission::Id client = 2;
        ASSERT_TRUE(admission.admit(client, "192.168.1.10", now).admitted);
        EXPECT_TRUE(admission.knownNetwork(client));
        if (!c.clientWaits) {
            const auto gone = admission.authenticated(client);
            EXPECT_EQ(std::count(gone.begin(), gone.end(), client), 0) << "the console found no place";
        }
        for (int round = 0; round < 20; ++round)
            flood(64);
        if (c.clientWaits)
            admission.authenticated(client);
        EXPECT_TRUE(admission.isAuthenticated(client)) << "the client lost its place to the flood";
        EXPECT_LE(admission.count(), 64 + (c.placeOnRequest ? 1 : 0));
    }
}

// Fifty clients of one /24 (a control room's subnet), each logging in in
// turn, were held to their network's share (16 of 64 on the supervision
// channel, 8 on the alarm port) though nobody else wanted a place. A network
// now takes every place while no other contends, and gives back what is
// beyond its share once another network comes; the refusals say why. The
// limits are those of each listener that shares its places by network.
TEST(ConnectionAdmission, ClientsOfOneNetworkAreServedUpToTheWholeListener)
{
    using Limits = ConnectionAdmission::Limits;
    const struct {
        const char* listener;
        Limits limits;
    } cases[] = {
        {"supervision", {.connections = 64, .perSource = 16, .reserved = 16, .authenticateWithin = 10s,
                         .shareAuthenticated = true, .placeOnRequest = true, .ipv4Prefix = 24}},
        {"alarm port", {.connections = 64, .perSource = 8, .reserved = 16, .authenticateWithin = 5s, .ipv4Prefix = 24}},
        {"publishing", {.connections = 2000, .perSource = 256, .reserved = 500, .authenticateWithin = 10s,
                        .shareAuthenticated = true, .ipv4Prefix = 24}},
        {"sms", {.connections = 16, .perSource = 8, .reserved = 4, .authenticateWithin = 5s, .shareAuthenticated = true}},
        {"relay", {.connections = 1024, .perSource = 64, .reserved = 256, .authenticateWithin = 10s,
                   .shareAuthenticated = true}},
        {"i/o", {.connections = 100, .perSource = 8, .reserved = 25, .authenticateWithin = 10s,
                 .shareAuthenticated = true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.listener);
        ConnectionAdmission admission(c.limits);
        auto now = ConnectionAdmission::Clock::now();
        ConnectionAdmission::Id next = 1;
        const auto login = [&](const std::string& address) {
            now += 1ms;
            const auto id = next++;
            auto a = admission.admit(id, address, now);
            if (a.admitted) {
                const auto gone = admission.authenticated(id);
                a.admitted = std::find(gone.begin(), gone.end(), id) == gone.end();
            }
            return std::pair{id, a};
        };
        const int room = std::min(50, c.limits.connections);
        for (int i = 0; i < room; ++i)
            ASSERT_TRUE(login("127.0.0." + std::to_string(1 + i)).second.admitted) << "console " << i;
        EXPECT_EQ(admission.count(), room);
        if (room < c.limits.connections)
            continue;
        // Full: one more of the network is refused, saying the places are
        // all held (where each address is a network of its own, a new one
        // is owed a place); a client of another network is served.
        if (c.limits.ipv4Prefix < 32) {
            const auto more = login("127.0.0.99").second;
            EXPECT_FALSE(more.admitted);
            EXPECT_EQ(more.refusal, ConnectionAdmission::Refusal::full);
            EXPECT_EQ(admission.refusalText(more.refusal), std::to_string(c.limits.connections) + " connections already");
        }
        EXPECT_TRUE(login("192.168.1.9").second.admitted);
        EXPECT_EQ(admission.count(), room);
    }
}

// Without sharing the places of connections that made requests, a network
// beyond its share gives way to one within it; once back at its share it
// is refused, for its share.
TEST(ConnectionAdmission, ANetworkBeyondItsShareGivesWayToAnother)
{
    ConnectionAdmission admission({.connections = 8, .perSource = 2, .reserved = 2, .authenticateWithin = 5s});
    const auto t0 = ConnectionAdmission::Clock::now();
    for (ConnectionAdmission::Id id = 1; id <= 8; ++id) {
        ASSERT_TRUE(admission.admit(id, "a", t0 + std::chrono::milliseconds(id)).admitted) << id;
        admission.authenticated(id);
    }
    EXPECT_EQ(admission.admit(9, "a", t0 + 9ms).refusal, ConnectionAdmission::Refusal::full);
    // Three more networks take two places each, a's oldest first.
    for (ConnectionAdmission::Id id = 10; id <= 15; ++id) {
        const std::string network(1, static_cast<char>('b' + (id - 10) / 2));
        const auto a = admission.admit(id, network, t0 + std::chrono::milliseconds(id));
        ASSERT_TRUE(a.admitted) << id;
        EXPECT_EQ(a.evicted, (std::vector<ConnectionAdmission::Id>{id - 9})) << "a's oldest goes";
        admission.authenticated(id);
    }
    // Every network holds its share now.
    const auto share = admission.admit(16, "a", t0 + 16ms);
    EXPECT_EQ(share.refusal, ConnectionAdmission::Refusal::networkShare);
    EXPECT_EQ(admission.refusalText(share.refusal),
              "its network holds its share of 2 of the 8 connections, and other networks hold the rest");
    EXPECT_EQ(admission.admit(17, "e", t0 + 17ms).refusal, ConnectionAdmission::Refusal::full);
    EXPECT_TRUE(admission.isAuthenticated(7));
    EXPECT_TRUE(admission.isAuthenticated(8));
    EXPECT_EQ(admission.count(), 8);
}

TEST(ConnectionAdmission, AnAddressCountsAsItsNetwork)
{
    const ConnectionAdmission::Limits networks{.ipv4Prefix = 24, .ipv6Prefix = 64};
    const ConnectionAdmission::Limits alone{};
    const struct {
        const char* address;
        const ConnectionAdmission::Limits& limits;
        const char* source;
    } cases[] = {
        {"192.168.1.9", networks, "192.168.1.0/24"},
        {"::ffff:192.168.1.9", networks, "192.168.1.0/24"},
        {"2001:db8:1:2:3:4:5:6", networks, "2001:db8:1:2::/64"},
        {"192.168.1.9", alone, "192.168.1.9"},
        {"2001:db8::1", alone, "2001:db8::1"},
        {"no address", networks, "no address"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConnectionAdmission::networkOf(c.address, c.limits), c.source) << c.address;
    EXPECT_EQ(ConnectionAdmission::prefixSetting(" 16 ", 32, 24), 16);
    for (const char* bad : {"", "33", "-1", "24x", "1000"})
        EXPECT_EQ(ConnectionAdmission::prefixSetting(bad, 32, 24), 24) << bad;
}

TEST(ConnectionAdmission, UnauthenticatedConnectionsFallOverdueOldestFirst)
{
    ConnectionAdmission admission({.connections = 8, .perSource = 8, .reserved = 2, .authenticateWithin = 5s});
    const auto t0 = ConnectionAdmission::Clock::now();
    admission.admit(1, "a", t0);
    admission.admit(2, "a", t0 + 1s);
    admission.admit(3, "a", t0 + 2s);
    admission.authenticated(2);
    EXPECT_EQ(admission.nextDeadline(), t0 + 5s);
    EXPECT_TRUE(admission.overdue(t0 + 4s).empty());
    EXPECT_EQ(admission.overdue(t0 + 10s), (std::vector<ConnectionAdmission::Id>{1, 3}));
    admission.closed(1);
    admission.closed(3);
    EXPECT_EQ(admission.nextDeadline(), ConnectionAdmission::Clock::time_point::max());
}

} // namespace
