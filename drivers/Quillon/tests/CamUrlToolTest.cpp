// mrvtool camurl / iourl, run as a person runs them.
#include "TestSupport.h"

#include <array>
#include <cstdio>
#include <sys/wait.h>

namespace {

struct Result {
    int exitCode;
    std::string out;
};

Result run(const std::string& args)
{
    const std::string cmd = std::string(MRVTOOL_PATH) + " " + args + " 2>/dev/null";
    Result r{-1, {}};
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return r;
    std::array<char, 4096> buf{};
    std::size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0)
        r.out.append(buf.data(), n);
    const int status = pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

} // namespace

TEST(CamUrlTool, PrintsTheMembersResultOnOneLine)
{
    struct Case {
        const char* args;
        const char* out;
    };
    const Case cases[] = {
        {"camurl --brand AXIS --ip 10.0.0.5 H264ConnectionString",
         "rhttp://10.0.0.5:80/axis-media/media.amp?videocodec=h264&fps=25&compression=50&videokeyframeinterval=50\n"},
        {"camurl --brand AXIS --ip 10.0.0.5 --rtsp-port 8554 H264ConnectionString 0 false 255 10",
         "rtpm://10.0.0.5:8554/axis-media/media.amp?videocodec=h264&fps=10&compression=50&videokeyframeinterval=20\n"},
        {"camurl --brand AXIS --ip 10.0.0.5 --port 8080 --user root --password 'p@ss' --channel 2 PTZMoveDir 4",
         "http://root:p%40ss@10.0.0.5:8080/axis-cgi/com/ptz.cgi?speed=100&camera=2&move=home\n"},
        {"camurl --brand AXIS --ip 10.0.0.5 --remote-proxy 192.168.1.9:901 --proxy-password s SnapShotString",
         "http://192.168.1.9:901/query.cgi?pwd=s&URL=http://10.0.0.5:80/axis-cgi/jpg/image.cgi?camera=1"
         "&compression=50\n"},
        {"camurl --brand AXIS --ip 10.0.0.5 PTZMoveTo 10", "http://10.0.0.5:80/axis-cgi/com/ptz.cgi?speed=100&camera=1&pan=10\n"},
        {"camurl --brand AXIS --ip 10.0.0.5 StartBuffer alarm1 '' 10",
         "http://10.0.0.5:80/axis-cgi/buffer/command.cgi?do=start&buffername=alarm1&prealarm=10"
         "&uri=ftp://jpg/0/image.jpg\n"},
        {"camurl --brand sony --ip 10.0.0.5 Brand", "AXIS\n"},
        {"camurl --brand AXIS --ip 'O3C(10.0.0.5)' O3C", "true\n"},
        {"camurl --brand AXIS --ip 10.0.0.5 PTZZoomRel 1 0", "\n"},
        {"iourl --brand MOXA --model 'Morvane Net-ZEMB 4730K' --ip 192.168.1.20 ActivationConnectionString 005ON",
         "http://192.168.1.20:80/cgi-bin/io/writeoutput.cgi?dev=1&port=6&action=1\n"},
        {"iourl --brand MORVANE --model 'Morvane Virtual ZEMB' --ip 127.0.0.1 --port 88 IOReadInputConnectionString 0",
         "http://localhost:88/cgi-bin/io/readallinputs.cgi?dev=0\n"},
    };
    for (const Case& c : cases) {
        const Result r = run(c.args);
        EXPECT_EQ(r.exitCode, 0) << c.args;
        EXPECT_EQ(r.out, c.out) << c.args;
    }
}

TEST(CamUrlTool, RefusesWhatItCannotCall)
{
    for (const char* args : {"camurl --ip 10.0.0.5 BaseURL", "camurl --brand AXIS --ip 10.0.0.5",
                             "camurl --brand AXIS --ip 10.0.0.5 PTZMoveDir", "camurl --brand AXIS --ip 10.0.0.5 PTZMoveDir x",
                             "camurl --brand AXIS --ip 10.0.0.5 PTZMoveDir 1 2", "camurl --brand AXIS --ip 10.0.0.5 --port 70000 BaseURL",
                             "iourl --brand MOXA --ip 10.0.0.5 IOReadInputConnectionString 300"})
        EXPECT_EQ(run(args).exitCode, 2) << args;
    EXPECT_EQ(run("camurl --brand AXIS --ip 10.0.0.5 NoSuchMember").exitCode, 1);
}
