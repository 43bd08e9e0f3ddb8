/*
 * Exercises the alarm configuration in memory, with no window involved. Actions belong to numbered
 * sensors and keep their settings as one parameter text of KEY=value fields, which GetParamValue
 * reads and ActionDisplayText turns into a line for the user. Changes mark the model as unsaved
 * until setSaved is called, so a test that looks at that mark calls setSaved after its own
 * preparation.
 */
#include "kestrani/AlarmAppModel.h"

#include <gtest/gtest.h>

using namespace mrv::kestrani;
using namespace std::string_literals;

TEST(GetParamValue, FindsKeysAsTheDeviceDoes)
{
    // The s suffix keeps the NUL bytes inside the text; a plain literal turned into a string would
    // end at the first one.
    struct Case {
        std::string key, text, value;
    } cases[] = {
        {"on", "ON=1\0"s, "1"},                                       // letters without regard to case
        {"TM", "ON=1\0TM=5"s, ""},                                    // no closing NUL
        {"IP", "REMOTEIP=10.0.0.1\0IP=10.0.0.2\0"s, "10.0.0.1"},      // plain substring search
        {"PC", "PC=\0FR=4\0"s, ""},                                   // empty value
        {"URL", "URL=http://a b/c?x=1\0"s, "http://a b/c?x=1"},       // "=" inside the value
        {"SEN", "IP=1\0"s, ""},                                       // absent
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetParamValue(c.key, c.text), c.value) << c.key;
}

TEST(AlarmAppModel, AddActionBoundsAndChangedFlag)
{
    AlarmAppModel m;
    EXPECT_TRUE(m.ConfigSaved());
    // Sensor numbers outside the table answer 0, which is also the position a first action gets;
    // the loop below shows that no sensor received one.
    EXPECT_EQ(m.AddAction(1024, 0, "x", "", {}), 0);
    EXPECT_EQ(m.AddAction(-1, 0, "x", "", {}), 0);
    EXPECT_FALSE(m.ConfigSaved());
    for (int s = 0; s < kSensorCount; ++s)
        ASSERT_EQ(m.sensor(s).ActionCount, 0) << s;

    for (int i = 0; i < 255; ++i)
        ASSERT_EQ(m.AddAction(7, 10, "a", "", {}), i);
    // Positions 0 to 254 are taken; one more call answers the count, 255, and adds nothing.
    EXPECT_EQ(m.AddAction(7, 10, "a", "", {}), 255);
    EXPECT_EQ(m.sensor(7).ActionCount, 255);
}

TEST(AlarmAppModel, EveryChangeMarksTheConfigurationUnsaved)
{
    const std::function<void(AlarmAppModel&)> changes[] = {
        [](AlarmAppModel& m) { m.ReplaceAction(3, 0, ActionRecord{10, "b", "SCRIPT=y\0"s, {}, true}); },
        [](AlarmAppModel& m) { m.RemoveAction(3, 0); },
        [](AlarmAppModel& m) { m.editGeneral([](GeneralSettings& g) { g.SMTPH = "mail"; }); },
        [](AlarmAppModel& m) { m.AppendDayIntervals(3, 0, 1, {Interval{{8, 0, 0}, {9, 0, 0}}}); },
        [](AlarmAppModel& m) { m.RemoveDayInterval(3, 0, 1, 0); },
    };
    // A fresh model per change keeps them apart. The last one thus removes an interval from a day
    // that has none, and still counts as a change.
    for (const auto& change : changes) {
        AlarmAppModel m;
        m.AddAction(3, 10, "a", "SCRIPT=x\0"s, {});
        // AddAction has already marked the model; without this call the check would hold whatever
        // the change did.
        m.setSaved();
        change(m);
        EXPECT_FALSE(m.ConfigSaved());
    }
    AlarmAppModel m;
    m.AddAction(3, 10, "a", "", {});
    m.ReplaceAction(3, 0, ActionRecord{10, "b", "", {}, true});
    EXPECT_FALSE(m.sensor(3).Actions[0].Removed); // a replaced action is live again
    EXPECT_THROW(m.RemoveAction(3, 1), std::out_of_range);
    m.setSaved();
    m.ReplaceAction(3, 0, ActionRecord{10, "b", "", {}, false});
    EXPECT_TRUE(m.ConfigSaved()) << "the same record again is no change";
}

TEST(AlarmAppModel, TimeTableKeepsOrderAndExactTimes)
{
    AlarmAppModel m;
    m.AddAction(0, 1, "r", "", {});
    const Interval a{{10, 35, 59}, {11, 0, 35}};
    m.AppendDayIntervals(0, 0, 3, {a});
    m.AppendDayIntervals(0, 0, 1, {Interval{{8, 0, 0}, {12, 0, 0}}});
    EXPECT_EQ(m.GetDayIntervals(0, 0, 3), std::vector<Interval>{a});
    // Day 3 loses its last interval and with it its entry in the table.
    m.RemoveDayInterval(0, 0, 3, 0);
    EXPECT_TRUE(m.GetDayIntervals(0, 0, 3).empty());
    m.RemoveDayInterval(0, 0, 3, 0); // absent day: nothing else changes
    m.AppendDayIntervals(0, 0, 3, {a});
    const TimeTable& tt = m.sensor(0).Actions[0].timeTable;
    ASSERT_EQ(tt.size(), 2u);
    EXPECT_EQ(tt[0].day, 1);
    EXPECT_EQ(tt[1].day, 3); // re-added after the days present
}

TEST(AlarmAppModel, ResetKeepsContactIdCentreAndPin)
{
    AlarmAppModel m;
    // The values differ from those of a reset, so a field set back can be told from one left
    // alone: FS goes from 9 to 2, SMTPP from 587 to 25.
    m.editGeneral([](GeneralSettings& g) {
        g.FS = 9;
        g.SMTPH = "mail";
        g.SMTPP = "587";
        g.CRAIP = "10.0.0.9";
        g.CIDHEAD = "5";
        g.PIN = "1234";
    });
    m.AddAction(5, 0, "", "", {});
    m.ResetModel();
    EXPECT_EQ(m.sensor(5).ActionCount, 0);
    EXPECT_EQ(m.general().FS, 2);
    EXPECT_EQ(m.general().SMTPP, "25");
    EXPECT_EQ(m.general().SMTPH, "");
    EXPECT_EQ(m.general().CRAIP, "10.0.0.9");
    EXPECT_EQ(m.general().CIDHEAD, "5");
    EXPECT_EQ(m.general().PIN, "1234");
}

TEST(AlarmAppModel, ActionDisplayText)
{
    // Answers with the text number, so the expected lines show which texts are used and in what
    // order.
    const auto T = [](int n) { return "T" + std::to_string(n); };
    // DISP is split by the points per module: 9 with 4 points is module 2, output 1, and 259 with
    // 256 is module 1, output 3. A DISP that is no number drops the output part and leaves the
    // rest.
    struct Case {
        int kind;
        std::string params, text;
        int points = 4;
    } cases[] = {
        {0, "ON=2\0DISP=9\0"s, "T231 T234 2 T106 1"},
        {0, "ON=1\0DISP=259\0TM=5\0IP=1.2.3.4\0"s, "T230 T234 1 T106 3 T235 5 T236 1.2.3.4", 256},
        {0, "ON=1\0DISP=x\0TM=5\0"s, " T235 5"},
        {0, "ON=0\0DISP=9\0"s, "T233 T234 9", 0}, // no points per module: the number alone
        {1, "PC=\0"s, "T238"},
        {2, "SMS=1\0TLFNO=600\0"s, "T239 600"},
        {6, "AC=1\0USRB=ana\0FR=1\0"s, "T248  ana T246 "},
        {9, "EVENTTYPE=3\0CIDCODE=130\0GID=1\0ZID=2\0"s, "T337 130 1 2"},
        {8, "HOST=ftp.example\0"s, "T840 ftp.example"},
        {10, "SCRIPT=lights\0"s, "T10 lights"},
        {13, "X=1\0"s, ""},
    };
    for (const Case& c : cases) {
        AlarmAppModel m;
        m.AddAction(0, c.kind, "", c.params, {});
        EXPECT_EQ(m.ActionDisplayText(0, 0, T, c.points), c.text) << c.kind << " " << c.params;
    }
    AlarmAppModel m;
    m.AddAction(0, 0, "", "DISP=40000\0"s, {});
    EXPECT_THROW(m.ActionDisplayText(0, 0, T, 4), std::out_of_range);
    EXPECT_THROW(m.ActionDisplayText(0, 1, T, 4), std::out_of_range);
}
