// Axis PTZ, presets, I/O, audio, clock, image controls and edge buffers.
#include "TestSupport.h"

#include "Quillon/C_Axis.h"
#include "Quillon/C_Cam.h"

#include <functional>

using namespace mrv::quillon;

namespace {

struct Case {
    const char* what;
    std::function<void(C_Cam&)> setup;
    std::function<QVariant(C_Cam&)> call;
    QVariant expected;
};

void none(C_Cam&) {}

void run(const std::vector<Case>& cases)
{
    quillon_test::ModelDatabase db(quillon_test::standardModels());
    for (const Case& c : cases) {
        C_Cam cam;
        cam.setBrand("AXIS");
        cam.setip("10.0.0.5");
        c.setup(cam);
        const QVariant got = c.call(cam);
        EXPECT_EQ(got.toString(), c.expected.toString()) << c.what;
        EXPECT_EQ(got.isValid(), c.expected.isValid()) << c.what;
    }
}

const QString kPtz = "http://10.0.0.5:80/axis-cgi/com/ptz.cgi?";
const QString b = "\\";

} // namespace

TEST(AxisPtz, MovesAndPresets)
{
    auto nm2 = [](C_Cam& c) { c.setnm(2); };
    auto user = [](C_Cam& c) {
        c.setUsr("root");
        c.setPwd("pw");
    };
    run({
        {"home", none, [](C_Cam& c) { return c.PTZMoveDir(4); }, kPtz + "speed=100&camera=1&move=home"},
        {"home with user", user, [](C_Cam& c) { return c.PTZMoveDir(4); },
         "http://root:pw@10.0.0.5:80/axis-cgi/com/ptz.cgi?speed=100&camera=1&move=home"},
        {"up-left on channel 2", nm2, [](C_Cam& c) { return c.PTZMoveDir(0); },
         kPtz + "speed=100&camera=2&move=upleft"},
        {"down-right", none, [](C_Cam& c) { return c.PTZMoveDir(8); }, kPtz + "speed=100&camera=1&move=downright"},
        {"zoom out", none, [](C_Cam& c) { return c.PTZMoveDir(9); },
         kPtz + "speed=100&camera=1&continuouszoommove=-100"},
        {"zoom in", none, [](C_Cam& c) { return c.PTZMoveDir(10); },
         kPtz + "speed=100&camera=1&continuouszoommove=100"},
        {"stop zoom", none, [](C_Cam& c) { return c.PTZMoveDir(-2); },
         kPtz + "speed=100&camera=1&continuouszoommove=0"},
        // Steps end by themselves: nothing to send.
        {"stop moving", none, [](C_Cam& c) { return c.PTZMoveDir(-1); }, QVariant()},
        {"unknown code", none, [](C_Cam& c) { return c.PTZMoveDir(11); }, QVariant()},
        {"move to tilt only", none, [](C_Cam& c) { return c.PTZMoveTo({}, -12.5); },
         kPtz + "speed=100&camera=1&tilt=-12.5"},
        {"move to all", nm2, [](C_Cam& c) { return c.PTZMoveTo(10, 20, 3000); },
         kPtz + "speed=100&camera=2&pan=10&tilt=20&zoom=3000"},
        {"move to nothing", none, [](C_Cam& c) { return c.PTZMoveTo(); }, kPtz + "speed=100&camera=1"},
        {"continuous", none, [](C_Cam& c) { return c.PTZContinuous(-50, 20, 0); },
         kPtz + "camera=1&continuouspantiltmove=-50,20&continuouszoommove=0"},
        {"click to centre", none, [](C_Cam& c) { return c.PTZMoveRel(100, 80, 640, 480); },
         kPtz + "speed=100&camera=1&imagewidth=640&imageheight=480&center=100,80"},
        {"zoom bar half", none, [](C_Cam& c) { return c.PTZZoomRel(50, 100); },
         kPtz + "speed=100&camera=1&zoom=4999&imagerotation=0"},
        {"zoom bar end", none, [](C_Cam& c) { return c.PTZZoomRel(100, 100); },
         kPtz + "speed=100&camera=1&zoom=9999&imagerotation=0"},
        {"zoom bar start", none, [](C_Cam& c) { return c.PTZZoomRel(0, 100); },
         kPtz + "speed=100&camera=1&zoom=0&imagerotation=0"},
        {"zoom bar negative", none, [](C_Cam& c) { return c.PTZZoomRel(-1, 20000); },
         kPtz + "speed=100&camera=1&zoom=0&imagerotation=0"},
        {"zoom bar beyond", none, [](C_Cam& c) { return c.PTZZoomRel(200, 100); },
         kPtz + "speed=100&camera=1&zoom=19998&imagerotation=0"},
        {"zoom bar of length 0", none, [](C_Cam& c) { return c.PTZZoomRel(0, 0); }, QString()},
        {"bars without lengths", none, [](C_Cam& c) { return c.PTZMoveRelBar(0, 0, 10.5f, 11.5f); },
         kPtz + "speed=100&camera=1&barcoord=10,12"},
        {"bars", none, [](C_Cam& c) { return c.PTZMoveRelBar(200, 150, 20, 30); },
         kPtz + "speed=100&camera=1&panbar=200,horisontal&tiltbar=150,vertical&barcoord=20,30"},
        {"bar beyond 16 bits", none, [](C_Cam& c) { return c.PTZMoveRelBar(1, 1, 40000.0f, 0); }, QString()},
        {"go to preset", none, [](C_Cam& c) { return c.PTZGotoPreset("Door 1"); },
         kPtz + "speed=100&camera=1&gotoserverpresetname=Door%201"},
        {"preset name cannot add items", none, [](C_Cam& c) { return c.PTZSetPreset("a&move=home"); },
         kPtz + "camera=1&setserverpresetname=a%26move%3Dhome"},
        {"delete preset", nm2, [](C_Cam& c) { return c.PTZDelPreset("P"); },
         kPtz + "camera=2&removeserverpresetname=P"},
        {"list presets", none, [](C_Cam& c) { return c.PTZGetPresets(); }, kPtz + "camera=1&query=presetposcam"},
        {"preset by number", none, [](C_Cam& c) { return c.PTZGetPresetsName(3); }, QString("")},
        {"release", none, [](C_Cam& c) { return c.ReleaseControl(); }, QVariant()},
        {"position", nm2, [](C_Cam& c) { return c.PTZPositionConnectionString(); },
         kPtz + "query=position&camera=2"},
        {"control gen 2", none, [](C_Cam& c) { return c.PTZControlConnectionString(); },
         "http://10.0.0.5:80/axis-cgi/admin/param.cgi?action=list&group=root.Layout.ptzControlsEnabled"},
        {"control gen 1", [](C_Cam& c) { c.setBrandConectionString("1"); },
         [](C_Cam& c) { return c.PTZControlConnectionString(); },
         "http://10.0.0.5:80/axis-cgi/admin/getparam.cgi?root.Layout.ptzControlsEnabled"},
        {"home lock", none, [](C_Cam& c) { return c.MoveToHomeDLock(); },
         "http://10.0.0.5:80/cgi-bin/recordings/captureptz.cgi"},
    });
}

TEST(AxisControls, OutputsInputsAudioAndLights)
{
    const QString out = "http://10.0.0.5:80/axis-cgi/io/output.cgi?action=1:";
    auto model = [](const char* m) {
        return [m](C_Cam& c) {
            c.setModel(m);
            c.LoadCfgFromDb();
        };
    };
    auto gen = [](const char* g) { return [g](C_Cam& c) { c.setBrandConectionString(g); }; };
    auto ptz = [](C_Cam& c) { c.setPTZ(true); };
    run({
        {"on", model("Cam Two"), [](C_Cam& c) { return c.ActivationConnectionString("00ON"); }, out + "/"},
        {"off", model("Cam Two"), [](C_Cam& c) { return c.ActivationConnectionString("00OFF"); }, out + b},
        {"one pulse", model("Cam Two"), [](C_Cam& c) { return c.ActivationConnectionString("01ON"); },
         out + "/500" + (b + "500").repeated(6) + b},
        {"pulse pattern 3", model("Cam Two"), [](C_Cam& c) { return c.ActivationConnectionString("01OFF"); },
         out + "/500" + (b + "500").repeated(5) + "/500" + b},
        {"sos", model("Cam Two"), [](C_Cam& c) { return c.ActivationConnectionString("SOS"); },
         out + "/500/500" + (b + "500").repeated(3) + "/500" + b + "500" + b},
        {"inverted on", model("Inverted"), [](C_Cam& c) { return c.ActivationConnectionString("00ON"); }, out + b},
        {"lower-case sos", model("Cam Two"), [](C_Cam& c) { return c.ActivationConnectionString("sos"); },
         QString()},
        {"negative number", model("Cam Two"), [](C_Cam& c) { return c.ActivationConnectionString("-1ON"); },
         QString()},
        {"last pattern", model("Cam Two"), [](C_Cam& c) { return c.ActivationConnectionString("32OFF"); },
         out + "/500" + QString("/500").repeated(6) + b},
        // Six pulses carry no more patterns: 33ON would pulse as 17ON.
        {"no pattern 33ON", model("Cam Two"), [](C_Cam& c) { return c.ActivationConnectionString("33ON"); },
         QString()},
        {"no pattern 35ON", model("Cam Two"), [](C_Cam& c) { return c.ActivationConnectionString("35ON"); },
         QString()},
        {"read output", none, [](C_Cam& c) { return c.IOOutputConnectionString(1); },
         "http://10.0.0.5:80/axis-cgi/io/output.cgi?check=1"},
        {"read input", none, [](C_Cam& c) { return c.IOInputConnectionString(0); },
         "http://10.0.0.5:80/axis-cgi/io/input.cgi?check=0"},
        {"audio enabled", none, [](C_Cam& c) { return c.AudioEnabled(); },
         "http://10.0.0.5:80/axis-cgi/admin/param.cgi?action=list&group=Comport.OperationMode"},
        {"audio enabled gen 1", gen("1"), [](C_Cam& c) { return c.AudioEnabled(); },
         "http://10.0.0.5:80/axis-cgi/admin/getparam.cgi?Comport.OperationMode"},
        {"audio parameters", none, [](C_Cam& c) { return c.AudioParameterString(); },
         "http://10.0.0.5:80/axis-cgi/audio/getparam.cgi"},
        {"audio receive", none, [](C_Cam& c) { return c.AudioReceiveString(); },
         "http://10.0.0.5:80/axis-cgi/audio/receive.cgi"},
        {"audio transmit", none, [](C_Cam& c) { return c.AudioTransmitString(); },
         "http://10.0.0.5:80/axis-cgi/audio/transmit.cgi"},
        {"audio level 0", none, [](C_Cam& c) { return c.AudioConnectionTypeString(0); }, "UNLIMITED"},
        {"audio level 1", none, [](C_Cam& c) { return c.AudioConnectionTypeString(1); }, "LOW"},
        {"audio level 2", none, [](C_Cam& c) { return c.AudioConnectionTypeString(2); }, "MEDIUM"},
        {"audio level 3", none, [](C_Cam& c) { return c.AudioConnectionTypeString(3); }, "HIGH"},
        {"audio level 7", none, [](C_Cam& c) { return c.AudioConnectionTypeString(7); }, "UNLIMITED"},
        {"get clock", none, [](C_Cam& c) { return c.GetDateAndTime(); },
         "http://10.0.0.5:80/axis-cgi/admin/date.cgi?action=get"},
        {"get clock gen 1", gen("1"), [](C_Cam& c) { return c.GetDateAndTime(); },
         "http://10.0.0.5:80/axis-cgi/admin/getparam.cgi?root.System.ServerDate&root.System.ServerTime"},
        {"ir light on", none, [](C_Cam& c) { return c.IrLightOn(); },
         "http://10.0.0.5:80/axis-cgi/com/ptz.cgi?auxiliary=irlamplimiton:30m"},
        {"ir light off", none, [](C_Cam& c) { return c.IrLightOff(); },
         "http://10.0.0.5:80/axis-cgi/com/ptz.cgi?auxiliary=irlampoff"},
        {"ir light on gen 3", model("Gen Three"), [](C_Cam& c) { return c.IrLightOn(); },
         "http://10.0.0.5:80/axis-cgi/io/lightcontrol.cgi?action=L1:-100"},
        {"ir light off gen 3", model("Gen Three"), [](C_Cam& c) { return c.IrLightOff(); },
         "http://10.0.0.5:80/axis-cgi/io/lightcontrol.cgi?action=L1:-0"},
        {"ir cut on", none, [](C_Cam& c) { return c.IrCutFilterOn(); },
         "http://10.0.0.5:80/axis-cgi/operator/param.cgi?action=update&root.ImageSource.I0.DayNight.IrCutFilter=yes"},
        {"ir cut off head", ptz, [](C_Cam& c) { return c.IrCutFilterOff(); },
         "http://10.0.0.5:80/axis-cgi/com/ptz.cgi?ircutfilter=off"},
        {"ir cut on head", model("Quad"), [](C_Cam& c) { return c.IrCutFilterOn(); },
         "http://10.0.0.5:80/axis-cgi/com/ptz.cgi?ircutfilter=on"},
        {"backlight on head", ptz, [](C_Cam& c) { return c.BackLightOn(); },
         "http://10.0.0.5:80/axis-cgi/com/ptz.cgi?camera=1&backlight=on"},
        {"backlight off", none, [](C_Cam& c) { return c.BackLightOff(); },
         "http://10.0.0.5:80/axis-cgi/operator/param.cgi?action=update&root.ImageSource.I0.Sensor."
         "BacklightCompensation=no"},
    });
}

TEST(AxisControls, SetClockWritesTheLocalWallClock)
{
    C_Axis::setLocalClock([] { return QDateTime(QDate(2024, 2, 3), QTime(9, 5, 7)); });
    C_Axis d;
    d.setip("10.0.0.5");
    EXPECT_EQ(d.SetDateAndTime(), "http://10.0.0.5:80/axis-cgi/admin/date.cgi?action=set&year=2024&month=02&day=03"
                                  "&hour=09&minute=05&second=07");
    d.setBrandConectionString("1");
    EXPECT_EQ(d.SetDateAndTime(), "http://10.0.0.5:80/this_server/ServerManager.srv?System_Date=2024-02-03"
                                  "&System_Time=09:05:07&servermanager_do=set_time");
    C_Axis::setLocalClock({});
}

TEST(AxisBuffers, StartStopResetAndImages)
{
    const QString cmd = "http://10.0.0.5:80/axis-cgi/buffer/command.cgi?";
    auto nm3 = [](C_Cam& c) { c.setnm(3); };
    run({
        {"start defaults", none, [](C_Cam& c) { return c.StartBuffer("alarm1"); },
         cmd + "do=start&buffername=alarm1&uri=ftp://jpg/0/image.jpg"},
        {"start timings", none, [](C_Cam& c) { return c.StartBuffer("alarm1", "", 10, -1, 0, 5); },
         cmd + "do=start&buffername=alarm1&prealarm=10&predelay=0&postdelay=5&uri=ftp://jpg/0/image.jpg"},
        {"start other negative", none, [](C_Cam& c) { return c.StartBuffer("b", "", -2); },
         cmd + "do=start&buffername=b&prealarm=-2&uri=ftp://jpg/0/image.jpg"},
        {"start uri trimmed", none, [](C_Cam& c) { return c.StartBuffer("b", "  ftp://10.0.0.9/a.jpg  "); },
         cmd + "do=start&buffername=b&uri=ftp%3A%2F%2F10.0.0.9%2Fa.jpg"},
        {"uri cannot add a command", none, [](C_Cam& c) { return c.StartBuffer("b", "ftp://h/a.jpg&do=reset"); },
         cmd + "do=start&buffername=b&uri=ftp%3A%2F%2Fh%2Fa.jpg%26do%3Dreset"},
        {"start blank uri", nm3, [](C_Cam& c) { return c.StartBuffer("b", "   "); },
         cmd + "do=start&buffername=b&uri=ftp://jpg/3/image.jpg"},
        {"buffer name encoded", none, [](C_Cam& c) { return c.StopBuffer("x&do=reset"); },
         cmd + "do=stop&buffername=x%26do%3Dreset"},
        {"stop empty name", none, [](C_Cam& c) { return c.StopBuffer(""); }, cmd + "do=stop&buffername="},
        {"reset", none, [](C_Cam& c) { return c.ResetBuffer("alarm1"); }, cmd + "do=reset&buffername=alarm1"},
        {"all images", none, [](C_Cam& c) { return c.GetBufferImage("alarm1"); },
         cmd + "do=get&buffername=alarm1&range=all"},
        {"one image", none, [](C_Cam& c) { return c.GetBufferImage("alarm1", 12); },
         cmd + "do=get&buffername=alarm1&index=12"},
        {"index 0 as text", none, [](C_Cam& c) { return c.GetBufferImage("alarm1", QString("0")); },
         cmd + "do=get&buffername=alarm1&range=all"},
    });
}
