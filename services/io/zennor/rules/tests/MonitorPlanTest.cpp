// How each make's sources are watched, and the hold of motion states.
#include "mrv/zennor/MonitorPlan.h"

#include <gtest/gtest.h>

using namespace mrv::zennor;

// Each row gives a make, an event kind and the source's data, and the plan PlanFor() must make of
// them. The checks are non-fatal, so one wrong row does not hide the rows after it.
TEST(MonitorPlan, WayAndMarkersByMakeAndKind)
{
    using Way = MonitorPlan::Way;
    struct Case {
        const char* make;
        int kind, n, api;
        const char* model;
        int channels;
        Way way;
        const char* argument;
        const char* start;
        const char* end;
    };
    // The ONVIF row with n = 300 expects "44", since only the low eight bits count: 300 - 256 =
    // 44. INDIGOVISION expects one less than n, so 1 gives "0". The two BOSCH rows differ only in
    // channels: 0 leaves the argument empty, 2 gives "2".
    const Case cases[] = {
        {"AXIS", 0, 2, 2, "", 1, Way::Poll, "2", "", ""},
        {"SIQURA", 0, 1, 1, "", 1, Way::Stream, "1", "multipartBoundary", "--"},
        {"SIQURA", 1, 1, 3, "SIQURA HSD820v2H3-E", 1, Way::Stream, "1", "event", "--"},
        {"AXIS", 1, 1, 2, "", 1, Way::Stream, "1", "group", "--"},
        {"3S", 1, 1, 2, "", 1, Way::Stream, "1", "\r\n\n", "--eventbd\r\n\r\n"},
        {"INDIGOVISION", 1, 1, 2, "", 1, Way::Stream, "0", "eventboundary", "----"},
        {"BOSCH", 1, 1, 2, "", 0, Way::Poll, "", "", ""},
        {"BOSCH", 1, 1, 2, "", 2, Way::Poll, "2", "", ""},
        {"SONY", 1, 0, 2, "", 1, Way::Poll, "1", "", ""},
        {"CANON", 1, 3, 3, "", 1, Way::Poll, "3", "", ""},
        {"ONVIF", 1, 1, 2, "", 1, Way::None, "", "", ""},
        {"ONVIF", 2, 300, 2, "", 1, Way::Poll, "44", "", ""},
        {"AXIS", 3, 1, 2, "", 1, Way::None, "", "", ""},
    };
    for (const Case& c : cases) {
        const MonitorPlan p = PlanFor(QString::fromLatin1(c.make), c.kind, c.n, c.api, QString::fromLatin1(c.model), c.channels);
        EXPECT_EQ(p.way, c.way) << c.make << " kind " << c.kind;
        EXPECT_EQ(p.argument, QString::fromLatin1(c.argument)) << c.make << " kind " << c.kind;
        EXPECT_EQ(p.startMarker, QString::fromLatin1(c.start)) << c.make;
        EXPECT_EQ(p.endMarker, QString::fromLatin1(c.end)) << c.make;
    }
}

TEST(MonitorPlan, HoldKeepsMotionOnTenTicksAndReportsWhatHoldsAtItsEnd)
{
    // One rule object runs through all three parts below, so each part starts from the state the
    // one before it left.
    HoldRule h;
    EXPECT_EQ(h.onState(0), 0) << "the first state is always reported";
    EXPECT_EQ(h.onState(1), 1);
    for (int i = 0; i < 2; ++i)
        EXPECT_FALSE(h.tick());
    EXPECT_FALSE(h.onState(0)) << "changes during the hold are only remembered";
    // Two ticks before the off and seven here make nine silent ticks; the tenth reports the
    // remembered 0.
    for (int i = 0; i < 7; ++i)
        EXPECT_FALSE(h.tick());
    EXPECT_EQ(h.tick(), 0) << "off exactly when the ten ticks end";
    EXPECT_FALSE(h.holding());

    EXPECT_EQ(h.onState(1), 1);
    for (int i = 0; i < 5; ++i)
        h.tick();
    h.onState(0);
    EXPECT_FALSE(h.onState(1)) << "on again restarts the hold";
    // The ten ticks count anew from the second on. Had the first hold gone on, its end would have
    // come at the fifth tick of this loop.
    for (int i = 0; i < 9; ++i)
        EXPECT_FALSE(h.tick());
    EXPECT_EQ(h.tick(), 1);

    h.onState(0);
    h.onState(1);
    h.reset();
    EXPECT_FALSE(h.tick()) << "a hold that ends after a rebind reports nothing";
}
