/*
 * Checks the text forms of an AlarmAppModel: the device file with its login line, the saved copy,
 * and the settings list of BuildBufferdConf. Most tests fill a model, build text from it, compare
 * the bytes and read the text into a second model to see what survives. Others give the readers
 * damaged lines, or the writers values holding reserved characters. The file tests write into a
 * TempDir of their own and look at the contents, mode and kind of the result.
 */
#include "kestrani/AlarmAppFiles.h"

#include <gtest/gtest.h>

#include <cstring>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

using namespace mrv::kestrani;
using namespace std::string_literals;

namespace {

// The device form of what fillExample builds: LF line ends, an empty login, and kind 1 ahead of
// kind 10.
const std::string kExample = "#USR=;PWD=;PORT=80\n"
                             "#SSTART3\n"
                             "#ACTION=Enregistrement;TP=1;PARAMS=PC=$FR=4$TIME=10$REFID=00:11:22:33:44:55$CAMNUM=1$;"
                             "TT=#108001200#208001200;\n"
                             "#ACTION=Script;TP=10;PARAMS=SCRIPT=lights$CLPARS=$;TT=;\n"
                             "#GENERAL;FS=2;FTM=2;FSB=2;FTMB=2;SMTPH=;SMTPP=25;SNDADDR=;RPLYADDR=;CIDHEAD=;"
                             "CLIENTNUM=;CRAIP=;CRAPORT=;\n";

// The example's sensor 3, with the script action added first.
void fillExample(AlarmAppModel& m)
{
    // The s suffix keeps the embedded zero bytes, at which a plain C string would end. Each zero
    // byte closes one parameter and is written as '$'.
    m.AddAction(3, 10, "Script", "SCRIPT=lights\0CLPARS=\0"s, {});
    // Days 1 and 2, each from 8:00 to 12:00. Day 1 is written as '#', the day, then 0800 and 1200,
    // which gives #108001200.
    m.AddAction(3, 1, "Enregistrement", "PC=\0FR=4\0TIME=10\0REFID=00:11:22:33:44:55\0CAMNUM=1\0"s,
                {DayIntervals{1, {Interval{{8, 0, 0}, {12, 0, 0}}}}, DayIntervals{2, {Interval{{8, 0, 0}, {12, 0, 0}}}}});
}

// Binary mode leaves line ends and single-byte characters as they are on disk. A file that can't
// be opened reads as empty.
std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A directory for one test, removed with its contents even when an ASSERT leaves the test early.
// It must be created inside a running test, because its name comes from current_test_info, which
// is null outside one.
struct TempDir {
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("aapp-" + std::to_string(::getpid()) + "-" +
                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    TempDir() { std::filesystem::create_directories(path); }
    ~TempDir() { std::filesystem::remove_all(path); }
    std::string file(const char* name) const { return (path / name).string(); }
};

} // namespace

TEST(AlarmAppFiles, ExampleDeviceFileAndCopyByteForByte)
{
    AlarmAppModel m;
    fillExample(m);
    std::string body;
    ASSERT_TRUE(BuildAlarmApp(m, DeviceLogin{80, "", ""}, body));
    EXPECT_EQ(body, kExample);

    // Reuses body, so the comparison also shows that the builder replaces the earlier text and
    // doesn't append to it.
    ASSERT_TRUE(BuildAlarmCopy(m, body));
    // The copy has no login line, ends its lines with CR LF and keeps the actions in the order
    // they were added. Its last line ends with LF CR LF.
    EXPECT_EQ(body, "#SSTART3\r\n"
                    "#ACTION=Script;TP=10;PARAMS=SCRIPT=lights$CLPARS=$;TT=;\r\n"
                    "#ACTION=Enregistrement;TP=1;PARAMS=PC=$FR=4$TIME=10$REFID=00:11:22:33:44:55$CAMNUM=1$;"
                    "TT=#108001200#208001200;\r\n"
                    "#GENERAL;FS=2;FTM=2;FSB=2;FTMB=2;SMTPH=;SMTPP=25;SNDADDR=;RPLYADDR=;CIDHEAD=;CLIENTNUM=;CRAIP=;"
                    "CRAPORT=;\n\r\n");

    // Read back: the device file's kind order, the same texts, written alike.
    AlarmAppModel back;
    // Marked as changed first, so that ConfigSaved below shows the effect of reading and not the
    // state of a new model.
    back.markChanged();
    ASSERT_EQ(ReadAlarmApp(back, kExample, true), 0);
    EXPECT_TRUE(back.ConfigSaved());
    ASSERT_EQ(back.sensor(3).ActionCount, 2);
    // The indexes are crossed because the device file lists kind 1 first, while the model m got
    // kind 10 first.
    EXPECT_EQ(back.sensor(3).Actions[0], m.sensor(3).Actions[1]);
    EXPECT_EQ(back.sensor(3).Actions[1], m.sensor(3).Actions[0]);
    ASSERT_TRUE(BuildAlarmApp(back, DeviceLogin{80, "", ""}, body));
    EXPECT_EQ(body, kExample);
}

TEST(AlarmAppFiles, WritersKeepTheirOrdersAndEscapeUrlBlanks)
{
    AlarmAppModel m;
    m.AddAction(1023, 2, "call", "TLFNO=600\0"s, {});
    m.AddAction(1023, 3, "move", "URL=http://cam/a b c\0POSNAME=door\0"s, {});
    // Kind 13 is left out of the device file but kept in the copy, so the two texts below differ
    // in more than order.
    m.AddAction(1023, 13, "odd", "", {});
    // Adding and removing an action leaves sensor 0 without actions but still with its #SSTART0
    // line. Sensors that were never used get no line.
    m.AddAction(0, 10, "gone", "", {});
    m.RemoveAction(0, 0);
    // Times are written as hours and minutes only: 10:00:30 to 11:00:45 becomes 10001100, and
    // reads back with zero seconds.
    m.AddAction(1, 1, "secs", "", {DayIntervals{1, {Interval{{10, 0, 30}, {11, 0, 45}}}}});
    std::string body;
    ASSERT_TRUE(BuildAlarmApp(m, DeviceLogin{8080, "admin", "p@ss/:"}, body));
    // Kind 3 comes before kind 2 here, so the device order isn't simply ascending. Blanks in the
    // URL value become %20.
    EXPECT_EQ(body, "#USR=admin;PWD=p@ss/:;PORT=8080\n"
                    "#SSTART0\n"
                    "#SSTART1\n"
                    "#ACTION=secs;TP=1;PARAMS=;TT=#110001100;\n"
                    "#SSTART1023\n"
                    "#ACTION=move;TP=3;PARAMS=URL=http://cam/a%20b%20c$POSNAME=door$;TT=;\n"
                    "#ACTION=call;TP=2;PARAMS=TLFNO=600$;TT=;\n"
                    "#GENERAL;FS=2;FTM=2;FSB=2;FTMB=2;SMTPH=;SMTPP=25;SNDADDR=;RPLYADDR=;CIDHEAD=;CLIENTNUM=;"
                    "CRAIP=;CRAPORT=;\n");
    ASSERT_TRUE(BuildAlarmCopy(m, body));
    EXPECT_NE(body.find("#SSTART1023\r\n#ACTION=call;TP=2;PARAMS=TLFNO=600$;TT=;\r\n"
                        "#ACTION=move;TP=3;PARAMS=URL=http://cam/a%20b%20c$POSNAME=door$;TT=;\r\n"
                        "#ACTION=odd;TP=13;PARAMS=;TT=;\r\n"),
              std::string::npos)
        << body;

    AlarmAppModel back;
    ASSERT_EQ(ReadAlarmApp(back, body, true), 0);
    EXPECT_EQ(back.sensor(1023).ActionCount, 3);
    EXPECT_EQ(back.GetDayIntervals(1, 0, 1), (std::vector<Interval>{{{10, 0, 0}, {11, 0, 0}}}));

    AlarmAppModel empty;
    ASSERT_TRUE(BuildAlarmCopy(empty, body));
    // rfind with position 0 matches at the start only. An empty model therefore gives a copy
    // without any sensor line.
    EXPECT_EQ(body.rfind("#GENERAL;", 0), 0u);
    ASSERT_TRUE(BuildAlarmApp(empty, DeviceLogin{}, body));
    // Two line ends: the login line and the #GENERAL line.
    EXPECT_EQ(std::count(body.begin(), body.end(), '\n'), 2);
}

TEST(AlarmAppFiles, ReaderCases)
{
    // FS is 7 here and 2 in a new model, so FS alone tells whether the general line was reached.
    // FTM is missing on purpose for the check further down.
    const std::string general = "#GENERAL;FS=7;FSB=3;FTMB=4;SMTPH=m;SMTPP=26;CRAIP=1.2.3.4;CRAPORT=9;\n";
    // The expected counts show where an action went. A DEF header means sensor 1, a malformed
    // header leaves the current sensor in place, and an action under sensor 2000 is dropped
    // without an error. 40000 doesn't fit a signed 16-bit number and stops the reading with -1,
    // yet sensor 4 keeps the action read before it.
    struct Case {
        const char* name;
        std::string text;
        int result;
        std::vector<std::pair<int, int>> counts; // sensor, ActionCount
        // The two failing cases set this to 2, the value of a new model, since no general line
        // takes effect in them.
        int fs = 7;
    } cases[] = {
        {"lower-case header", "#sstart12\n#ACTION=a;TP=1;PARAMS=;TT=;\n" + general, 0, {{12, 1}}},
        {"DEF header", "#SSTARTDEF\n#ACTION=a;TP=1;PARAMS=;TT=;\n" + general, 0, {{1, 1}}},
        {"bad header keeps sensor", "#SSTART5\n#SSTART12x\n#ACTION=a;TP=1;PARAMS=;TT=;\n" + general, 0, {{5, 1}, {12, 0}}},
        {"before the first header", "#ACTION=a;TP=1;PARAMS=;TT=;\n" + general, 0, {{0, 1}}},
        {"sensor beyond 1023", "#SSTART2000\n#ACTION=a;TP=1;PARAMS=;TT=;\n" + general, 0, {{0, 0}}},
        {"16-bit overflow", "#SSTART4\n#ACTION=a;TP=1;PARAMS=;TT=;\n#SSTART40000\n#ACTION=b;TP=1;PARAMS=;TT=;\n" + general,
         -1, {{4, 1}}, 2},
        {"FS=300", "#GENERAL;FS=300;\n", -1, {}, 2},
        {"no # first", "ACTION=a;TP=1;PARAMS=;TT=;\n   SOMETHING\n" + general, 0, {{0, 0}}},
        {"CR LF", "#SSTART9\r\n#ACTION=a;TP=1;PARAMS=;TT=;\r\n" + general, 0, {{9, 1}}},
        {"lone CR eats nothing", "#SSTART9\r#ACTION=a;TP=1;PARAMS=;TT=;\r" + general, 0, {{9, 1}}},
        {"last line without end", "#SSTART9\n#ACTION=a;TP=1;PARAMS=;TT=;\n" + general.substr(0, general.size() - 1), 0,
         {{9, 1}}},
        // The word behind '#' gives the kind, not a word inside a value.
        {"mail host naming a word", "#SSTART5\n#GENERAL;FS=7;SMTPH=mail.reaction.example;\n", 0, {{5, 0}}},
        {"action naming a word", "#SSTART5\n#ACTION=SSTART door;TP=1;PARAMS=;TT=;\n" + general, 0, {{5, 1}}},
        {"credentials naming a word", "#USR=reaction;PWD=p;PORT=80\n" + general, 0, {{0, 0}}},
    };
    for (const Case& c : cases) {
        AlarmAppModel m;
        std::string error;
        EXPECT_EQ(ReadAlarmApp(m, c.text, true, &error), c.result) << c.name;
        // An error text must be there exactly when the result isn't 0.
        EXPECT_EQ(c.result == 0, error.empty()) << c.name << ": " << error;
        for (auto [sensor, count] : c.counts)
            EXPECT_EQ(m.sensor(sensor).ActionCount, count) << c.name << " sensor " << sensor;
        EXPECT_EQ(m.general().FS, c.fs) << c.name;
    }

    AlarmAppModel m;
    std::string error;
    ASSERT_EQ(ReadAlarmApp(m, "#SSTART40000\n", true, &error), -1);
    EXPECT_NE(error.find("40000"), std::string::npos) << error; // says where it stopped
    // The same model is read into again after the failure, so a stopped reading must not hinder
    // the next one.
    ASSERT_EQ(ReadAlarmApp(m, general, true), 0);
    EXPECT_EQ(m.general().FTM, 2); // absent
    EXPECT_EQ(m.general().FTMB, 4);
    EXPECT_EQ(m.general().SNDADDR, "");
    EXPECT_EQ(m.general().CRAPORT, "9");
    ASSERT_EQ(ReadAlarmApp(m, "#GENERAL;FS=7;SMTPH=mail.reaction.example;\n", true), 0);
    EXPECT_EQ(m.general().SMTPH, "mail.reaction.example");
}

TEST(AlarmAppFiles, ActionLineFields)
{
    AlarmAppModel m;
    // TP=abc is no number and gives kind 0. Day 1 has 12 digits, which isn't a multiple of the 8
    // an interval takes, so only that day is dropped. Day 2 has 16 digits and gives two intervals.
    ReadActionLine(m, 0, "#ACTION=x;TP=abc;PARAMS=A=1$;TT=#1080012001200#20800090010001100;");
    ReadActionLine(m, 0, "#ACTION=y;TP=5;PARAMS=;TT=#3010002000#108001200;");
    ReadActionLine(m, 0, "#ACTION=z;TP=5;PARAMS=;TT=#1-1001200;"); // negative group: dropped
    // Three lines were read but two actions exist: the negative time group cost the third line its
    // whole action, not just the day.
    ASSERT_EQ(m.sensor(0).ActionCount, 2);
    // A key is its first "KEY=" anywhere on the line, inside an earlier field too.
    ReadActionLine(m, 1, "#ACTION=ATP=9;tp=3;PARAMS=OUTT=#2$;TT=#108001200;");
    ASSERT_EQ(m.sensor(1).ActionCount, 1);
    EXPECT_EQ(m.sensor(1).Actions[0].Description, "ATP=9");
    // The first "TP=" on the line sits inside "ATP=9", so the kind is 9 and the later tp=3 isn't
    // used.
    EXPECT_EQ(m.sensor(1).Actions[0].Kind, 9);
    EXPECT_EQ(m.sensor(1).Actions[0].Params, "OUTT=#2\0"s);
    EXPECT_TRUE(m.sensor(1).Actions[0].timeTable.empty()); // "#2$" of the parameters: not a day
    const ActionRecord& x = m.sensor(0).Actions[0];
    EXPECT_EQ(x.Kind, 0);
    EXPECT_EQ(x.Params, "A=1\0"s);
    ASSERT_EQ(x.timeTable.size(), 1u); // day 1 of twelve digits dropped
    EXPECT_EQ(x.timeTable[0].day, 2);
    EXPECT_EQ(x.timeTable[0].intervals.size(), 2u);
    const ActionRecord& y = m.sensor(0).Actions[1];
    ASSERT_EQ(y.timeTable.size(), 1u); // day 3 before day 1: day 1 kept
    EXPECT_EQ(y.timeTable[0].day, 1);
}

// The written table lists days 1 to 7 in that order, each once (its first
// entry), whatever order the model holds them in.
TEST(AlarmAppFiles, TimeTableTextListsTheDaysInOrder)
{
    // late is written as 20052359, so day 3 with both intervals becomes #3, 08001200 and 20052359
    // in one run, without separators.
    const Interval morning{{8, 0, 0}, {12, 0, 0}}, late{{20, 5, 0}, {23, 59, 0}};
    const struct {
        const char* what;
        TimeTable table;
        const char* text;
    } cases[] = {
        {"in order", {{1, {morning}}, {3, {morning, late}}}, "#108001200#30800120020052359"},
        {"day 3 before day 1", {{3, {late}}, {1, {morning}}}, "#108001200#320052359"},
        {"a day twice: its first", {{2, {morning}}, {2, {late}}}, "#208001200"},
        {"a day without intervals", {{1, {}}, {4, {late}}}, "#420052359"},
        {"a day outside the week", {{0, {late}}, {5, {morning}}, {8, {late}}}, "#508001200"},
    };
    for (const auto& c : cases) {
        // A new model for each case keeps the action at index 0, which TimeTableText is asked for.
        AlarmAppModel m;
        m.AddAction(0, 1, "a", "", c.table);
        EXPECT_EQ(TimeTableText(m, 0, 0), c.text) << c.what;
    }
}

TEST(AlarmAppFiles, ReservedCharactersAreRefusedNamingTheField)
{
    // field is a part of the message that must appear, so the user learns which entry to change.
    // The cases cover action texts, general settings and the login.
    struct Case {
        const char* name;
        std::function<void(AlarmAppModel&, DeviceLogin&)> set;
        const char* field;
    } cases[] = {
        {"description ;", [](AlarmAppModel& m, DeviceLogin&) { m.AddAction(2, 1, "a;b", "", {}); }, "sensor 2 action 0 description"},
        {"value $", [](AlarmAppModel& m, DeviceLogin&) { m.AddAction(2, 1, "a", "PC=a$b\0"s, {}); }, "parameter value"},
        {"value LF", [](AlarmAppModel& m, DeviceLogin&) { m.AddAction(2, 7, "a", "MSG=a\nb\0"s, {}); }, "parameter value"},
        {"general CR", [](AlarmAppModel& m, DeviceLogin&) { m.editGeneral([](GeneralSettings& g) { g.SMTPH = "a\rb"; }); },
         "SMTPH"},
        {"password ;", [](AlarmAppModel&, DeviceLogin& l) { l.password = "pa;ss"; }, "device password"},
        {"user $", [](AlarmAppModel&, DeviceLogin& l) { l.user = "a$"; }, "device user"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        AlarmAppModel m;
        DeviceLogin login;
        c.set(m, login);
        std::string error, body;
        // The file exists beforehand, so a writer that opened it before checking the values would
        // be caught by the lost "old".
        const std::string path = dir.file("app");
        { std::ofstream(path) << "old"; }
        EXPECT_EQ(WriteAlarmApp(m, path, login, &error), -1) << c.name;
        EXPECT_NE(error.find(c.field), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(slurp(path), "old") << c.name; // nothing written over
        // At least one of the two builders must refuse. BuildAlarmCopy takes no login, so in the
        // user and password cases the refusal has to come from BuildBufferdConf.
        EXPECT_FALSE(BuildBufferdConf(m, login, body) && BuildAlarmCopy(m, body)) << c.name;
    }
    // The e-mail editor's line breaks pass.
    AlarmAppModel m;
    // <mrvcr> stands in the text as ordinary characters and holds none of the reserved ones,
    // unlike the raw LF refused above.
    m.AddAction(2, 7, "mail", "TO=a@b\0MSG=one<mrvcr>two\0"s, {});
    std::string body;
    EXPECT_TRUE(BuildAlarmApp(m, DeviceLogin{}, body));
}

TEST(AlarmAppFiles, SavedCopyIsOwnersOnlyAndReadsBack)
{
    TempDir dir;
    AlarmAppModel m;
    fillExample(m);
    m.editGeneral([](GeneralSettings& g) { g.SMTPH = "smtp.éte.es"; });
    // An existing file with mode 0644 is put in place first, so the 0600 below shows that saving
    // over a file doesn't keep its wider rights.
    const std::string path = dir.file("copy.pma");
    { std::ofstream(path) << "previous"; }
    ::chmod(path.c_str(), 0644);
    ASSERT_EQ(WriteAlarmCopy(m, path), 0);
    EXPECT_TRUE(m.ConfigSaved());
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // In memory the é is UTF-8, two bytes; on disk it is the single byte E9. The escape ends
    // before the 't', which isn't a hex digit.
    EXPECT_NE(slurp(path).find("SMTPH=smtp.\xe9te.es;"), std::string::npos); // Windows-1252 on disk

    AlarmAppModel back;
    // With false as the last argument the second one is a path; with true, as in the tests above,
    // it is the text itself.
    ASSERT_EQ(ReadAlarmApp(back, path, false), 0);
    EXPECT_EQ(back.ConfigFileName(), path);
    EXPECT_EQ(back.general().SMTPH, "smtp.éte.es");
    EXPECT_EQ(back.sensor(3).Actions[0], m.sensor(3).Actions[0]);
    EXPECT_EQ(ReadAlarmApp(back, dir.file("missing.pma"), false), -1);
}

// A link another user put at the name the operator saves to, pointing at a
// file of the operator's, never takes the device's login: the saved file is
// made new and the linked file keeps what it held.
TEST(AlarmAppFiles, ALinkAtTheSavedNameNeverTakesTheLogin)
{
    TempDir dir;
    AlarmAppModel m;
    fillExample(m);
    DeviceLogin login;
    login.password = "secret";
    const std::string mine = dir.file("mine");
    { std::ofstream(mine) << "mine"; }
    for (const char* name : {"device.app", "copy.pma"}) {
        SCOPED_TRACE(name);
        const std::string path = dir.file(name);
        ASSERT_EQ(::symlink(mine.c_str(), path.c_str()), 0);
        // Both writers go through the same check. Only the device file carries the login, but the
        // copy must not follow the link either.
        ASSERT_EQ(std::strcmp(name, "copy.pma") == 0 ? WriteAlarmCopy(m, path) : WriteAlarmApp(m, path, login), 0);
        EXPECT_EQ(slurp(mine), "mine") << "the file was written through the link";
        struct stat st {};
        // lstat looks at the name itself. stat would follow a link and report the file behind it
        // as regular, which would hide a link left in place.
        ASSERT_EQ(::lstat(path.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
}

TEST(AlarmAppFiles, DeviceSettingsCarryTheThreeNumbers)
{
    AlarmAppModel m;
    // The three numbers all differ, so a swap in the writer or the reader would show.
    m.editGeneral([](GeneralSettings& g) {
        g.PIN = "1234";
        g.FS = 5;
        g.FTMB = 6;
        g.FSB = 7;
        g.SMTPH = "mail";
        g.CRAPORT = "5000";
    });
    std::string body;
    ASSERT_TRUE(BuildBufferdConf(m, DeviceLogin{88, "u", "p"}, body));
    // One value on each of 17 lines, found by position and not by name. FTMB comes before FSB
    // here, so 5, 6, 7 stand for FS, FTMB and FSB; empty values keep their line, or everything
    // behind them would shift.
    EXPECT_EQ(body, "127.0.0.1\n88\nu\np\n1234\n5\n6\n7\n\nmail\n25\n\n\n\n\n\n5000\n");

    AlarmAppModel back;
    ReadBufferdConf(back, body);
    // The text holds the PIN once; reading it fills PINConfirm as well.
    EXPECT_EQ(back.general().PINConfirm, "1234");
    EXPECT_EQ(back.general().FS, 5);
    EXPECT_EQ(back.general().FTMB, 6);
    EXPECT_EQ(back.general().FSB, 7);
    EXPECT_EQ(back.general().SMTPH, "mail");
    EXPECT_EQ(back.general().CRAPORT, "5000");

    // Empty number lines keep the settings and the rest is still read; a
    // last line without line end counts; a bad number stops the reading.
    AlarmAppModel old;
    ReadBufferdConf(old, "127.0.0.1\n80\n\n\n9999\n\n\n\n\nhost\n25\n\n\n\n\n\n77");
    EXPECT_EQ(old.general().PIN, "9999");
    EXPECT_EQ(old.general().FS, 2);
    EXPECT_EQ(old.general().SMTPH, "host");
    EXPECT_EQ(old.general().CRAPORT, "77");
    AlarmAppModel bad;
    // 300 is refused on the line of FS. The PIN stands before it and is kept, while the host
    // stands behind it and is never reached.
    ReadBufferdConf(bad, "127.0.0.1\n80\n\n\n1\n300\n\n\n\nhost\n");
    EXPECT_EQ(bad.general().PIN, "1");
    EXPECT_EQ(bad.general().SMTPH, "");
}

TEST(AlarmAppFiles, LongDaysAreWrittenWhole)
{
    AlarmAppModel m;
    std::vector<Interval> day;
    // Fifty intervals make 400 digits for a single day. Minutes run from 0 to 49 and each interval
    // ends at 59, so none is empty: i = 25 gives 01:25 to 01:59. Seconds are 0 because the text
    // can't hold them, and the final comparison would fail otherwise.
    for (int i = 0; i < 50; ++i)
        day.push_back(Interval{{i % 24, i, 0}, {i % 24, 59, 0}});
    m.AddAction(4, 10, "s", "SCRIPT=x\0"s, {DayIntervals{7, day}});
    std::string body;
    ASSERT_TRUE(BuildAlarmCopy(m, body));
    AlarmAppModel back;
    ASSERT_EQ(ReadAlarmApp(back, body, true), 0);
    EXPECT_EQ(back.GetDayIntervals(4, 0, 7), day);
}
