// A new make that speaks known dialects is one row of the camera makes: a
// make registered there alone is found by every floor's lookup, with what
// its row says.
#include "mrvclient/CameraTables.h"

#include "ClockAnswer.h"
#include "Falloway/modICQTools.h"
#include "CHawkridge.h"
#include "MorvaneCamControl/CamCtrlRules.h"
#include "Quillon/C_CamInterface.h"
#include "Quillon/modFuncs.h"
#include "mrv/makes/CameraMakes.h"
#include "mrv/zennor/AnswerRules.h"
#include "mrv/zennor/MonitorPlan.h"

#include <gtest/gtest.h>

#include <typeinfo>

namespace {

TEST(NewMake, ARowOfTheMakesTableAloneReachesEveryFloor)
{
    using namespace mrv;
    makes::Make row;
    row.key = "TESTMAKE";
    row.driver = "SAMSUNG";
    row.camCtrl = 15;
    row.camQuery = 14;
    row.ptzMode = {59, 3, 60, 0, 0};
    row.presetCall = makes::PresetCall::Name;
    row.positionReply = makes::PositionReply::PanTiltZoomColon;
    row.clock = {makes::ClockAnswer::Judge::Token, false, "DONE"};
    row.models = {true, true, 5, 0, 3, 0, 1};
    row.io = makes::IoAnswer::Hikvision;

    EXPECT_EQ(camctrl::CamCtrlBrandOf("TESTMAKE"), camctrl::CB_AXIS);
    EXPECT_FALSE(yarrowdel::RuleOf("TESTMAKE"));
    const makes::Registration added(row);

    // drivers: the entry the row names makes its driver.
    EXPECT_EQ(typeid(*quillon::CreateCamDriver("TESTMAKE")), typeid(*quillon::CreateCamDriver("SAMSUNG")));
    // camquery and media: its numbers in the two controls.
    EXPECT_EQ(falloway::GetCamQueryBrand("TESTMAKE"), 14);
    EXPECT_EQ(camctrl::CamCtrlBrandOf("TESTMAKE"), camctrl::CB_SAMSUNG);
    // desktop: the client's tables.
    EXPECT_EQ(client::modICCTools::GetCamCtrlBrand("TESTMAKE"), 15);
    EXPECT_EQ(client::modICCTools::GetPTZMode("TESTMAKE", 2), 59);
    EXPECT_EQ(client::modICCTools::GetPTZMode("TESTMAKE", 3), 60);
    // services: the clock check judges its answer by its token.
    const auto rule = yarrowdel::RuleOf("TESTMAKE");
    ASSERT_TRUE(rule);
    EXPECT_FALSE(yarrowdel::JudgeClockAnswer("DONE\r\n", *rule, 2));
    EXPECT_TRUE(yarrowdel::JudgeClockAnswer("OK\r\n", *rule, 2));
    // services: the camera event listener watches its motion on the event
    // stream and reads its events as the family's.
    const zennor::MonitorPlan plan = zennor::PlanFor("TESTMAKE", zennor::kMotion, 1, 2, {}, 1);
    EXPECT_EQ(plan.way, zennor::MonitorPlan::Way::Stream);
    EXPECT_EQ(plan.startMarker, "boundary");
    zennor::SourceInfo source;
    source.make = "TESTMAKE";
    source.kind = zennor::kMotion;
    EXPECT_EQ(zennor::ParseStreamText(source, "<eventType>VMD</eventType><eventState>active</eventState>"), 1);
    // support: a model the database does not hold takes the row's defaults.
    hawkridge::CHawkridge model;
    model.setBrand("TESTMAKE");
    model.setModel("TM-1");
    model.LoadProperties();
    EXPECT_TRUE(model.HasMulticast());
    EXPECT_EQ(model.MJPEGCapabilities(), 5);
    EXPECT_EQ(model.H264Capabilities(), 3);
    EXPECT_EQ(model.GenCapabilities(), 1);
}

} // namespace
