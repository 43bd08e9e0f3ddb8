#include "mrv/platform/NamedEvent.h"

#include "mrv/platform/SiteFiles.h"

#include "ChildProcess.h"
#include "SuiteIds.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace std::chrono_literals;
using mrv::platform::NamedEvent;
using mrv::platform::test::ChildProcess;
using mrv::platform::test::TempHome;
using Reset = NamedEvent::Reset;

namespace {
// Removes the event's names from the system at the end of a test.
struct Unlinker {
    std::string name;
    ~Unlinker() { NamedEvent::unlink(name); }
};
} // namespace

TEST(NamedEvent, SetResetAndWaitFollowTheResetMode)
{
    // s: set, r: reset, w+/w-: a poll that must / must not see it set,
    // i+/i-: isSet() must be true / false.
    struct Case {
        Reset reset;
        bool initiallySet;
        const char* steps;
    } cases[] = {
        {Reset::Auto, false, "i- w- s i+ w+ i- w-"},
        {Reset::Auto, false, "s s s w+ w-"}, // one pending signal at most
        {Reset::Auto, true, "i+ w+ w-"},
        {Reset::Auto, false, "s r i- w-"},
        {Reset::Manual, false, "i- w- s w+ w+ i+ r i- w-"},
        {Reset::Manual, true, "w+ w+ s w+"},
    };
    TempHome home;
    int n = 0;
    for (const auto& c : cases) {
        Unlinker u{"Global\\ev" + std::to_string(n++)};
        auto ev = NamedEvent::create(u.name, c.reset, c.initiallySet);
        ASSERT_TRUE(ev);
        std::istringstream steps(c.steps);
        std::string step;
        while (steps >> step) {
            SCOPED_TRACE(std::string(c.steps) + " at " + step);
            if (step == "s") {
                ev->set();
            } else if (step == "r") {
                ev->reset();
            } else if (step[0] == 'w') {
                EXPECT_EQ(ev->wait(0ms), step[1] == '+');
            } else {
                EXPECT_EQ(ev->isSet(), step[1] == '+');
            }
        }
    }
}

TEST(NamedEvent, AutoResetWakesAWaiterInAnotherProcessAndTimesOut)
{
    TempHome home;
    Unlinker u{"Global\\NewCmdEvent"};
    auto ev = NamedEvent::create(u.name, Reset::Auto);
    ASSERT_TRUE(ev);

    ChildProcess waiter([&](ChildProcess& self) {
        auto mine = NamedEvent::open(u.name);
        if (!mine || mine->resetMode() != Reset::Auto)
            return 1;
        const auto start = std::chrono::steady_clock::now();
        if (mine->wait(100ms) || std::chrono::steady_clock::now() - start < 100ms)
            return 2; // nobody set it: the timed wait must run out
        self.ready();
        return mine->wait(10s) ? 0 : 3;
    });
    ASSERT_TRUE(waiter.waitReady());
    ev->set();
    EXPECT_EQ(waiter.wait(), 0);
    EXPECT_FALSE(ev->isSet()) << "the waiter's wait resets it";
}

TEST(NamedEvent, ManualResetReleasesEveryWaiterAcrossProcesses)
{
    TempHome home;
    Unlinker u{"Global\\DiskMonFinEvent"};
    auto ev = NamedEvent::create(u.name, Reset::Manual);
    ASSERT_TRUE(ev);
    auto body = [&](ChildProcess& self) {
        auto mine = NamedEvent::open(u.name);
        if (!mine)
            return 1;
        self.ready();
        return mine->wait() ? 0 : 2;
    };
    ChildProcess first(body), second(body);
    ASSERT_TRUE(first.waitReady());
    ASSERT_TRUE(second.waitReady());
    ev->set();
    EXPECT_EQ(first.wait(), 0);
    EXPECT_EQ(second.wait(), 0);
    EXPECT_TRUE(ev->isSet());
}

TEST(NamedEvent, CreateOpensAnExistingEventAndUnlinkRemovesIt)
{
    TempHome home;
    Unlinker u{"Global\\RefreshTableEvent"};
    EXPECT_FALSE(NamedEvent::open(u.name));

    bool existed = true;
    auto first = NamedEvent::create(u.name, Reset::Manual, false, &existed);
    ASSERT_TRUE(first);
    EXPECT_FALSE(existed);
    auto second = NamedEvent::create(u.name, Reset::Auto, true, &existed);
    ASSERT_TRUE(second);
    EXPECT_TRUE(existed);
    EXPECT_EQ(second->resetMode(), Reset::Manual) << "an existing event keeps its kind";
    EXPECT_FALSE(second->isSet()) << "and its state";

    {
        TempHome otherInstallation;
        EXPECT_FALSE(NamedEvent::open(u.name));
    }
    NamedEvent::unlink(u.name);
    EXPECT_FALSE(NamedEvent::open(u.name));
}

// An event another user made first is refused by open and create alike: its
// maker could set it or swallow its signals.
TEST(NamedEvent, AnEventOfAnotherUserIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make an event as another user";
    TempHome home;
    for (const Reset reset : {Reset::Auto, Reset::Manual}) {
        Unlinker u{"Global\\RefreshTableEvent"};
        ChildProcess squatter([&](ChildProcess&) {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                return 2;
            return NamedEvent::create(u.name, reset) ? 0 : 1;
        });
        ASSERT_EQ(squatter.wait(), 0);
        EXPECT_FALSE(NamedEvent::open(u.name));
        // The refusal says whose event it is, for the service's log.
        std::string why;
        EXPECT_FALSE(NamedEvent::create(u.name, reset, false, nullptr, &why));
        EXPECT_NE(why.find("owned by user 65534"), std::string::npos) << why;
    }
    // The suite's own events still open.
    Unlinker u{"Global\\RefreshMovDet"};
    ASSERT_TRUE(NamedEvent::create(u.name, Reset::Auto));
    EXPECT_TRUE(NamedEvent::open(u.name));
}

// On a site the services make the shared events as the suite's user; an
// operator (a member of the suite's group, with a group of its own) uses
// them, and sets what the service waits for.
using NamedEventOnSite = mrv::platform::test::SuiteUsersTest;

TEST_F(NamedEventOnSite, AnOperatorOpensTheEventsTheSuitesUserMade)
{
    TempHome home;
    for (const Reset reset : {Reset::Auto, Reset::Manual}) {
        Unlinker u{"Global\\NewConf"};
        ChildProcess maker([&](ChildProcess& self) {
            ::umask(022);
            if (!mrv::platform::test::becomeUser(service, suite))
                return 9;
            auto event = NamedEvent::create(u.name, reset);
            if (!event)
                return 1;
            self.ready();
            return event->wait(20s) ? 0 : 2;
        });
        ASSERT_TRUE(maker.waitReady(20s));
        ChildProcess operatorProgram([&](ChildProcess&) {
            if (!mrv::platform::test::becomeUser(4242, 4242, {suite}))
                return 9;
            auto event = NamedEvent::open(u.name);
            if (!event)
                return 1;
            event->set();
            return 0;
        });
        EXPECT_EQ(operatorProgram.wait(20s), 0);
        EXPECT_EQ(maker.wait(30s), 0);
    }
}
