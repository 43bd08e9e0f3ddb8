#include "mrv/platform/ConnectionAdmission.h"

#include <gtest/gtest.h>

#include <string>

using mrv::platform::ConnectionAdmission;

namespace {

using namespace std::chrono_literals;

TEST(ConnectionAdmission, CrowdsOfUnauthenticatedConnectionsMakeRoomForNewOnesNeverForAuthenticatedOnes)
{
    ConnectionAdmission admission({.connections = 6, .perSource = 3, .reserved = 2, .authenticateWithin = 5s});
    const auto t0 = ConnectionAdmission::Clock::now();
    // Two authenticated connections hold their slots.
    ASSERT_TRUE(admission.admit(1, "10.0.0.1", t0).admitted);
    ASSERT_TRUE(admission.admit(2, "10.0.0.2", t0).admitted);
    admission.authenticated(1);
    admission.authenticated(2);
    // Silent ones of several addresses fill the rest of the slots ...
    const struct {
        ConnectionAdmission::Id id;
        const char* source;
        std::vector<ConnectionAdmission::Id> evicted;
    } steps[] = {
        {10, "10.0.0.3", {}},   {11, "10.0.0.4", {}},   {12, "10.0.0.5", {}}, {13, "10.0.0.6", {}},
        // ... the unauthenticated share is full: the oldest waiting one goes.
        {14, "10.0.0.7", {10}}, {15, "10.0.0.7", {11}}, {16, "10.0.0.7", {12}},
        // The address holds its share: its own oldest goes, not another's.
        {17, "10.0.0.7", {14}},
    };
    int i = 0;
    for (const auto& s : steps) {
        const auto a = admission.admit(s.id, s.source, t0 + std::chrono::milliseconds(++i));
        EXPECT_TRUE(a.admitted) << s.id;
        EXPECT_EQ(a.evicted, s.evicted) << s.id;
    }
    EXPECT_EQ(admission.count(), 6);
    EXPECT_TRUE(admission.isAuthenticated(1));
    EXPECT_TRUE(admission.isAuthenticated(2));

    // Only authenticated connections left: a new one finds no room.
    ConnectionAdmission full({.connections = 2, .perSource = 2, .reserved = 1, .authenticateWithin = 5s});
    ASSERT_TRUE(full.admit(1, "a", t0).admitted);
    full.authenticated(1);
    ASSERT_TRUE(full.admit(2, "b", t0).admitted);
    full.authenticated(2);
    EXPECT_FALSE(full.admit(3, "c", t0).admitted);
    full.closed(2);
    EXPECT_TRUE(full.admit(3, "c", t0).admitted);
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
