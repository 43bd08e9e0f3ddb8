// The array of on-demand recording controls in this process, over a camera
// that never sends a picture: which element a start takes, and how stopped
// elements leave the array.
#include "ODRecording.h"
#include "ServiceTestSupport.h"

#include <QCoreApplication>

using mrv::lindqvar::ODRecording;
using mrv::recording::ctrlRecording;
using namespace mrv::lindqvar::test;

namespace {

// A camera whose stream opens and never delivers a picture.
class SilentCamera : public mrv::recording::FrameSource {
public:
    void Play() override {}
    void Stop() override {}
    QByteArray GetCurrentImageWithTimestamp(std::uint32_t*) override { return {}; }
    QByteArray GetCurrentImage() override { return {}; }
};

class ODRecordingArray : public ::testing::Test {
protected:
    void SetUp() override
    {
        testApp();
        mrv::brennix::Sql cam("insert into ref (cod, nm, brnd, mdl, ip, port, rtspport, num, pth) "
                              "values (7, 'Gate', 'AXIS', 'AXIS M1065-L Network Camera', '127.0.0.1', 1, 1, 0, ?)");
        cam << home.recordings();
        ASSERT_EQ(home.db.Execute(cam), 0);
        ASSERT_EQ(home.db.Execute("insert into cxprofiles (camid, id, fs, qu, comp, stream, dispatch, flags) "
                                  "values (7, 0, 25, 1, 50, 5, 0, 0)"),
                  0);
    }
    std::int32_t start(ODRecording& od) { return od.StartRecording(7, 255, 25, 255, false, 5, 0, {}, {}, {}, false); }
    QString connection() { return home.db.ADODBConnection()->database().connectionName(); }

    Home home;
};

} // namespace

TEST_F(ODRecordingArray, StartsTakeTheLowestFreeIndexAndStoppedElementsGo)
{
    ODRecording od(connection(), [](std::int32_t) { return std::make_unique<SilentCamera>(); }, {});
    // Four starts while every earlier one still runs: elements 0 to 3, each
    // with its own recording id.
    std::vector<std::int32_t> ids;
    for (int i = 0; i < 4; ++i)
        ids.push_back(start(od));
    ASSERT_EQ(od.elementCount(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(od.element(i)->RecId(), ids[static_cast<size_t>(i)]);
        EXPECT_GE(ids[static_cast<size_t>(i)], 0);
        EXPECT_EQ(od.countdown(i), 10);
    }
    // Element 2 stopped by its client goes at the next turn of the loop; the
    // next start takes its index again.
    EXPECT_EQ(od.StopRecording(ids[2]), 0);
    EXPECT_EQ(od.countdown(2), std::nullopt);
    ASSERT_TRUE(spinUntil([&] { return od.element(2) == nullptr; }, 30000));
    EXPECT_GE(start(od), 0);
    EXPECT_NE(od.element(2), nullptr);

    // Element 0, stopped, stays and is taken by the next start.
    EXPECT_EQ(od.StopRecording(ids[0]), 0);
    ASSERT_TRUE(spinUntil([&] { return od.element(0)->state() == ctrlRecording::Idle; }, 30000));
    const std::int32_t again = start(od);
    EXPECT_EQ(od.element(0)->RecId(), again);
    EXPECT_EQ(od.elementCount(), 4u);
}

TEST_F(ODRecordingArray, TheCountdownStopsWhatNobodyKeepsAlive)
{
    ODRecording od(connection(), [](std::int32_t) { return std::make_unique<SilentCamera>(); }, {});
    const std::int32_t kept = start(od);
    const std::int32_t dropped = start(od);
    ASSERT_EQ(od.elementCount(), 2u);
    // Nine ticks with a keep-alive of the first one before each: both run.
    for (int tick = 0; tick < 9; ++tick) {
        EXPECT_EQ(od.KeepAliveRecording(kept), 0);
        od.tmrODRecKeepAlive_Timer();
    }
    EXPECT_EQ(od.countdown(1), 1);
    EXPECT_NE(od.element(1)->state(), ctrlRecording::Idle);
    // The tenth stops the other; its countdown reads 0 and its element goes.
    od.tmrODRecKeepAlive_Timer();
    EXPECT_EQ(od.countdown(0), 8);
    EXPECT_EQ(od.countdown(1), 0);
    EXPECT_EQ(od.element(1)->state(), ctrlRecording::Idle);
    ASSERT_TRUE(spinUntil([&] { return od.elementCount() == 1; }, 30000));
    // A keep-alive of a stopped recording revives nothing.
    EXPECT_EQ(od.KeepAliveRecording(dropped), 0);
    EXPECT_NE(od.element(0)->state(), ctrlRecording::Idle);

    // The service's end stops the rest.
    od.StopAll();
    EXPECT_EQ(od.element(0)->state(), ctrlRecording::Idle);
}

TEST_F(ODRecordingArray, WithoutACameraControlAStartAnswersMinusOne)
{
    // The process could make no camera control: the control fails at once.
    ODRecording od(connection(), {}, {});
    EXPECT_EQ(start(od), -1);
    EXPECT_EQ(od.element(0)->state(), ctrlRecording::Failed);
    // It still ends by its countdown.
    EXPECT_EQ(od.countdown(0), 10);
    for (int tick = 0; tick < 10; ++tick)
        od.tmrODRecKeepAlive_Timer();
    EXPECT_EQ(od.element(0)->state(), ctrlRecording::Idle);
}
