// mrvtool vzemb against a running module service: the lines a person sees
// when switching an input and reading the block, and the state a camera's
// answer file gives by its make's rule.
#include "EbberstonFixture.h"

#include <sys/wait.h>

#include <cstdio>
#include <mrv/test/TestPaths.h>

using ebbtest::Module;

namespace {

struct ToolRun {
    int exitCode = -1;
    std::string out;
};

// The installation is the fixture's (MORVANE_HOME); only stdout is kept.
ToolRun mrvtool(const std::string& args)
{
    ToolRun r;
    FILE* p = ::popen((std::string(mrv::test::program("mrvtool")) + " " + args + " 2>/dev/null").c_str(), "r");
    if (!p)
        return r;
    char buf[4096];
    std::size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        r.out.append(buf, n);
    const int status = ::pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

} // namespace

TEST_F(Module, MrvtoolSwitchesAnInputAndShowsWhatTheModuleDid)
{
    writeFile("alarm_app", "#SSTART775\n#ACTION=out;TP=0;PARAMS=DISP=3$ON=1$;TT=;\n");
    ToolRun set = mrvtool("vzemb set-input 7 1");
    EXPECT_EQ(set.exitCode, 0);
    EXPECT_EQ(set.out, "input7=1\n");
    mrv::vzemb::SharedBlock::Block block{};
    ASSERT_TRUE(ebbtest::waitFor([&] { return service_->context().ipc.Snapshot(block) && block[256 + 3] == 1; }))
        << "the module ran the block of input 7 going on";
    ToolRun state = mrvtool("vzemb state");
    EXPECT_EQ(state.exitCode, 0);
    EXPECT_EQ(state.out, "input7=1\noutput3=1\n") << "only the bytes that are set";

    // Usage errors change nothing.
    for (const char* args : {"vzemb set-input 256 1", "vzemb set-input 7 2", "vzemb set-input 7", "vzemb", "vzemb states"}) {
        const ToolRun bad = mrvtool(args);
        EXPECT_EQ(bad.exitCode, 2) << args;
        EXPECT_EQ(bad.out, "") << args;
    }
    EXPECT_EQ(mrvtool("vzemb state").out, "input7=1\noutput3=1\n");
}

TEST_F(Module, MrvtoolParsesACameraAnswerByItsMake)
{
    struct Case {
        const char* options;
        const char* answer;
        const char* line;
    } cases[] = {
        {"--make ACTI --kind 0 --n 1", "DIO_STATUS='0x05'\r\n", "state=1\n"},
        {"--make ACTI --kind 0 --n 2", "DIO_STATUS='0x05'\r\n", "state=0\n"},
        {"--make SONY --kind 0 --n 1 --api 2", "ModeSensor1=0&Sensor1=1", "state=1\n"},
        // An answer that cannot be read gives no state: it changes nothing.
        {"--make AXIS --kind 2 --n 1", "garbage", "state=\n"},
    };
    for (const Case& c : cases) {
        writeFile("answer.txt", c.answer);
        const ToolRun r = mrvtool(std::string("vzemb parse ") + c.options + " " + (home_ / "answer.txt").string());
        EXPECT_EQ(r.exitCode, 0) << c.options;
        EXPECT_EQ(r.out, c.line) << c.options;
    }
    EXPECT_EQ(mrvtool("vzemb parse --make ACTI --kind 0 --n 1 " + (home_ / "missing.txt").string()).exitCode, 1);
    EXPECT_EQ(mrvtool("vzemb parse --make ACTI --kind 3 --n 1 " + (home_ / "answer.txt").string()).exitCode, 2);
}

// The administrator moves the module off its default ports: the suite key
// the module and its readers take them from, and the module's row that the
// device manager connects to, change together; a wrong port changes nothing.
TEST_F(Module, MrvtoolMovesTheModulesPorts)
{
    ASSERT_EQ(mrvtool("init").exitCode, 0);
    ASSERT_EQ(mrvtool("db init").exitCode, 0);
    const std::string row = "db query \"select port from netzemb where mdl = 'Morvane Virtual ZEMB'\"";
    ASSERT_EQ(mrvtool(row).out, "port\n88\n");
    for (const char* args : {"vzemb port", "vzemb port 0", "vzemb port 65536", "vzemb port 8088 x", "vzemb port 1 2 3"}) {
        const ToolRun bad = mrvtool(args);
        EXPECT_EQ(bad.exitCode, 2) << args;
        EXPECT_EQ(bad.out, "") << args;
    }
    EXPECT_EQ(mrvtool(row).out, "port\n88\n");

    const ToolRun moved = mrvtool("vzemb port 8088 9041");
    EXPECT_EQ(moved.exitCode, 0);
    EXPECT_EQ(moved.out, "port=8088\ninport=9041\n");
    EXPECT_EQ(mrvtool(row).out, "port\n8088\n");
    mrv::vzemb::ModuleSettings read = mrv::vzemb::ModuleSettings::read();
    EXPECT_EQ(read.port, 8088);
    EXPECT_EQ(read.inPort, 9041);

    // The HTTP port alone leaves the alarm-line port as it was.
    EXPECT_EQ(mrvtool("vzemb port 8090").out, "port=8090\n");
    read = mrv::vzemb::ModuleSettings::read();
    EXPECT_EQ(read.port, 8090);
    EXPECT_EQ(read.inPort, 9041);
    EXPECT_EQ(mrvtool(row).out, "port\n8090\n");
}
