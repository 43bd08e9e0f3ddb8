// Waiting for either of two events of one set.
#include "MorvaneCamControl/EventSet.h"

#include <gtest/gtest.h>

#include <thread>

using mrv::camctrl::EventSet;

TEST(EventSet, AnAutoEventIsTakenByItsWaitAManualOneStays)
{
    EventSet set;
    EventSet::Event work{false, false}, stop{false, true};
    EXPECT_EQ(set.waitAny(work, stop, 0), -1);
    set.set(work);
    EXPECT_EQ(set.waitAny(work, stop, 0), 0);
    EXPECT_FALSE(set.isSet(work));
    set.set(stop);
    EXPECT_EQ(set.waitAny(work, stop, 0), 1);
    EXPECT_TRUE(set.isSet(stop));
    // With both set the first one is told.
    set.set(work);
    EXPECT_EQ(set.waitAny(work, stop, 0), 0);
    set.reset(stop);
    EXPECT_FALSE(set.wait(stop, 0));
}

TEST(EventSet, AWaitWithoutEndReturnsWhenAnotherThreadSetsTheEvent)
{
    EventSet set;
    EventSet::Event work{false, false}, stop{false, true};
    std::thread setter([&] { set.set(stop); });
    EXPECT_EQ(set.waitAny(work, stop), 1);
    setter.join();
}
