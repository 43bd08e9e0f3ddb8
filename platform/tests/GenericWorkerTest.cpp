/*
 * Checks the start, stop and wait cycle of a worker thread through two small subclasses, one that
 * sleeps until told to end and one that stops itself. The tests steer the sleeping body through
 * atomics, since it runs on another thread.
 */
#include "mrv/platform/GenericWorker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

using namespace std::chrono_literals;
using mrv::platform::CGenericWorker;

namespace {

// Sleeps in steps until its stop is requested (or, when `deaf`, until it is
// released), then returns how many steps it slept.
class Sleeper : public CGenericWorker {
public:
    explicit Sleeper(std::size_t stack = 0, std::chrono::milliseconds stopWait = kWaitForever)
        : CGenericWorker(stack, stopWait)
    {
    }
    // The release comes first: a deaf body ignores the stop request, and with the default endless
    // wait Stop() would not return. Stopping here also ends Run() while the members it reads still
    // exist.
    ~Sleeper() override
    {
        release = true;
        Stop();
    }
    std::atomic<bool> deaf{false};
    std::atomic<bool> release{false};
    std::atomic<std::size_t> stackSeen{0};

protected:
    int Run() override
    {
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            std::size_t size = 0;
            pthread_attr_getstacksize(&attr, &size);
            stackSeen = size;
            pthread_attr_destroy(&attr);
        }
        int steps = 0;
        // A deaf body looks only at `release`; otherwise SleepUnlessStopped does the sleeping and
        // ends the loop, and the second sleep is zero.
        while (deaf ? !release.load() : SleepUnlessStopped(5ms))
            ++steps, std::this_thread::sleep_for(deaf ? 5ms : 0ms);
        // One is added so that a body stopped before its first step still returns at least 1.
        return steps + 1;
    }
};

// Stops itself from its own body.
class SelfStopper : public CGenericWorker {
protected:
    int Run() override { return Stop() ? 7 : 8; }
};

} // namespace

TEST(GenericWorker, StopEndsTheBodyAndAStartedAgainWorkerRunsAgain)
{
    Sleeper worker(256 * 1024);
    EXPECT_TRUE(worker.IsFinished()) << "nothing runs before Start";
    // The second round shows that Start() clears the earlier stop request.
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(worker.Start(), 0);
        EXPECT_FALSE(worker.stopRequested());
        EXPECT_TRUE(worker.Stop()) << "round " << round;
        EXPECT_TRUE(worker.IsFinished());
        EXPECT_GE(worker.result(), 1) << "the body's result is kept";
    }
    EXPECT_GE(worker.stackSeen.load(), 256u * 1024u);
    EXPECT_LT(worker.stackSeen.load(), 1024u * 1024u) << "the thread runs on the small stack it was given";
}

TEST(GenericWorker, ABoundedStopGivesUpOnABodyThatDoesNotListen)
{
    Sleeper worker(0, 50ms);
    worker.deaf = true;
    ASSERT_EQ(worker.Start(), 0);
    EXPECT_FALSE(worker.Stop()) << "the body ignores the request";
    EXPECT_FALSE(worker.IsFinished());
    worker.release = true;
    worker.Wait();
    EXPECT_TRUE(worker.IsFinished());
}

TEST(GenericWorker, StopOnTheWorkersOwnThreadLetsItGo)
{
    SelfStopper worker;
    ASSERT_EQ(worker.Start(), 0);
    // The wait runs on a thread of its own so that a hang shows up as a time-out below.
    auto done = std::async(std::launch::async, [&] { worker.Wait(); });
    ASSERT_EQ(done.wait_for(60s), std::future_status::ready) << "no wait for itself";
    EXPECT_EQ(worker.result(), 7);
}
