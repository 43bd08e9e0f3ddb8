// 3S, Arecont, Canon and Mobotix: one table of request strings per brand.
#include "BrandTestSupport.h"

using namespace mrv::quillon;
using quillon_test::modelLine;
using quillon_test::base;
using quillon_test::gen;
using quillon_test::noSetup;

namespace {

// Records written as field number and value. Field 4 lists the sizes with * between them and ends
// in the default, counted from 1: 320x240*640x480*1280x960*2 means 640x480. A call's size index
// counts from 0, and 255 asks for the default. Field 8 carries the generation. The expected
// strings are worked out from these values, so a changed record changes them too.
std::vector<std::string> firstModels()
{
    return {
        modelLine({{0, "ARECONT"}, {1, "Arecont Two"}, {3, "1"}, {4, "640x480*800x600*1280x1024*1600x1200*2"}}),
        modelLine({{0, "ARECONT"}, {1, "Arecont Quad"}, {3, "4"}, {4, "800x600*1600x1200*2"}, {8, "3"}, {15, "1"}}),
        modelLine({{0, "ARECONT"}, {1, "Arecont H264"}, {3, "1"}, {4, "800x600*1600x1200*2"}, {8, "3"}, {13, "1"}}),
        modelLine({{0, "CANON"}, {1, "Canon Three"}, {3, "1"}, {4, "320x240*640x480*1280x960*2"}, {8, "3"}}),
        modelLine({{0, "CANON"}, {1, "Canon Pulse"}, {3, "1"}, {4, "320x240*1"}, {24, "5"}}),
        modelLine({{0, "MOBOTIX"}, {1, "Mobotix Three"}, {3, "1"}, {4, "640x480*1280x960*2048x1536*2"}, {37, "1"},
                   {38, "1"}}),
        modelLine({{0, "3S"}, {1, "3S SD100"}, {3, "1"}, {4, "640x480*1"}}),
    };
}

// Setup step that selects a model and then loads its record; the model comes first because the
// load goes by it. The pointer m is captured, not the text, so the text must outlive the step, as
// a string literal does.
auto loaded(const char* m)
{
    return [m](C_Cam& c) {
        c.setModel(m);
        c.LoadCfgFromDb();
    };
}
// Setup step for a device with several channels: first the channel the requests name, then how
// many there are. With channel(2, 4) a 3S snapshot asks for camera=2, while a call for channel 5
// is beyond 4 and falls back to camera=1.
auto channel(std::uint8_t nm, std::uint8_t num)
{
    return [nm, num](C_Cam& c) {
        c.setnm(nm);
        c.setnum(num);
    };
}

} // namespace

// A row holds the brand, a title, a setup step, the call and the exact text expected; an empty
// text means there is no request. In p_nm a stream is a step of 16 above the channel, so 18 on
// channel 2 is (18 - 2) / 16 = 1, the second stream. False as second argument asks for multicast,
// and an RTSP port of 0 gives 554.
TEST(ThreeSDriver, RequestStrings)
{
    // Not used by name, but it must live until runBrandCases is done, since setup steps load their
    // models from it.
    quillon_test::ModelDatabase db(firstModels());
    const QString ptz = base + "/ptz.cgi?";
    // The doCmd text is a Pelco-P frame: pan speed 100 goes out as 3F hex, 50 as 25 hex. On camera
    // 1 address and comport are 1, while the model 3S SD100 gets 0 for both. A preset is
    // number#name; storing needs both parts, and 03 is read as 3. The digits of an output code
    // count from 0, so 02ON switches out3.
    quillon_test::runBrandCases({
        {"3S", "snapshot of the own channel", channel(2, 4), [](C_Cam& c) { return c.SnapShotString(); },
         base + "/image.cgi?camera=2&type=single"},
        {"3S", "mjpeg beyond the channels", channel(2, 4), [](C_Cam& c) { return c.MJPEGConnectionString(5); },
         base + "/image.cgi?camera=1&type=motion"},
        {"3S", "h264 second stream", channel(2, 4), [](C_Cam& c) { return c.H264ConnectionString(18); },
         "rhttp://10.0.0.5:80/cam2/h264-1"},
        // The default p_nm asks for the first stream (it gave nothing).
        {"3S", "h264 default", channel(2, 4), [](C_Cam& c) { return c.H264ConnectionString(); },
         "rhttp://10.0.0.5:80/cam2/h264"},
        {"3S", "mpeg4 multicast, port 0", [](C_Cam& c) { c.setnm(2); c.setRTSPPort(0); },
         [](C_Cam& c) { return c.MPEG4ConnectionString(2, false); }, "rtpm://10.0.0.5:554/cam2/mpeg4/multicast"},
        {"3S", "brand query gen 1", noSetup, [](C_Cam& c) { return c.BrandConectionString(); },
         base + "/axis-cgi/admin/getparam.cgi?root.BRAND.BRAND"},
        {"3S", "video status gen 1", noSetup, [](C_Cam& c) { return c.CheckVideoStatus(); }, ""},
        {"3S", "motion", channel(2, 1), [](C_Cam& c) { return c.GetMotionDetectionLevel("x"); },
         base + "/eventdata.cgi?camera=2&refreshtime=1000&type=md&format=status"},
        {"3S", "continuous right", [](C_Cam& c) { c.setnm(1); }, [](C_Cam& c) { return c.PTZContinuous(100, 0, 0); },
         ptz + "Autofocus=on&Autoiris=on&camera=1&doCmd=A00100023F00AF33&comport=1"},
        {"3S", "continuous serial head", [](C_Cam& c) { c.setnm(1); c.setModel("3S SD100"); },
         [](C_Cam& c) { return c.PTZContinuous(100, 0, 0); },
         ptz + "Autofocus=on&Autoiris=on&camera=1&doCmd=A00000023F00AF32&comport=0"},
        {"3S", "continuous left up", [](C_Cam& c) { c.setnm(2); }, [](C_Cam& c) { return c.PTZContinuous(-50, 50, 0); },
         ptz + "Autofocus=on&Autoiris=on&camera=2&doCmd=A002000C2525AF01&comport=1"},
        {"3S", "continuous too fast", noSetup, [](C_Cam& c) { return c.PTZContinuous(386, 0, 0); }, ""},
        {"3S", "step home", noSetup, [](C_Cam& c) { return c.PTZMoveDir(4); },
         ptz + "speed=80&Autofocus=on&Autoiris=on&camera=1&con_move=home"},
        {"3S", "absolute", noSetup, [](C_Cam& c) { return c.PTZMoveTo(10, {}, 5); }, ptz + "speed=100&camera=1&pan=10"},
        {"3S", "store preset", noSetup, [](C_Cam& c) { return c.PTZSetPreset("3#Door"); },
         base + "/ptzconfig.cgi?camera=1&serverpresetname=Door&devicepresetno=3&home=no"},
        {"3S", "store preset without name", noSetup, [](C_Cam& c) { return c.PTZSetPreset("Door"); }, ""},
        {"3S", "remove preset", noSetup, [](C_Cam& c) { return c.PTZDelPreset("03#Door"); },
         base + "/param.cgi?action=remove&camera=1&group=PTZ.PresetPos.P3.Pos"},
        {"3S", "go to a name", noSetup, [](C_Cam& c) { return c.PTZGotoPreset("Door"); }, ""},
        {"3S", "output 3 on", noSetup, [](C_Cam& c) { return c.ActivationConnectionString("02ON"); },
         base + "/portctrl.cgi?action=update&out3=1"},
        // "SOS" used to switch output 1 off.
        {"3S", "alarm pattern code", noSetup, [](C_Cam& c) { return c.ActivationConnectionString("SOS"); }, ""},
        {"3S", "audio as Axis", noSetup, [](C_Cam& c) { return c.AudioReceiveString(); },
         base + "/axis-cgi/audio/receive.cgi"},
        {"3S", "clock query gen 1", noSetup, [](C_Cam& c) { return c.GetDateAndTime(); },
         base + "/axis-cgi/admin/getparam.cgi?root.System.ServerDate&root.System.ServerTime"},
        {"3S", "zoom bar", noSetup, [](C_Cam& c) { return c.PTZZoomRel(1, 2); }, ""},
    });
}

// The window is centred on the sensor, taken as the largest size of the record. A size up to half
// the sensor means res=half with the window in full sensor pixels: 640x480 on 1600x1200 doubles to
// 1280x960, so x0 = (1600 - 1280) / 2 = 160 and y0 = (1200 - 960) / 2 = 120. 1280x1024 is over
// half and stays res=full, with y0 = (1200 - 1024) / 2 = 88.
TEST(ArecontDriver, RequestStrings)
{
    quillon_test::ModelDatabase db(firstModels());
    // In generation 3 the streams of the record decide what a snapshot is: Arecont Quad takes an
    // MJPEG request, Arecont H264 an RTSP one. A p_nm of 0 means the driver's own channel, 2 in
    // those rows, while 3 asks for mjpeg3. With no model loaded the window is all zeros and MJPEG
    // has no request.
    quillon_test::runBrandCases({
        {"ARECONT", "new driver: no streams", noSetup, [](C_Cam& c) { return c.MJPEGConnectionString(); }, ""},
        {"ARECONT", "new driver: image", noSetup, [](C_Cam& c) { return c.SnapShotString(); },
         base + "/image?res=full&quality=10&x0=0&y0=0&x1=0&y1=0"},
        {"ARECONT", "half of the sensor", loaded("Arecont Two"), [](C_Cam& c) { return c.MJPEGConnectionString(0, 0, 30); },
         base + "/mjpeg?res=half&quality=10&fps=30&x0=160&y0=120&x1=1440&y1=1080"},
        {"ARECONT", "exactly half", loaded("Arecont Two"), [](C_Cam& c) { return c.SnapShotString(0, 255); },
         base + "/image?res=half&quality=10&x0=0&y0=0&x1=1600&y1=1200"},
        {"ARECONT", "full", loaded("Arecont Two"), [](C_Cam& c) { return c.SnapShotString(0, 2, 0); },
         base + "/image?res=full&quality=20&x0=160&y0=88&x1=1440&y1=1112"},
        // The quality went to -30 for the largest p_comp.
        {"ARECONT", "quality held to the camera's range", loaded("Arecont Two"),
         [](C_Cam& c) { return c.SnapShotString(0, 3, 255); }, base + "/image?res=full&quality=0&x0=0&y0=0&x1=1600&y1=1200"},
        {"ARECONT", "h264 gen 2", loaded("Arecont Two"), [](C_Cam& c) { return c.H264ConnectionString(0, false, 255, 30, 0); },
         "rtpm://10.0.0.5:554/h264.sdp?res=full&fps=30&qp=16&forcecodec=h264"},
        {"ARECONT", "mjpeg gen 3 channel", [](C_Cam& c) { c.setModel("Arecont Quad"); c.LoadCfgFromDb(); c.setnm(2); },
         [](C_Cam& c) { return c.MJPEGConnectionString(3, 0); },
         base + "/mjpeg3?res=half&quality=10&fps=25&x0=0&y0=0&x1=1600&y1=1200"},
        {"ARECONT", "image gen 3 by MJPEG", [](C_Cam& c) { c.setModel("Arecont Quad"); c.LoadCfgFromDb(); c.setnm(2); },
         [](C_Cam& c) { return c.SnapShotString(0, 0); },
         base + "/mjpeg2?res=half&quality=10&fps=25&x0=0&y0=0&x1=1600&y1=1200"},
        {"ARECONT", "image gen 3 by H.264", loaded("Arecont H264"), [](C_Cam& c) { return c.SnapShotString(); },
         "rtsp://10.0.0.5:554/h264.sdp1?res=full&fps=25&qp=27&forcecodec=h264"},
        {"ARECONT", "make", noSetup, [](C_Cam& c) { return c.BrandConectionString(); }, base + "/get?make"},
        {"ARECONT", "night", noSetup, [](C_Cam& c) { return c.IrCutFilterOff(); }, base + "/set?daynight=night"},
    });
}

// The generation picks the form of the request, and a new driver starts at 2. In the generation 2
// MJPEG row setBrandConectionString comes after LoadCfgFromDb, because the record brings in 3.
// Generation 3 sends the frame rate times 1000, and 33000 is past a signed 16-bit number, so the
// product needs a wider type.
TEST(CanonDriver, RequestStrings)
{
    quillon_test::ModelDatabase db(firstModels());
    const QString wv = base + "/-wvhttp-01-";
    // Speeds go out times 100: -50 becomes pan=left with 5000, and 328 would be 32800, beyond
    // 32767, so there is no request. The on-screen move uses a scale of 200: 3 of 400 is 1.5,
    // rounded to the even 2, and -25 of 100 is -50. An empty {} is a coordinate not given, which
    // is left out and not sent as 0.
    quillon_test::runBrandCases({
        {"CANON", "snapshot gen 2", noSetup, [](C_Cam& c) { return c.SnapShotString(); }, wv + "/GetOneShot"},
        {"CANON", "snapshot gen 3 sized", loaded("Canon Three"), [](C_Cam& c) { return c.SnapShotString(0, 1); },
         wv + "/image.cgi?v=jpg:640x480"},
        {"CANON", "mjpeg gen 2 default size", [](C_Cam& c) { c.setModel("Canon Three"); c.LoadCfgFromDb(); c.setBrandConectionString("2"); },
         [](C_Cam& c) { return c.MJPEGConnectionString(); }, wv + "/GetOneShot?frame_count=no_limit&image_size=640x480"},
        {"CANON", "mjpeg gen 3 at 32 fps", loaded("Canon Three"), [](C_Cam& c) { return c.MJPEGConnectionString(0, 255, 32); },
         wv + "/video.cgi?v=jpg:640x480::32000"},
        // The rate was computed in 16 bits, so 33 fps and more gave nothing.
        {"CANON", "mjpeg gen 3 at 33 fps", loaded("Canon Three"), [](C_Cam& c) { return c.MJPEGConnectionString(0, 255, 33); },
         wv + "/video.cgi?v=jpg:640x480::33000"},
        {"CANON", "mjpeg without a default", gen("3"), [](C_Cam& c) { return c.MJPEGConnectionString(); }, ""},
        {"CANON", "h264 second stream", [](C_Cam& c) { c.setnm(1); c.setUsr("u"); },
         [](C_Cam& c) { return c.H264ConnectionString(17); }, "rtsp://10.0.0.5:554/rtpstream/config2?forcecodec=h264"},
        {"CANON", "h264 default of channel 1", [](C_Cam& c) { c.setnm(1); },
         [](C_Cam& c) { return c.H264ConnectionString(); }, "rtsp://10.0.0.5:554/rtpstream/config1?forcecodec=h264"},
        {"CANON", "profile multicast", channel(0, 4), [](C_Cam& c) { return c.VideoByProfileConnectionString(2, false, "p1"); },
         "rtpm://10.0.0.5/mpeg4/2/media.amp?streamprofile=p1"},
        {"CANON", "mac gen 2", noSetup, [](C_Cam& c) { return c.MACConnectionString(); },
         base + "/cgi-bin/admin/getparam.cgi?root.Network.MacAddress"},
        {"CANON", "continuous gen 3", gen("3"), [](C_Cam& c) { return c.PTZContinuous(-50, 20, 0); },
         wv + "/control.cgi?pan=left&tilt=up&pan.speed.dir=5000&tilt.speed.dir=2000"},
        {"CANON", "continuous too fast", gen("3"), [](C_Cam& c) { return c.PTZContinuous(328, 0, 0); }, ""},
        {"CANON", "continuous gen 2", noSetup, [](C_Cam& c) { return c.PTZContinuous(1, 0, 0); }, ""},
        {"CANON", "step gen 2", noSetup, [](C_Cam& c) { return c.PTZMoveDir(4); }, wv + "/OperateCamera?p=0&t=0"},
        {"CANON", "step gen 3", gen("3"), [](C_Cam& c) { return c.PTZMoveDir(-1); }, wv + "/control.cgi?pan=stop&tilt=stop"},
        {"CANON", "absolute gen 2 tilt", noSetup, [](C_Cam& c) { return c.PTZMoveTo({}, 10); }, wv + "/OperateCamera?&tilt=10"},
        {"CANON", "absolute gen 3", gen("3"), [](C_Cam& c) { return c.PTZMoveTo(100, -20, 300); },
         wv + "/control.cgi?1&pan=100&tilt=-20&zoom=300"},
        {"CANON", "on screen", noSetup, [](C_Cam& c) { return c.PTZMoveRel(3, -25, 400, 100); },
         wv + "/OperateCameraOnScreen?pan=2&tilt=-50"},
        // The model records hold no zoom range: no point of the bar to go to.
        {"CANON", "zoom bar without a range", noSetup, [](C_Cam& c) { return c.PTZZoomRel(25, 100); }, ""},
        {"CANON", "output gen 3", gen("3"), [](C_Cam& c) { return c.ActivationConnectionString("01ON"); },
         wv + "/control.cgi?o.2=1"},
        {"CANON", "output gen 2", loaded("Canon Pulse"), [](C_Cam& c) { return c.ActivationConnectionString("01ON"); },
         base + "/cgi-bin/io/output.cgi?action=1:/5\\5\\5\\5\\5\\5\\5\\"},
        // "xxON" switched output 1, "01on" output 2 off.
        {"CANON", "output letters", gen("3"), [](C_Cam& c) { return c.ActivationConnectionString("xxON"); }, ""},
        {"CANON", "input gen 2", noSetup, [](C_Cam& c) { return c.IOInputConnectionString(1); },
         base + "/cgi-bin/io/input.cgi?check=1"},
        {"CANON", "day/night gen 2", noSetup, [](C_Cam& c) { return c.IrCutFilterOn(); }, ""},
        {"CANON", "clock gen 1", gen("1"), [](C_Cam& c) { return c.GetDateAndTime(); },
         base + "/cgi-bin/admin/getparam.cgi?root.System.ServerDate&root.System.ServerTime"},
    });
}

// Quality is 100 - p_comp, held at 0 from below: 0 gives 100 and 120 gives 0. A size index past
// the three sizes of the record drops the size and still asks for a picture, but without a default
// size to fall back on there is no request.
TEST(MobotixDriver, RequestStrings)
{
    quillon_test::ModelDatabase db(firstModels());
    // Outputs are a bit mask and the code counts from 0, so 01ON is 1 << 1 = 2 and 03OFF is 1 << 3
    // = 8. Zoom is a share of 4000: -1 of 3 gives -1333. Through the relay the request goes to the
    // remote address and port and carries the camera's own address behind URL=.
    quillon_test::runBrandCases({
        {"MOBOTIX", "mjpeg", noSetup, [](C_Cam& c) { return c.MJPEGConnectionString(0, 255, 0); },
         base + "/control/faststream.jpg?stream=full&fps=0"},
        {"MOBOTIX", "mxpeg via relay", [](C_Cam& c) { c.setRemoteIP("192.168.1.9"); c.setRemotePortProxy(901); c.setUseProxy(true); },
         [](C_Cam& c) { return c.MxPEGConnectionString(); },
         "rhttp://192.168.1.9:901/query.cgi?pwd=&URL=http://10.0.0.5:80/control/faststream.jpg?stream=MxPEG"
         "&iframerefresh=2&noaudio&fps=25"},
        {"MOBOTIX", "snapshot default size", loaded("Mobotix Three"), [](C_Cam& c) { return c.SnapShotString(); },
         base + "/cgi-bin/image.jpg?size=1280x960&quality=50"},
        {"MOBOTIX", "snapshot beyond the list", loaded("Mobotix Three"), [](C_Cam& c) { return c.SnapShotString(0, 3, 0); },
         base + "/cgi-bin/image.jpg?quality=100"},
        // 100 - 120 went out as quality -20.
        {"MOBOTIX", "quality held to the camera's range", loaded("Mobotix Three"),
         [](C_Cam& c) { return c.SnapShotString(0, 0, 120); }, base + "/cgi-bin/image.jpg?size=640x480&quality=0"},
        {"MOBOTIX", "snapshot without a default", noSetup, [](C_Cam& c) { return c.SnapShotString(); }, ""},
        {"MOBOTIX", "home", noSetup, [](C_Cam& c) { return c.PTZMoveDir(4); }, base + "/control/click.cgi?moverel&center=yes"},
        {"MOBOTIX", "zoom a third", noSetup, [](C_Cam& c) { return c.PTZZoomRel(-1, 3); }, base + "/control/click.cgi?zoom=-1333"},
        {"MOBOTIX", "output 2 high", noSetup, [](C_Cam& c) { return c.ActivationConnectionString("01ON"); },
         base + "/control/rcontrol?action=sigouthigh&outmask=2"},
        {"MOBOTIX", "output 4 low", noSetup, [](C_Cam& c) { return c.ActivationConnectionString("03OFF"); },
         base + "/control/rcontrol?action=sigoutlow&outmask=8"},
        {"MOBOTIX", "alarm pattern code", noSetup, [](C_Cam& c) { return c.ActivationConnectionString("SOS"); }, ""},
        {"MOBOTIX", "position of channel 1", noSetup, [](C_Cam& c) { return c.PTZPositionConnectionString(); },
         base + "/axis-cgi/com/ptz.cgi?query=position&camera=1"},
        {"MOBOTIX", "clock gen 1", noSetup, [](C_Cam& c) { return c.GetDateAndTime(); },
         base + "/axis-cgi/admin/getparam.cgi?root.System.ServerDate&root.System.ServerTime"},
        {"MOBOTIX", "IR light even without one", noSetup, [](C_Cam& c) { return c.IrLightOn(); },
         base + "/control/rcontrol?action=irledson"},
    });
}

// Works on one C_Cam without the table, because what earlier calls leave behind matters here.
TEST(MobotixDriver, FilterFollowsTheModelRecordAndLightIsNever)
{
    quillon_test::ModelDatabase db(firstModels());
    C_Cam cam;
    cam.setBrand("MOBOTIX");
    EXPECT_FALSE(cam.IrCutFilter());
    cam.setModel("Mobotix Three");
    EXPECT_TRUE(cam.IrCutFilter()) << "without LoadCfgFromDb";
    // The setter does not override the record: the answer stays true.
    cam.setIrCutFilter(false);
    EXPECT_TRUE(cam.IrCutFilter());
    // 0 is success. Asserted, so that the light check below runs on a camera with its record
    // loaded.
    ASSERT_EQ(cam.LoadCfgFromDb(), 0);
    cam.setIrLight(true);
    EXPECT_FALSE(cam.IrLight());
}
