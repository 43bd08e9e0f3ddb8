// When the camera control tries its stream again, without a camera.
#include "MorvaneCamControl/ReconnectBackoff.h"

#include <gtest/gtest.h>

#include <vector>

using mrv::camctrl::ReconnectBackoff;

namespace {

std::vector<int> waits(ReconnectBackoff& b, int attempts)
{
    std::vector<int> w;
    for (int i = 0; i < attempts; ++i)
        w.push_back(b.next());
    return w;
}

TEST(ReconnectBackoff, FailedAttemptsWaitTwiceAsLongUpToEightySeconds)
{
    ReconnectBackoff b;
    b.restart();
    EXPECT_EQ(waits(b, 7), (std::vector<int>{5000, 10000, 20000, 40000, 80000, 80000, 80000}));
}

TEST(ReconnectBackoff, ACameraThatShowedPicturesIsFirstTriedASecondApart)
{
    ReconnectBackoff b;
    b.restart();
    waits(b, 3); // it had backed off before the picture came
    b.pictureSeen();
    EXPECT_EQ(b.quickRetries(), 5);
    EXPECT_EQ(waits(b, 7), (std::vector<int>{1000, 1000, 1000, 1000, 1000, 5000, 10000}));
    EXPECT_EQ(b.quickRetries(), 0);
    // A new start by the host forgets the quick retries and the back-off.
    b.pictureSeen();
    b.restart();
    EXPECT_EQ(b.quickRetries(), 0);
    EXPECT_EQ(b.next(), 5000);
}

} // namespace
