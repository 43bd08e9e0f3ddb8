// mrvtool camurl / iourl, run as a person runs them.
#include "TestSupport.h"

#include <cctype>
#include <mrv/test/TestPaths.h>

namespace {

using Result = quillon_test::ShellResult;
using quillon_test::runShell;

// `input`: the lines of standard input (the passwords given as "-").
Result run(const std::string& args, const std::string& input = "")
{
    const std::string feed = input.empty() ? "" : "printf '%s\\n' " + input + " | ";
    return runShell(feed + std::string(mrv::test::program("mrvtool")) + " " + args + " 2>/dev/null");
}

struct PrintCase {
    const char* args;
    const char* out;
    const char* input = "";
};

// Each command line is a test of its own: a sanitized mrvtool takes seconds
// to start on a loaded machine, and a table of them ran near its time-out.
class CamUrlPrints : public ::testing::TestWithParam<PrintCase> {};

// "camurl --brand AXIS ..." names its case AXIS_<index>.
std::string printCaseName(const ::testing::TestParamInfo<PrintCase>& info)
{
    const std::string args = info.param.args;
    const std::size_t at = args.find("--brand ");
    std::string brand = at == std::string::npos ? "" : args.substr(at + 8, args.find(' ', at + 8) - at - 8);
    for (char& ch : brand)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return brand + "_" + std::to_string(info.index);
}

} // namespace

// The member's result on one line; a chain of members (--then) gives one
// line each; the lets (--set) apply in the order given, after the other
// options.
TEST_P(CamUrlPrints, TheMembersResultOnOneLine)
{
    const Result r = run(GetParam().args, GetParam().input);
    EXPECT_EQ(r.exitCode, 0) << GetParam().args;
    EXPECT_EQ(r.out, GetParam().out) << GetParam().args;
}

const PrintCase kFirstCases[] = {
    {"camurl --brand AXIS --ip 10.0.0.5 H264ConnectionString",
     "rhttp://10.0.0.5:80/axis-media/media.amp?videocodec=h264&fps=25&compression=50&videokeyframeinterval=50\n"},
    {"camurl --brand AXIS --ip 10.0.0.5 --rtsp-port 8554 H264ConnectionString 0 false 255 10",
     "rtpm://10.0.0.5:8554/axis-media/media.amp?videocodec=h264&fps=10&compression=50&videokeyframeinterval=20\n"},
    {"camurl --brand AXIS --ip 10.0.0.5 --port 8080 --user root --password - --channel 2 PTZMoveDir 4",
     "http://root:p%40ss@10.0.0.5:8080/axis-cgi/com/ptz.cgi?speed=100&camera=2&move=home\n", "'p@ss'"},
    {"camurl --brand AXIS --ip 10.0.0.5 --remote-proxy 192.168.1.9:901 --proxy-password - SnapShotString",
     "http://192.168.1.9:901/query.cgi?pwd=s&URL=http://10.0.0.5:80/axis-cgi/jpg/image.cgi?camera=1"
     "&compression=50\n", "s"},
    {"camurl --brand AXIS --ip 10.0.0.5 PTZMoveTo 10", "http://10.0.0.5:80/axis-cgi/com/ptz.cgi?speed=100&camera=1&pan=10\n"},
    {"camurl --brand AXIS --ip 10.0.0.5 StartBuffer alarm1 '' 10",
     "http://10.0.0.5:80/axis-cgi/buffer/command.cgi?do=start&buffername=alarm1&prealarm=10"
     "&uri=ftp://jpg/0/image.jpg\n"},
    {"camurl --brand sony --ip 10.0.0.5 Brand", "AXIS\n"},
    {"camurl --brand AXIS --ip 'O3C(10.0.0.5)' O3C", "true\n"},
    {"camurl --brand AXIS --ip 10.0.0.5 PTZZoomRel 1 0", "\n"},
    {"camurl --brand AXIS --ip 10.0.0.5 ActivationConnectionString 33ON", "\n"},
    {"iourl --brand MOXA --model 'Morvane Net-ZEMB 4730K' --ip 192.168.1.20 ActivationConnectionString 005ON",
     "http://192.168.1.20:80/cgi-bin/io/writeoutput.cgi?dev=1&port=6&action=1\n"},
    {"iourl --brand MORVANE --model 'Morvane Virtual ZEMB' --ip 127.0.0.1 --port 88 IOReadInputConnectionString 0",
     "http://localhost:88/cgi-bin/io/readallinputs.cgi?dev=0\n"},
};
INSTANTIATE_TEST_SUITE_P(FirstMakes, CamUrlPrints, ::testing::ValuesIn(kFirstCases), printCaseName);

TEST(CamUrlTool, RefusesWhatItCannotCall)
{
    for (const char* args : {"camurl --ip 10.0.0.5 BaseURL", "camurl --brand AXIS --ip 10.0.0.5",
                             "camurl --brand AXIS --ip 10.0.0.5 PTZMoveDir", "camurl --brand AXIS --ip 10.0.0.5 PTZMoveDir x",
                             "camurl --brand AXIS --ip 10.0.0.5 PTZMoveDir 1 2", "camurl --brand AXIS --ip 10.0.0.5 --port 70000 BaseURL",
                             "iourl --brand MOXA --ip 10.0.0.5 IOReadInputConnectionString 300",
                             "camurl --brand AXIS --ip 10.0.0.5 PTZMoveRelBar 1 1 abc 2",
                             "camurl --brand AXIS --ip 10.0.0.5 PTZMoveRelBar 1 1 1e99 2"})
        EXPECT_EQ(run(args).exitCode, 2) << args;
    const Result r = runShell(std::string(mrv::test::program("mrvtool")) + " camurl --brand AXIS --ip 10.0.0.5 PTZMoveRelBar 1 1 abc 2 2>&1");
    EXPECT_NE(r.out.find("mrvtool: not a number: abc\nusage:"), std::string::npos) << r.out;
    EXPECT_EQ(run("camurl --brand AXIS --ip 10.0.0.5 NoSuchMember").exitCode, 1);
}

const PrintCase kVariableCases[] = {
    {"camurl --brand 3S --ip 10.0.0.5 --channel 2 --set num=4 SnapShotString",
     "http://10.0.0.5:80/image.cgi?camera=2&type=single\n"},
    {"camurl --brand CANON --ip 10.0.0.5 --set BrandConectionString=3 PTZContinuous -50 20",
     "http://10.0.0.5:80/-wvhttp-01-/control.cgi?pan=left&tilt=up&pan.speed.dir=5000&tilt.speed.dir=2000\n"},
    {"camurl --brand DAHUA --ip 10.0.0.5 --channel 1 PTZContinuous 100 0 0 --then PTZMoveDir 4 --then PTZMoveDir -1",
     "http://10.0.0.5:80/cgi-bin/ptz.cgi?action=start&channel=1&code=Right&arg1=0&arg2=8&arg3=0\n\n"
     "http://10.0.0.5:80/cgi-bin/ptz.cgi?action=stop&channel=1&code=Right&arg1=0&arg2=8&arg3=0\n"},
    // The lets apply in the order given, after the other options.
    {"camurl --brand SONY --ip 10.0.0.5 --set BrandConectionString=5 --set BrandConectionString=6 --set nm=1 "
     "--port 81 IrCutFilterOn --then IrLightOn",
     "http://10.0.0.5:81/command/ircf.cgi?IrCutFilterMode=manual&IrCutFilterManual=off\n"
     "http://10.0.0.5:81/command/camera.cgi?IRLed=daynight\n"},
    {"camurl --brand TRUEN --ip 10.0.0.5 PTZMoveTo missing 20",
     "http://10.0.0.5:80/httpapi/SendPTZ?action=sendptz&PTZ_CHANNEL=1&PTZ_ABSOLUTEPOSITION=-1,20,-1,-1\n"},
    {"camurl --brand VIVOTEK --ip 10.0.0.5 --channel 3 --set num=4 H264ConnectionString 19 --then "
     "H264ConnectionString", "rhttp://10.0.0.5:80/2/live2.sdp?forcecodec=h264\n"
     "rhttp://10.0.0.5:80/2/live.sdp?forcecodec=h264\n"},
    {"camurl --brand DLINK --ip 10.0.0.5 --channel 2 --rtsp-port 0 --set BrandConectionString=6 H264ConnectionString 18",
     "rtsp://10.0.0.5:554/play2.sdp?forcecodec=h264\n"},
    {"camurl --brand SAMSUNG --ip 10.0.0.5 --set BrandConectionString=2 H264ConnectionString 16",
     "rtsp://10.0.0.5:554/profile3/media.smp?forcecodec=h264\n"},
    {"camurl --brand BOSCH --ip 10.0.0.5 H264ConnectionString --then ActivationConnectionString 01OFF",
     "rhttp://10.0.0.5:80/h264?camera=1&coder=1\nhttp://10.0.0.5:80/setoutput?output=2&state=0\n"},
    {"camurl --brand HIKVISION --ip 10.0.0.5 --set RTSPPort=8554 H264ConnectionString missing false",
     "rtpm://10.0.0.5:8554/h264/ch01/main/av_stream&forcecodec=h264\n"},
};
INSTANTIATE_TEST_SUITE_P(VariablesAndMoreMembers, CamUrlPrints, ::testing::ValuesIn(kVariableCases), printCaseName);

TEST(CamUrlTool, RefusesBadVariablesAndChains)
{
    for (const char* args : {"camurl --brand AXIS --ip 10.0.0.5 --set nope=1 BaseURL",
                             "camurl --brand AXIS --ip 10.0.0.5 --set nm BaseURL",
                             "camurl --brand AXIS --ip 10.0.0.5 --set nm=300 BaseURL",
                             "camurl --brand AXIS --ip 10.0.0.5 BaseURL --then",
                             "camurl --brand AXIS --ip 10.0.0.5 PTZMoveDir missing"})
        EXPECT_EQ(run(args).exitCode, 2) << args;
}

const PrintCase kLaterCases[] = {
    {"camurl --brand HONEYWELL --ip 10.0.0.9 PTZContinuous -50 50 0",
     "http://10.0.0.9:80/equip/ptzcommand?09A000000C2525AF03\n"},
    {"camurl --brand PELCO --ip 10.0.0.8 ModelConectionString", "http://10.0.0.8:49152/GetModelName\n"},
    {"camurl --brand MORVANE --model 'MORVANE Virtual Matrix' --ip localhost --set 'ExtraOptions=|4||' "
     "MJPEGConnectionString 0 200 10 30",
     "http://localhost:8088/fenwyn.cgi?group=4&fps=10&compression=30\n"},
    {"camurl --brand FOSCAM --ip 10.0.0.7 PTZMoveDir 0 --then PTZMoveDir -2",
     "http://10.0.0.7:80/decoder_control.cgi?command=91\n\n"},
    {"camurl --brand FOSCAM --ip 10.0.0.7 PTZMoveDir 10 --then PTZMoveDir -2 --then PTZMoveDir -2",
     "http://10.0.0.7:80/decoder_control.cgi?command=18\nhttp://10.0.0.7:80/decoder_control.cgi?command=19\n\n"},
    {"camurl --brand TRUVISION --ip 10.0.0.5 --channel 3 PTZGotoPreset '3#Door'",
     "http://10.0.0.5:80/gotopreset?camera=3&id=3\n"},
    {"camurl --brand ZTE --ip 10.0.0.5 PTZMoveDir -1", "http://10.0.0.5:80/channels_conf/Control_Video_Oper.gch?ntype=0"
                                                        "&nchannelid=0\n"},
    {"camurl --brand CISCO --ip 10.0.0.5 --set BrandConectionString=3 H264ConnectionString",
     "rtpu://10.0.0.5:554/StreamingSetting?version=1.0&action=getRTSPStream&ChannelID=1&ChannelName=Channel1"
     "&forcecodec=h264&HTTPPort=80\n"},
    {"camurl --brand PLANET --ip 10.0.0.5 ActivationConnectionString 01OFF",
     "http://10.0.0.5:80/io/ioctrl.cgi?output_2=0\n"},
    {"camurl --brand NEOCOM --model 'NEOCOM NC-200' --ip 10.0.0.5 MJPEGConnectionString",
     "http://10.0.0.5:80/videostream.cgi?rate=0&resolution=8\n"},
    {"camurl --brand FLIR --ip 10.0.0.5 MJPEGConnectionString", "rtpu://10.0.0.5:554/ch0&forcecodec=mjpeg\n"},
    {"camurl --brand GRANDSTREAM --ip 10.0.0.5 H264ConnectionString 16",
     "rtsp://10.0.0.5:554/4&forcecodec=h264\n"},
    {"camurl --brand PELCO --model 'PELCO Sarix IXE20DN' --ip 10.0.0.5 MJPEGConnectionString",
     "http://10.0.0.5:80/jpeg?id=1\n"},
    {"camurl --brand PELCO --model 'PELCO Spectra HD' --ip 10.0.0.5 MJPEGConnectionString",
     "http://10.0.0.5:80/jpeg?id=0\n"},
    {"camurl --brand HONEYWELL --model 'HONEYWELL HDZ20HD' --ip 10.0.0.5 MACConnectionString",
     "http://10.0.0.5:80/equip2/getmac\n"},
    {"camurl --brand XTS --ip 10.0.0.5 PTZSetPreset '3#Door'",
     "http://10.0.0.5:80/config/ptz_preset.cgi?name=3&act=add\n"},
};
INSTANTIATE_TEST_SUITE_P(LaterMakes, CamUrlPrints, ::testing::ValuesIn(kLaterCases), printCaseName);

TEST(CamUrlTool, ClockRequestUnderAFixedTime)
{
    // The local clock of the machine as the camera gets it, pinned by
    // faketime (whose library goes before the sanitizer runtime).
    struct Case {
        const char* args;
        const char* out;
    };
    const Case cases[] = {
        {"--brand QIHAN", "/cgi-bin/System.cgi?Action=Time&Year=2024&Month=03&Day=03&Hour=08&Minute=05&Second=07"},
        {"--brand VIVOTEK", "/cgi-bin/admin/setparam.cgi?system_date=2024/03/03&system_time=08:05:07"},
        {"--brand DLINK --set BrandConectionString=5", "/config/datetime.cgi?method=0&date=2024-03-03&time=08:05:07"},
        {"--brand EQUITEL", "/cgi-bin/admin/setparam.cgi?system_date=2024/03/03&system_time=08:05:07"},
        {"--brand LILIN", "/setclock?Time=08:05:07:&Date=2024/03/03"},
        {"--brand PANASONIC", "/set?Func=Date&Kind=1&Data=202403030805"},
        {"--brand SAMSUNG --set BrandConectionString=4", "/cgi-bin/system.cgi?msubmenu=date&action=apply&sync_type=2"
                                                          "&year=2024&mon=03&day=03&hour=08&min=05&sec=07"},
        {"--brand ACTI", "/cgi-bin/cmd/system?DATE_CONFIG=1,030300002024,08:05:07,+00"},
        {"--brand BOSCH", "/setdate?date=20240303080507"},
        {"--brand XTS", "/config/datetime.cgi?method=0&date=2024/03/03&time=08:05:07"},
    };
    for (const Case& c : cases) {
        const Result r = runShell("TZ=UTC ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0\" "
                                  "faketime -f '2024-03-03 08:05:07' " + std::string(mrv::test::program("mrvtool")) + " camurl "
                                  + c.args + " --ip 10.0.0.5 SetDateAndTime 2>&1");
        EXPECT_EQ(r.exitCode, 0) << c.args << ": " << r.out;
        EXPECT_EQ(r.out, std::string("http://10.0.0.5:80") + c.out + "\n") << c.args;
    }
}

// "-" as a password option's value reads it from standard input (out of the
// process list), one line per such option in command-line order.
TEST(CamUrlTool, PasswordsFromStandardInput)
{
    const std::string tool = mrv::test::program("mrvtool");
    struct Case {
        std::string command;
        int exitCode;
        std::string out;
    } cases[] = {
        {"printf 'p@ss\\n' | " + tool + " camurl --brand AXIS --ip 10.0.0.5 --user root --password - PTZMoveDir 4", 0,
         "http://root:p%40ss@10.0.0.5:80/axis-cgi/com/ptz.cgi?speed=100&camera=1&move=home\n"},
        {"printf 'prox\\nq\\n' | " + tool
             + " camurl --brand AXIS --ip 10.0.0.5 --remote-proxy 192.168.1.9:901 --proxy-password=- --user root "
               "--password - SnapShotString",
         0, "http://root:q@192.168.1.9:901/query.cgi?pwd=prox&URL=http://10.0.0.5:80/axis-cgi/jpg/image.cgi?camera=1"
            "&compression=50\n"},
        {tool + " camurl --brand AXIS --ip 10.0.0.5 --user root --password - PTZMoveDir 4 < /dev/null", 1, ""},
    };
    for (const Case& c : cases) {
        const Result r = runShell(c.command + " 2>/dev/null");
        EXPECT_EQ(r.exitCode, c.exitCode) << c.command;
        EXPECT_EQ(r.out, c.out) << c.command;
    }
}
