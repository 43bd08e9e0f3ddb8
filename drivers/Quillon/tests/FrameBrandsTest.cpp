// The driver-frame brands: Sony, Truen, Hikvision, ONVIF, Dahua, IndigoVision,
// Siqura, Qihan and Apexis, one table of request strings per brand.
#include "BrandTestSupport.h"

using namespace mrv::quillon;
using quillon_test::BrandCase;
using quillon_test::modelLine;
using quillon_test::base;
using quillon_test::gen;
using quillon_test::noSetup;

namespace {

// Sony Quad has four channels and, in field 35, two encoders, which decides whether a second
// stream can be named. The Hikvision records cover three forms of the size list: name=size, size
// alone and an empty list. The number closing a list is the default, counted from 1, so the first
// two default to 704x576.
std::vector<std::string> frameModels()
{
    return {
        modelLine({{0, "SONY"}, {1, "Sony Quad"}, {3, "4"}, {4, "640x480*1"}, {12, "1"}, {35, "2"}}),
        modelLine({{0, "SONY"}, {1, "Sony One"}, {3, "1"}, {4, "640x480*1"}}),
        modelLine({{0, "HIKVISION"}, {1, "Hik Named"}, {3, "1"}, {4, "CIF=352x288*4CIF=704x576*2"}, {15, "1"}}),
        modelLine({{0, "HIKVISION"}, {1, "Hik Bare"}, {3, "1"}, {4, "352x288*704x576*2"}, {15, "1"}}),
        modelLine({{0, "HIKVISION"}, {1, "Hik H264"}, {3, "1"}, {4, ""}, {13, "1"}}),
        modelLine({{0, "INDIGOVISION"}, {1, "Indigo Pulse"}, {3, "1"}, {4, "704x576*1"}, {24, "5"}}),
    };
}

// Setup step that puts the camera on a channel. Without it the number is 0, which Qihan sends as
// ch0 and Hikvision turns into ch01.
auto nm(std::uint8_t v)
{
    return [v](C_Cam& c) { c.setnm(v); };
}
// Sets the name with no LoadCfgFromDb, so these rows show what a driver finds by model name alone.
// The pointer is kept, not the text, so pass a literal.
auto model(const char* m)
{
    return [m](C_Cam& c) { c.setModel(m); };
}
// Runs a before b; nest it for three steps. The parameters are std::function because lambdas
// differ in type, and they are captured by copy, so the joined step stays valid after the
// temporaries passed in are gone.
auto both(std::function<void(C_Cam&)> a, std::function<void(C_Cam&)> b)
{
    return [a, b](C_Cam& c) {
        a(c);
        b(c);
    };
}

} // namespace

// Generation 1 drives the head with VISCA bytes, 5 and 6 name an image in the request, and a new
// driver uses the plain commands. In generation 6 a p_nm of 16 on channel 0 is the second stream
// and gives image2 if the record has two encoders; a model with one gets plain /image.
TEST(SonyDriver, RequestStrings)
{
    // Sony Quad and Sony One are looked up while the table runs, so this has to stay in scope
    // until then.
    quillon_test::ModelDatabase db(frameModels());
    const QString cmd = base + "/command/";
    // Positions are four hex digits: 4660 is 1234, 16 is 0010, and a coordinate not given becomes
    // 0000. Half of the zoom bar is 3CE8, that is 15592. VISCA presets are sent from 0 in one
    // byte, so 16 goes out as 0F and 256 as FF, while 0 and 257 have no byte to go in. In
    // generation 5 a channel of 0 stays image0 in control requests but becomes image1 for a
    // stream.
    quillon_test::runBrandCases({
        {"SONY", "h264 unicast", noSetup, [](C_Cam& c) { return c.H264ConnectionString(); }, "rhttp://10.0.0.5:80/h264"},
        {"SONY", "h264 multicast", noSetup, [](C_Cam& c) { return c.H264ConnectionString(0, false); },
         "rtpm://10.0.0.5:80/h264?UdpMode=multicast&videocodec=h264"},
        {"SONY", "mpeg4 multicast", noSetup, [](C_Cam& c) { return c.MPEG4ConnectionString(0, false); },
         "rtpm://10.0.0.5:80/mpeg4?UdpMode=multicast"},
        {"SONY", "gen 5 h264 names channel 1 for nm 0", gen("5"), [](C_Cam& c) { return c.H264ConnectionString(); },
         "rhttp://10.0.0.5:80/image1?videocodec=h264"},
        {"SONY", "gen 5 continuous names image 0", gen("5"), [](C_Cam& c) { return c.PTZContinuous(10, -5, 0); },
         cmd + "ptzf.cgi?ContinuousPanTiltZoom=10,-5,0,image0"},
        {"SONY", "gen 6, two encoders, second stream", both(gen("6"), model("Sony Quad")),
         [](C_Cam& c) { return c.H264ConnectionString(16); }, "rhttp://10.0.0.5:80/image2?videocodec=h264"},
        {"SONY", "gen 6, one encoder", both(gen("6"), model("Sony One")),
         [](C_Cam& c) { return c.MJPEGConnectionString(16); }, base + "/image"},
        // A p_nm below the channel is its first stream (it used to give nothing).
        {"SONY", "default p_nm on channel 2", both(gen("6"), both(model("Sony Quad"), nm(2))),
         [](C_Cam& c) { return c.H264ConnectionString(); }, "rhttp://10.0.0.5:80/image1?videocodec=h264"},
        {"SONY", "snapshot gen 5", gen("5"), [](C_Cam& c) { return c.SnapShotString(17); }, base + "/oneshotimage1"},
        {"SONY", "snapshot of a multi-channel model", model("Sony Quad"),
         [](C_Cam& c) { return c.SnapShotString(17); }, base + "/CH17/oneshotimage.jpg"},
        {"SONY", "mjpeg of a model with MPEG-4", model("Sony Quad"),
         [](C_Cam& c) { return c.MJPEGConnectionString(); }, base + "/mjpeg?speed=25"},
        {"SONY", "presets of channel 3", both(model("Sony Quad"), nm(3)), [](C_Cam& c) { return c.PTZGetPresets(); },
         cmd + "inquiry.cgi?inq=presetposition&ChannelNO=3"},
        {"SONY", "VISCA step up", gen("1"), [](C_Cam& c) { return c.PTZMoveDir(1); },
         cmd + "ptzf.cgi?visca=810106010D0D0302FF"},
        {"SONY", "VISCA without a command is no request", gen("1"), [](C_Cam& c) { return c.PTZMoveDir(11); }, ""},
        {"SONY", "step home", noSetup, [](C_Cam& c) { return c.PTZMoveDir(4); },
         cmd + "presetposition.cgi?HomePos=ptz-recall"},
        {"SONY", "absolute move gen 5", both(gen("5"), nm(1)),
         [](C_Cam& c) { return c.PTZMoveTo(4660, {}, 0); }, cmd + "ptzf.cgi?AbsolutePTZFImage1=1234,0000,0000,0000"},
        {"SONY", "absolute move on channel 2 of 4", both(model("Sony Quad"), nm(2)),
         [](C_Cam& c) { return c.PTZMoveTo(16); }, cmd + "ptzf.cgi?ChannelNO=2&AbsolutePTZF=0010,0000,0000,0000"},
        {"SONY", "absolute move without coordinates", noSetup, [](C_Cam& c) { return c.PTZMoveTo(); },
         cmd + "ptzf.cgi"},
        {"SONY", "zoom half way", noSetup, [](C_Cam& c) { return c.PTZZoomRel(50, 100); },
         cmd + "ptzf.cgi?AbsoluteZoom=3CE8"},
        {"SONY", "zoom half way gen 5", gen("5"), [](C_Cam& c) { return c.PTZZoomRel(50, 100); },
         cmd + "ptzf.cgi?AbsoluteZoomImage0=0280,24"},
        // Off the bar the position wrapped to a huge zoom (FFFFC318).
        {"SONY", "zoom below the bar", noSetup, [](C_Cam& c) { return c.PTZZoomRel(-50, 100); }, ""},
        {"SONY", "zoom above the bar", noSetup, [](C_Cam& c) { return c.PTZZoomRel(101, 100); }, ""},
        {"SONY", "store preset gen 6", gen("6"), [](C_Cam& c) { return c.PTZSetPreset("07#Gate"); },
         cmd + "presetposition.cgi?PresetSet=7,Gate,off"},
        {"SONY", "store preset without name", noSetup, [](C_Cam& c) { return c.PTZSetPreset("3"); }, ""},
        {"SONY", "clear preset", noSetup, [](C_Cam& c) { return c.PTZDelPreset("3#Gate"); },
         cmd + "presetposition.cgi?PresetClear=3"},
        {"SONY", "recall gen 6", gen("6"), [](C_Cam& c) { return c.PTZGotoPreset("1"); },
         cmd + "presetposition.cgi?PresetCall=1,24"},
        // The preset number goes into the request as a number only.
        {"SONY", "recall a name", noSetup, [](C_Cam& c) { return c.PTZGotoPreset("Gate"); }, ""},
        {"SONY", "VISCA recall 16", gen("1"), [](C_Cam& c) { return c.PTZGotoPreset("16"); },
         cmd + "ptzf.cgi?visca=8101043F020FFF"},
        {"SONY", "VISCA recall 256", gen("1"), [](C_Cam& c) { return c.PTZGotoPreset("256"); },
         cmd + "ptzf.cgi?visca=8101043F02FFFF"},
        // 257 and 0 wrapped to presets 1 and 256.
        {"SONY", "VISCA recall 257", gen("1"), [](C_Cam& c) { return c.PTZGotoPreset("257"); }, ""},
        {"SONY", "VISCA recall 0", gen("1"), [](C_Cam& c) { return c.PTZGotoPreset("0"); }, ""},
        {"SONY", "IR cut filter gen 6", gen("6"), [](C_Cam& c) { return c.IrCutFilterOn(); },
         cmd + "ircf.cgi?IrCutFilterMode=manual&IrCutFilterManual=off"},
        {"SONY", "IR light gen 6", gen("6"), [](C_Cam& c) { return c.IrLightOn(); }, cmd + "camera.cgi?IRLed=daynight"},
        {"SONY", "model gen 1", gen("1"), [](C_Cam& c) { return c.ModelConectionString(); },
         cmd + "inquiry.cgi?inq=sysinfo"},
        {"SONY", "address as set", [](C_Cam& c) { c.setPort(-1); }, [](C_Cam& c) { return c.BaseURL(); }, base},
    });
}

// A relayed request goes to the remote address and port and carries the camera's address behind
// URL=. Plain multicast goes to the camera directly even with the relay switched on; generation 3
// MPEG-4 is the exception. No model is set, so no ModelDatabase is needed.
TEST(SonyDriver, RelayOnlyOnTheUnicastStreams)
{
    quillon_test::runBrandCases({
        {"SONY", "unicast", [](C_Cam& c) { c.setRemoteIP("192.168.1.9"); c.setRemotePortProxy(901); c.setUseProxy(true); },
         [](C_Cam& c) { return c.H264ConnectionString(); },
         "rhttp://192.168.1.9:901/query.cgi?pwd=&URL=http://10.0.0.5:80/h264"},
        {"SONY", "multicast", [](C_Cam& c) { c.setRemoteIP("192.168.1.9"); c.setRemotePortProxy(901); c.setUseProxy(true); },
         [](C_Cam& c) { return c.MPEG4ConnectionString(0, false); }, "rtpm://10.0.0.5:80/mpeg4?UdpMode=multicast"},
        {"SONY", "gen 3 mpeg4 multicast keeps the relay",
         [](C_Cam& c) { c.setBrandConectionString("3"); c.setRemoteIP("192.168.1.9"); c.setRemotePortProxy(901); c.setUseProxy(true); },
         [](C_Cam& c) { return c.MPEG4ConnectionString(0, false); },
         "rtpm://192.168.1.9:901/query.cgi?pwd=&URL=http://10.0.0.5:80/command/image.cgi"},
    });
}

// The second stream has a closing s in its name and carries no audio: p_nm 16 on a new driver
// gives video1s. Pictures check the channel against the number of channels: 3 of 4 is taken, 5 of
// 4 falls back to ch1, and a call without one uses the camera's own. The last argument of a
// snapshot raises the quality sent, from 10 at 0 to 100 at 255.
TEST(TruenDriver, RequestStrings)
{
    const QString api = base + "/httpapi/";
    quillon_test::ModelDatabase db(frameModels());
    // Four channels, so that channel 3 is within range and 5 is beyond it.
    auto quad = [](C_Cam& c) { c.setnum(4); };
    // Speeds are divided by ten and cut: -55 gives 5, and 9 gives 0 but keeps its direction. A
    // diagonal sends both, pan first. In an absolute move -1 marks a coordinate not given. Output
    // digits count from 0, so 03 is OUT_ALARM4, but 17 is the buzzer. The backlight parameter goes
    // by the exact model name, case included.
    quillon_test::runBrandCases({
        {"TRUEN", "h264 first stream", noSetup, [](C_Cam& c) { return c.H264ConnectionString(); },
         "rtsp://10.0.0.5:554/video1+audio1&forcecodec=h264"},
        {"TRUEN", "h264 second stream", noSetup, [](C_Cam& c) { return c.H264ConnectionString(16); },
         "rtsp://10.0.0.5:554/video1s&forcecodec=h264"},
        {"TRUEN", "h264 channel 2 default stream", nm(2), [](C_Cam& c) { return c.H264ConnectionString(); },
         "rtsp://10.0.0.5:554/video2+audio1&forcecodec=h264"},
        // An RTSP port of 0 is no port: the camera's default is asked.
        {"TRUEN", "rtsp port 0", [](C_Cam& c) { c.setRTSPPort(0); }, [](C_Cam& c) { return c.H264ConnectionString(0, false); },
         "rtpm://10.0.0.5:554/video1+audio1&forcecodec=h264"},
        {"TRUEN", "snapshot channel 3 of 4", quad, [](C_Cam& c) { return c.SnapShotString(3, 255, 0); },
         base + "/capture/ch3.jpg?quality=10"},
        {"TRUEN", "snapshot channel beyond", quad, [](C_Cam& c) { return c.SnapShotString(5, 255, 255); },
         base + "/capture/ch1.jpg?quality=100"},
        {"TRUEN", "mjpeg own channel", both(quad, nm(2)), [](C_Cam& c) { return c.MJPEGConnectionString(); },
         base + "/capture/ch2.mjpg"},
        {"TRUEN", "stop", noSetup, [](C_Cam& c) { return c.PTZContinuous(0, 0, 0); },
         api + "SendPTZ?action=sendptz&PTZ_CHANNEL=1&PTZ_MOVE=stop&PTZ_TIMEOUT=5000"},
        {"TRUEN", "left", noSetup, [](C_Cam& c) { return c.PTZContinuous(-55, 0, 0); },
         api + "SendPTZ?action=sendptz&PTZ_CHANNEL=1&PTZ_MOVE=left,5&PTZ_TIMEOUT=5000"},
        {"TRUEN", "right down", noSetup, [](C_Cam& c) { return c.PTZContinuous(9, -100, 0); },
         api + "SendPTZ?action=sendptz&PTZ_CHANNEL=1&PTZ_MOVE=rightdown,0,10&PTZ_TIMEOUT=5000"},
        {"TRUEN", "step without a direction", noSetup, [](C_Cam& c) { return c.PTZMoveDir(11); }, ""},
        {"TRUEN", "absolute tilt", nm(3), [](C_Cam& c) { return c.PTZMoveTo({}, 20); },
         api + "SendPTZ?action=sendptz&PTZ_CHANNEL=3&PTZ_ABSOLUTEPOSITION=-1,20,-1,-1"},
        {"TRUEN", "clear preset", noSetup, [](C_Cam& c) { return c.PTZDelPreset("7#Gate"); },
         api + "SendPTZ?action=sendptz&PTZ_CHANNEL=1&PTZ_PRESETCLR=7"},
        // The camera numbers its presets: the name part is not sent.
        {"TRUEN", "go to preset", noSetup, [](C_Cam& c) { return c.PTZGotoPreset("7#Gate"); },
         api + "SendPTZ?action=sendptz&PTZ_CHANNEL=1&PTZ_PRESETGOTO=7"},
        {"TRUEN", "output 4 off", noSetup, [](C_Cam& c) { return c.ActivationConnectionString("03OFF"); },
         api + "SetState?action=setoutput&OUT_ALARM4=0"},
        {"TRUEN", "buzzer", noSetup, [](C_Cam& c) { return c.ActivationConnectionString("17ON"); },
         api + "SetState?action=setoutput&OUT_BUZZER=1"},
        // A short or unknown code used to switch output 1 on.
        {"TRUEN", "code 1", noSetup, [](C_Cam& c) { return c.ActivationConnectionString("1"); }, ""},
        {"TRUEN", "backlight of the TCAM-370", model("TRUEN TCAM-370"), [](C_Cam& c) { return c.BackLightOn(); },
         api + "WriteParam?action=writeparam&page=camera&channel=1&CAM_P10_BLC=1"},
        {"TRUEN", "backlight of another case", model("truen tcam-370"), [](C_Cam& c) { return c.BackLightOn(); },
         api + "WriteParam?action=writeparam&page=camera&channel=1&CAM_VSN_BLCMODE=2"},
        {"TRUEN", "motion window", noSetup, [](C_Cam& c) { return c.GetMotionDetectionLevel(); },
         api + "GetState?action=getinput&GIS_MOTION1=0"},
        {"TRUEN", "level word", noSetup, [](C_Cam& c) { return c.AudioConnectionTypeString(7); }, "UNLIMITED"},
    });
}

// A new driver uses h264/ch01/main paths, generation 4 PSIA and generation 5 ISAPI. The stream is
// (p_nm - channel) / 16, so 19 on channel 3 is the sub stream. PSIA joins both into channel * 100
// + stream, with streams from 1: 35 on channel 3 gives 3 * 100 + 3 = 303, and a call without p_nm
// gives 301.
TEST(HikvisionDriver, RequestStrings)
{
    quillon_test::ModelDatabase db(frameModels());
    // A picture needs a size from the record: the default 2 picks 704x576, index 0 picks 352x288,
    // and index 2 is past the end and gives nothing. Hik H264 has no sizes and still answers,
    // because its snapshot is the H.264 stream. Direction 11 sends zero speeds here, a stop, where
    // Truen or ONVIF answer nothing. An absolute move with no coordinates becomes clicktocenter.
    // Output codes need capitals.
    quillon_test::runBrandCases({
        {"HIKVISION", "h264 main", noSetup, [](C_Cam& c) { return c.H264ConnectionString(); },
         "rtsp://10.0.0.5:554/h264/ch01/main/av_stream&forcecodec=h264"},
        {"HIKVISION", "h264 sub of channel 3", nm(3), [](C_Cam& c) { return c.H264ConnectionString(19, false); },
         "rtpm://10.0.0.5:554/h264/ch03/sub/av_stream&forcecodec=h264"},
        {"HIKVISION", "PSIA third stream", both(gen("4"), nm(3)), [](C_Cam& c) { return c.H264ConnectionString(35); },
         "rtsp://10.0.0.5:554/PSIA/streaming/channels/303&forcecodec=h264"},
        {"HIKVISION", "default stream of channel 3", both(gen("4"), nm(3)),
         [](C_Cam& c) { return c.MPEG4ConnectionString(); }, "rtsp://10.0.0.5:554/PSIA/streaming/channels/301"},
        {"HIKVISION", "mjpeg never multicast", noSetup, [](C_Cam& c) { return c.MJPEGConnectionString(); },
         "rtsp://10.0.0.5:554/mjpeg/ch01/main/av_stream&forcecodec=mjpeg"},
        {"HIKVISION", "H.265 from the H.264 path", noSetup, [](C_Cam& c) { return c.H265ConnectionString(); },
         "rtsp://10.0.0.5:554/h265/ch01/main/av_stream&forcecodec=h265"},
        // The default index counts from 1, as in every model list.
        {"HIKVISION", "snapshot default", model("Hik Named"), [](C_Cam& c) { return c.SnapShotString(); },
         base + "/Streaming/channels/1/picture?snapShotImageType=JPEG&videoResolutionWidth=704"
                "&videoResolutionHeight=576"},
        {"HIKVISION", "snapshot value-only entry", model("Hik Bare"), [](C_Cam& c) { return c.SnapShotString(101, 0); },
         base + "/Streaming/channels/101/picture?snapShotImageType=JPEG&videoResolutionWidth=352"
                "&videoResolutionHeight=288"},
        {"HIKVISION", "snapshot index beyond the list", model("Hik Named"),
         [](C_Cam& c) { return c.SnapShotString(0, 2); }, ""},
        {"HIKVISION", "snapshot H.264 fallback needs no size", model("Hik H264"),
         [](C_Cam& c) { return c.SnapShotString(); }, "rtsp://10.0.0.5:554/h264/ch01/main/av_stream&forcecodec=h264"},
        {"HIKVISION", "ISAPI mac", gen("5"), [](C_Cam& c) { return c.MACConnectionString(); }, base + "/ISAPI/getmac"},
        {"HIKVISION", "continuous gen 3", gen("3"), [](C_Cam& c) { return c.PTZContinuous(-20, 0, 5); },
         base + "/continuousptz?camera=1&pan=-20&tilt=0&zoom=5&ptzmode=1"},
        {"HIKVISION", "step stop", noSetup, [](C_Cam& c) { return c.PTZMoveDir(11); },
         base + "/continuousptz?camera=1&pan=0&tilt=0&zoom=0"},
        {"HIKVISION", "click to centre", noSetup, [](C_Cam& c) { return c.PTZMoveTo(); },
         base + "/clicktocenter?camera=1"},
        {"HIKVISION", "position tilt zoom", noSetup, [](C_Cam& c) { return c.PTZMoveTo({}, 5, 7); },
         base + "/setposition?camera=1&tilt=5&zoom=7"},
        {"HIKVISION", "store preset", noSetup, [](C_Cam& c) { return c.PTZSetPreset("3#Gate"); },
         base + "/setpreset?camera=1&id=3&name=Gate"},
        {"HIKVISION", "store preset without id", noSetup, [](C_Cam& c) { return c.PTZSetPreset("Gate"); }, ""},
        {"HIKVISION", "delete preset", noSetup, [](C_Cam& c) { return c.PTZDelPreset("03#Gate"); },
         base + "/delpreset?camera=1&id=3"},
        // The id was sent with the name glued to it ("&id=3#Gate").
        {"HIKVISION", "go to preset", noSetup, [](C_Cam& c) { return c.PTZGotoPreset("3#Gate"); },
         base + "/gotopreset?camera=1&id=3"},
        {"HIKVISION", "output 2 off", noSetup, [](C_Cam& c) { return c.ActivationConnectionString("01OFF"); },
         base + "/setoutput?port=2&state=0"},
        {"HIKVISION", "output lower-case action", noSetup, [](C_Cam& c) { return c.ActivationConnectionString("00on"); }, ""},
        {"HIKVISION", "event stream ISAPI", gen("5"), [](C_Cam& c) { return c.GetMotionDetectionLevel(); },
         base + "/ISAPI/Event/notification/alertStream"},
    });
}

// Streams are profiles counted from 0: 16 is profile 1, and 33 / 16 drops the remainder and gives
// 2. The HTTP port travels in the stream address as httpport, so setPort changes RTSP requests
// too. A snapshot is an H.264 stream here, not a picture address.
TEST(OnvifDriver, RequestStrings)
{
    // Speeds are scaled from 100 to 255 and cut: 40 gives 102, and 1 gives 2 from 2.55. 129 * 255
    // = 32895 is past a signed 16-bit number, so there is no request. The single-axis model, known
    // by its name, keeps pan and drops tilt when both are asked. Presets are names or tokens and
    // are percent-encoded, as a bare & would end the parameter early. Output digits are not
    // shifted: 02 is output 2, where Hikvision adds one.
    quillon_test::runBrandCases({
        {"ONVIF", "h264 profile 1", noSetup, [](C_Cam& c) { return c.H264ConnectionString(16); },
         "rtsp://10.0.0.5:554/onvifvideo?profile=1&forcecodec=h264&httpport=80"},
        {"ONVIF", "mpeg4 multicast", [](C_Cam& c) { c.setPort(8080); }, [](C_Cam& c) { return c.MPEG4ConnectionString(0, false); },
         "rtpm://10.0.0.5:554/onvifvideo?profile=0&httpport=8080"},
        {"ONVIF", "snapshot", noSetup, [](C_Cam& c) { return c.SnapShotString(33); },
         "rtsp://10.0.0.5:554/onvifvideo?profile=2&forcecodec=h264&httpport=80"},
        {"ONVIF", "scaled speeds", noSetup, [](C_Cam& c) { return c.PTZContinuous(100, -100, 1); },
         base + "/continuousptz?camera=1&pan=255&tilt=-255&zoom=2"},
        {"ONVIF", "single-axis head", model("MRV QC836-HD"), [](C_Cam& c) { return c.PTZContinuous(40, -40, 0); },
         base + "/continuousptz?camera=1&pan=102&tilt=0&zoom=0"},
        {"ONVIF", "speed beyond the scale", noSetup, [](C_Cam& c) { return c.PTZContinuous(129, 0, 0); }, ""},
        {"ONVIF", "step home", nm(3), [](C_Cam& c) { return c.PTZMoveDir(4); },
         base + "/continuousptz?camera=3&pan=0&tilt=0"},
        {"ONVIF", "step without direction", noSetup, [](C_Cam& c) { return c.PTZMoveDir(11); }, ""},
        {"ONVIF", "store preset", noSetup, [](C_Cam& c) { return c.PTZSetPreset("Front door"); },
         base + "/setpreset?camera=1&name=Front%20door"},
        {"ONVIF", "go to token", noSetup, [](C_Cam& c) { return c.PTZGotoPreset("tok&1"); },
         base + "/gotopreset?camera=1&token=tok%261"},
        {"ONVIF", "output 2 off", noSetup, [](C_Cam& c) { return c.ActivationConnectionString("02OFF"); },
         base + "/setoutput?output=2&state=0"},
        {"ONVIF", "output xyON", noSetup, [](C_Cam& c) { return c.ActivationConnectionString("xyON"); }, ""},
    });
}

// The driver remembers its last move, because a stop has to repeat that move's code: the same call
// gives nothing on a fresh camera and code=Right after a move to the right. The setup step makes
// the move on the camera the call then uses. Home sends nothing and must not wipe the memory, or
// the stop after it would have no code and the head would keep turning.
TEST(DahuaDriver, RequestStrings)
{
    const QString ptz = base + "/cgi-bin/ptz.cgi?";
    // Speeds run to 8: 100 gives 8 and 50 gives 4. In a diagonal arg1 is the vertical speed and
    // arg2 the horizontal one, so pan -50 with tilt 100 is LeftUp with 8 and 4; a single direction
    // uses arg2. On a new driver head requests name channel 0 while streams name channel 1. A
    // preset number goes into arg2, so a bare name gives no request.
    quillon_test::runBrandCases({
        {"DAHUA", "h264", noSetup, [](C_Cam& c) { return c.H264ConnectionString(33); },
         "rtsp://10.0.0.5:554/cam/realmonitor?channel=1&subtype=2&forcecodec=h264"},
        {"DAHUA", "default stream of channel 2", nm(2), [](C_Cam& c) { return c.SnapShotString(); },
         "rtsp://10.0.0.5:554/cam/realmonitor?channel=2&subtype=0&forcecodec=h264"},
        {"DAHUA", "mpeg4 multicast", noSetup, [](C_Cam& c) { return c.MPEG4ConnectionString(0, false); },
         "rtpm://10.0.0.5:554/cam/realmonitor?channel=1&subtype=0"},
        {"DAHUA", "up on channel 0", noSetup, [](C_Cam& c) { return c.PTZMoveDir(1); },
         ptz + "action=start&channel=0&code=Up&arg1=0&arg2=5&arg3=0"},
        {"DAHUA", "left up", noSetup, [](C_Cam& c) { return c.PTZContinuous(-50, 100, 0); },
         ptz + "action=start&channel=0&code=LeftUp&arg1=8&arg2=4&arg3=0"},
        {"DAHUA", "too fast", noSetup, [](C_Cam& c) { return c.PTZContinuous(5000, 0, 0); }, ""},
        {"DAHUA", "stop with no move before", noSetup, [](C_Cam& c) { return c.PTZContinuous(0, 0, 0); }, ""},
        {"DAHUA", "stop after a move",
         [](C_Cam& c) { c.PTZContinuous(100, 0, 0); }, [](C_Cam& c) { return c.PTZMoveDir(-1); },
         ptz + "action=stop&channel=0&code=Right&arg1=0&arg2=8&arg3=0"},
        // Home has no command: the stop after it still stops the move before.
        {"DAHUA", "stop after home",
         [](C_Cam& c) { c.PTZContinuous(100, 0, 0); c.PTZMoveDir(4); }, [](C_Cam& c) { return c.PTZContinuous(0, 0, 0); },
         ptz + "action=stop&channel=0&code=Right&arg1=0&arg2=8&arg3=0"},
        {"DAHUA", "home", noSetup, [](C_Cam& c) { return c.PTZMoveDir(4); }, ""},
        {"DAHUA", "go to preset", noSetup, [](C_Cam& c) { return c.PTZGotoPreset("3"); },
         ptz + "action=start&channel=0&code=GotoPreset&arg1=0&arg2=3&arg3=0"},
        {"DAHUA", "go to a name", noSetup, [](C_Cam& c) { return c.PTZGotoPreset("Gate"); }, ""},
        {"DAHUA", "clear preset", noSetup, [](C_Cam& c) { return c.PTZDelPreset("3#Gate"); },
         ptz + "action=start&channel=0&code=ClearPreset&arg1=0&arg2=3&arg3=0"},
        {"DAHUA", "backlight channel 2", nm(2), [](C_Cam& c) { return c.BackLightOn(); },
         base + "/cgi-bin/configManager.cgi?action=setConfig&VideoInOptions[2].Backlight=1"},
        {"DAHUA", "model gen 3", gen("3"), [](C_Cam& c) { return c.ModelConectionString(); },
         base + "/api/param.cgi?req=General.Brand.ModelName"},
        {"DAHUA", "model gen 1", gen("1"), [](C_Cam& c) { return c.ModelConectionString(); }, ""},
    });
}

// p_nm picks the stream and no channel appears in the address: 16 gives stream 2, and 255 / 16 =
// 15 gives stream 16. The output rows set the Indigo Pulse model, whose record is looked up
// without a load.
TEST(IndigoVisionDriver, RequestStrings)
{
    quillon_test::ModelDatabase db(frameModels());
    // An absolute move puts an & before its coordinate, so the expected text reads ?&zoom=5.
    const QString ptz = base + "/cgi-bin/com/ptz.cgi?";
    // One backslash, which ends the output command for off; a slash ends it for on.
    const QString b = "\\";
    // The zoom ratio fits a scale of 20: -5 of 10 gives -10. 1 of 100 comes to 0 and is sent as 1,
    // while 2000 of 1 would be 40000, past a signed 16-bit number, and gives no request. A preset
    // name ends at the second #, so 1#a#b stores a. Motion window 0 is written without a number,
    // window 1 as Motion1.
    quillon_test::runBrandCases({
        {"INDIGOVISION", "h264 last stream", noSetup, [](C_Cam& c) { return c.H264ConnectionString(255); },
         "rtsp://10.0.0.5:554/h264_16&forcecodec=h264"},
        {"INDIGOVISION", "H.265", noSetup, [](C_Cam& c) { return c.H265ConnectionString(16); },
         "rtsp://10.0.0.5:554/h265_2&forcecodec=h265"},
        {"INDIGOVISION", "mjpeg", nm(2), [](C_Cam& c) { return c.MJPEGConnectionString(); },
         "rtsp://10.0.0.5:554/jpeg&forcecodec=mjpeg"},
        {"INDIGOVISION", "home", noSetup, [](C_Cam& c) { return c.PTZMoveDir(4); }, ptz + "continuouspantiltmove=home"},
        {"INDIGOVISION", "step without direction", noSetup, [](C_Cam& c) { return c.PTZMoveDir(11); }, ""},
        {"INDIGOVISION", "absolute zoom", noSetup, [](C_Cam& c) { return c.PTZMoveTo({}, {}, 5); }, ptz + "&zoom=5"},
        {"INDIGOVISION", "absolute nothing", noSetup, [](C_Cam& c) { return c.PTZMoveTo(); }, ""},
        {"INDIGOVISION", "zoom ratio", noSetup, [](C_Cam& c) { return c.PTZZoomRel(-5, 10); },
         base + "/cgi-bin/ptz_HD.cgi?zoomratio=-10"},
        {"INDIGOVISION", "zoom ratio at 0", noSetup, [](C_Cam& c) { return c.PTZZoomRel(1, 100); },
         base + "/cgi-bin/ptz_HD.cgi?zoomratio=1"},
        {"INDIGOVISION", "zoom ratio too far", noSetup, [](C_Cam& c) { return c.PTZZoomRel(2000, 1); }, ""},
        {"INDIGOVISION", "store preset", noSetup, [](C_Cam& c) { return c.PTZSetPreset("1#a#b"); },
         base + "/cgi-bin/setpre.cgi?index=1&name=a"},
        {"INDIGOVISION", "go to preset", noSetup, [](C_Cam& c) { return c.PTZGotoPreset("5"); },
         base + "/cgi-bin/gopreset.cgi?num=5"},
        {"INDIGOVISION", "go to no preset", noSetup, [](C_Cam& c) { return c.PTZGotoPreset(""); }, ""},
        {"INDIGOVISION", "output on", model("Indigo Pulse"), [](C_Cam& c) { return c.ActivationConnectionString("00ON"); },
         base + "/cgi-bin/io/output.cgi?action=1:/"},
        // On and off come from the action word; "00ONX" (five characters) was an off.
        {"INDIGOVISION", "output off", model("Indigo Pulse"),
         [](C_Cam& c) { return c.ActivationConnectionString("01OFF"); }, base + "/cgi-bin/io/output.cgi?action=2:" + b},
        {"INDIGOVISION", "alarm pattern code", model("Indigo Pulse"),
         [](C_Cam& c) { return c.ActivationConnectionString("SOS"); }, ""},
        {"INDIGOVISION", "motion window 0", noSetup, [](C_Cam& c) { return c.GetMotionDetectionLevel("0"); },
         base + "/cgi-bin/admin/eventdata.cgi?action=monitor&group=Motion"},
        {"INDIGOVISION", "motion window 1", noSetup, [](C_Cam& c) { return c.GetMotionDetectionLevel("1"); },
         base + "/cgi-bin/admin/eventdata.cgi?action=monitor&group=Motion1"},
    });
}

// Channel and stream both count from 1 in the address, so p_nm 16 on a new driver is VideoInput/1
// with stream 2. The first row sets a user and password to show that they stay out of it.
// Generation 1 tells unicast, rtpu, from multicast, rtpm, and has an HTTP address for MJPEG, where
// a new driver uses RTSP.
TEST(SiquraDriver, RequestStrings)
{
    // A new driver controls the head through cgi-bin scripts, generation 3 through the api. The
    // script has a zoom out, direction 9, but no step up. The zoom ratio is 18 times the share: 14
    // gives 252, and 15 would give 270, past one byte, so there is no request. Generation 3 has no
    // ratio and answers empty even with a divisor of 0.
    quillon_test::runBrandCases({
        {"SIQURA", "h264 with no login", [](C_Cam& c) { c.setUsr("admin"); c.setPwd("pw"); },
         [](C_Cam& c) { return c.H264ConnectionString(16); }, "rtsp://10.0.0.5:554/VideoInput/1/h264/2"},
        {"SIQURA", "gen 1 unicast", gen("1"), [](C_Cam& c) { return c.MPEG4ConnectionString(); },
         "rtpu://10.0.0.5:554/VideoInput/1/mpeg4/1"},
        {"SIQURA", "gen 1 multicast", gen("1"), [](C_Cam& c) { return c.H264ConnectionString(0, false); },
         "rtpm://10.0.0.5:554/VideoInput/1/h264/1"},
        {"SIQURA", "gen 1 mjpeg", gen("1"), [](C_Cam& c) { return c.MJPEGConnectionString(); }, base + "/mjpeg/video.jpg"},
        {"SIQURA", "mjpeg rtsp", nm(3), [](C_Cam& c) { return c.MJPEGConnectionString(); },
         "rtsp://10.0.0.5:554/VideoInput/3/mjpeg/1&forcecodec=mjpeg"},
        {"SIQURA", "cgi zoom out", noSetup, [](C_Cam& c) { return c.PTZMoveDir(9); },
         base + "/cgi-bin/ptz_18x.cgi?continuouszoommove=-10"},
        {"SIQURA", "cgi step up has no command", noSetup, [](C_Cam& c) { return c.PTZMoveDir(1); }, ""},
        {"SIQURA", "api home", gen("3"), [](C_Cam& c) { return c.PTZMoveDir(4); }, base + "/api/ptz.cgi?PTZNumber=1&GoHome-do"},
        {"SIQURA", "api without direction", gen("3"), [](C_Cam& c) { return c.PTZMoveDir(11); }, ""},
        {"SIQURA", "zoom ratio", noSetup, [](C_Cam& c) { return c.PTZZoomRel(14, 1); }, base + "/cgi-bin/ptz_18x.cgi?zoomratio=252"},
        {"SIQURA", "zoom ratio too far", noSetup, [](C_Cam& c) { return c.PTZZoomRel(15, 1); }, ""},
        {"SIQURA", "zoom ratio gen 3", gen("3"), [](C_Cam& c) { return c.PTZZoomRel(1, 0); }, ""},
        {"SIQURA", "preset gen 2", noSetup, [](C_Cam& c) { return c.PTZGotoPreset("4"); },
         base + "/cgi-bin/preset.cgi?function=go&num=4"},
        {"SIQURA", "preset gen 3", gen("3"), [](C_Cam& c) { return c.PTZSetPreset("4"); },
         base + "/api/ptz.cgi?PTZNumber=1&SetPreset=4"},
        {"SIQURA", "backlight gen 4", gen("4"), [](C_Cam& c) { return c.BackLightOn(); }, ""},
        {"SIQURA", "input pin", noSetup, [](C_Cam& c) { return c.IOInputConnectionString(2); },
         base + "/api/events.cgi?InputPin:2=on&Heartbeat=1"},
    });
}

// The channel is sent as it stands, 0 included. The expected streams fit taking the channel off
// before dividing by 16: on channel 2, 18 is stream 1, but 17 is 15 above the channel and stays
// stream 0.
TEST(QihanDriver, RequestStrings)
{
    // Multicast changes the folder as well as the scheme. Filter on is sent as Enable=0, because
    // the parameter is about the change to grey. A step gives an empty text, not an Axis request.
    quillon_test::runBrandCases({
        {"QIHAN", "h264 channel 0", noSetup, [](C_Cam& c) { return c.H264ConnectionString(); },
         "rtsp://10.0.0.5:554/tcp_live/ch0_0&forcecodec=h264"},
        {"QIHAN", "h264 multicast channel 2 stream 1", nm(2), [](C_Cam& c) { return c.H264ConnectionString(18, false); },
         "rtpm://10.0.0.5:554/multicast_live/ch2_1&forcecodec=h264"},
        {"QIHAN", "mjpeg", nm(2), [](C_Cam& c) { return c.MJPEGConnectionString(17); },
         "rtsp://10.0.0.5:554/tcp_live/ch2_0&forcecodec=mjpeg"},
        {"QIHAN", "filter on", noSetup, [](C_Cam& c) { return c.IrCutFilterOn(); },
         base + "/cgi-bin/Param.cgi?Action=SetTimeColor2Grey&Enable=0"},
        {"QIHAN", "restart", noSetup, [](C_Cam& c) { return c.RestartConnectionString(); },
         base + "/cgi-bin/System.cgi?Action=Reboot"},
        {"QIHAN", "no PTZ", noSetup, [](C_Cam& c) { return c.PTZMoveDir(1); }, ""},
    });
}

// The login goes in twice, before the host and as query fields, and the password field differs:
// passwd for streams, pwd for cgi requests. Without a user the ? goes too, so &forcecodec follows
// the path directly. The model query carries the login before the host alone.
TEST(ApexisDriver, RequestStrings)
{
    auto login = [](C_Cam& c) {
        c.setUsr("admin");
        c.setPwd("pw");
    };
    // Contains the login, so it fits rows that use the login step; rows with noSetup build on
    // base.
    const QString cgi = "http://admin:pw@10.0.0.5:80/cgi-bin/";
    // Preset n goes out as cmd n - 1, with type 2 to go there and type 1 to store: 1 is cmd=0 and
    // 5 is cmd=4. Type 0 moves the head, where -2 is a stop but 11 is no direction and gives
    // nothing.
    quillon_test::runBrandCases({
        {"APEXIS", "h264 with login", login, [](C_Cam& c) { return c.H264ConnectionString(16); },
         "rtsp://admin:pw@10.0.0.5:554/live/av1?user=admin&passwd=pw&forcecodec=h264"},
        // Without a user the query carries no empty login fields.
        {"APEXIS", "h264 without login", noSetup, [](C_Cam& c) { return c.H264ConnectionString(); },
         "rtsp://10.0.0.5:554/live/av0&forcecodec=h264"},
        {"APEXIS", "mjpeg", login, [](C_Cam& c) { return c.MJPEGConnectionString(); },
         cgi + "videostream.cgi?user=admin&pwd=pw"},
        {"APEXIS", "snapshot without login", noSetup, [](C_Cam& c) { return c.SnapShotString(); },
         base + "/cgi-bin/video_snapshot.cgi"},
        {"APEXIS", "step up", login, [](C_Cam& c) { return c.PTZMoveDir(1); },
         cgi + "decoder_control.cgi?type=0&cmd=0&user=admin&pwd=pw"},
        {"APEXIS", "stop", noSetup, [](C_Cam& c) { return c.PTZMoveDir(-2); },
         base + "/cgi-bin/decoder_control.cgi?type=0&cmd=10"},
        {"APEXIS", "step without direction", login, [](C_Cam& c) { return c.PTZMoveDir(11); }, ""},
        {"APEXIS", "go to preset 1", login, [](C_Cam& c) { return c.PTZGotoPreset("1"); },
         cgi + "decoder_control.cgi?type=2&cmd=0&user=admin&pwd=pw"},
        {"APEXIS", "store preset 5", noSetup, [](C_Cam& c) { return c.PTZSetPreset("5"); },
         base + "/cgi-bin/decoder_control.cgi?type=1&cmd=4"},
        {"APEXIS", "go to a name", noSetup, [](C_Cam& c) { return c.PTZGotoPreset("Gate"); }, ""},
        {"APEXIS", "mac", login, [](C_Cam& c) { return c.MACConnectionString(); },
         cgi + "get_params.cgi?type=13&user=admin&pwd=pw"},
        {"APEXIS", "model asks no login", login, [](C_Cam& c) { return c.ModelConectionString(); }, cgi + "get_status.cgi"},
    });
}
