// The alarm application's blocks, fields and time tables.
#include "AlarmApp.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <utility>

using namespace mrv::ebberston;

TEST(AlarmApp, TimeTableUnderAFixedClock)
{
    struct Case {
        const char* tt;
        int weekday, hhmm;
        bool runs;
    };
    const Case cases[] = {
        {"#108001800", 1, 1200, true},
        {"#108001800", 1, 800, false},  // the start minute is outside
        {"#108001800", 1, 1800, false}, // so is the end minute
        {"#108001800", 1, 2000, false},
        {"#108001800", 2, 300, true},   // a day missing from the table: all day
        {"#10800", 1, 300, true},       // a malformed segment allows the day
        {"#1080009001700180", 1, 1730, true},  // several windows, malformed length
        {"#10800090017001800", 1, 1730, true}, // second window
        {"#10800090017001800", 1, 1200, false},
        {"#118000800", 1, 1200, false}, // start after end never matches
        {"#108001800#722002359", 7, 2230, true},
        {"#108001800#722002359", 7, 1200, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsInTimeTable(c.tt, c.weekday, c.hhmm), c.runs) << c.tt << " day " << c.weekday << " at " << c.hhmm;
}

TEST(AlarmApp, FieldsAndParametersAreReadWhereTheyStand)
{
    const std::string line = "#ACTION=out;TP=0;PARAMS=DISP=3$ON=2$TM=5s$;TT=;";
    EXPECT_EQ(GetLineField(line, "TP"), "0");
    EXPECT_EQ(GetLineField(line, "PARAMS"), "DISP=3$ON=2$TM=5s$");
    EXPECT_EQ(GetLineField(line, "TT"), "");
    EXPECT_EQ(GetLineField("#ACTION=xTP=9;TP=1;", "TP"), "1") << "a name inside another value does not count";
    EXPECT_EQ(GetLineField("#ACTION=a;TP=1", "TP"), "") << "no ';' after the value";
    EXPECT_EQ(GetActionParam("XDISP=1$DISP=3$ON=2$", "DISP"), "3");
    EXPECT_EQ(GetActionParam("DISP=3", "DISP"), "");
    EXPECT_EQ(GetActionParam("DISP=3$", "ON"), "");
}

TEST(AlarmApp, SensorBlocks)
{
    const std::string app = "#USR=root;PWD=x;PORT=88\n"
                            "#SSTART775\r\n"
                            "#ACTION=a;TP=7;PARAMS=;TT=;\r\n"
                            "not an action\n"
                            "#ACTION=b;TP=4;PARAMS=DESC=door$;TT=;\n"
                            "#SSTART7750\n"
                            "#ACTION=c;TP=0;PARAMS=;TT=;\n"
                            "#SSTART261\n"
                            "#GENERAL;FS=1;\n";
    const auto block = ParseSensorBlock(app, 775);
    ASSERT_TRUE(block);
    ASSERT_EQ(block->size(), 2u) << "the next #SSTART line ends the block";
    EXPECT_EQ((*block)[0].tp, "7");
    EXPECT_EQ((*block)[1].params, "DESC=door$");
    const auto empty = ParseSensorBlock(app, 261);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty()) << "the #GENERAL line ends the block";
    EXPECT_FALSE(ParseSensorBlock(app, 5));
    EXPECT_EQ(ParseSensorBlock(app, 7750)->size(), 1u);
}

// The actions of the alarm application run as the service: a file that
// others could have written is not obeyed.
TEST(AlarmApp, AFileOthersCouldWriteIsNotObeyed)
{
    char pattern[] = "/tmp/mrv-alarmapp-XXXXXX";
    const std::filesystem::path home = ::mkdtemp(pattern);
    const auto file = home / "alarm_app";
    std::ofstream(file) << "#SSTART7\n#ACTION=a;TP=10;PARAMS=SCRIPT=x$;TT=;\n";
    for (const auto& [mode, obeyed] : {std::pair{0644, true}, {0664, false}, {0666, false}}) {
        ::chmod(file.c_str(), static_cast<mode_t>(mode));
        EXPECT_EQ(ReadSensorBlock(file, 7).has_value(), obeyed) << std::oct << mode;
    }
    std::filesystem::remove_all(home);
}
