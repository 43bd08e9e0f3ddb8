// TruVision, ZTE, Grandstream, FLIR, Cisco, Planet, Foscam, Neocom,
// Honeywell, Pelco, XTS and the virtual cameras: one table of request
// strings per make, read back with libcurl's URL parser.
#include "BrandTestSupport.h"

#include "Quillon/C_Cisco.h"
#include "Quillon/C_Flir.h"
#include "Quillon/C_Foscam.h"
#include "Quillon/C_Grandstream.h"
#include "Quillon/C_Honeywell.h"
#include "Quillon/C_Morvane.h"
#include "Quillon/C_Neocom.h"
#include "Quillon/C_Pelco.h"
#include "Quillon/C_TruVision.h"
#include "Quillon/C_XTS.h"
#include "Quillon/C_ZTE.h"
#include "Quillon/Convert.h"
#include "Quillon/c_Planet.h"
#include "Quillon/modFuncs.h"

#include <typeindex>

// The names of the shared test helpers are taken into this file's own
// namespace, where they hide the helpers other brand tests keep for themselves.
namespace third_brands {

using namespace mrv::quillon;
using quillon_test::all;
using quillon_test::base;
using quillon_test::gen;
using quillon_test::loaded;
using quillon_test::model;
using quillon_test::modelLine;
using quillon_test::nm;
using quillon_test::noSetup;
using quillon_test::relay;

namespace {

// Two records that differ in how a resolution is written: the first names its sizes
// ("VGA=640x480"), the second gives the bare value, and the snapshot cases expect a width and
// height from both. The last "*" part of a list is the default, counted from one. In field 4 of
// the first record it is 2, so a snapshot without a size asks for 1920x1080. Both of its lists
// begin with 640x480, so size index 0 gives that size from either one.
std::vector<std::string> thirdModels()
{
    return {
        modelLine({{0, "TRUVISION"}, {1, "TruVision Two"}, {3, "1"}, {4, "VGA=640x480*1080P=1920x1080*2"},
                   {5, "VGA=640x480*720P=1280x720*1"}}),
        modelLine({{0, "TRUVISION"}, {1, "TruVision Bare"}, {3, "1"}, {4, "640x480*1"}}),
    };
}

// Builds a setup step for the third column of a case. The value is captured by copy, because the
// closure runs long after this call has returned. The result can stand alone or be joined with
// other steps through all(), as in all(nm(1), rtspPort(0)).
auto rtspPort(std::int32_t v)
{
    return [v](C_Cam& c) { c.setRTSPPort(v); };
}
// The HTTP counterpart of rtspPort(). Several cases use it with 0 or -1 and expect the same base
// address as cases that set no port, which pins those two values to the default port instead of
// letting them into the URL.
auto port(std::int32_t v)
{
    return [v](C_Cam& c) { c.setPort(v); };
}
// Itself a setup step, so cases pass it without parentheses, unlike rtspPort() and port(). Where a
// driver puts the login into the address it shows up as "u:p@" before the host. Some cases set it
// and expect an address without it, which fixes that the stream concerned carries no login.
auto login(C_Cam& c)
{
    c.setUsr("u");
    c.setPwd("p");
}

// What a request begins with when the relay step is in force: the relay's query page, then the
// camera's own base address as the value of URL=. The path of the request follows directly, so
// "/getmodel" lands behind the inner port. The text has to agree with the address, port and query
// that the shared relay step sets. It is a plain literal, so it needs no other global object to be
// initialised before it.
const QString relayBase = "http://10.0.0.9:901/query.cgi?pwd=x&URL=http://10.0.0.5:80";

} // namespace

// Pins how the stream is chosen and how a snapshot gets its size. p_nm carries the stream above
// the camera number in steps of 16: 15 still means the first stream (main) and 16 the second
// (sub). After nm(3) the value 19 leaves 19 - 3 = 16, so it is the sub stream again, while the
// path keeps ch01. Snapshots do put the channel in the path, and they need a model record to find
// a size.
TEST(TruVisionDriver, StreamStrings)
{
    // Has to be a named object that lives through the whole test. Its destructor removes the
    // folder with the database, and the cases that name a model look their resolutions up while
    // the table runs.
    quillon_test::ModelDatabase db(thirdModels());
    // Shared start of the unicast addresses with the default RTSP port. The rtsp port 0 case
    // reuses it, so a zero port has to come out as 554. The multicast case spells its address out,
    // since both the scheme and the login differ there.
    const QString rtsp = "rtsp://10.0.0.5:554";
    // Each row holds the make, a label for failure messages, a setup step, the call, and the
    // expected text. An empty expectation means that the driver has no request to offer. That is
    // the required answer for size index 5 of a list with two sizes, and for a snapshot of a
    // camera without a model, where no width and height can be filled in.
    quillon_test::runBrandCases({
        {"TRUVISION", "h264 main", noSetup, [](C_Cam& c) { return c.H264ConnectionString(); },
         rtsp + "/h264/ch01/main/av_stream&forcecodec=h264"},
        {"TRUVISION", "h264 sub", noSetup, [](C_Cam& c) { return c.H264ConnectionString(16); },
         rtsp + "/h264/ch01/sub/av_stream&forcecodec=h264"},
        {"TRUVISION", "h264 multicast", login, [](C_Cam& c) { return c.H264ConnectionString(15, false); },
         "rtpm://u:p@10.0.0.5:554/h264/ch01/main/av_stream&forcecodec=h264"},
        {"TRUVISION", "channel 3 still reads ch01", nm(3), [](C_Cam& c) { return c.H264ConnectionString(19); },
         rtsp + "/h264/ch01/sub/av_stream&forcecodec=h264"},
        // A p_nm below NM gave no stream; it now asks for the first stream.
        {"TRUVISION", "default p_nm below NM", nm(2), [](C_Cam& c) { return c.H264ConnectionString(); },
         rtsp + "/h264/ch01/main/av_stream&forcecodec=h264"},
        // An RTSP port of 0 was written as ":0".
        {"TRUVISION", "rtsp port 0", rtspPort(0), [](C_Cam& c) { return c.MPEG4ConnectionString(); },
         rtsp + "/mpeg4/ch01/main/av_stream"},
        {"TRUVISION", "mjpeg always rtsp", noSetup, [](C_Cam& c) { return c.MJPEGConnectionString(16); },
         rtsp + "/mjpeg/ch01/sub/av_stream&forcecodec=mjpeg"},
        {"TRUVISION", "h265 from h264", noSetup, [](C_Cam& c) { return c.H265ConnectionString(); },
         rtsp + "/h265/ch01/main/av_stream&forcecodec=h265"},
        {"TRUVISION", "relay stays off the stream", relay, [](C_Cam& c) { return c.H264ConnectionString(); },
         rtsp + "/h264/ch01/main/av_stream&forcecodec=h264"},
        {"TRUVISION", "snapshot default size", model("TruVision Two"), [](C_Cam& c) { return c.SnapShotString(); },
         base + "/Streaming/channels/1/picture?snapShotImageType=JPEG&videoResolutionWidth=1920"
                "&videoResolutionHeight=1080"},
        {"TRUVISION", "snapshot first size, TV standard 1, channel 3", model("TruVision Two"),
         [](C_Cam& c) { return c.SnapShotString(3, 0, 50, 1); },
         base + "/Streaming/channels/3/picture?snapShotImageType=JPEG&videoResolutionWidth=640"
                "&videoResolutionHeight=480"},
        {"TRUVISION", "snapshot beyond the list", model("TruVision Two"), [](C_Cam& c) { return c.SnapShotString(0, 5); },
         ""},
        {"TRUVISION", "snapshot of a bare value", model("TruVision Bare"), [](C_Cam& c) { return c.SnapShotString(); },
         base + "/Streaming/channels/1/picture?snapShotImageType=JPEG&videoResolutionWidth=640"
                "&videoResolutionHeight=480"},
        {"TRUVISION", "snapshot without a model", noSetup, [](C_Cam& c) { return c.SnapShotString(); }, ""},
    });
}

// Covers the control requests, which go over HTTP and so follow the relay and the HTTP port. The
// camera parameter is 1 when no number is set and otherwise the number given by nm(). Direction
// codes form a three by three pad read row by row: 0 is up-left, 4 the centre, 8 down-right. Codes
// 9 and 10 are zoom wide and tele, and negative codes are stops. This make answers a code outside
// the table, such as 200, with a full stop.
TEST(TruVisionDriver, Commands)
{
    // Output codes are two digits counted from zero, then ON or OFF in capitals: "01OFF" becomes
    // port=2&state=0. Text that does not fit this form must give no request, since a guessed port
    // would switch a real output. Preset texts are "number#name". Setting one needs both parts and
    // encodes the name ("Door 1" becomes Door%201), while going to or deleting one uses the number
    // alone. A null QVariant in PTZMoveTo leaves that axis out, and without any axis the request
    // turns into the centring one.
    quillon_test::runBrandCases({
        {"TRUVISION", "continuous", noSetup, [](C_Cam& c) { return c.PTZContinuous(10, -20, 5); },
         base + "/continuousptz?camera=1&pan=10&tilt=-20&zoom=5"},
        {"TRUVISION", "continuous camera 3", nm(3), [](C_Cam& c) { return c.PTZContinuous(); },
         base + "/continuousptz?camera=3&pan=0&tilt=0&zoom=0"},
        {"TRUVISION", "step up-left", noSetup, [](C_Cam& c) { return c.PTZMoveDir(0); },
         base + "/continuousptz?camera=1&pan=-50&tilt=50"},
        {"TRUVISION", "step zoom tele", noSetup, [](C_Cam& c) { return c.PTZMoveDir(10); },
         base + "/continuousptz?camera=1&zoom=50"},
        {"TRUVISION", "step stop", noSetup, [](C_Cam& c) { return c.PTZMoveDir(-1); },
         base + "/continuousptz?camera=1&pan=0&tilt=0&zoom=0"},
        {"TRUVISION", "step 200", noSetup, [](C_Cam& c) { return c.PTZMoveDir(200); },
         base + "/continuousptz?camera=1&pan=0&tilt=0&zoom=0"},
        {"TRUVISION", "click to centre", noSetup, [](C_Cam& c) { return c.PTZMoveTo(); },
         base + "/clicktocenter?camera=1"},
        {"TRUVISION", "tilt only", noSetup, [](C_Cam& c) { return c.PTZMoveTo(QVariant(), 12); },
         base + "/setposition?camera=1&tilt=12"},
        {"TRUVISION", "position", noSetup, [](C_Cam& c) { return c.PTZPositionConnectionString(); },
         base + "/getposition?camera=1"},
        {"TRUVISION", "set preset", noSetup, [](C_Cam& c) { return c.PTZSetPreset("3#Door 1"); },
         base + "/setpreset?camera=1&id=3&name=Door%201"},
        {"TRUVISION", "set preset without name", noSetup, [](C_Cam& c) { return c.PTZSetPreset("3"); }, ""},
        // The whole text, "#" and name included, went into the id.
        {"TRUVISION", "go to preset", noSetup, [](C_Cam& c) { return c.PTZGotoPreset("3#Door"); },
         base + "/gotopreset?camera=1&id=3"},
        {"TRUVISION", "delete preset", noSetup, [](C_Cam& c) { return c.PTZDelPreset("3#Door"); },
         base + "/delpreset?camera=1&id=3"},
        {"TRUVISION", "presets", nm(2), [](C_Cam& c) { return c.PTZGetPresets(); }, base + "/getpresets?camera=2"},
        {"TRUVISION", "output 2 off", noSetup, [](C_Cam& c) { return c.ActivationConnectionString("01OFF"); },
         base + "/setoutput?port=2&state=0"},
        {"TRUVISION", "output 1 on", noSetup, [](C_Cam& c) { return c.ActivationConnectionString("00ON"); },
         base + "/setoutput?port=1&state=1"},
        // Malformed and short output codes switched output 1 on.
        {"TRUVISION", "letters then ON", noSetup, [](C_Cam& c) { return c.ActivationConnectionString("AAON"); }, ""},
        {"TRUVISION", "empty output code", noSetup, [](C_Cam& c) { return c.ActivationConnectionString(""); }, ""},
        {"TRUVISION", "input", noSetup, [](C_Cam& c) { return c.IOInputConnectionString(2); }, base + "/getinput?port=2"},
        {"TRUVISION", "mac", noSetup, [](C_Cam& c) { return c.MACConnectionString(); }, base + "/getmac"},
        {"TRUVISION", "model", noSetup, [](C_Cam& c) { return c.ModelConectionString(); }, base + "/getmodel"},
        {"TRUVISION", "events", noSetup, [](C_Cam& c) { return c.GetMotionDetectionLevel("1"); },
         base + "/Event/notification/alertStream"},
        {"TRUVISION", "audio word", noSetup, [](C_Cam& c) { return c.AudioConnectionTypeString(4); }, "UNLIMITED"},
        {"TRUVISION", "audio medium", noSetup, [](C_Cam& c) { return c.AudioConnectionTypeString(2); }, "MEDIUM"},
        // No request reads the generation.
        {"TRUVISION", "generation 5", gen("5"), [](C_Cam& c) { return c.MACConnectionString(); }, base + "/getmac"},
        {"TRUVISION", "generation 3", gen("3"), [](C_Cam& c) { return c.PTZGetPresets(); }, base + "/getpresets?camera=1"},
        {"TRUVISION", "relay", relay, [](C_Cam& c) { return c.ModelConectionString(); }, relayBase + "/getmodel"},
        {"TRUVISION", "port 0", port(0), [](C_Cam& c) { return c.MACConnectionString(); }, base + "/getmac"},
    });
}

// This make has one fixed stream path in which StreamID selects the stream, and there is no
// multicast form, so asking for it yields nothing. The snapshot request is the stream address
// itself. It therefore carries the login and ignores the relay, while the HTTP pages further down
// in the table do go through the relay.
TEST(ZTEDriver, RequestStrings)
{
    // Ends in the open StreamID= parameter, so a row adds just the number and the codec. p_nm 15
    // gives 1 and 16 gives 2; after nm(1) the value 17 leaves 16 and again gives 2.
    const QString rtsp = "rtsp://10.0.0.5:554/000000010500001101.sdp?StreamID=";
    // Ends in the open ntype= parameter. The driver translates the pad code to the device's own
    // number, so the two differ: up-left 0 becomes 5, down 7 becomes 4 and zoom in 10 becomes 17.
    // The channel after it stays 0 even when nm(3) is set.
    const QString ptz = base + "/channels_conf/Control_Video_Oper.gch?ntype=";
    // Outputs keep their zero-based number here: "00ON" gives oindex=0 and "03OFF" gives oindex=3,
    // with no shift to a count from one as other makes in these tests have it. Both stop codes, -1
    // and -2, send ntype 0. The centre of the pad and code 11 have no number in the device's list,
    // so they must send nothing at all.
    quillon_test::runBrandCases({
        {"ZTE", "first stream", noSetup, [](C_Cam& c) { return c.H264ConnectionString(15); },
         rtsp + "1&forcecodec=h264"},
        {"ZTE", "second stream", noSetup, [](C_Cam& c) { return c.H264ConnectionString(16); },
         rtsp + "2&forcecodec=h264"},
        {"ZTE", "NM 1, p_nm 17", nm(1), [](C_Cam& c) { return c.H264ConnectionString(17); }, rtsp + "2&forcecodec=h264"},
        // p_nm below NM failed.
        {"ZTE", "NM 1, p_nm 0", nm(1), [](C_Cam& c) { return c.H264ConnectionString(0); }, rtsp + "1&forcecodec=h264"},
        {"ZTE", "multicast", noSetup, [](C_Cam& c) { return c.H264ConnectionString(0, false); }, ""},
        {"ZTE", "rtsp port 0", rtspPort(0), [](C_Cam& c) { return c.H264ConnectionString(); },
         rtsp + "1&forcecodec=h264"},
        {"ZTE", "snapshot is the stream", all(login, relay), [](C_Cam& c) { return c.SnapShotString(16); },
         "rtsp://u:p@10.0.0.5:554/000000010500001101.sdp?StreamID=2&forcecodec=h264"},
        {"ZTE", "backlight on", noSetup, [](C_Cam& c) { return c.BackLightOn(); },
         base + "/cgi-bin/camctrl.cgi?backlight_num=1"},
        {"ZTE", "backlight off", relay, [](C_Cam& c) { return c.BackLightOff(); },
         relayBase + "/cgi-bin/camctrl.cgi?backlight_num=0"},
        {"ZTE", "mac", port(-1), [](C_Cam& c) { return c.MACConnectionString(); }, base + "/sys_conf/lan_way_conf.gch"},
        {"ZTE", "model", noSetup, [](C_Cam& c) { return c.ModelConectionString(); }, base + "/sys_info/version_info.gch"},
        {"ZTE", "output 0 on", noSetup, [](C_Cam& c) { return c.ActivationConnectionString("00ON"); },
         base + "/sys_hand_op/alarm_output_control_setalarm.gch?oindex=0&ival=1"},
        {"ZTE", "output 3 off", noSetup, [](C_Cam& c) { return c.ActivationConnectionString("03OFF"); },
         base + "/sys_hand_op/alarm_output_control_setalarm.gch?oindex=3&ival=0"},
        // Malformed and short output codes switched output 0 on ("02on" output 2 off).
        {"ZTE", "small on", noSetup, [](C_Cam& c) { return c.ActivationConnectionString("02on"); }, ""},
        {"ZTE", "letters then ON", noSetup, [](C_Cam& c) { return c.ActivationConnectionString("AAON"); }, ""},
        {"ZTE", "one character", noSetup, [](C_Cam& c) { return c.ActivationConnectionString("1"); }, ""},
        {"ZTE", "up-left", noSetup, [](C_Cam& c) { return c.PTZMoveDir(0); }, ptz + "5&nchannelid=0"},
        {"ZTE", "down", nm(3), [](C_Cam& c) { return c.PTZMoveDir(7); }, ptz + "4&nchannelid=0"},
        {"ZTE", "zoom in", noSetup, [](C_Cam& c) { return c.PTZMoveDir(10); }, ptz + "17&nchannelid=0"},
        {"ZTE", "zoom stop", noSetup, [](C_Cam& c) { return c.PTZMoveDir(-2); }, ptz + "0&nchannelid=0"},
        // The release of a direction button had no stop code: the head kept moving.
        {"ZTE", "direction stop", noSetup, [](C_Cam& c) { return c.PTZMoveDir(-1); }, ptz + "0&nchannelid=0"},
        // The centre of the pad and codes outside the table sent "ntype=" empty.
        {"ZTE", "home", noSetup, [](C_Cam& c) { return c.PTZMoveDir(4); }, ""},
        {"ZTE", "code 11", noSetup, [](C_Cam& c) { return c.PTZMoveDir(11); }, ""},
        {"ZTE", "audio word", noSetup, [](C_Cam& c) { return c.AudioConnectionTypeString(7); }, "UNLIMITED"},
    });
}

// Here the stream number in the path advances by four for each stream: p_nm 15 gives 0, 16 gives 4
// and 32 gives 8. The multicast flag changes nothing. The same number serves as channel= in the
// MJPEG request, but that one is HTTP and goes through the relay, while the RTSP address does not.
TEST(GrandstreamDriver, RequestStrings)
{
    // The stream number follows the slash directly, and the codec is joined with "&" although no
    // "?" comes before it. The expectations keep that exact form, so a tidied query would fail
    // here.
    const QString rtsp = "rtsp://10.0.0.5:554/";
    // The snapshot page is view0.jpg whatever camera number or p_nm is given. MAC and model are
    // read from one and the same system page, so the two rows expect equal texts. There is no
    // MPEG-4 address for this make, and the driver answers with an empty text instead of falling
    // back to another codec.
    quillon_test::runBrandCases({
        {"GRANDSTREAM", "first stream", noSetup, [](C_Cam& c) { return c.H264ConnectionString(15); },
         rtsp + "0&forcecodec=h264"},
        {"GRANDSTREAM", "second stream", noSetup, [](C_Cam& c) { return c.H264ConnectionString(16); },
         rtsp + "4&forcecodec=h264"},
        {"GRANDSTREAM", "third stream, multicast alike", noSetup, [](C_Cam& c) { return c.H264ConnectionString(32, false); },
         rtsp + "8&forcecodec=h264"},
        {"GRANDSTREAM", "NM 2, p_nm 18", nm(2), [](C_Cam& c) { return c.H264ConnectionString(18); },
         rtsp + "4&forcecodec=h264"},
        // p_nm below NM failed.
        {"GRANDSTREAM", "NM 2, p_nm 1", nm(2), [](C_Cam& c) { return c.H264ConnectionString(1); },
         rtsp + "0&forcecodec=h264"},
        {"GRANDSTREAM", "rtsp port 0, relay", all(rtspPort(0), relay), [](C_Cam& c) { return c.H264ConnectionString(); },
         rtsp + "0&forcecodec=h264"},
        {"GRANDSTREAM", "mjpeg", noSetup, [](C_Cam& c) { return c.MJPEGConnectionString(16); },
         base + "/goform/stream?cmd=get&channel=4"},
        {"GRANDSTREAM", "mjpeg relay", relay, [](C_Cam& c) { return c.MJPEGConnectionString(); },
         relayBase + "/goform/stream?cmd=get&channel=0"},
        {"GRANDSTREAM", "snapshot", nm(4), [](C_Cam& c) { return c.SnapShotString(1); }, base + "/snapshot/view0.jpg"},
        {"GRANDSTREAM", "mac", port(0), [](C_Cam& c) { return c.MACConnectionString(); },
         base + "/goform/systeminfo?cmd=get"},
        {"GRANDSTREAM", "model", noSetup, [](C_Cam& c) { return c.ModelConectionString(); },
         base + "/goform/systeminfo?cmd=get"},
        {"GRANDSTREAM", "no mpeg-4", noSetup, [](C_Cam& c) { return c.MPEG4ConnectionString(); }, ""},
    });
}

// The scheme carries the transport: rtpu for unicast and rtpm for multicast, with the same host
// and path behind it. Channels count from zero, so p_nm 16 gives ch1, and after nm(2) the value 17
// leaves 15 and stays on ch0. The MPEG-4 address is the one without a forcecodec parameter.
TEST(FlirDriver, RequestStrings)
{
    // The snapshot is a fixed picture page reached over HTTP, so the relay applies to it but not
    // to the streams. MAC and model share one page. The last row fixes that the make has no pan
    // and tilt: a step request gives an empty text.
    quillon_test::runBrandCases({
        {"FLIR", "h264 unicast", noSetup, [](C_Cam& c) { return c.H264ConnectionString(); },
         "rtpu://10.0.0.5:554/ch0&forcecodec=h264"},
        {"FLIR", "mpeg-4 multicast", noSetup, [](C_Cam& c) { return c.MPEG4ConnectionString(0, false); },
         "rtpm://10.0.0.5:554/ch0"},
        {"FLIR", "mjpeg stays unicast", login, [](C_Cam& c) { return c.MJPEGConnectionString(16); },
         "rtpu://u:p@10.0.0.5:554/ch1&forcecodec=mjpeg"},
        {"FLIR", "p_nm NM+15", nm(2), [](C_Cam& c) { return c.H264ConnectionString(17, false); },
         "rtpm://10.0.0.5:554/ch0&forcecodec=h264"},
        // p_nm below NM failed; an RTSP port of 0 was written as ":0".
        {"FLIR", "NM 1, p_nm 0, port 0", all(nm(1), rtspPort(0)), [](C_Cam& c) { return c.H264ConnectionString(); },
         "rtpu://10.0.0.5:554/ch0&forcecodec=h264"},
        {"FLIR", "relay stays off the stream", relay, [](C_Cam& c) { return c.MPEG4ConnectionString(); },
         "rtpu://10.0.0.5:554/ch0"},
        {"FLIR", "snapshot", noSetup, [](C_Cam& c) { return c.SnapShotString(); },
         base + "/graphics/livevideo/stream/stream3.jpg"},
        {"FLIR", "snapshot relay", relay, [](C_Cam& c) { return c.SnapShotString(); },
         relayBase + "/graphics/livevideo/stream/stream3.jpg"},
        {"FLIR", "mac", noSetup, [](C_Cam& c) { return c.MACConnectionString(); }, base + "/page/factory/production/info"},
        {"FLIR", "model", port(0), [](C_Cam& c) { return c.ModelConectionString(); },
         base + "/page/factory/production/info"},
        {"FLIR", "no PTZ", noSetup, [](C_Cam& c) { return c.PTZMoveDir(1); }, ""},
    });
}

// The generation decides nearly everything for this make, and a camera without a gen() step
// behaves as generation 2. H.264 exists in generation 3 alone among those tried here. MPEG-4 has
// one address in generation 1, another in generation 2 and none in generation 3. MJPEG moves from
// an HTTP page to the stream address between 2 and 3. A change for one generation should be
// checked against the rows of the others.
TEST(CiscoDriver, StreamStrings)
{
    // Common query of the streaming page, left open at ChannelID=. Rows add the number and usually
    // a matching channel name. p_nm 255 is the highest stream: 255 / 16 is 15, counted from one
    // that is 16, hence Channel16. Generation 1 names its MPEG-4 channel MP4S1 instead.
    const QString setting = "/StreamingSetting?version=1.0&action=getRTSPStream&ChannelID=";
    // HTTPPort is added to unicast addresses alone and repeats the camera's own HTTP port, as the
    // relay row with 8080 shows. In that row the relay address comes first under the rtpu scheme,
    // and the RTSP port stands in the inner URL. Snapshot quality is mapped to a scale of 1 to 5:
    // 10 gives 1, 30 gives 2, 70 gives 4 and 100 gives 5, and leaving it out gives 2. Generation 1
    // ignores size and quality and returns the MJPEG page.
    quillon_test::runBrandCases({
        {"CISCO", "h264 gen 3", gen("3"), [](C_Cam& c) { return c.H264ConnectionString(); },
         "rtpu://10.0.0.5:554" + setting + "1&ChannelName=Channel1&forcecodec=h264&HTTPPort=80"},
        {"CISCO", "h264 gen 3 multicast", gen("3"), [](C_Cam& c) { return c.H264ConnectionString(0, false); },
         "rtpm://10.0.0.5:554" + setting + "1&ChannelName=Channel1&forcecodec=h264"},
        {"CISCO", "h264 stream 16", gen("3"), [](C_Cam& c) { return c.H264ConnectionString(255, false); },
         "rtpm://10.0.0.5:554" + setting + "16&ChannelName=Channel16&forcecodec=h264"},
        {"CISCO", "h264 NM 1, p_nm 17", all(gen("3"), nm(1)), [](C_Cam& c) { return c.H264ConnectionString(17, false); },
         "rtpm://10.0.0.5:554" + setting + "2&ChannelName=Channel2&forcecodec=h264"},
        // p_nm below NM failed.
        {"CISCO", "h264 NM 1, p_nm 0", all(gen("3"), nm(1)), [](C_Cam& c) { return c.H264ConnectionString(0, false); },
         "rtpm://10.0.0.5:554" + setting + "1&ChannelName=Channel1&forcecodec=h264"},
        {"CISCO", "h264 relay, ports", all(gen("3"), relay, port(8080)), [](C_Cam& c) { return c.H264ConnectionString(); },
         "rtpu://10.0.0.9:901/query.cgi?pwd=x&URL=http://10.0.0.5:554" + setting
             + "1&ChannelName=Channel1&forcecodec=h264&HTTPPort=8080"},
        // An RTSP port of 0 was written as ":0".
        {"CISCO", "h264 rtsp port 0", all(gen("3"), rtspPort(0)), [](C_Cam& c) { return c.H264ConnectionString(0, false); },
         "rtpm://10.0.0.5:554" + setting + "1&ChannelName=Channel1&forcecodec=h264"},
        {"CISCO", "h264 gen 2", noSetup, [](C_Cam& c) { return c.H264ConnectionString(); }, ""},
        {"CISCO", "mpeg-4 gen 1", gen("1"), [](C_Cam& c) { return c.MPEG4ConnectionString(); },
         "rtsp://10.0.0.5:554" + setting + "1&ChannelName=MP4S1&HTTPPort=80"},
        {"CISCO", "mpeg-4 gen 2", all(login, relay), [](C_Cam& c) { return c.MPEG4ConnectionString(); },
         "rtsp://10.0.0.5:554/img/media.sav"},
        {"CISCO", "mpeg-4 gen 2 multicast", noSetup, [](C_Cam& c) { return c.MPEG4ConnectionString(0, false); }, ""},
        {"CISCO", "mpeg-4 gen 3", gen("3"), [](C_Cam& c) { return c.MPEG4ConnectionString(); }, ""},
        {"CISCO", "mjpeg gen 2", noSetup, [](C_Cam& c) { return c.MJPEGConnectionString(0, 255, 12); },
         base + "/img/video.mjpeg?Speed=12"},
        {"CISCO", "mjpeg gen 3", gen("3"), [](C_Cam& c) { return c.MJPEGConnectionString(); },
         "rtpu://10.0.0.5:554" + setting + "1&ChannelName=Channel1&forcecodec=mjpeg&HTTPPort=80"},
        {"CISCO", "snapshot gen 1", gen("1"), [](C_Cam& c) { return c.SnapShotString(3, 2, 90); },
         base + "/img/video.mjpeg?Speed=30"},
        {"CISCO", "snapshot gen 2", noSetup, [](C_Cam& c) { return c.SnapShotString(); },
         base + "/img/snapshot.cgi?quality=2"},
        {"CISCO", "snapshot gen 2 size", noSetup, [](C_Cam& c) { return c.SnapShotString(0, 3, 100); },
         base + "/img/snapshot.cgi?quality=5&size=3"},
        {"CISCO", "snapshot quality 10", noSetup, [](C_Cam& c) { return c.SnapShotString(0, 255, 10); },
         base + "/img/snapshot.cgi?quality=1"},
        {"CISCO", "snapshot quality 30", noSetup, [](C_Cam& c) { return c.SnapShotString(0, 255, 30); },
         base + "/img/snapshot.cgi?quality=2"},
        {"CISCO", "snapshot quality 70", noSetup, [](C_Cam& c) { return c.SnapShotString(0, 255, 70); },
         base + "/img/snapshot.cgi?quality=4"},
        {"CISCO", "snapshot gen 3", gen("3"), [](C_Cam& c) { return c.SnapShotString(); },
         "rtpu://10.0.0.5:554" + setting + "1&ChannelName=Channel1&forcecodec=h264&HTTPPort=80"},
        {"CISCO", "snapshot gen 0", gen("0"), [](C_Cam& c) { return c.SnapShotString(); }, ""},
    });
}

// Shows which page answers which generation. The device information page serves generation 3, the
// query page serves generation 2, and generations 0 and 4 get no identity request. The clock can
// be read in generation 3 but not in 2. Presets are asked for without a generation check in these
// rows, whereas steps work in generation 2 and are refused in 3.
TEST(CiscoDriver, PagesPresetsAndSteps)
{
    // A preset is known by its text, which is percent-encoded so that it cannot end its own
    // parameter: "a&b" becomes a%26b. With a "#" present, going to a preset sends the part before
    // it, so "4#Gate" becomes 4. The comma after "move" belongs to the command and stays as it is.
    // Steps send a letter code and the amount 10, with H for the centre. Zoom and stop codes have
    // no letters, so they give an empty text.
    quillon_test::runBrandCases({
        {"CISCO", "input gen 1", gen("1"), [](C_Cam& c) { return c.IOInputConnectionString(3); },
         base + "/IOPortStatus.xml?version=1.0&action=get"},
        {"CISCO", "input gen 0", gen("0"), [](C_Cam& c) { return c.IOInputConnectionString(3); },
         base + "/io/query_io.cgi"},
        {"CISCO", "model gen 3", gen("3"), [](C_Cam& c) { return c.ModelConectionString(); },
         base + "/DeviceBasicInfo.xml?version=1.0&action=get"},
        {"CISCO", "mac gen 2", noSetup, [](C_Cam& c) { return c.MACConnectionString(); }, base + "/util/query.cgi"},
        {"CISCO", "model gen 4", gen("4"), [](C_Cam& c) { return c.ModelConectionString(); }, ""},
        {"CISCO", "mac gen 0", gen("0"), [](C_Cam& c) { return c.MACConnectionString(); }, ""},
        {"CISCO", "clock gen 3", gen("3"), [](C_Cam& c) { return c.GetDateAndTime(); },
         base + "/TimeSetting.xml?version=1.0&action=get"},
        {"CISCO", "clock gen 2", noSetup, [](C_Cam& c) { return c.GetDateAndTime(); }, ""},
        {"CISCO", "set preset", noSetup, [](C_Cam& c) { return c.PTZSetPreset("Gate 2"); },
         base + "/adm/file.cgi?todo=add_preset&pt_pname=Gate%202"},
        {"CISCO", "delete preset", noSetup, [](C_Cam& c) { return c.PTZDelPreset("a&b"); },
         base + "/adm/file.cgi?todo=delete_preset&pt_pname=a%26b"},
        {"CISCO", "go to preset", gen("3"), [](C_Cam& c) { return c.PTZGotoPreset("Gate 2"); },
         base + "/pt/ptctrl.cgi?preset=move,Gate%202"},
        {"CISCO", "go to numbered preset", noSetup, [](C_Cam& c) { return c.PTZGotoPreset("4#Gate"); },
         base + "/pt/ptctrl.cgi?preset=move,4"},
        {"CISCO", "empty preset", noSetup, [](C_Cam& c) { return c.PTZGotoPreset(""); }, ""},
        {"CISCO", "presets", noSetup, [](C_Cam& c) { return c.PTZGetPresets(); }, base + "/pt/ptctrl.cgi?preset=all"},
        {"CISCO", "step up-left", noSetup, [](C_Cam& c) { return c.PTZMoveDir(0); }, base + "/pt/ptctrl.cgi?mv=UL,10"},
        {"CISCO", "step home", noSetup, [](C_Cam& c) { return c.PTZMoveDir(4); }, base + "/pt/ptctrl.cgi?mv=H,10"},
        {"CISCO", "step down-right", noSetup, [](C_Cam& c) { return c.PTZMoveDir(8); }, base + "/pt/ptctrl.cgi?mv=DR,10"},
        // A code without a step sent "mv=,10".
        {"CISCO", "zoom has no step", noSetup, [](C_Cam& c) { return c.PTZMoveDir(9); }, ""},
        {"CISCO", "stop has no step", noSetup, [](C_Cam& c) { return c.PTZMoveDir(-1); }, ""},
        {"CISCO", "step gen 3", gen("3"), [](C_Cam& c) { return c.PTZMoveDir(1); }, ""},
        {"CISCO", "position gen 2", noSetup, [](C_Cam& c) { return c.PTZMoveTo(1, 2, 3); }, ""},
        {"CISCO", "no output", noSetup, [](C_Cam& c) { return c.ActivationConnectionString("00ON"); }, ""},
    });
}

// This make answers alike for every generation, so the whole table runs once for each of several
// values. If a driver change made a request depend on the generation, one of the passes would
// fail.
TEST(PlanetDriver, RequestStrings)
{
    // 7 stands for a generation beyond the usual ones and has to behave like 1, 2 and 3. Rows that
    // use noSetup or nm() take no generation and merely repeat with the same result in each pass.
    for (const char* generation : {"1", "2", "3", "7"}) {
        // MJPEG takes no size, rate or compression, so the arguments 1, 5 and 9 must leave no
        // trace in the address. MPEG-4 carries neither login nor relay. Outputs count from one in
        // the parameter name: "00ON" becomes output_1=1 and "01OFF" becomes output_2=0. The
        // infrared cut filter is inverted on the wire, so switching it on sends filter=0 and
        // switching it off sends filter=1. Quality 91 falls in the top step and gives 5.
        quillon_test::runBrandCases({
            {"PLANET", "snapshot", gen(generation), [](C_Cam& c) { return c.SnapShotString(); },
             base + "/img/snapshot.cgi?quality=2"},
            {"PLANET", "snapshot size", gen(generation), [](C_Cam& c) { return c.SnapShotString(0, 1, 91); },
             base + "/img/snapshot.cgi?quality=5&size=1"},
            {"PLANET", "mjpeg", gen(generation), [](C_Cam& c) { return c.MJPEGConnectionString(0, 1, 5, 9); },
             base + "/img/video.mjpeg"},
            {"PLANET", "mpeg-4", all(gen(generation), login, relay), [](C_Cam& c) { return c.MPEG4ConnectionString(); },
             "rtsp://10.0.0.5:554/img/media.sav"},
            {"PLANET", "mpeg-4 multicast", gen(generation), [](C_Cam& c) { return c.MPEG4ConnectionString(0, false); },
             "rtpm://10.0.0.5:554/img/media.sav"},
            // p_nm below NM failed.
            {"PLANET", "mpeg-4 below NM", nm(1), [](C_Cam& c) { return c.MPEG4ConnectionString(); },
             "rtsp://10.0.0.5:554/img/media.sav"},
            {"PLANET", "input", gen(generation), [](C_Cam& c) { return c.IOInputConnectionString(1); },
             base + "/io/query_io.cgi"},
            {"PLANET", "model", gen(generation), [](C_Cam& c) { return c.ModelConectionString(); },
             base + "/util/query.cgi"},
            {"PLANET", "mac", gen(generation), [](C_Cam& c) { return c.MACConnectionString(); }, base + "/util/query.cgi"},
            {"PLANET", "output 1 on", gen(generation), [](C_Cam& c) { return c.ActivationConnectionString("00ON"); },
             base + "/io/ioctrl.cgi?output_1=1"},
            {"PLANET", "output 2 off", noSetup, [](C_Cam& c) { return c.ActivationConnectionString("01OFF"); },
             base + "/io/ioctrl.cgi?output_2=0"},
            // Malformed and short output codes switched output 1 on ("02on" output 3 off).
            {"PLANET", "small on", noSetup, [](C_Cam& c) { return c.ActivationConnectionString("02on"); }, ""},
            {"PLANET", "letters then ON", noSetup, [](C_Cam& c) { return c.ActivationConnectionString("XXON"); }, ""},
            {"PLANET", "two letters", noSetup, [](C_Cam& c) { return c.ActivationConnectionString("ON"); }, ""},
            {"PLANET", "filter on", noSetup, [](C_Cam& c) { return c.IrCutFilterOn(); },
             base + "/io/filterctrl.cgi?filter=0"},
            {"PLANET", "filter off", noSetup, [](C_Cam& c) { return c.IrCutFilterOff(); },
             base + "/io/filterctrl.cgi?filter=1"},
            {"PLANET", "no h264", gen(generation), [](C_Cam& c) { return c.H264ConnectionString(); }, ""},
            {"PLANET", "no clock", gen(generation), [](C_Cam& c) { return c.GetDateAndTime(); }, ""},
            {"PLANET", "no presets", gen(generation), [](C_Cam& c) { return c.PTZGotoPreset("1"); }, ""},
            {"PLANET", "no steps", gen(generation), [](C_Cam& c) { return c.PTZMoveDir(1); }, ""},
        });
    }
}

namespace {

// Records for two makes whose MJPEG request depends on the chosen size. The trailing number is the
// default counted from one, and 0 means that the model has none. "320x240*640x480*2" therefore
// defaults to 640x480, while the records ending in "*0" let the tests check that a stream without
// a default still gets an address, just without a resolution parameter. The 800x600 entry is there
// because no resolution code is expected for that size.
std::vector<std::string> cameraModels()
{
    return {
        modelLine({{0, "FOSCAM"}, {1, "Foscam VGA"}, {3, "1"}, {4, "320x240*640x480*2"}}),
        modelLine({{0, "FOSCAM"}, {1, "Foscam Other"}, {3, "1"}, {4, "320x240*800x600*2"}}),
        modelLine({{0, "FOSCAM"}, {1, "Foscam No default"}, {3, "1"}, {4, "320x240*640x480*0"}}),
        modelLine({{0, "NEOCOM"}, {1, "Neocom Small"}, {3, "1"}, {4, "160x120*640x480*1"}}),
        modelLine({{0, "NEOCOM"}, {1, "Neocom No default"}, {3, "1"}, {4, "160x120*0"}}),
    };
}

} // namespace

// Covers the MJPEG parameters and the numbered control commands of this make. The frame rate is
// sent as a code that grows as the rate falls: 20 frames give 1, 15 give 3, 10 give 6, 6 give 11,
// 4 give 12 and 1 gives 15. The resolution is a code as well, 8 for 320x240 and 32 for 640x480.
// Any other size, or an index beyond the list, leaves that parameter out.
TEST(FoscamDriver, RequestStrings)
{
    // Needed before the table runs, since the loaded() steps read their record from this database.
    // Cases with noSetup have no record and so expect no resolution parameter.
    quillon_test::ModelDatabase db(cameraModels());
    // Left open at rate=, so that an expectation shows the rate code first and then the
    // resolution, if there is one. The order of the two parameters is part of what is compared.
    const QString video = base + "/videostream.cgi?rate=";
    // Light and preset requests share this one numbered command.
    const QString control = base + "/decoder_control.cgi?command=";
    // Preset numbers map to pairs of commands. Setting preset n sends 28 + 2n and going to it
    // sends 29 + 2n, so preset 3 gives 34 and 35 and going to preset 0 gives 29. The highest
    // accepted number is 16369, as 28 + 32738 is 32766; the next would give 32768, which no longer
    // fits a signed 16-bit value, so the driver must refuse it. Text before "#" has to be a
    // number, and presets cannot be deleted.
    quillon_test::runBrandCases({
        {"FOSCAM", "mjpeg defaults", loaded("Foscam VGA"), [](C_Cam& c) { return c.MJPEGConnectionString(); },
         video + "0&resolution=32"},
        {"FOSCAM", "mjpeg 30 fps small", loaded("Foscam VGA"), [](C_Cam& c) { return c.MJPEGConnectionString(0, 0, 30); },
         video + "&resolution=8"},
        {"FOSCAM", "mjpeg 0 fps", loaded("Foscam VGA"), [](C_Cam& c) { return c.MJPEGConnectionString(0, 0, 0); },
         video + "&resolution=8"},
        {"FOSCAM", "mjpeg other size", loaded("Foscam Other"), [](C_Cam& c) { return c.MJPEGConnectionString(0, 1, 20); },
         video + "1"},
        {"FOSCAM", "mjpeg beyond the list", loaded("Foscam VGA"), [](C_Cam& c) { return c.MJPEGConnectionString(0, 9, 15); },
         video + "3"},
        // A model without a default resolution made the stream fail.
        {"FOSCAM", "mjpeg without a default", loaded("Foscam No default"),
         [](C_Cam& c) { return c.MJPEGConnectionString(0, 255, 10); }, video + "6"},
        {"FOSCAM", "mjpeg rates", noSetup, [](C_Cam& c) { return c.MJPEGConnectionString(0, 255, 6); }, video + "11"},
        {"FOSCAM", "mjpeg 4 fps", noSetup, [](C_Cam& c) { return c.MJPEGConnectionString(0, 255, 4); }, video + "12"},
        {"FOSCAM", "mjpeg 1 fps", noSetup, [](C_Cam& c) { return c.MJPEGConnectionString(0, 255, 1); }, video + "15"},
        {"FOSCAM", "mjpeg relay", all(loaded("Foscam VGA"), relay), [](C_Cam& c) { return c.MJPEGConnectionString(); },
         relayBase + "/videostream.cgi?rate=0&resolution=32"},
        {"FOSCAM", "snapshot", noSetup, [](C_Cam& c) { return c.SnapShotString(3, 1, 2); }, base + "/snapshot.cgi"},
        {"FOSCAM", "model", noSetup, [](C_Cam& c) { return c.ModelConectionString(); }, base + "/get_params.cgi"},
        {"FOSCAM", "mac", noSetup, [](C_Cam& c) { return c.MACConnectionString(); }, base + "/get_params.cgi"},
        {"FOSCAM", "restart", noSetup, [](C_Cam& c) { return c.RestartConnectionString(); }, base + "/reboot.cgi"},
        {"FOSCAM", "status", noSetup, [](C_Cam& c) { return c.GetMotionDetectionLevel("x"); }, base + "/get_status.cgi"},
        {"FOSCAM", "ir on", noSetup, [](C_Cam& c) { return c.IrLightOn(); }, control + "95"},
        {"FOSCAM", "ir off", noSetup, [](C_Cam& c) { return c.IrLightOff(); }, control + "94"},
        {"FOSCAM", "set preset 3", noSetup, [](C_Cam& c) { return c.PTZSetPreset("3"); }, control + "34"},
        {"FOSCAM", "go to preset 3", noSetup, [](C_Cam& c) { return c.PTZGotoPreset("3#Door"); }, control + "35"},
        {"FOSCAM", "go to preset 0", noSetup, [](C_Cam& c) { return c.PTZGotoPreset("0"); }, control + "29"},
        {"FOSCAM", "highest preset", noSetup, [](C_Cam& c) { return c.PTZSetPreset("16369"); }, control + "32766"},
        {"FOSCAM", "preset too high", noSetup, [](C_Cam& c) { return c.PTZSetPreset("16370"); }, ""},
        {"FOSCAM", "preset no number", noSetup, [](C_Cam& c) { return c.PTZGotoPreset("Door"); }, ""},
        {"FOSCAM", "no preset deletion", noSetup, [](C_Cam& c) { return c.PTZDelPreset("3"); }, ""},
    });
}

// The stops follow the move the same driver sent last.
TEST(FoscamDriver, StopsFollowTheLastMove)
{
    // One run of direction codes on one camera. The two vectors run in parallel and must have the
    // same length, because the loop walks dirs and uses the same index for commands. A command is
    // kept as text so that an empty entry can mean "no request", which 0 could not express, being
    // a valid command itself.
    struct Case {
        std::vector<std::int16_t> dirs;
        std::vector<QString> commands; // "" for no request
    };
    // A straight move or a zoom is stopped by the next command number: 0 by 1, 6 by 7, 18 by 19.
    // Diagonals have no stop of their own and use that of a straight move, so up-left 91 ends with
    // 1, and 92 and 93 end with 3. A stop that was sent clears the memory, hence the empty answer
    // to a second one. A zoom stop after a pan move sends nothing and keeps the memory: after 6
    // and -2, the code -1 still gives 3.
    const Case cases[] = {
        {{1, -1, -1}, {"0", "1", ""}},
        {{0, -1}, {"91", "1"}},
        {{8, -1}, {"92", "3"}},
        {{3, -1}, {"6", "7"}},
        {{10, -2}, {"18", "19"}},
        {{9, -2}, {"16", "17"}},
        // A zoom stop after anything but a zoom move sent the next command
        // number: a move (92 after 91) or the light off (94 after 93).
        {{0, -2}, {"91", ""}},
        {{6, -2, -1}, {"93", "", "3"}},
        {{10, -2, -2}, {"18", "19", ""}},
        // Home and codes outside the table sent "command=" with nothing.
        {{4, -2}, {"", ""}},
        {{11, 5, -1}, {"", "4", "5"}},
        {{-1}, {""}},
        {{-2}, {""}},
    };
    // Each case gets a camera of its own. The driver remembers its last move, so a shared camera
    // would carry a pending move into the next case, and the two cases that begin with a stop
    // would no longer start from an empty memory.
    for (const Case& c : cases) {
        C_Cam cam;
        cam.setBrand("FOSCAM");
        cam.setip("10.0.0.5");
        // The codes have to be sent in the order given and on the same camera, because the
        // expected answer to a stop depends on what the steps before it left behind.
        for (std::size_t i = 0; i < c.dirs.size(); ++i) {
            // The address is built only when a command is expected; otherwise the bare prefix
            // would be compared. A null QString equals an empty one in Qt, so it matches the empty
            // text of an answer without a request.
            const QString expected = c.commands[i].isEmpty() ? QString()
                                                             : base + "/decoder_control.cgi?command=" + c.commands[i];
            // The result is a QVariant, and toString() turns an empty one into an empty text, so
            // requests and refusals go through the same comparison. The message names the step and
            // the first direction code of the case.
            EXPECT_EQ(cam.PTZMoveDir(c.dirs[i]).toString(), expected) << "step " << i << " of case " << c.dirs[0];
        }
    }
}

// A make with the same video page but fewer functions. The same two resolution codes appear, with
// 8 standing for 160x120 here. There are no steps, presets or light, and each of these calls must
// return an empty text and not a request the device does not have.
TEST(NeocomDriver, RequestStrings)
{
    // Uses the same records as the other make with a video page. The lookup goes by make and
    // model, so the records of both can stand in one database.
    quillon_test::ModelDatabase db(cameraModels());
    // Open at rate=, like the prefix of the other make with this page. A call without a rate and
    // one with 24 both give code 0, and 2 frames give 14.
    const QString video = base + "/videostream.cgi?rate=";
    // Model and MAC come from two different pages, unlike the make tested before it, which reads
    // both from one. The restart row also shows that these HTTP requests pass through the relay.
    quillon_test::runBrandCases({
        {"NEOCOM", "mjpeg 160x120", loaded("Neocom Small"), [](C_Cam& c) { return c.MJPEGConnectionString(); },
         video + "0&resolution=8"},
        {"NEOCOM", "mjpeg 640x480", loaded("Neocom Small"), [](C_Cam& c) { return c.MJPEGConnectionString(0, 1, 24); },
         video + "0&resolution=32"},
        // A model without a default resolution made the stream fail.
        {"NEOCOM", "mjpeg without a default", loaded("Neocom No default"),
         [](C_Cam& c) { return c.MJPEGConnectionString(0, 255, 2); }, video + "14"},
        {"NEOCOM", "snapshot", noSetup, [](C_Cam& c) { return c.SnapShotString(); }, base + "/snapshot.cgi"},
        {"NEOCOM", "model", noSetup, [](C_Cam& c) { return c.ModelConectionString(); }, base + "/get_model.cgi"},
        {"NEOCOM", "mac", noSetup, [](C_Cam& c) { return c.MACConnectionString(); }, base + "/get_params.cgi"},
        {"NEOCOM", "restart", relay, [](C_Cam& c) { return c.RestartConnectionString(); }, relayBase + "/reboot.cgi"},
        {"NEOCOM", "status", noSetup, [](C_Cam& c) { return c.GetMotionDetectionLevel(""); }, base + "/get_status.cgi"},
        {"NEOCOM", "no steps", noSetup, [](C_Cam& c) { return c.PTZMoveDir(-1); }, ""},
        {"NEOCOM", "no presets", noSetup, [](C_Cam& c) { return c.PTZSetPreset("x"); }, ""},
        {"NEOCOM", "no light", noSetup, [](C_Cam& c) { return c.IrLightOn(); }, ""},
    });
}

// Covers a make whose pan, tilt and zoom requests carry a serial frame written as hexadecimal
// digits in the URL. Identity, snapshot and MJPEG requests differ by generation, and an address of
// the wrong kind would reach a page the device does not have. The stream stays unicast even if
// multicast is asked for, and in these rows only generations 3 and 2 add a path to it.
TEST(HoneywellDriver, RequestStrings)
{
    // Fixed start of each frame request. The sixteen digits of the frame follow without a
    // separator, so the command path and the frame are compared as one text.
    const QString ptz = base + "/equip/ptzcommand?09";
    // Host and port alone are already the complete stream address of a new driver; the generations
    // add their path behind it.
    const QString rtpu = "rtpu://10.0.0.5:554";
    // A frame has eight bytes: a start byte, two zero bytes in these rows, the command, two data
    // bytes, an end byte, and a check byte that is the XOR of the seven before it. For "right 100"
    // the command is 02 and the speed 3F, so A0 ^ 02 ^ 3F ^ AF gives 32. Command bits add up: left
    // 04 and up 08 make 0C. Speed 50 becomes 25 in hexadecimal, which is 37. Presets use command
    // 07 to go and 03 to set, with the number in the last data byte.
    quillon_test::runBrandCases({
        // A new driver has generation 0: no identity or picture request.
        {"HONEYWELL", "new: mac", noSetup, [](C_Cam& c) { return c.MACConnectionString(); }, ""},
        {"HONEYWELL", "new: snapshot", noSetup, [](C_Cam& c) { return c.SnapShotString(); }, ""},
        {"HONEYWELL", "new: mjpeg", noSetup, [](C_Cam& c) { return c.MJPEGConnectionString(); }, ""},
        {"HONEYWELL", "new: mpeg-4", noSetup, [](C_Cam& c) { return c.MPEG4ConnectionString(); }, rtpu},
        {"HONEYWELL", "mac gen 1", gen("1"), [](C_Cam& c) { return c.MACConnectionString(); }, base + "/get.oid?2.7"},
        {"HONEYWELL", "model gen 1", gen("1"), [](C_Cam& c) { return c.ModelConectionString(); }, base + "/get.oid?2.8"},
        {"HONEYWELL", "mac gen 2", gen("2"), [](C_Cam& c) { return c.MACConnectionString(); }, base + "/equip/getmac"},
        {"HONEYWELL", "model gen 3", gen("3"), [](C_Cam& c) { return c.ModelConectionString(); },
         base + "/equip2/getmodel"},
        {"HONEYWELL", "mac gen 3 relay", all(gen("3"), relay), [](C_Cam& c) { return c.MACConnectionString(); },
         relayBase + "/equip2/getmac"},
        {"HONEYWELL", "snapshot gen 1", gen("1"), [](C_Cam& c) { return c.SnapShotString(); }, base + "/now.jpg"},
        {"HONEYWELL", "snapshot gen 2", all(gen("2"), relay), [](C_Cam& c) { return c.SnapShotString(); },
         rtpu + "/PRES"},
        {"HONEYWELL", "snapshot gen 3", gen("3"), [](C_Cam& c) { return c.SnapShotString(); }, rtpu + "/mpeg4"},
        {"HONEYWELL", "mjpeg gen 1", gen("1"), [](C_Cam& c) { return c.MJPEGConnectionString(); },
         base + "/now.jpg?snap=spush"},
        {"HONEYWELL", "mjpeg gen 2", gen("2"), [](C_Cam& c) { return c.MJPEGConnectionString(); }, ""},
        {"HONEYWELL", "mpeg-4 gen 3 multicast asked", all(gen("3"), rtspPort(0), login),
         [](C_Cam& c) { return c.MPEG4ConnectionString(0, false); }, "rtpu://u:p@10.0.0.5:554/mpeg4"},
        {"HONEYWELL", "stop", noSetup, [](C_Cam& c) { return c.PTZContinuous(0, 0, 50); }, ptz + "A00000000000AF0F"},
        {"HONEYWELL", "right 100", noSetup, [](C_Cam& c) { return c.PTZContinuous(100, 0, 0); }, ptz + "A00000023F00AF32"},
        {"HONEYWELL", "left-up 50", noSetup, [](C_Cam& c) { return c.PTZContinuous(-50, 50, 0); },
         ptz + "A000000C2525AF03"},
        // 30 gives 40.5, rounded to 40, then 25.
        {"HONEYWELL", "pan 30", gen("3"), [](C_Cam& c) { return c.PTZContinuous(30, 0, 0); }, ptz + "A00000021900AF14"},
        // Speeds beyond 100 went past the frame's 63 (up to 215, or failed).
        {"HONEYWELL", "down 385 held to 100", noSetup, [](C_Cam& c) { return c.PTZContinuous(0, -385, 0); },
         ptz + "A0000010003FAF20"},
        {"HONEYWELL", "pan -32768 held to 100", noSetup, [](C_Cam& c) { return c.PTZContinuous(-32768, 0, 0); },
         ptz + "A00000043F00AF34"},
        {"HONEYWELL", "step home stops", noSetup, [](C_Cam& c) { return c.PTZMoveDir(4); }, ptz + "A00000000000AF0F"},
        {"HONEYWELL", "step 11 stops", noSetup, [](C_Cam& c) { return c.PTZMoveDir(11); }, ptz + "A00000000000AF0F"},
        {"HONEYWELL", "step wide", noSetup, [](C_Cam& c) { return c.PTZMoveDir(9); }, ptz + "A00000402020AF4F"},
        {"HONEYWELL", "step tele", noSetup, [](C_Cam& c) { return c.PTZMoveDir(10); }, ptz + "A00000202020AF2F"},
        {"HONEYWELL", "go to preset 1", noSetup, [](C_Cam& c) { return c.PTZGotoPreset("1"); }, ptz + "A00000070001AF09"},
        {"HONEYWELL", "set preset 1", noSetup, [](C_Cam& c) { return c.PTZSetPreset("1#Door"); },
         ptz + "A00000030001AF0D"},
        {"HONEYWELL", "preset no number", noSetup, [](C_Cam& c) { return c.PTZGotoPreset("Door"); }, ""},
        // A preset beyond 255 sent the command without a frame.
        {"HONEYWELL", "preset 300", noSetup, [](C_Cam& c) { return c.PTZGotoPreset("300"); }, ""},
        // The position request sent the command path without a frame.
        {"HONEYWELL", "no position", noSetup, [](C_Cam& c) { return c.PTZMoveTo(1, 2, 3); }, ""},
        {"HONEYWELL", "no relative move", noSetup, [](C_Cam& c) { return c.PTZMoveRel(1, 2, 3, 4); }, ""},
    });
}

// The frames of the PTZ commands are the Pelco-P frames of the shared builder.
TEST(HoneywellDriver, FramesAreThePelcoPFrames)
{
    // Ties a camera call to the arguments that should build the same frame directly. The frame is
    // stored as a literal and checked against both sides, so an error common to the driver and the
    // builder cannot hide behind their agreement.
    struct Case {
        std::function<QVariant(C_Cam&)> call;
        std::int32_t mask, first, second;
        const char* frame;
    };
    // The mask holds the builder's own flags, not the command byte of the frame: mask 5 stands for
    // left and up together and comes out as 0C, and mask 128 for going to a preset comes out as
    // 07. The speeds are the already scaled values, 63 for 100 and 37 for 50. In the preset row
    // the first value is the preset number, and the 32 given as second value does not appear in
    // the frame.
    const Case cases[] = {
        {[](C_Cam& c) { return c.PTZContinuous(0, 0, 0); }, 0, 0, 0, "A00000000000AF0F"},
        {[](C_Cam& c) { return c.PTZContinuous(100, 0, 0); }, 2, 63, 0, "A00000023F00AF32"},
        {[](C_Cam& c) { return c.PTZContinuous(-50, 50, 0); }, 5, 37, 37, "A000000C2525AF03"},
        {[](C_Cam& c) { return c.PTZGotoPreset("1"); }, 128, 1, 32, "A00000070001AF09"},
    };
    // A new camera is made for each row, so no setting carries over. It uses a different address
    // from the shared test base, which is why the expected URL is written out in full here.
    for (const Case& c : cases) {
        C_Cam cam;
        cam.setBrand("HONEYWELL");
        cam.setip("10.0.0.9");
        // Checks the builder by itself first. If this line fails together with the next one, the
        // frame layout has changed; if the next one fails alone, the driver passes other arguments
        // or another path.
        EXPECT_EQ(BuildPelcoPFrame(c.mask, c.first, c.second, 0), c.frame);
        EXPECT_EQ(c.call(cam).toString(), QString("http://10.0.0.9:80/equip/ptzcommand?09") + c.frame);
    }
}

namespace {

// The two records differ, apart from their names, in field 2 alone, and that is enough to change
// the MJPEG address: the one with "1" expects id=0 and the one with "0" expects id=1. Field 8
// holds the generation as it is, so "3" here is the generation that gen("2") selects.
std::vector<std::string> pelcoModels()
{
    return {
        modelLine({{0, "PELCO"}, {1, "Pelco Dome"}, {2, "1"}, {3, "1"}, {4, "352x288*1"}, {8, "3"}}),
        modelLine({{0, "PELCO"}, {1, "Pelco Box"}, {2, "0"}, {3, "1"}, {4, "352x288*1"}, {8, "3"}}),
    };
}

} // namespace

// The generation let of Pelco names the generation less one: "2" is 3.
TEST(PelcoDriver, StreamStrings)
{
    // Used by the two loaded() rows. The others set their generation by hand and need no record.
    quillon_test::ModelDatabase db(pelcoModels());
    // The form of a stream changes with the generation. Generation 2 uses rhttp with quality, rate
    // and a unicast flag; compression up to 50 counts as high and 51 as low. Generation 3 uses
    // rtpu or rtpm with a stream name that gains an "m" for multicast, 4 picks an encoder by
    // number, and 5 uses rtsp for H.264. p_nm 16 is stream2 or encoder=2, but id=1 for MJPEG,
    // which counts from zero. Behind a relay both addresses of an MPEG-4 stream become rhttp,
    // while BaseURL() keeps http.
    quillon_test::runBrandCases({
        {"PELCO", "h264 gen 5", gen("4"), [](C_Cam& c) { return c.H264ConnectionString(); },
         "rtsp://10.0.0.5:554/stream1?forcecodec=h264"},
        {"PELCO", "h264 gen 5 multicast", gen("4"), [](C_Cam& c) { return c.H264ConnectionString(0, false); },
         "rtpm://10.0.0.5:554/stream1m?forcecodec=h264"},
        {"PELCO", "h264 gen 3", all(gen("2"), login), [](C_Cam& c) { return c.H264ConnectionString(16); },
         "rtpu://u:p@10.0.0.5:554/stream2?forcecodec=h264"},
        // p_nm below NM failed at every generation; an RTSP port of 0 was written as ":0".
        {"PELCO", "h264 below NM, port 0", all(gen("4"), nm(1), rtspPort(0)),
         [](C_Cam& c) { return c.H264ConnectionString(); }, "rtsp://10.0.0.5:554/stream1?forcecodec=h264"},
        {"PELCO", "h264 gen 2", noSetup, [](C_Cam& c) { return c.H264ConnectionString(); }, ""},
        {"PELCO", "h264 gen 4", gen("3"), [](C_Cam& c) { return c.H264ConnectionString(); }, ""},
        {"PELCO", "mpeg-4 gen 2", noSetup, [](C_Cam& c) { return c.MPEG4ConnectionString(0, true, 255, 12, 50); },
         "rhttp://10.0.0.5:80/?quality=high&fps=12&unicast=1"},
        {"PELCO", "mpeg-4 gen 2 low", noSetup, [](C_Cam& c) { return c.MPEG4ConnectionString(0, false, 255, 25, 51); },
         "rhttp://10.0.0.5:80/?quality=low&fps=25&unicast=0"},
        {"PELCO", "mpeg-4 gen 2 relay", relay, [](C_Cam& c) { return c.MPEG4ConnectionString(); },
         "rhttp://10.0.0.9:901/query.cgi?pwd=x&URL=rhttp://10.0.0.5:80/?quality=high&fps=25&unicast=1"},
        {"PELCO", "mpeg-4 gen 3", gen("2"), [](C_Cam& c) { return c.MPEG4ConnectionString(16, false); },
         "rtpm://10.0.0.5:554/stream2m"},
        {"PELCO", "mpeg-4 gen 4", gen("3"), [](C_Cam& c) { return c.MPEG4ConnectionString(16); },
         "rtpu://10.0.0.5/?encoder=2"},
        {"PELCO", "mpeg-4 gen 5", gen("4"), [](C_Cam& c) { return c.MPEG4ConnectionString(); }, ""},
        {"PELCO", "mjpeg gen 2", port(0), [](C_Cam& c) { return c.MJPEGConnectionString(0, 255, 7); },
         base + "/?fps=7"},
        {"PELCO", "mjpeg gen 3 dome", all(loaded("Pelco Dome")), [](C_Cam& c) { return c.MJPEGConnectionString(); },
         base + "/jpeg?id=0"},
        {"PELCO", "mjpeg gen 3 box", all(loaded("Pelco Box")), [](C_Cam& c) { return c.MJPEGConnectionString(); },
         base + "/jpeg?id=1"},
        {"PELCO", "mjpeg gen 5", gen("4"), [](C_Cam& c) { return c.MJPEGConnectionString(16); }, base + "/jpeg?id=1"},
        {"PELCO", "mjpeg gen 4", gen("3"), [](C_Cam& c) { return c.MJPEGConnectionString(); }, ""},
        {"PELCO", "snapshot gen 4", all(gen("3"), login), [](C_Cam& c) { return c.SnapShotString(); },
         "rtpu://10.0.0.5/?"},
        {"PELCO", "snapshot gen 2", login, [](C_Cam& c) { return c.SnapShotString(); }, "http://u:p@10.0.0.5:80"},
        {"PELCO", "snapshot relay", relay, [](C_Cam& c) { return c.SnapShotString(); },
         "http://10.0.0.9:901/query.cgi?pwd=x&URL=rhttp://10.0.0.5:80"},
        {"PELCO", "base stays http", relay, [](C_Cam& c) { return c.BaseURL(); }, relayBase},
    });
}

// These paths are names for operations, not pages, and from generation 3 on the control names
// expected here end in "2". The last rows use that suffix to show the generation: after gen("255")
// or gen("x") the name has no suffix, so a value that was refused leaves the camera at generation
// 2.
TEST(PelcoDriver, VirtualPaths)
{
    // Pan is multiplied by 160 and tilt by 80, and the result must fit a signed 16-bit value. 204
    // * 160 is 32640 and passes, -409 * 80 is -32720 and passes, but 205 * 160 is 32800 and gives
    // no request. Zoom goes out unscaled. The model query of generation 2 uses a port of its own
    // even when the HTTP port is set to 8080. PTZMoveTo writes just the axes it was given and
    // refuses text that is not a number, so "1&p=9" cannot add a second parameter.
    quillon_test::runBrandCases({
        {"PELCO", "model gen 2", port(8080), [](C_Cam& c) { return c.ModelConectionString(); },
         "http://10.0.0.5:49152/GetModelName"},
        // An HTTP port of 0 was written as ":0".
        {"PELCO", "model gen 3, port 0", all(gen("2"), port(0)), [](C_Cam& c) { return c.ModelConectionString(); },
         base + "/GetModelName"},
        {"PELCO", "position gen 2", port(0), [](C_Cam& c) { return c.PTZPositionConnectionString(); },
         base + "/GetPosition"},
        {"PELCO", "position gen 5", gen("4"), [](C_Cam& c) { return c.PTZPositionConnectionString(); },
         base + "/GetPosition2"},
        {"PELCO", "continuous", noSetup, [](C_Cam& c) { return c.PTZContinuous(204, -409, 3); },
         base + "/ContinuousPTZ?x=32640&y=-32720&z=3"},
        {"PELCO", "continuous gen 3", gen("2"), [](C_Cam& c) { return c.PTZContinuous(1, 1, -1); },
         base + "/ContinuousPTZ2?x=160&y=80&z=-1"},
        {"PELCO", "continuous beyond 16 bits", noSetup, [](C_Cam& c) { return c.PTZContinuous(205, 0, 0); }, ""},
        {"PELCO", "step up-left", noSetup, [](C_Cam& c) { return c.PTZMoveDir(0); },
         base + "/ContinuousPTZ?x=-12000&y=3000"},
        {"PELCO", "step zoom out gen 4", gen("3"), [](C_Cam& c) { return c.PTZMoveDir(9); },
         base + "/ContinuousPTZ2?z=-1"},
        {"PELCO", "step stop", noSetup, [](C_Cam& c) { return c.PTZMoveDir(-1); }, base + "/ContinuousPTZ?x=0&y=0"},
        {"PELCO", "step home", noSetup, [](C_Cam& c) { return c.PTZMoveDir(4); }, ""},
        // A code outside the table sent the bare "/ContinuousPTZ?".
        {"PELCO", "step 11", noSetup, [](C_Cam& c) { return c.PTZMoveDir(11); }, ""},
        {"PELCO", "position tilt only", port(0), [](C_Cam& c) { return c.PTZMoveTo(QVariant(), 15); },
         base + "/SetPosition?t=15"},
        {"PELCO", "position all", noSetup, [](C_Cam& c) { return c.PTZMoveTo(1, -2, 3); },
         base + "/SetPosition?p=1&t=-2&z=3"},
        {"PELCO", "position none gen 2", noSetup, [](C_Cam& c) { return c.PTZMoveTo(); }, base + "/SetPosition"},
        {"PELCO", "position none gen 3", gen("2"), [](C_Cam& c) { return c.PTZMoveTo(); }, base + "/SetPosition2"},
        {"PELCO", "position no number", noSetup, [](C_Cam& c) { return c.PTZMoveTo(QString("1&p=9")); }, ""},
        {"PELCO", "let refused", gen("255"), [](C_Cam& c) { return c.PTZPositionConnectionString(); },
         base + "/GetPosition"},
        {"PELCO", "let not a number", gen("x"), [](C_Cam& c) { return c.PTZPositionConnectionString(); },
         base + "/GetPosition"},
        {"PELCO", "no MAC", noSetup, [](C_Cam& c) { return c.MACConnectionString(); }, ""},
    });
}

// Profiles count from one and follow the same steps of 16 as the other makes: 15 is profile 1, 255
// is profile 16, and after nm(3) the value 19 is profile 2. Streams use the RTSP port and stay off
// the relay, while the MJPEG page is HTTP and goes through it. The remaining requests are pages
// below one configuration folder.
TEST(XTSDriver, RequestStrings)
{
    // Folder of all the HTTP pages of this make apart from the MJPEG stream. An expectation that
    // consisted of this prefix alone would not be a usable request, so a step code outside the
    // table expects an empty text.
    const QString config = base + "/config/";
    // Speeds are multiplied by 60 and divided by 100, cutting the fraction off toward zero: 33
    // gives 19, 1 gives 0 and -546 gives -327. The product must fit 16 bits, so 546 (32760) is
    // accepted and 547 (32820) is refused. Steps use a fixed speed of 20. A preset is the text
    // before "#", or the whole text when there is none, and it is encoded so that "&" cannot end
    // the name. Output digits count from zero, so "01OFF" switches out2.
    quillon_test::runBrandCases({
        {"XTS", "mjpeg", noSetup, [](C_Cam& c) { return c.MJPEGConnectionString(15); },
         base + "/stream/mjpg.cgi?profile=1"},
        {"XTS", "h264", login, [](C_Cam& c) { return c.H264ConnectionString(); },
         "rtsp://u:p@10.0.0.5:554/rtpvideo1.sdp?forcecodec=h264"},
        {"XTS", "h264 profile 16, multicast", noSetup, [](C_Cam& c) { return c.H264ConnectionString(255, false); },
         "rtpm://10.0.0.5:554/rtpvideo16.sdp?forcecodec=h264"},
        {"XTS", "mpeg-4 profile 2", nm(3), [](C_Cam& c) { return c.MPEG4ConnectionString(19); },
         "rtsp://10.0.0.5:554/rtpvideo2.sdp"},
        // p_nm below NM failed; an RTSP port of 0 was written as ":0".
        {"XTS", "mpeg-4 below NM, port 0", all(nm(3), rtspPort(0), relay),
         [](C_Cam& c) { return c.MPEG4ConnectionString(2); }, "rtsp://10.0.0.5:554/rtpvideo1.sdp"},
        {"XTS", "mjpeg relay", relay, [](C_Cam& c) { return c.MJPEGConnectionString(); },
         relayBase + "/stream/mjpg.cgi?profile=1"},
        {"XTS", "snapshot", port(0), [](C_Cam& c) { return c.SnapShotString(); }, config + "jpeg.cgi"},
        {"XTS", "continuous", noSetup, [](C_Cam& c) { return c.PTZContinuous(100, -50, 0); },
         config + "ptz_move_cont.cgi?pp=60&tt=-30&zz=0"},
        {"XTS", "continuous small", noSetup, [](C_Cam& c) { return c.PTZContinuous(33, 1, -546); },
         config + "ptz_move_cont.cgi?pp=19&tt=0&zz=-327"},
        {"XTS", "continuous beyond 16 bits", noSetup, [](C_Cam& c) { return c.PTZContinuous(547, 0, 0); }, ""},
        {"XTS", "step stop", noSetup, [](C_Cam& c) { return c.PTZMoveDir(-2); }, config + "ptz_move_cont.cgi?pp=0&tt=0&zz=0"},
        {"XTS", "step up-left", noSetup, [](C_Cam& c) { return c.PTZMoveDir(0); },
         config + "ptz_move_cont.cgi?pp=-20&tt=20&zz=0"},
        {"XTS", "step home", noSetup, [](C_Cam& c) { return c.PTZMoveDir(4); }, config + "ptz_home.cgi?go=yes"},
        {"XTS", "step zoom in", noSetup, [](C_Cam& c) { return c.PTZMoveDir(10); },
         config + "ptz_move_cont.cgi?pp=0&tt=0&zz=20"},
        // A code outside the table sent the bare "/config/".
        {"XTS", "step 11", noSetup, [](C_Cam& c) { return c.PTZMoveDir(11); }, ""},
        // "3#Door" was sent whole and its "#" cut "&act=add" off.
        {"XTS", "set preset", noSetup, [](C_Cam& c) { return c.PTZSetPreset("3#Door"); },
         config + "ptz_preset.cgi?name=3&act=add"},
        {"XTS", "go to preset", noSetup, [](C_Cam& c) { return c.PTZGotoPreset("3#Door"); },
         config + "ptz_preset.cgi?name=3&act=go"},
        {"XTS", "delete preset", noSetup, [](C_Cam& c) { return c.PTZDelPreset("3#Door"); },
         config + "ptz_preset.cgi?name=3&act=del"},
        {"XTS", "named preset", noSetup, [](C_Cam& c) { return c.PTZGotoPreset("Door & Gate"); },
         config + "ptz_preset.cgi?name=Door%20%26%20Gate&act=go"},
        {"XTS", "empty preset", noSetup, [](C_Cam& c) { return c.PTZDelPreset(""); }, ""},
        {"XTS", "output 1 on", noSetup, [](C_Cam& c) { return c.ActivationConnectionString("00ON"); },
         config + "io.cgi?out1=on"},
        {"XTS", "output 2 off", noSetup, [](C_Cam& c) { return c.ActivationConnectionString("01OFF"); },
         config + "io.cgi?out2=off"},
        // Malformed and short output codes switched output 1 on ("02on" output 3 off).
        {"XTS", "small on", noSetup, [](C_Cam& c) { return c.ActivationConnectionString("02on"); }, ""},
        {"XTS", "letters then ON", noSetup, [](C_Cam& c) { return c.ActivationConnectionString("XXON"); }, ""},
        {"XTS", "two letters", noSetup, [](C_Cam& c) { return c.ActivationConnectionString("ON"); }, ""},
        {"XTS", "outputs", noSetup, [](C_Cam& c) { return c.IOOutputConnectionString(3); }, config + "io.cgi"},
        {"XTS", "inputs", noSetup, [](C_Cam& c) { return c.IOInputConnectionString(0); }, config + "io.cgi"},
        {"XTS", "ir on", noSetup, [](C_Cam& c) { return c.IrLightOn(); }, config + "led.cgi?ir=on"},
        {"XTS", "ir off", noSetup, [](C_Cam& c) { return c.IrLightOff(); }, config + "led.cgi?ir=off"},
        {"XTS", "mac", noSetup, [](C_Cam& c) { return c.MACConnectionString(); }, config + "info.cgi"},
        {"XTS", "model", noSetup, [](C_Cam& c) { return c.ModelConectionString(); }, config + "info.cgi"},
        {"XTS", "restart", noSetup, [](C_Cam& c) { return c.RestartConnectionString(); }, config + "system_reboot.cgi"},
        {"XTS", "clock", noSetup, [](C_Cam& c) { return c.GetDateAndTime(); }, config + "datetime.cgi"},
    });
}

// The date and the time in the request must come from a single reading of the clock. With two
// readings around midnight the request could join the old date to the new time and set the camera
// wrong by a day.
TEST(XTSDriver, ClockSetReadsTheInjectedClockOnce)
{
    // Counts the calls of the clock below. The clock holds a reference to it, so it must outlive
    // the clock's use.
    int reads = 0;
    // The clock belongs to the driver class and not to one camera, so it is in force for every
    // driver until it is replaced. It has to be installed before the camera is asked for its
    // request.
    C_DriverTemplate::setLocalClock([&reads] {
        ++reads;
        // All parts except the year have a single digit, so the expected text also proves the
        // padding to two digits: 2024/03/05 and 07:08:09.
        return QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9));
    });
    C_Cam cam;
    cam.setBrand("XTS");
    cam.setip("10.0.0.5");
    // This call is the one place in the test that should read the clock, which is what makes the
    // count below meaningful.
    EXPECT_EQ(cam.SetDateAndTime(), base + "/config/datetime.cgi?method=0&date=2024/03/05&time=07:08:09");
    EXPECT_EQ(reads, 1);
    // Takes the lambda out again. It refers to the local counter, so a later test that read the
    // clock after this function returned would use a variable that no longer exists. The checks
    // above do not end the test when they fail, so this line is still reached.
    C_DriverTemplate::setLocalClock({});
}

namespace {

// One record for each kind of virtual camera. The kind is recognised by the model name, and each
// has its own page. The matrix record also sets fields 2, 3 and 8 to values that a real camera
// would use, so that the settings test can show what the driver does with them. The synthetic
// record ends in "*0" and so has no default resolution.
std::vector<std::string> virtualModels()
{
    // Used for both resolution fields, so the TV standard cannot change a result. The default is
    // the second entry, 640x480.
    const std::string res = "320x240*640x480*1280x720*2";
    return {
        modelLine({{0, "MORVANE"}, {1, "MORVANE Virtual Matrix"}, {2, "1"}, {3, "4"}, {4, res}, {5, res}, {8, "7"},
                   {36, "1"}}),
        modelLine({{0, "MORVANE"}, {1, "MORVANE Dynamic Overlay"}, {3, "1"}, {4, res}, {5, res}}),
        modelLine({{0, "MORVANE"}, {1, "MORVANE Synthetic Camera"}, {3, "1"}, {4, "320x240*640x480*0"}}),
        modelLine({{0, "MORVANE"}, {1, "MORVANE Transcoded Camera"}, {3, "1"}, {4, res}, {5, res}}),
    };
}

// Setup step for a virtual camera that runs on the local machine. The model comes before
// LoadCfgFromDb(), which looks the record up by it. The mixed-case host checks that the driver
// recognises it in any case, since the expected addresses have it in small letters. Only the
// pointers are captured, so the arguments must be texts that live until the case runs, as string
// literals do. The parameter hides the shared helper named model inside this function.
auto local(const char* model, const char* options)
{
    return [model, options](C_Cam& c) {
        c.setip("LocalHost");
        c.setModel(model);
        c.LoadCfgFromDb();
        c.setExtraOptions(options);
    };
}

} // namespace

// Follows one camera through its settings, so the order of the statements matters: the default
// port is checked before a port is set, and the settings of the record are checked after it has
// been loaded.
TEST(VirtualCameraDriver, TemplateSettings)
{
    // Supplies the matrix record that LoadCfgFromDb() reads further down.
    quillon_test::ModelDatabase db(virtualModels());
    C_Cam cam;
    cam.setBrand("MORVANE");
    cam.setip("10.0.0.7");
    // -1 is the value for "no proxy port set", so a new camera goes directly to its own address.
    EXPECT_EQ(cam.RemotePortProxy(), -1);
    // Virtual cameras listen on 8088 by default, not on 80 as the cameras of the other makes.
    EXPECT_EQ(cam.BaseURL(), "http://10.0.0.7:8088");
    // A port of -1 has to bring back the default and must not appear in the address.
    cam.setPort(-1);
    EXPECT_EQ(cam.BaseURL(), "http://10.0.0.7:8088");
    // A usable port does replace the default, which shows that 8088 is a default and not a fixed
    // part of the address.
    cam.setPort(81);
    EXPECT_EQ(cam.BaseURL(), "http://10.0.0.7:81");
    cam.setModel("MORVANE Virtual Matrix");
    // This number and the PTZ flag below are set on purpose before the load. Both are expected to
    // read as 0 and false afterwards, since a virtual camera has neither a camera number nor a
    // moving head.
    cam.setnum(3);
    cam.setPTZ(true);
    cam.setBrandConectionString("x"); // ignored, not refused
    // 0 is the answer for a record that was found and read. The resolution checks below depend on
    // it.
    EXPECT_EQ(cam.LoadCfgFromDb(), 0);
    EXPECT_EQ(cam.num(), 0);
    EXPECT_FALSE(cam.PTZ());
    EXPECT_FALSE(cam.BackLight());
    // The list has four parts, but the last one is the default and does not count as a resolution,
    // so three remain.
    EXPECT_EQ(cam.ResNum(), 3);
    // Sizes are indexed from zero, so 2 is the third entry. The default checked next is the stored
    // number, counted from one: 2 there means 640x480.
    EXPECT_EQ(cam.GetRes(2, 1), "1280x720");
    EXPECT_EQ(cam.GetResDef(), 2);
    // The options are kept as they were given and read back unchanged. They are taken apart when a
    // stream address is built, so text that fits no kind of camera is accepted here.
    cam.setExtraOptions("a|b");
    EXPECT_EQ(cam.ExtraOptions(), "a|b");
    // A virtual camera offers neither a snapshot nor steps, even with a record loaded.
    EXPECT_EQ(cam.SnapShotString(), "");
    EXPECT_EQ(cam.PTZMoveDir(1).toString(), "");
}

// Checks how the extra options, separated by "|", turn into parameters of the page that belongs to
// each kind. They are used when the camera's own address is the local host. The remote cases with
// the same kinds expect the page with the picture settings alone, and the group "|4" set on a
// remote matrix does not appear.
TEST(VirtualCameraDriver, StreamStrings)
{
    // The kind of camera and the default resolution come from these records, so the database must
    // stay in place until the table has run.
    quillon_test::ModelDatabase db(virtualModels());
    const char* matrix = "MORVANE Virtual Matrix";
    const char* overlay = "MORVANE Dynamic Overlay";
    const char* synthetic = "MORVANE Synthetic Camera";
    const char* transcoded = "MORVANE Transcoded Camera";
    // Start of the MJPEG addresses. The other codecs use the rhttp scheme for the same host and
    // port, so those rows are written out.
    const QString lh = "http://localhost:8088";
    // Rate and compression in the order the driver writes them. They match the 10 and 30 passed by
    // the three calls below.
    const QString q = "fps=10&compression=30";
    // Size index 200 is beyond the list, so no resolution is written. An index of 255 asks for the
    // default instead, which is why the matrix row with its own call expects resolution=640x480.
    auto mjpeg = [](C_Cam& c) { return c.MJPEGConnectionString(0, 200, 10, 30); };
    // The stream number 3 and the multicast flag must leave no trace in the address. The codec is
    // told by streamtype=2 together with st=/h264.
    auto h264 = [](C_Cam& c) { return c.H264ConnectionString(3, false, 200, 10, 30); };
    // Differs from H.264 by streamtype=1 and has no st parameter. MJPEG has neither of the two.
    auto mpeg4 = [](C_Cam& c) { return c.MPEG4ConnectionString(0, true, 200, 10, 30); };
    // Overlay options are file, camera, refresh time and mask colour. A refresh time below 40 is
    // taken as seconds and sent in thousandths, so 39 becomes 39000 and -2 becomes -2000, while 40
    // goes out unchanged. The mask is decimal in the options and hexadecimal in the address:
    // 16777215 becomes FFFFFF. The exact name list.txt selects bitmaplist, and LIST.TXT counts as
    // a picture. A missing field, a folder in the file name or a number that is not one gives no
    // address at all, never a partial one.
    quillon_test::runBrandCases({
        {"MORVANE", "matrix h264", local(matrix, "|4||"), h264,
         "rhttp://localhost:8088/fenwyn.cgi?group=4&" + q + "&streamtype=2&st=/h264"},
        {"MORVANE", "matrix mpeg-4", local(matrix, "|4||"), mpeg4,
         "rhttp://localhost:8088/fenwyn.cgi?group=4&" + q + "&streamtype=1"},
        {"MORVANE", "matrix mjpeg, resolution", local(matrix, "|4"),
         [](C_Cam& c) { return c.MJPEGConnectionString(0, 255, 10, 30); },
         lh + "/fenwyn.cgi?group=4&resolution=640x480&" + q},
        {"MORVANE", "model in mixed case", local("Morvane virtual MATRIX", "|4"), mjpeg, lh + "/fenwyn.cgi?group=4&" + q},
        {"MORVANE", "overlay", local(overlay, "logo.bmp|2|39|16777215"), mjpeg,
         lh + "/dynoverlay.cgi?camera=2&bitmap=logo.bmp&refreshtime=39000&maskcolor=FFFFFF&" + q},
        {"MORVANE", "overlay list", local(overlay, "list.txt|2|40|255"), mjpeg,
         lh + "/dynoverlay.cgi?camera=2&bitmaplist=list.txt&refreshtime=40&maskcolor=FF&" + q},
        {"MORVANE", "overlay LIST.TXT", local(overlay, "LIST.TXT|2|-2|0"), mjpeg,
         lh + "/dynoverlay.cgi?camera=2&bitmap=LIST.TXT&refreshtime=-2000&maskcolor=0&" + q},
        {"MORVANE", "overlay bitmap name encoded", local(overlay, "my logo&x=1.bmp|2|5|1"), mjpeg,
         lh + "/dynoverlay.cgi?camera=2&bitmap=my%20logo%26x%3D1.bmp&refreshtime=5000&maskcolor=1&" + q},
        {"MORVANE", "overlay bitmap with a folder", local(overlay, "../etc/logo.bmp|2|5|1"), mjpeg, ""},
        {"MORVANE", "overlay refresh no number", local(overlay, "a.bmp|2|x|1"), mjpeg, ""},
        {"MORVANE", "overlay mask empty", local(overlay, "a.bmp|2|5|"), mjpeg, ""},
        {"MORVANE", "overlay too few fields", local(overlay, "a.bmp|2|5"), mjpeg, ""},
        {"MORVANE", "synthetic", local(synthetic, "pics.txt|3"), mpeg4,
         "rhttp://localhost:8088/synthetic.cgi?bitmaplist=pics.txt&refreshtime=3000&" + q + "&streamtype=1"},
        {"MORVANE", "transcoded", local(transcoded, "x|12|7|y"), mjpeg,
         lh + "/transcoded.cgi?camera=12&transcodedid=7&" + q},
        // Numbers take digits only: a group text could add parameters.
        {"MORVANE", "matrix group not digits", local(matrix, "|4&fps=1"), mjpeg, ""},
        {"MORVANE", "transcoded id not digits", local(transcoded, "|12|-7"), mjpeg, ""},
        {"MORVANE", "no field separator", local(matrix, "4"), mjpeg, ""},
        // An unknown virtual model gave "rhttp://localhost:8088&fps=...".
        {"MORVANE", "unknown model", local("MORVANE Wall", "|4"), h264, ""},
        {"MORVANE", "remote", all(loaded(matrix), [](C_Cam& c) { c.setExtraOptions("|4"); }), mjpeg,
         "http://10.0.0.5:8088/fenwyn.cgi?" + q},
        {"MORVANE", "remote, default resolution", loaded(overlay),
         [](C_Cam& c) { return c.H264ConnectionString(); },
         "rhttp://10.0.0.5:8088/dynoverlay.cgi?resolution=640x480&fps=25&compression=50&streamtype=2&st=/h264"},
        // A model without a default resolution made the stream fail.
        {"MORVANE", "no default resolution", loaded(synthetic),
         [](C_Cam& c) { return c.MJPEGConnectionString(); }, "http://10.0.0.5:8088/synthetic.cgi?fps=25&compression=50"},
        {"MORVANE", "remote unknown model", noSetup, mjpeg, ""},
        {"MORVANE", "through the relay's camera", all(local(matrix, "|4"), [](C_Cam& c) {
             // With a remote address but no query proxy, the remote host takes the place of the
             // local one in the address. The group is still written, so the options depend on the
             // camera's own address and not on the host that ends up in the URL.
             c.setRemoteIP("10.0.0.9");
             // The proxy port does not show in the expected address, which keeps the camera's port
             // 8088. It becomes part of an address in the next row, where the relay step also
             // supplies a query.
             c.setRemotePortProxy(901);
         }), mjpeg, "http://10.0.0.9:8088/fenwyn.cgi?group=4&" + q},
        {"MORVANE", "through the relay's query proxy", all(local(matrix, "|4"), relay), mpeg4,
         "rhttp://10.0.0.9:901/query.cgi?pwd=x&URL=http://localhost:8088/fenwyn.cgi?group=4&" + q + "&streamtype=1"},
        // The relay address is held to the address rules like any host.
        {"MORVANE", "relay address not a host", all(local(matrix, "|4"), [](C_Cam& c) {
             // A path and a query behind the host would move the rest of the request into another
             // part of the URL. The driver must give no address instead of cutting the text short.
             c.setRemoteIP("10.0.0.9/x?");
             // Set as in the valid case above, so that the remote address is the one difference
             // between the two rows.
             c.setRemotePortProxy(901);
         }), mjpeg, ""},
    });
}

// Presets, logins and addresses of the twelve makes: texts callers choose
// stay inside their URL fields, and the address is taken as each make takes it.
TEST(ThirdBrands, CallerTextsStayInsideTheirFields)
{
    // The calls below are made on virtual cameras too, and those take their resolutions from a
    // model record.
    quillon_test::ModelDatabase db(virtualModels());
    // The shared preset text that callers might pass. The lambdas below refer to it through this
    // name, so it has to be declared before them and outlive them; both hold, since they are used
    // within this function.
    const QString& preset = quillon_test::kCallerPreset;
    // One list serves all makes, though no single make supports every call. The preset is set
    // twice: with "1#" in front for makes that need a number, and bare for those that use the text
    // itself. PTZMoveTo and GetMotionDetectionLevel get the same text, because a position or a
    // level could also end up in a query. Calls a make does not support simply give an empty text.
    const std::vector<std::function<QVariant(C_Cam&)>> members = {
        [](C_Cam& c) { return c.BaseURL(); },
        [](C_Cam& c) { return c.SnapShotString(); },
        [](C_Cam& c) { return c.MJPEGConnectionString(); },
        [](C_Cam& c) { return c.MPEG4ConnectionString(); },
        [](C_Cam& c) { return c.H264ConnectionString(); },
        [](C_Cam& c) { return c.MACConnectionString(); },
        [](C_Cam& c) { return c.ModelConectionString(); },
        [&](C_Cam& c) { return c.PTZSetPreset("1#" + preset); },
        [&](C_Cam& c) { return c.PTZSetPreset(preset); },
        [&](C_Cam& c) { return c.PTZGotoPreset(preset); },
        [&](C_Cam& c) { return c.PTZDelPreset(preset); },
        [&](C_Cam& c) { return c.PTZMoveTo(preset); },
        [&](C_Cam& c) { return c.GetMotionDetectionLevel(preset); },
        [](C_Cam& c) { return c.ActivationConnectionString("00ON"); },
    };
    // A virtual camera needs its kind.
    auto virtualCamera = [](C_Cam& c) { c.setModel("MORVANE Dynamic Overlay"); };
    // The result for each make must be at least 3, so that a make which refused nearly all calls
    // cannot pass just because there was nothing to compare. The make is added to the message, as
    // the loop would otherwise not tell which one failed.
    for (const char* brand : {"TRUVISION", "ZTE", "CISCO", "PLANET", "FOSCAM", "NEOCOM", "FLIR", "GRANDSTREAM",
             "HONEYWELL", "MORVANE", "PELCO", "XTS"})
        EXPECT_GE(quillon_test::callerTextUrls(brand, members, virtualCamera), 3) << brand;
}

// Makes differ in how many O3C( wrappers they take off an address. Two of them accept a doubly
// wrapped one, and the other ten accept the plain address but refuse the double wrapper. Refusal
// is seen in BaseURL(), which then gives an empty text.
TEST(ThirdBrands, AddressRuleOfEachMake)
{
    // TruVision and ZTE take one more O3C( wrapper off; an address of only
    // the prefix left the camera set before in every request.
    for (const char* brand : {"TRUVISION", "ZTE"}) {
        // A new camera for each make, so no address from the make before can stand behind the
        // results.
        C_Cam cam;
        cam.setBrand(brand);
        // The two wrappers are written in different cases, so the check also covers that case does
        // not matter. The requests use the bare address, while the address read back below is
        // still the full text as it was set.
        cam.setip("O3C(o3c(192.0.2.7))");
        EXPECT_EQ(cam.BaseURL(), "http://192.0.2.7:80") << brand;
        EXPECT_EQ(cam.ip(), "O3C(o3c(192.0.2.7))") << brand;
        // Once the wrappers are off, nothing is left. This runs on the same camera as the valid
        // address above, so an empty base and an empty stream show that the earlier address is no
        // longer used.
        cam.setip("O3C(O3C()");
        EXPECT_EQ(cam.BaseURL(), "") << brand;
        EXPECT_EQ(cam.H264ConnectionString(), "") << brand;
    }
    // The remaining ten makes, the virtual cameras among them.
    for (const char* brand : {"CISCO", "PLANET", "FOSCAM", "NEOCOM", "FLIR", "GRANDSTREAM", "HONEYWELL", "MORVANE",
             "PELCO", "XTS"}) {
        C_Cam cam;
        cam.setBrand(brand);
        // The inner wrapper remains after the outer one is taken off, and what remains is not a
        // host.
        cam.setip("O3C(O3C(192.0.2.7))");
        EXPECT_EQ(cam.BaseURL(), "") << brand;
        // Set on the camera that has just refused an address, to show that a refusal does not keep
        // it from taking a valid one.
        cam.setip("192.0.2.7");
        // Compares up to the colon only, since the default port is not the same for all: the
        // virtual cameras use 8088 and the others 80.
        EXPECT_TRUE(cam.BaseURL().startsWith("http://192.0.2.7:")) << brand;
    }
}

// Guards the table of the factory: a key that led to the class of another make could still give
// plausible addresses for requests the two have in common, so the class itself is compared.
TEST(ThirdBrands, FactoryMakesEachBrandsOwnClass)
{
    // std::type_info cannot be copied, so std::type_index holds it in the pairs. A new make needs
    // a row here and the header of its driver class.
    const std::pair<const char*, std::type_index> classes[] = {{"TRUVISION", typeid(C_TruVision)},
        {"ZTE", typeid(C_ZTE)}, {"CISCO", typeid(C_Cisco)}, {"PLANET", typeid(c_Planet)}, {"FOSCAM", typeid(C_Foscam)},
        {"NEOCOM", typeid(C_Neocom)}, {"FLIR", typeid(C_Flir)}, {"GRANDSTREAM", typeid(C_Grandstream)},
        {"HONEYWELL", typeid(C_Honeywell)}, {"MORVANE", typeid(C_Morvane)}, {"PELCO", typeid(C_Pelco)},
        {"XTS", typeid(C_XTS)}};
    for (const auto& [key, type] : classes) {
        // Asks the factory directly, without a C_Cam in between, so the result is the driver
        // object itself.
        const auto d = CreateCamDriver(QString::fromLatin1(key));
        // typeid applied to a reference to a polymorphic class gives the type of the object behind
        // it and not the interface type. The comparison below depends on that.
        const C_CamInterface& driver = *d;
        // Demands the exact class. A class derived from the expected one would fail here, which a
        // dynamic_cast would let through.
        EXPECT_EQ(std::type_index(typeid(driver)), type) << key;
        // The driver must report the same key it was made from, so that a brand name read back can
        // be used to make the driver again.
        EXPECT_EQ(d->Brand(), key);
        // The cast is done on a pointer, so a driver that does not derive from the template gives
        // a null pointer and a failed check instead of an exception. Settings held by the template
        // class, such as the injected clock, are available to drivers that derive from it.
        EXPECT_NE(dynamic_cast<const C_DriverTemplate*>(&driver), nullptr) << key;
    }
}

} // namespace third_brands
