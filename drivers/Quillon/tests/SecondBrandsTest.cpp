// Vivotek, D-Link, Equitel, LiLin, Panasonic, Samsung, ACTi and Bosch: one
// table of request strings per brand, and what their template settings add.
#include "BrandTestSupport.h"

#include "Quillon/C_ACTi.h"
#include "Quillon/C_Samsung.h"

#include <QTimeZone>
#include "Quillon/Convert.h"
#include "Quillon/C_Vivotek.h"

#include <chrono>

using namespace mrv::quillon;
using quillon_test::modelLine;
using quillon_test::noSetup;

namespace {

// Each pair gives a field position and its text. Field 1 is the name that setModel looks up, field
// 3 the channel count that a load puts into num, field 4 the resolution list. Field 8 holds the
// generation itself, not one less: "7" here means generation 7, which gen would need "6" for.
// Field 15 tells whether the ACTI rows get a snapshot request ("1") or fall back to a stream
// address ("0").
std::vector<std::string> secondModels()
{
    // Field 4 is split at "*", and its last part is the default position counted from 1, with 0
    // for no default. In "176x144*352x288*720x480*720x576*800x600*2" the default is therefore
    // 352x288. Callers count from 0 instead: p_Res 1 is that same entry, and p_Res 255 asks for
    // the default. Inserting an entry shifts the positions that the rows below pass as plain
    // numbers.
    return {
        modelLine({{0, "VIVOTEK"}, {1, "Vivotek Gen2"}, {3, "1"}, {4, "CIF=352x288*4CIF=704x576*2"}, {8, "2"}}),
        modelLine({{0, "VIVOTEK"}, {1, "Vivotek Server7"}, {3, "4"}, {4, "CIF=352x288*4CIF=704x576*2"}, {8, "7"}}),
        modelLine({{0, "VIVOTEK"}, {1, "Vivotek Server5"}, {3, "4"}, {4, "CIF=352x288*4CIF=704x576*2"}, {8, "5"}}),
        modelLine({{0, "VIVOTEK"}, {1, "Vivotek Gen3"}, {3, "4"}, {4, "CIF=352x288*4CIF=704x576*3"}, {8, "3"}}),
        modelLine({{0, "LILIN"}, {1, "LiLin Two"}, {3, "1"}, {4, "176x144*352x288*720x480*720x576*800x600*2"}, {8, "2"}}),
        modelLine({{0, "PANASONIC"}, {1, "Panasonic Three"}, {3, "1"}, {4, "320x240*640x480*1280X960*2"}, {8, "3"}}),
        modelLine({{0, "SAMSUNG"}, {1, "Samsung Three"}, {3, "1"}, {4, "VGA=640x480*HD=1280x720*FULL HD=1920x1080*3"}, {8, "3"}}),
        modelLine({{0, "SAMSUNG"}, {1, "SAMSUNG SNP-3371"}, {3, "1"}, {4, "VGA=640x480*1"}, {8, "3"}}),
        modelLine({{0, "SAMSUNG"}, {1, "SAMSUNG SNP-3430H"}, {3, "1"}, {4, "VGA=640x480*1"}, {8, "3"}}),
        modelLine({{0, "ACTI"}, {1, "ACTi Jpeg"}, {3, "1"}, {4, "VGA=V1=640x480*QVGA=V2=320x240*1"}, {15, "1"}}),
        modelLine({{0, "ACTI"}, {1, "ACTi Server"}, {3, "4"}, {4, "VGA=V1=640x480*0"}, {15, "1"}}),
        modelLine({{0, "ACTI"}, {1, "ACTi Mpeg"}, {3, "1"}, {4, "VGA=V1=640x480*1"}, {15, "0"}}),
        modelLine({{0, "BOSCH"}, {1, "Bosch Four"}, {3, "4"}, {4, "S=176x144*M=352x288*L=704x576*3"}}),
        modelLine({{0, "VIVOTEK"}, {1, "Vivotek No default"}, {3, "1"}, {4, "CIF=352x288*4CIF=704x576*0"}, {8, "3"}}),
    };
}

// Builds a setup step that sets the generation through the brand text, which is one less than the
// result: gen("5") makes generation 6. A text the driver rejects throws, so rows must pass a
// number from 0 to 254.
auto gen(const char* v)
{
    // The step keeps the pointer and not a copy of the text, so the argument must outlive the
    // step. The string literals in the tables do, as they last for the whole program.
    return [v](C_Cam& c) { c.setBrandConectionString(v); };
}
// Sets the model without loading its configuration. That is enough for what setModel itself takes
// from the line, such as the generation and the per-channel live flag. Rows that need the
// resolution list or its default use loaded instead.
auto model(const char* m)
{
    return [m](C_Cam& c) { c.setModel(m); };
}
// Sets the model and then loads its line, which brings in the channel count and the resolution
// list with its default. A row that wants another generation or channel count with the same list
// must put gen or channel after this step, or the load would overwrite it.
auto loaded(const char* m)
{
    return [m](C_Cam& c) {
        // The name has to be set before the load, because the load picks the database line by it.
        c.setModel(m);
        c.LoadCfgFromDb();
    };
}
// Joins several setup steps into one, so that a table row can hold them in its single setup field.
// Results nest, because what comes back is again a step that takes a C_Cam.
template <typename... F>
auto all(F... steps)
{
    // The fold over the comma operator runs the steps from left to right, and the rows rely on it:
    // all(loaded("LiLin Two"), gen("0")) ends in generation 1 with the loaded resolution list,
    // while the reverse order would end in generation 2. The steps are captured by copy because
    // they are usually temporaries that are gone before the row runs.
    return [=](C_Cam& c) { (steps(c), ...); };
}
// Sets the camera's own channel number and the channel count together. The two are deliberately
// independent here: channel(5, 4) describes a channel beyond the count, which the "past num" rows
// use to see what the driver falls back to.
auto channel(std::uint8_t nm, std::uint8_t num)
{
    return [nm, num](C_Cam& c) {
        c.setnm(nm);
        c.setnum(num);
    };
}
// Sets the channel number and leaves the channel count as it was, so that a count taken from a
// loaded model line stays in force.
auto nm(std::uint8_t v)
{
    return [v](C_Cam& c) { c.setnm(v); };
}

// The start of the expected web requests for a camera with default port and no login. The
// generation test sets nothing but the address and still expects port 80, so this also fixes the
// default port. Rows that change the port, login or relay spell out their whole address instead.
const QString base = "http://10.0.0.5:80";

} // namespace

// The generation let of these makes names the generation less one.
TEST(SecondBrands, GenerationLetAddsOne)
{
    // A generation of 2 in a row doubles as the mark for a text that must be rejected, because a
    // new driver starts at 2 and a rejected text leaves it there. The valid text "1" also gives 2,
    // so it can't be added as a row: the test would wait for an exception that doesn't come.
    struct Case {
        const char* text;
        std::uint8_t generation;
    };
    // The accepted range is 0 to 254, since 254 + 1 = 255 is the largest value the generation
    // field can hold. "255" would overflow it and is refused, as are a negative number, letters
    // and an empty text. Spaces around the number are allowed: " 6 " gives 7.
    const Case cases[] = {{"3", 4}, {"0", 1}, {"254", 255}, {" 6 ", 7}, {"255", 2}, {"-1", 2}, {"abc", 2}, {"", 2}};
    for (const Case& c : cases) {
        // A fresh driver for each row, so that the generation left by one text can't pass for the
        // result of the next.
        C_Vivotek cam;
        if (c.generation == 2)
            EXPECT_THROW(cam.setBrandConectionString(c.text), DriverError) << c.text;
        else
            cam.setBrandConectionString(c.text);
        // The address is set after the brand text, also after a rejected one, which shows that the
        // driver still builds requests once it has thrown.
        cam.setip("10.0.0.5");
        // The generation shows in the model query: 0-2, 3-7, 8 and above differ.
        const QString expected = c.generation <= 2 ? base + "/cgi-bin/admin/getparam.cgi?system_modelname"
            : c.generation <= 7 && c.generation != 4 ? base + "/cgi-bin/admin/getparam.cgi?system_info_modelname"
            : c.generation == 4                      ? base + "/setup/parafile.html"
                                                     : QString();
        // The generation is read back through the request it leads to. "3" gives 4 and so the page
        // parafile.html, " 6 " gives 7 and the system_info query, and "254" gives 255, which has
        // no model query. A rejected text must give the query of generation 2. Generations 1 and 2
        // share a query, so the row for "0" proves no more than that the result is at most 2.
        EXPECT_EQ(cam.ModelConectionString(), expected) << c.text;
    }
}

// The model name alone, before any load, decides the generation and whether live names are
// numbered by channel. The flag follows the last setModel and not the generation: a later brand
// text changes the generation to 2 and leaves the flag on, while a model without per-channel names
// turns it off again. Other rows count on this when they put gen after model.
TEST(VivotekDriver, ModelSetsGenerationAndLiveNamesAtOnce)
{
    // The object is not used by name afterwards. Being declared before the camera it is destroyed
    // after it, so the lines are there for every lookup in the test.
    quillon_test::ModelDatabase db(secondModels());
    C_Vivotek cam;
    cam.setModel("Vivotek Server5");
    EXPECT_TRUE(cam.perChannelLive());
    cam.setBrandConectionString("1"); // the flag stays
    EXPECT_TRUE(cam.perChannelLive());
    cam.setModel("Vivotek Gen3");
    EXPECT_FALSE(cam.perChannelLive());
    // A result of 0 means that the line was found and loaded.
    EXPECT_EQ(cam.LoadCfgFromDb(), 0);
    // The count comes from field 3 of the loaded line, which is why setup steps that set another
    // count have to run after the load.
    EXPECT_EQ(cam.num(), 4);
}

// The stream is packed into p_nm above the channel: the stream index is (p_nm - channel) / 16,
// counted from 0. For channel 3, the value 3 is the first stream, 19 gives 16 / 16 = 1 and so
// live2.sdp, and 35 gives 32 / 16 = 2 and so live3.sdp. A p_nm of 0 lies below the channel and
// gives the first stream.
TEST(VivotekDriver, StreamStrings)
{
    // The database serves the rows that use model or loaded. The others run on a new driver, which
    // is generation 2.
    quillon_test::ModelDatabase db(secondModels());
    // The scheme for streams fetched through the web port, which generations 1 to 6 use in the
    // rows below. Generation 7 goes through the RTSP port instead, where a port setting of 0 is
    // replaced by 554.
    const QString rh = "rhttp://10.0.0.5:80";
    // Each row holds the brand, a label for failures, the setup, the call and the exact text
    // expected; an empty text means that the driver has no such request. With several channels the
    // folder counts from 0, so channel 3 of 4 is "/2/", while one channel or a channel past the
    // count has no folder. "video2.mjpg" appears for two reasons: as the second stream of channel
    // 3, and as the name of channel 2 itself on a model with per-channel live names.
    quillon_test::runBrandCases({
        {"VIVOTEK", "gen 7 per-channel live", all(model("Vivotek Server7"), channel(3, 4)),
         [](C_Cam& c) { return c.H264ConnectionString(3); }, "rtsp://10.0.0.5:554/live3.sdp?forcecodec=h264"},
        {"VIVOTEK", "gen 7 channel past num", all(model("Vivotek Server7"), channel(5, 4)),
         [](C_Cam& c) { return c.MPEG4ConnectionString(5); }, "rtsp://10.0.0.5:554/live.sdp"},
        // RTSP port 0 used to be written as ":0".
        {"VIVOTEK", "gen 7 port 0", all(model("Vivotek Server7"), [](C_Cam& c) { c.setRTSPPort(0); }),
         [](C_Cam& c) { return c.H264ConnectionString(); }, "rtsp://10.0.0.5:554/live.sdp?forcecodec=h264"},
        {"VIVOTEK", "channel folder, own stream", channel(3, 4), [](C_Cam& c) { return c.H264ConnectionString(3); },
         rh + "/2/live.sdp?forcecodec=h264"},
        {"VIVOTEK", "channel folder, second stream", channel(3, 4), [](C_Cam& c) { return c.H264ConnectionString(19); },
         rh + "/2/live2.sdp?forcecodec=h264"},
        // p_nm below NM failed; it now asks for the channel's first stream.
        {"VIVOTEK", "default p_nm", channel(3, 4), [](C_Cam& c) { return c.H264ConnectionString(); },
         rh + "/2/live.sdp?forcecodec=h264"},
        {"VIVOTEK", "one channel, second stream", channel(3, 1), [](C_Cam& c) { return c.MPEG4ConnectionString(19); },
         rh + "/live2.sdp"},
        {"VIVOTEK", "gen 6 names the camera", all(gen("5"), channel(3, 1)),
         [](C_Cam& c) { return c.H264ConnectionString(35); }, rh + "/live3.sdp?forcecodec=h264"},
        {"VIVOTEK", "gen 1 downstream", all(gen("0"), channel(2, 4)), [](C_Cam& c) { return c.H264ConnectionString(2); },
         rh + "/1/downstream.cgi?vfmt=mpeg4"},
        {"VIVOTEK", "multicast has no port", all(gen("0"), [](C_Cam& c) { c.setUsr("u"); c.setPwd("p"); }),
         [](C_Cam& c) { return c.H264ConnectionString(0, false); }, "rtpm://u:p@10.0.0.5/live.sdp?forcecodec=h264"},
        {"VIVOTEK", "mjpeg gen 4", gen("3"), [](C_Cam& c) { return c.MJPEGConnectionString(9, 3, 1, 7); },
         base + "/cgi-bin/video.jpg"},
        {"VIVOTEK", "mjpeg gen 1 server", all(gen("0"), channel(2, 4)), [](C_Cam& c) { return c.MJPEGConnectionString(2, 0); },
         base + "/cgi-bin/video.jpg?cam=2&quality=3&size=1"},
        {"VIVOTEK", "mjpeg gen 1 server, channel past num", all(gen("0"), channel(6, 4)),
         [](C_Cam& c) { return c.MJPEGConnectionString(6, 0); }, base + "/cgi-bin/video.jpg?cam=1&quality=3&size=1"},
        {"VIVOTEK", "mjpeg gen 1 server, default size", all(loaded("Vivotek Gen3"), gen("0"), channel(2, 4)),
         [](C_Cam& c) { return c.MJPEGConnectionString(2); }, base + "/cgi-bin/video.jpg?cam=2&quality=3&size=3"},
        {"VIVOTEK", "mjpeg gen 1 camera", gen("0"), [](C_Cam& c) { return c.MJPEGConnectionString(4, 0, 1, 0); },
         rh + "/downstream.cgi?vfmt=mjpeg"},
        {"VIVOTEK", "mjpeg channel and stream", channel(3, 4), [](C_Cam& c) { return c.MJPEGConnectionString(19, 0, 25, 0); },
         base + "/video2.mjpg?channel=2&quality=5"},
        {"VIVOTEK", "mjpeg per-channel live", all(model("Vivotek Server5"), channel(2, 4)),
         [](C_Cam& c) { return c.MJPEGConnectionString(2, 0, 25, 0); }, base + "/video2.mjpg?channel=0&quality=5"},
        {"VIVOTEK", "quality 1", noSetup, [](C_Cam& c) { return c.MJPEGConnectionString(0, 0, 25, 100); },
         base + "/video.mjpg?channel=0&quality=1"},
        // 130 gave quality -1.
        {"VIVOTEK", "quality held to 1", noSetup, [](C_Cam& c) { return c.MJPEGConnectionString(0, 0, 25, 130); },
         base + "/video.mjpg?channel=0&quality=1"},
        {"VIVOTEK", "snapshot gen 3 channel", all(gen("2"), channel(0, 4)), [](C_Cam& c) { return c.SnapShotString(2, 0); },
         base + "/cgi-bin/viewer/video.jpg?channel=1&quality=3"},
        {"VIVOTEK", "snapshot own channel, resolution", all(loaded("Vivotek Gen3"), nm(3)),
         [](C_Cam& c) { return c.SnapShotString(0, 1); },
         base + "/cgi-bin/viewer/video.jpg?channel=2&resolution=704x576&quality=3"},
        {"VIVOTEK", "snapshot channel past num", all(loaded("Vivotek Gen3"), nm(3)),
         [](C_Cam& c) { return c.SnapShotString(6, 0); },
         base + "/cgi-bin/viewer/video.jpg?channel=0&resolution=352x288&quality=3"},
        {"VIVOTEK", "snapshot per-channel live", all(model("Vivotek Server5"), nm(3)),
         [](C_Cam& c) { return c.SnapShotString(); }, base + "/cgi-bin/viewer/video.jpg?channel=0&streamid=2&quality=3"},
        {"VIVOTEK", "snapshot gen 9 has no path", gen("8"), [](C_Cam& c) { return c.SnapShotString(); },
         base + "?channel=0&quality=3"},
        {"VIVOTEK", "snapshot gen 1 server", all(gen("0"), channel(3, 4)), [](C_Cam& c) { return c.SnapShotString(1, 1, 0); },
         base + "/cgi-bin/video3.jpg?quality=5&size=2"},
        // A default position of 0 made p_Res 255 fail.
        {"VIVOTEK", "snapshot without a default", loaded("Vivotek No default"), [](C_Cam& c) { return c.SnapShotString(); },
         base + "/cgi-bin/viewer/video.jpg?channel=0&quality=3"},
        {"VIVOTEK", "multicast gen 5", gen("4"),
         [](C_Cam& c) { return c.SetMulticastConf(1, "239.1.2.3", 5560, 15, 5562, 5564); },
         base + "/cgi-bin/admin/setparam.cgi?network_rtsp_s1_multicast_ipaddress=239.1.2.3"
                "&network_rtsp_s1_multicast_videoport=5560&network_rtsp_s1_multicast_audioport=5562"
                "&network_rtsp_s1_multicast_metadataport=5564&network_rtsp_s1_multicast_ttl=15"},
        {"VIVOTEK", "multicast ipv6", gen("6"), [](C_Cam& c) { return c.SetMulticastConf(2, "ff15::9", 1, 2, 3, 4); },
         base + "/cgi-bin/admin/setparam.cgi?network_rtsp_s2_multicast_ipaddress=ff15%3A%3A9"
                "&network_rtsp_s2_multicast_videoport=1&network_rtsp_s2_multicast_audioport=3"
                "&network_rtsp_s2_multicast_metadataport=4&network_rtsp_s2_multicast_ttl=2"},
        {"VIVOTEK", "multicast gen 2", noSetup, [](C_Cam& c) { return c.SetMulticastConf(1, "239.1.2.3", 1, 2, 3, 4); }, ""},
        {"VIVOTEK", "multicast unicast address", gen("4"),
         [](C_Cam& c) { return c.SetMulticastConf(1, "10.0.0.9", 1, 2, 3, 4); }, ""},
        {"VIVOTEK", "multicast smuggled setting", gen("4"),
         [](C_Cam& c) { return c.SetMulticastConf(1, "239.1.2.3&reset=0", 1, 2, 3, 4); }, ""},
        {"VIVOTEK", "no MPEG-2", noSetup, [](C_Cam& c) { return c.MPEG2ConnectionString(); }, ""},
        {"VIVOTEK", "relay in rhttp", [](C_Cam& c) { c.setUseProxy(true); c.setRemoteIP("10.0.0.9"); c.setRemotePortProxy(90); c.setRemotePwd("x"); },
         [](C_Cam& c) { return c.MPEG4ConnectionString(); }, "rhttp://10.0.0.9:90/query.cgi?pwd=x&URL=http://10.0.0.5:80/live.sdp"},
    });
}

// Control requests change their page with the generation, and models with per-channel live names
// differ once more: they address channel 0 and tell the channels apart by a stream counted from 0,
// so channel 3 becomes "channel=0&stream=2". Several rows set model first and gen second to get an
// older generation with that flag still on.
TEST(VivotekDriver, ControlStrings)
{
    // Needed for the rows that name a Server5 or Server7 model, since their page and channel
    // numbering depend on the flag found in the lookup.
    quillon_test::ModelDatabase db(secondModels());
    // Most control pages lie below this folder. The generation 4 preset list is one that doesn't,
    // so its row starts from the base address.
    const QString cgi = base + "/cgi-bin";
    // An axis that gets an empty QVariant is left out, so a move to ({}, 10) sends just "y=10".
    // Text is accepted if it is a number: " -12.5" is trimmed and sent as "x=-12.5", while text
    // with anything more gives no request at all. Numbering differs by generation too: input 1 is
    // "di0" in generation 5, but generation 4 asks for input 1 without a number and for input 2 as
    // "di2".
    quillon_test::runBrandCases({
        {"VIVOTEK", "step up", noSetup, [](C_Cam& c) { return c.PTZMoveDir(1); }, cgi + "/camctrl.cgi?channel=1&move=up"},
        {"VIVOTEK", "zoom tele per-channel", all(model("Vivotek Server7"), nm(3)), [](C_Cam& c) { return c.PTZMoveDir(10); },
         cgi + "/camctrl/eCamCtrl.cgi?channel=0&stream=2&zoom=tele"},
        {"VIVOTEK", "no move part", all(gen("2"), nm(2)), [](C_Cam& c) { return c.PTZMoveDir(2); },
         cgi + "/camctrl/camctrl.cgi?channel=2"},
        {"VIVOTEK", "step gen 9", gen("8"), [](C_Cam& c) { return c.PTZMoveDir(7); }, cgi + "/viewer/camctrl.cgi?channel=1&move=down"},
        {"VIVOTEK", "move tilt only", gen("5"), [](C_Cam& c) { return c.PTZMoveTo({}, 10); }, cgi + "/viewer/camctrl.cgi?cam=1&y=10"},
        {"VIVOTEK", "move nothing", all(model("Vivotek Server5"), nm(1)), [](C_Cam& c) { return c.PTZMoveTo(); },
         cgi + "/camctrl/eCamCtrl.cgi?channel=0&stream=0"},
        {"VIVOTEK", "move text number", noSetup, [](C_Cam& c) { return c.PTZMoveTo(QString(" -12.5"), QVariant(), 3); },
         cgi + "/camctrl.cgi?cam=1&x=-12.5&z=3"},
        // A text that is no number went into the request as it was.
        {"VIVOTEK", "move text not a number", noSetup, [](C_Cam& c) { return c.PTZMoveTo(QString("1&reset=0")); }, ""},
        {"VIVOTEK", "zoom bar", noSetup, [](C_Cam& c) { return c.PTZZoomRel(30, -5); }, cgi + "/camctrl.cgi?zoom=-5"},
        {"VIVOTEK", "position", nm(2), [](C_Cam& c) { return c.PTZPositionConnectionString(); },
         cgi + "/admin/getparam.cgi?camctrl&channel=2"},
        {"VIVOTEK", "recall per-channel", all(model("Vivotek Server7"), nm(2)), [](C_Cam& c) { return c.PTZGotoPreset("Door"); },
         cgi + "/camctrl/eRecall.cgi?recall=Door&channel=0&stream=1"},
        // The name was put in as it came: "&act=del" became a parameter.
        {"VIVOTEK", "recall name encoded", noSetup, [](C_Cam& c) { return c.PTZGotoPreset("Door&act=del"); },
         cgi + "/recall.cgi?recall=Door%26act%3Ddel&channel=1"},
        {"VIVOTEK", "store gen 3 per-channel", all(model("Vivotek Server5"), gen("2"), nm(2)),
         [](C_Cam& c) { return c.PTZSetPreset("Door"); }, cgi + "/operator/preset.cgi?channel=0&addpos=Door"},
        {"VIVOTEK", "delete gen 3 per-channel", all(model("Vivotek Server5"), gen("2"), nm(2)),
         [](C_Cam& c) { return c.PTZDelPreset("Door"); }, cgi + "/operator/preset.cgi?channel=2&delpos=Door"},
        {"VIVOTEK", "store gen 4", gen("3"), [](C_Cam& c) { return c.PTZSetPreset("A b"); },
         cgi + "/setup/ptcamera.cgi?channel=1&addpos=A%20b"},
        {"VIVOTEK", "delete gen 5", all(model("Vivotek Server5"), nm(3)), [](C_Cam& c) { return c.PTZDelPreset("x"); },
         cgi + "/operator/ePreset.cgi?channel=0&stream=2&delpos=x"},
        {"VIVOTEK", "presets gen 3", all(gen("2"), nm(2)), [](C_Cam& c) { return c.PTZGetPresets(); },
         cgi + "/admin/getparam.cgi?camctrl_c1"},
        {"VIVOTEK", "presets gen 5", all(model("Vivotek Server5"), nm(2)), [](C_Cam& c) { return c.PTZGetPresets(); },
         cgi + "/admin/getparam.cgi?eptz_c0_s1"},
        {"VIVOTEK", "presets gen 4", gen("3"), [](C_Cam& c) { return c.PTZGetPresets(); }, base + "/setup/parafile.html"},
        {"VIVOTEK", "output on", noSetup, [](C_Cam& c) { return c.ActivationConnectionString("02ON"); },
         cgi + "/dido/setdo.cgi?do2=1"},
        {"VIVOTEK", "output off", noSetup, [](C_Cam& c) { return c.ActivationConnectionString("02OFF"); },
         cgi + "/dido/setdo.cgi?do2=0"},
        // A text that is no output code switched output 1 on.
        {"VIVOTEK", "no output code", noSetup, [](C_Cam& c) { return c.ActivationConnectionString("7"); }, ""},
        {"VIVOTEK", "output level gen 1", gen("0"), [](C_Cam& c) { return c.ActivationConnectionString("02ON"); },
         cgi + "/setdo.cgi?do=H"},
        {"VIVOTEK", "output level off gen 1", gen("0"), [](C_Cam& c) { return c.ActivationConnectionString("02OFF"); },
         cgi + "/setdo.cgi?do=L"},
        {"VIVOTEK", "inputs gen 4", gen("3"), [](C_Cam& c) { return c.IOInputConnectionString(1); }, cgi + "/getdi.cgi"},
        {"VIVOTEK", "input 2 gen 4", gen("3"), [](C_Cam& c) { return c.IOInputConnectionString(2); }, cgi + "/getdi.cgi?di2"},
        {"VIVOTEK", "input 1 gen 5", gen("4"), [](C_Cam& c) { return c.IOInputConnectionString(1); }, cgi + "/dido/getdi.cgi?di0"},
        // Port 0 read "di-1".
        {"VIVOTEK", "input 0 gen 5", gen("4"), [](C_Cam& c) { return c.IOInputConnectionString(0); }, ""},
        {"VIVOTEK", "output read gen 1", gen("0"), [](C_Cam& c) { return c.IOOutputConnectionString(1); }, ""},
        {"VIVOTEK", "output read gen 3", gen("2"), [](C_Cam& c) { return c.IOOutputConnectionString(2); }, cgi + "/dido/getdo.cgi?do1"},
        {"VIVOTEK", "backlight gen 2", noSetup, [](C_Cam& c) { return c.BackLightOn(); }, ""},
        {"VIVOTEK", "backlight gen 6", gen("5"), [](C_Cam& c) { return c.BackLightOn(); }, cgi + "/admin/setparam.cgi?videoin_enableblc=1"},
        {"VIVOTEK", "night gen 3", gen("2"), [](C_Cam& c) { return c.IrCutFilterOff(); }, cgi + "/admin/setparam.cgi?ircutcontrol_mode=night"},
        {"VIVOTEK", "serial gen 9", gen("8"), [](C_Cam& c) { return c.GetSerialNumber(); }, ""},
        {"VIVOTEK", "hardware gen 7", gen("6"), [](C_Cam& c) { return c.GetHardwareVersion(); },
         cgi + "/admin/getparam.cgi?system_info_firmwareversion"},
        // Unencoded, the layout text could restart the camera.
        {"VIVOTEK", "layout encoded", gen("2"), [](C_Cam& c) { return c.SetLayout("Lobby&reset=0"); },
         cgi + "/admin/setparam.cgi?videoin_text=Lobby%26reset%3D0"},
        {"VIVOTEK", "MAC gen 2", noSetup, [](C_Cam& c) { return c.MACConnectionString(); }, cgi + "/admin/getparam.cgi?system_serialnumber"},
        {"VIVOTEK", "MAC gen 9", gen("8"), [](C_Cam& c) { return c.MACConnectionString(); }, ""},
        {"VIVOTEK", "clock query gen 256", gen("254"), [](C_Cam& c) { return c.GetDateAndTime(); },
         cgi + "/admin/getparam.cgi?system_date&system_time"},
        {"VIVOTEK", "restart", noSetup, [](C_Cam& c) { return c.RestartConnectionString(); }, cgi + "/admin/setparam.cgi?reset=0"},
        {"VIVOTEK", "no continuous moves", noSetup, [](C_Cam& c) { return c.PTZContinuous(1, 1, 1); }, ""},
        {"VIVOTEK", "no motion", noSetup, [](C_Cam& c) { return c.GetMotionDetectionLevel("1"); }, ""},
    });
}


// The same packing of channel and stream as in the other drivers, but with more address forms:
// generation 7 serves numbered play names, generation 10 one raw stream whatever stream is asked
// for, and generation 11 a profile number counted from 1. MPEG-4 and H.264 can differ within a
// generation. In generation 7 H.264 uses rtsp and MPEG-4 uses rtpu, and in generation 1 only
// MPEG-4 goes to the downstream page.
TEST(DLinkDriver, StreamStrings)
{
    // Installed for the whole table although these rows set no model; they reach each generation
    // through gen alone.
    quillon_test::ModelDatabase db(secondModels());
    const QString rh = "rhttp://10.0.0.5:80";
    // Generation 7 on channel 2 with the RTSP port set to 0, shared by four rows, so each of them
    // also checks that 554 takes the place of 0. With channel 2, the value 2 is the first stream
    // (play1) and 18 is the second, as (18 - 2) / 16 = 1.
    auto gen7 = all(gen("6"), nm(2), [](C_Cam& c) { c.setRTSPPort(0); });
    // Two numberings meet here. Folders and the snapshot's channel parameter count from 0, so
    // channel 3 is "/2/" and snapshot channel 2 is "channel=1", while file names such as live2.sdp
    // count from 1. The quality runs the other way round from its argument: 0 gives 5 and 100 or
    // more gives 1, the lowest number that is sent. Multicast rows show that the port and the
    // login depend on the codec as well as on the generation.
    quillon_test::runBrandCases({
        {"DLINK", "gen 7 h264", gen7, [](C_Cam& c) { return c.H264ConnectionString(2); },
         "rtsp://10.0.0.5:554/play1.sdp?forcecodec=h264"},
        {"DLINK", "gen 7 h264 second stream", gen7, [](C_Cam& c) { return c.H264ConnectionString(18); },
         "rtsp://10.0.0.5:554/play2.sdp?forcecodec=h264"},
        {"DLINK", "gen 7 mpeg4", gen7, [](C_Cam& c) { return c.MPEG4ConnectionString(2); }, "rtpu://10.0.0.5:554/play1.sdp"},
        {"DLINK", "gen 7 mpeg4 multicast", gen7, [](C_Cam& c) { return c.MPEG4ConnectionString(2, false); },
         "rtpm://10.0.0.5:554/play1.sdp"},
        {"DLINK", "gen 9 h264", gen("8"), [](C_Cam& c) { return c.H264ConnectionString(16); },
         "rtpu://10.0.0.5:554/live2.sdp?forcecodec=h264"},
        {"DLINK", "channel folder", channel(3, 4), [](C_Cam& c) { return c.H264ConnectionString(3); },
         rh + "/2/live.sdp?forcecodec=h264"},
        {"DLINK", "channel folder second stream", channel(3, 4), [](C_Cam& c) { return c.H264ConnectionString(19); },
         rh + "/2/live2.sdp?forcecodec=h264"},
        {"DLINK", "first folder", channel(0, 4), [](C_Cam& c) { return c.MPEG4ConnectionString(); }, rh + "/0/live.sdp"},
        {"DLINK", "channel past num", channel(5, 4), [](C_Cam& c) { return c.MPEG4ConnectionString(5); }, rh + "/live.sdp"},
        // p_nm below NM failed; it asks for the channel's first stream.
        {"DLINK", "default p_nm", channel(3, 1), [](C_Cam& c) { return c.H264ConnectionString(); }, rh + "/live.sdp?forcecodec=h264"},
        {"DLINK", "gen 10 raw", gen("9"), [](C_Cam& c) { return c.H264ConnectionString(33); }, rh + "/dgh264.raw?forcecodec=h264"},
        {"DLINK", "gen 11 profile", gen("10"), [](C_Cam& c) { return c.H264ConnectionString(); },
         rh + "/ipcam/stream.cgi?nowprofileid=1&forcecodec=h264"},
        {"DLINK", "gen 11 multicast h264", gen("10"), [](C_Cam& c) { return c.H264ConnectionString(0, false); },
         "rtpm://10.0.0.5:80/live.sdp?forcecodec=h264"},
        {"DLINK", "mpeg4 multicast credentials", [](C_Cam& c) { c.setUsr("u"); c.setPwd("p"); },
         [](C_Cam& c) { return c.MPEG4ConnectionString(0, false); }, "rtpm://u:p@10.0.0.5/live.sdp"},
        {"DLINK", "gen 1 downstream", all(gen("0"), channel(2, 4)), [](C_Cam& c) { return c.MPEG4ConnectionString(2); },
         rh + "/1/downstream.cgi?vfmt=mpeg4"},
        {"DLINK", "gen 1 h264 has no downstream", all(gen("0"), channel(2, 4)), [](C_Cam& c) { return c.H264ConnectionString(2); },
         rh + "/1/live.sdp?forcecodec=h264"},
        {"DLINK", "mjpeg gen 1", gen("0"), [](C_Cam& c) { return c.MJPEGConnectionString(7); }, rh + "/downstream.cgi?SID=0"},
        {"DLINK", "mjpeg gen 6", gen("5"), [](C_Cam& c) { return c.MJPEGConnectionString(); }, base + "/video/mjpg.cgi?profileid=1"},
        {"DLINK", "mjpeg third stream", noSetup, [](C_Cam& c) { return c.MJPEGConnectionString(32); }, base + "/video3.mjpg"},
        {"DLINK", "snapshot gen 3", all(gen("2"), channel(0, 4)), [](C_Cam& c) { return c.SnapShotString(2, 0); },
         base + "/cgi-bin/viewer/video.jpg?channel=1&quality=3"},
        {"DLINK", "snapshot gen 6", all(gen("5"), channel(6, 4)), [](C_Cam& c) { return c.SnapShotString(0, 0); },
         base + "/image/jpeg.cgi?channel=5&quality=3"},
        {"DLINK", "snapshot gen 8", gen("7"), [](C_Cam& c) { return c.SnapShotString(6, 0, 0); }, base + "?channel=0&quality=5"},
        // 130 gave quality -1; p_Res 255 without a default failed.
        {"DLINK", "snapshot quality held", noSetup, [](C_Cam& c) { return c.SnapShotString(0, 255, 130); },
         base + "/cgi-bin/video.jpg?channel=0&quality=1"},
        {"DLINK", "no multicast settings", noSetup, [](C_Cam& c) { return c.SetMulticastConf(1, "239.0.0.1", 1, 2, 3, 4); }, ""},
    });
}

// No database is needed, since these rows set generations and channels directly. What they pin is
// where the pages change: the older camctrl.cgi style takes x, y and z, while generation 7 moves
// by steps under "/config/". A request that would carry no usable command in generation 7 comes
// back empty instead of as a bare page.
TEST(DLinkDriver, ControlStrings)
{
    // The folder of the older command style. Rows for the "/config/" pages and the information
    // pages start from the base address instead.
    const QString cgi = base + "/cgi-bin";
    // In generation 7 a step to the lower right becomes "p=10&t=-12", and a move to (1, 2, 3)
    // sends pan and tilt but drops the zoom, which that page isn't given. Output codes are read
    // differently as well: "02ON" is "do2=1" on the old page, but "out3=on" in generation 7, where
    // the code counts from 0 and the page from 1. Preset names are percent-encoded, so "&" stays
    // part of the name.
    quillon_test::runBrandCases({
        {"DLINK", "step up", noSetup, [](C_Cam& c) { return c.PTZMoveDir(1); }, cgi + "/camctrl.cgi?channel=1&move=up"},
        {"DLINK", "diagonal without step", noSetup, [](C_Cam& c) { return c.PTZMoveDir(2); }, cgi + "/camctrl.cgi?channel=1"},
        {"DLINK", "gen 7 down right", gen("6"), [](C_Cam& c) { return c.PTZMoveDir(8); }, base + "/config/ptz_move_rel.cgi?p=10&t=-12"},
        {"DLINK", "gen 7 home", gen("6"), [](C_Cam& c) { return c.PTZMoveDir(4); }, base + "/config/ptz_home.cgi?act=go"},
        // A zoom step asked for "ptz_move_rel.cgi?" with nothing after it.
        {"DLINK", "gen 7 zoom", gen("6"), [](C_Cam& c) { return c.PTZMoveDir(9); }, ""},
        {"DLINK", "gen 5 tele", all(gen("4"), nm(3)), [](C_Cam& c) { return c.PTZMoveDir(10); },
         cgi + "/viewer/camctrl.cgi?channel=3&zoom=tele"},
        {"DLINK", "move tilt gen 6", gen("5"), [](C_Cam& c) { return c.PTZMoveTo({}, 10); }, cgi + "/viewer/camctrl.cgi?cam=1&y=10"},
        {"DLINK", "move gen 4", gen("3"), [](C_Cam& c) { return c.PTZMoveTo(1, 2, 3); }, cgi + "/viewer/camctrl.cgi?cam=1&x=1&y=2&z=3"},
        {"DLINK", "move gen 7", gen("6"), [](C_Cam& c) { return c.PTZMoveTo(1, 2, 3); }, base + "/config/ptz_move_rel.cgi?cam=1&p=1&t=2"},
        {"DLINK", "move text not a number", noSetup, [](C_Cam& c) { return c.PTZMoveTo(QString("x")); }, ""},
        {"DLINK", "zoom bar", noSetup, [](C_Cam& c) { return c.PTZZoomRel(30, 100); }, cgi + "/camctrl.cgi?zoom=100"},
        {"DLINK", "store gen 4", all(gen("3"), nm(2)), [](C_Cam& c) { return c.PTZSetPreset("door"); },
         cgi + "/setup/ptcamera.cgi?channel=2&addpos=door"},
        {"DLINK", "recall gen 4", all(gen("3"), nm(2)), [](C_Cam& c) { return c.PTZGotoPreset("door"); }, cgi + "/recall.cgi?recall=door"},
        {"DLINK", "delete gen 7", gen("6"), [](C_Cam& c) { return c.PTZDelPreset("door"); }, base + "/config/ptz_preset.cgi?name=door&act=del"},
        // "Door&act=del" deleted the preset it was to recall.
        {"DLINK", "recall gen 7 encoded", gen("6"), [](C_Cam& c) { return c.PTZGotoPreset("Door&act=del"); },
         base + "/config/ptz_preset.cgi?name=Door%26act%3Ddel&act=go"},
        {"DLINK", "presets", noSetup, [](C_Cam& c) { return c.PTZGetPresets(); }, cgi + "/admin/getparam.cgi?camctrl&channel=1"},
        {"DLINK", "presets gen 7", gen("6"), [](C_Cam& c) { return c.PTZGetPresets(); }, base + "/config/ptz_preset_list.cgi"},
        {"DLINK", "output on", noSetup, [](C_Cam& c) { return c.ActivationConnectionString("02ON"); }, cgi + "/dido/setdo.cgi?do2=1"},
        {"DLINK", "output level gen 1", gen("0"), [](C_Cam& c) { return c.ActivationConnectionString("02OFF"); }, cgi + "/setdo.cgi?do2=L"},
        {"DLINK", "output gen 7", gen("6"), [](C_Cam& c) { return c.ActivationConnectionString("02ON"); }, base + "/config/io.cgi?out3=on"},
        // These switched output 1 on or sent "out1=".
        {"DLINK", "letters", gen("0"), [](C_Cam& c) { return c.ActivationConnectionString("XXON"); }, ""},
        {"DLINK", "empty code", gen("6"), [](C_Cam& c) { return c.ActivationConnectionString(""); }, ""},
        {"DLINK", "input gen 4", gen("3"), [](C_Cam& c) { return c.IOInputConnectionString(1); }, cgi + "/getdi.cgi?di1"},
        {"DLINK", "input gen 9", gen("8"), [](C_Cam& c) { return c.IOInputConnectionString(1); }, base + "/config/io.cgi"},
        {"DLINK", "input gen 3", gen("2"), [](C_Cam& c) { return c.IOInputConnectionString(1); }, cgi + "/dido/getdi.cgi?di0"},
        {"DLINK", "input 0", gen("2"), [](C_Cam& c) { return c.IOInputConnectionString(0); }, ""},
        // The output read asked the input page.
        {"DLINK", "output read", gen("2"), [](C_Cam& c) { return c.IOOutputConnectionString(2); }, cgi + "/dido/getdo.cgi?do1"},
        {"DLINK", "output read gen 7", gen("6"), [](C_Cam& c) { return c.IOOutputConnectionString(2); }, ""},
        {"DLINK", "backlight gen 11", gen("10"), [](C_Cam& c) { return c.BackLightOn(); }, ""},
        {"DLINK", "day gen 11", gen("10"), [](C_Cam& c) { return c.IrCutFilterOn(); }, base + "/config/icr.cgi?mode=day"},
        {"DLINK", "ir light gen 11", gen("10"), [](C_Cam& c) { return c.IrLightOn(); }, base + "/config/irled.cgi?mode=on"},
        {"DLINK", "ir light gen 10", gen("9"), [](C_Cam& c) { return c.IrLightOn(); }, ""},
        {"DLINK", "backlight gen 6", gen("5"), [](C_Cam& c) { return c.BackLightOff(); }, base + "/config/sensor.cgi?backlightcomp=no"},
        {"DLINK", "motion gen 9", gen("8"), [](C_Cam& c) { return c.GetMotionDetectionLevel(""); }, base + "/config/notify.cgi"},
        {"DLINK", "model gen 4", gen("3"), [](C_Cam& c) { return c.ModelConectionString(); }, ""},
        {"DLINK", "model gen 8", gen("7"), [](C_Cam& c) { return c.ModelConectionString(); }, base + "/isystem.cgi"},
        {"DLINK", "model gen 10", gen("9"), [](C_Cam& c) { return c.ModelConectionString(); }, base + "/common/info.cgi"},
        {"DLINK", "MAC gen 3", gen("2"), [](C_Cam& c) { return c.MACConnectionString(); }, cgi + "/admin/getparam.cgi?system_info_serialnumber"},
        {"DLINK", "model gen 3", gen("2"), [](C_Cam& c) { return c.ModelConectionString(); },
         cgi + "/admin/getparam.cgi?system_info_extendedmodelname"},
        {"DLINK", "restart gen 9", gen("8"), [](C_Cam& c) { return c.RestartConnectionString(); }, base + "/config/system_reboot.cgi?reboot=go"},
        {"DLINK", "clock query", noSetup, [](C_Cam& c) { return c.GetDateAndTime(); }, cgi + "/admin/getparam.cgi?system_date&system_time"},
    });
}


// These requests mix two styles: short pages at the root for steps, continuous moves and storing
// or recalling presets, and "/cgi-bin" pages for absolute moves, outputs, inputs and the preset
// list. Deleting a preset stays on the "/cgi-bin" side, so the preset calls don't share one page.
// No model line is involved, and generation matters in a few places such as the MJPEG stream,
// absolute moves and deletion.
TEST(EquitelDriver, RequestStrings)
{
    const QString cgi = base + "/cgi-bin";
    // The MPEG-4 rows set an RTSP port of 8554 and still expect 554, and the model and MAC queries
    // carry no port even after setPort, so those settings must not leak into these addresses. For
    // channel 5 of 4 the value 37 gives (37 - 5) / 16 = 2 and "video2.mjpg", with the channel
    // falling back to 0. Stream index 1 still asks for plain "video.mjpg", so the file number is
    // the index itself and not the index plus one.
    quillon_test::runBrandCases({
        {"EQUITEL", "mjpeg channel", channel(3, 4), [](C_Cam& c) { return c.MJPEGConnectionString(3, 0, 25, 0); },
         base + "/video.mjpg?channel=2&quality=5"},
        {"EQUITEL", "mjpeg channel past num", channel(5, 4), [](C_Cam& c) { return c.MJPEGConnectionString(37); },
         base + "/video2.mjpg?channel=0&quality=3"},
        {"EQUITEL", "mjpeg second stream", channel(3, 4), [](C_Cam& c) { return c.MJPEGConnectionString(19, 0, 25, 100); },
         base + "/video.mjpg?channel=2&quality=1"},
        // 130 gave quality -1; p_nm below NM failed.
        {"EQUITEL", "mjpeg default p_nm", channel(3, 1), [](C_Cam& c) { return c.MJPEGConnectionString(0, 0, 25, 130); },
         base + "/video.mjpg?channel=0&quality=1"},
        {"EQUITEL", "mjpeg gen 1", gen("0"), [](C_Cam& c) { return c.MJPEGConnectionString(); },
         "rhttp://10.0.0.5:80/downstream.cgi?vfmt=mjpeg"},
        {"EQUITEL", "mpeg4 second stream", all(nm(1), [](C_Cam& c) { c.setRTSPPort(8554); }),
         [](C_Cam& c) { return c.MPEG4ConnectionString(17); }, "rtpu://10.0.0.5:554/s=2"},
        {"EQUITEL", "mpeg4 multicast", noSetup, [](C_Cam& c) { return c.MPEG4ConnectionString(0, false); },
         "rtpm://10.0.0.5:554/s=1/m"},
        {"EQUITEL", "image", [](C_Cam& c) { c.setUsr("u"); c.setPwd("p"); }, [](C_Cam& c) { return c.SnapShotString(); },
         "rtpu://u:p@10.0.0.5:554/s=1"},
        {"EQUITEL", "continuous", noSetup, [](C_Cam& c) { return c.PTZContinuous(-5, 0, 3); },
         base + "/continuousptz?camera=1&pan=-5&tilt=0&zoom=3"},
        {"EQUITEL", "step home", noSetup, [](C_Cam& c) { return c.PTZMoveDir(4); }, base + "/movedir?camera=1&dir=home"},
        {"EQUITEL", "step other", noSetup, [](C_Cam& c) { return c.PTZMoveDir(-1); }, base + "/movedir?camera=1&dir=stop"},
        {"EQUITEL", "move tilt", noSetup, [](C_Cam& c) { return c.PTZMoveTo({}, 10); }, cgi + "/camctrl.cgi?cam=1&y=10"},
        {"EQUITEL", "move gen 200", gen("199"), [](C_Cam& c) { return c.PTZMoveTo(1); }, cgi + "/viewer/camctrl.cgi?cam=1&x=1"},
        {"EQUITEL", "store preset encoded", noSetup, [](C_Cam& c) { return c.PTZSetPreset("A&b"); },
         base + "/setpreset?camera=1&preset=A%26b"},
        {"EQUITEL", "go to preset", nm(2), [](C_Cam& c) { return c.PTZGotoPreset("3"); }, base + "/gotopreset?camera=2&preset=3"},
        {"EQUITEL", "delete gen 3", gen("2"), [](C_Cam& c) { return c.PTZDelPreset("3"); },
         cgi + "/operator/preset.cgi?channel=1&delpos=3"},
        {"EQUITEL", "presets", noSetup, [](C_Cam& c) { return c.PTZGetPresets(); }, cgi + "/admin/getparam.cgi?camctrl&channel=1"},
        {"EQUITEL", "output", noSetup, [](C_Cam& c) { return c.ActivationConnectionString("02OFF"); }, cgi + "/dido/setdo.cgi?do2=0"},
        {"EQUITEL", "no output code", noSetup, [](C_Cam& c) { return c.ActivationConnectionString(""); }, ""},
        {"EQUITEL", "input", noSetup, [](C_Cam& c) { return c.IOInputConnectionString(0); }, cgi + "/dido/getdi.cgi?di0"},
        {"EQUITEL", "model has no port", [](C_Cam& c) { c.setPort(8080); }, [](C_Cam& c) { return c.ModelConectionString(); },
         "http://10.0.0.5/command.cgi?GNAM"},
        {"EQUITEL", "MAC", noSetup, [](C_Cam& c) { return c.MACConnectionString(); }, "http://10.0.0.5/command.cgi?GMAC"},
        {"EQUITEL", "no H.264", noSetup, [](C_Cam& c) { return c.H264ConnectionString(); }, ""},
    });
}

// A new driver here is not generation 2, so backlight and step requests come back empty until a
// model is loaded or gen is used. The resolution is turned into a word by its width and height,
// and the word depends on the codec: 352x288 is "cif" for H.264 and "sif" for MJPEG. Where no word
// exists for MJPEG there is no request.
TEST(LiLinDriver, RequestStrings)
{
    // Holds the line of the one model this table loads, whose default position 2 picks 352x288
    // when p_Res is 255.
    quillon_test::ModelDatabase db(secondModels());
    // The model for generation 2, made once and copied into the rows. Rows for generation 1 put
    // gen("0") after it, which keeps the resolution list and changes just the generation.
    auto two = loaded("LiLin Two");
    // The MJPEG delay is 100 divided by the frame rate in whole numbers for 30 and 10 frames,
    // giving 3 and 10, while 25 gives 0; a rate of 0 gives no request. A preset text is read as a
    // number up to "#", so "05#Gate" becomes "ind=5" and the name is dropped. Storing and deleting
    // send the same request apart from "save=1" and "save=0", so a text without a number has to be
    // refused in both. Output words are case-sensitive: "00on" gives nothing.
    quillon_test::runBrandCases({
        {"LILIN", "new driver: nothing of generation 2", noSetup, [](C_Cam& c) { return c.BackLightOn(); }, ""},
        {"LILIN", "new driver: no steps", noSetup, [](C_Cam& c) { return c.PTZMoveDir(1); }, ""},
        {"LILIN", "new driver: image", noSetup, [](C_Cam& c) { return c.SnapShotString(); }, base + "/snap1"},
        {"LILIN", "h264 cif", two, [](C_Cam& c) { return c.H264ConnectionString(); }, "rtsp://10.0.0.5:554/rtsph264cif?forcecodec=h264"},
        // RTSP port 0 was written as ":0".
        {"LILIN", "h264 multicast port 0", all(two, [](C_Cam& c) { c.setRTSPPort(0); }),
         [](C_Cam& c) { return c.H264ConnectionString(0, false, 2); }, "rtpm://10.0.0.5:554/rtsph264480p?forcecodec=h264"},
        {"LILIN", "h264 no resolution", noSetup, [](C_Cam& c) { return c.H264ConnectionString(); },
         "rtsp://10.0.0.5:554/rtsph264?forcecodec=h264"},
        {"LILIN", "mjpeg sif", two, [](C_Cam& c) { return c.MJPEGConnectionString(0, 255, 25); },
         base + "/getimage?camera=1&delay=0&fmt=sif"},
        {"LILIN", "mjpeg 720 below last", two, [](C_Cam& c) { return c.MJPEGConnectionString(2, 2, 30); },
         base + "/getimage?camera=2&delay=3&fmt=480p"},
        {"LILIN", "mjpeg 720 at last but one", two, [](C_Cam& c) { return c.MJPEGConnectionString(0, 3, 10); },
         base + "/getimage?camera=1&delay=10&fmt=480p"},
        // An 800-wide resolution left the request ending in "&fmt=".
        {"LILIN", "mjpeg width without word", two, [](C_Cam& c) { return c.MJPEGConnectionString(0, 4); }, ""},
        {"LILIN", "mjpeg 0 fps", two, [](C_Cam& c) { return c.MJPEGConnectionString(0, 0, 0); }, ""},
        {"LILIN", "image gen 1", all(two, gen("0")), [](C_Cam& c) { return c.SnapShotString(2, 0); }, base + "/images2qsif"},
        {"LILIN", "mpeg2 multicast", [](C_Cam& c) { c.setnum(4); c.setnm(2); c.setPort(8080); },
         [](C_Cam& c) { return c.MPEG2ConnectionString(0, false); }, "axsdp://10.0.0.5/axis-cgi/mpeg2/video.cgi?camera=2"},
        {"LILIN", "mpeg2 channel past num", [](C_Cam& c) { c.setnum(2); },
         [](C_Cam& c) { return c.MPEG2ConnectionString(3); }, "axmpeghttp://10.0.0.5:80/axis-cgi/mpeg2/video.cgi"},
        {"LILIN", "step gen 2 down right", two, [](C_Cam& c) { return c.PTZMoveDir(8); },
         base + "/control?camid=1&rpan=7&rtilt=-7"},
        {"LILIN", "step gen 1 up", all(two, gen("0"), nm(3)), [](C_Cam& c) { return c.PTZMoveDir(1); },
         base + "/cgi/ptz?camid=3&cmd=v1_TU_01"},
        // Codes without a step left the request ending in "&".
        {"LILIN", "step gen 2 unknown", two, [](C_Cam& c) { return c.PTZMoveDir(11); }, ""},
        {"LILIN", "stop gen 1", all(two, gen("0")), [](C_Cam& c) { return c.PTZMoveDir(-1); }, ""},
        {"LILIN", "stop gen 2", two, [](C_Cam& c) { return c.PTZMoveDir(-2); }, base + "/control?camid=1&stop=1"},
        {"LILIN", "go to preset", all(two, nm(3)), [](C_Cam& c) { return c.PTZGotoPreset("5"); },
         base + "/ptzpreset?camid=3&goto_preset=5"},
        {"LILIN", "delete preset", two, [](C_Cam& c) { return c.PTZDelPreset("5#Gate"); },
         base + "/roiset?ROIp_e0&enc=0&res=0&ind=5&save=0&dwell=0"},
        // "#" cut off "&save=1"; a name went into the number field.
        {"LILIN", "store preset", two, [](C_Cam& c) { return c.PTZSetPreset("05#Gate"); },
         base + "/roiset?ROIp_e0&enc=0&res=0&ind=5&save=1&dwell=0"},
        {"LILIN", "store a name", two, [](C_Cam& c) { return c.PTZSetPreset("Gate&save=0"); }, ""},
        {"LILIN", "delete a name", noSetup, [](C_Cam& c) { return c.PTZDelPreset("Gate"); }, ""},
        {"LILIN", "output on", noSetup, [](C_Cam& c) { return c.ActivationConnectionString("00ON"); },
         base + "/Set?Func=Doutput&Kind=1&Data=1"},
        {"LILIN", "output lower case", noSetup, [](C_Cam& c) { return c.ActivationConnectionString("00on"); }, ""},
        {"LILIN", "inputs gen 2", two, [](C_Cam& c) { return c.IOInputConnectionString(3); }, base + "/io?input=check"},
        {"LILIN", "brand query", noSetup, [](C_Cam& c) { return c.BrandConectionString(); },
         base + "/axis-cgi/admin/getparam.cgi?root.BRAND.BRAND"},
        {"LILIN", "audio level", noSetup, [](C_Cam& c) { return c.AudioConnectionTypeString(2); }, "MEDIUM"},
    });
}


// A new driver answers some calls and not others: H.264 needs a generation that a load or gen
// brings, while MJPEG already has the plain nphMotionJpeg form. The tests therefore cover both
// states. Generation 2 rows are built from the loaded model followed by gen("1"), so that the
// resolution list is there for them as well.
TEST(PanasonicDriver, StreamStrings)
{
    // Gives the table its one loaded model: generation 3 with three resolutions, the second of
    // them the default.
    quillon_test::ModelDatabase db(secondModels());
    // Used for H.264 and MPEG-4 over the web port. Multicast is expected to switch H.264 to rtpm,
    // but the generation 4 MPEG-4 row keeps this scheme although it asks for multicast.
    const QString rh = "rhttp://10.0.0.5:80";
    auto three = loaded("Panasonic Three");
    // The generation 3 pages take the width, cut from the size at a small "x": 640x480 gives
    // "640". The entry written with a capital "X" isn't cut and goes out whole as "1280X960". A
    // p_Res past the list drops the resolution and keeps the rest. The largest p_nm, 255, gives
    // 255 / 16 = 15 and so stream_16, which makes 16 the highest stream number that can be asked
    // for.
    quillon_test::runBrandCases({
        {"PANASONIC", "h264 gen 3", three, [](C_Cam& c) { return c.H264ConnectionString(); }, rh + "/MediaInput/h264/stream_1"},
        {"PANASONIC", "h264 gen 3 last stream", three, [](C_Cam& c) { return c.H264ConnectionString(255, false); },
         "rtpm://10.0.0.5:80/MediaInput/h264/stream_16"},
        // p_nm below NM failed; it asks for the channel's first stream.
        {"PANASONIC", "h264 default p_nm", all(three, nm(2)), [](C_Cam& c) { return c.H264ConnectionString(); },
         rh + "/MediaInput/h264/stream_1"},
        {"PANASONIC", "h264 second stream", all(three, nm(2)), [](C_Cam& c) { return c.H264ConnectionString(18); },
         rh + "/MediaInput/h264/stream_2"},
        {"PANASONIC", "no h264 before the load", noSetup, [](C_Cam& c) { return c.H264ConnectionString(); }, ""},
        {"PANASONIC", "mpeg4 gen 4", gen("3"), [](C_Cam& c) { return c.MPEG4ConnectionString(0, false); }, rh + "/MediaInput/mpeg4"},
        {"PANASONIC", "mpeg4 gen 2", all(three, gen("1")), [](C_Cam& c) { return c.MPEG4ConnectionString(0, true, 1); },
         rh + "/getSdpForUrl?HttpUrl=nphMpeg4/nil-640x480"},
        {"PANASONIC", "mjpeg gen 3", three, [](C_Cam& c) { return c.MJPEGConnectionString(0, 1, 5); },
         base + "/cgi-bin/jpeg?connect=start&resolution=640&framerate=5"},
        {"PANASONIC", "mjpeg gen 3 capital X", three, [](C_Cam& c) { return c.MJPEGConnectionString(0, 2, 5); },
         base + "/cgi-bin/jpeg?connect=start&resolution=1280X960&framerate=5"},
        {"PANASONIC", "mjpeg gen 4", gen("3"), [](C_Cam& c) { return c.MJPEGConnectionString(0, 255, 25); },
         base + "/cgi-bin/push?MODE=START&FRAMERATE=25"},
        {"PANASONIC", "mjpeg gen 2 past the list", all(three, gen("1")), [](C_Cam& c) { return c.MJPEGConnectionString(0, 200); },
         base + "/nphMotionJpeg?&Quality=Standard"},
        // p_Res 255 failed before a model with a default was loaded.
        {"PANASONIC", "mjpeg without default", noSetup, [](C_Cam& c) { return c.MJPEGConnectionString(); },
         base + "/nphMotionJpeg?&Quality=Standard"},
        {"PANASONIC", "image gen 3", three, [](C_Cam& c) { return c.SnapShotString(0, 1); }, base + "/cgi-bin/camera?resolution=640"},
        {"PANASONIC", "image gen 2 motion", all(three, gen("1")), [](C_Cam& c) { return c.SnapShotString(0, 1, 1); },
         base + "/SnapshotJPEG?Resolution=640x480&Quality=Motion"},
        {"PANASONIC", "image gen 2 clarity", all(three, gen("1")), [](C_Cam& c) { return c.SnapShotString(0, 9, 50); },
         base + "/SnapshotJPEG?&Quality=Clarity"},
        {"PANASONIC", "mpeg2 channel", [](C_Cam& c) { c.setnum(4); }, [](C_Cam& c) { return c.MPEG2ConnectionString(3); },
         "axmpeghttp://10.0.0.5:80/axis-cgi/mpeg2/video.cgi?camera=3"},
        {"PANASONIC", "audio", noSetup, [](C_Cam& c) { return c.AudioEnabled(); },
         base + "/axis-cgi/admin/getparam.cgi?Comport.OperationMode"},
        {"PANASONIC", "no multicast", noSetup, [](C_Cam& c) { return c.SetMulticastConf(1, "239.0.0.1", 1, 2, 3, 4); }, ""},
    });
}

// One call leads to quite different pages here: home is "HomePosition" in generations 2 and 3 and
// preset 0 in generation 4. Where a generation has no word for a command, the answer must be
// empty. No model is loaded, so what differs between rows comes from the generation, the channel
// and the arguments.
TEST(PanasonicDriver, ControlStrings)
{
    // The names tell the resulting generation and the texts are one less, so g2 passes "1". Mixing
    // the two up shifts every row that uses the step by one generation.
    auto g2 = gen("1");
    auto g3 = gen("2");
    auto g4 = gen("3");
    // Storing in generation 2 splits the text at "#": "3#Gate#x" gives number 3 and name "Gate",
    // what follows a second "#" is dropped, an empty name is allowed, and the number may hold
    // digits alone. Generation 4 sends the whole text, encoded. Recall compares text and not
    // value: "0" is home, "00" is an ordinary preset and keeps both digits. Bar positions round
    // halves to the even number, so 10.5 and 11.5 become 10 and 12, and a position as large as 1e6
    // gives no request.
    quillon_test::runBrandCases({
        {"PANASONIC", "home gen 3", g3, [](C_Cam& c) { return c.PTZMoveDir(4); }, base + "/cgi-bin/camctrl?HomePosition"},
        {"PANASONIC", "home gen 4", g4, [](C_Cam& c) { return c.PTZMoveDir(4); }, base + "/cgi-bin/camctrl?PRESET=0"},
        {"PANASONIC", "home gen 2", g2, [](C_Cam& c) { return c.PTZMoveDir(4); }, base + "/nphControlCamera?Direction=HomePosition"},
        {"PANASONIC", "zoom gen 4", g4, [](C_Cam& c) { return c.PTZMoveDir(10); }, base + "/cgi-bin/camctrl?ZOOM=3"},
        // Steps the camera has no word for sent the bare prefix.
        {"PANASONIC", "diagonal gen 2", g2, [](C_Cam& c) { return c.PTZMoveDir(0); }, ""},
        {"PANASONIC", "unknown step", g3, [](C_Cam& c) { return c.PTZMoveDir(11); }, ""},
        {"PANASONIC", "goto home gen 2", g2, [](C_Cam& c) { return c.PTZGotoPreset("0"); }, base + "/nphControlCamera?Direction=HomePosition"},
        {"PANASONIC", "goto 00 gen 2", g2, [](C_Cam& c) { return c.PTZGotoPreset("00"); },
         base + "/nphControlCamera?Direction=Preset&PresetOperation=Move&Data=00"},
        {"PANASONIC", "goto gen 4", g4, [](C_Cam& c) { return c.PTZGotoPreset("0"); }, base + "/cgi-bin/camctrl?PRESET=0"},
        {"PANASONIC", "store gen 2", g2, [](C_Cam& c) { return c.PTZSetPreset("3#Gate#x"); },
         base + "/Set?Func=PresetName&Kind=3&Data=Gate"},
        {"PANASONIC", "store empty name", g2, [](C_Cam& c) { return c.PTZSetPreset("3#"); }, base + "/Set?Func=PresetName&Kind=3&Data="},
        {"PANASONIC", "store without number", g2, [](C_Cam& c) { return c.PTZSetPreset("Gate"); }, ""},
        // Only digits go into the number field.
        {"PANASONIC", "store sign", g2, [](C_Cam& c) { return c.PTZSetPreset("-3#Gate"); }, ""},
        {"PANASONIC", "store gen 4 encoded", g4, [](C_Cam& c) { return c.PTZSetPreset("3#A b"); },
         base + "/cgi-bin/camposiset?PRESETSET=3%23A%20b"},
        // Delete sent the store request again.
        {"PANASONIC", "delete", g4, [](C_Cam& c) { return c.PTZDelPreset("3#Gate"); }, ""},
        {"PANASONIC", "preset names", noSetup, [](C_Cam& c) { return c.PTZGetPresetsName(4); }, base + "/Get?Func=PresetName&Kind=4&Data"},
        {"PANASONIC", "bars", noSetup, [](C_Cam& c) { return c.PTZMoveRelBar(0, 0, 10.5f, 11.5f); },
         base + "/axis-cgi/com/ptz.cgi?speed=100&camera=1&barcoord=10,12"},
        {"PANASONIC", "pan bar", noSetup, [](C_Cam& c) { return c.PTZMoveRelBar(200, 0, 1, 1); },
         base + "/axis-cgi/com/ptz.cgi?speed=100&camera=1&panbar=200,horisontal&barcoord=1,1"},
        {"PANASONIC", "bar out of range", noSetup, [](C_Cam& c) { return c.PTZMoveRelBar(0, 0, 1e6f, 1); }, ""},
        {"PANASONIC", "point", noSetup, [](C_Cam& c) { return c.PTZMoveRel(100, 50, 640, 480); },
         base + "/nphControlCamera?Direction=Direct&Width=640&Height=480&NewPosition.x=100&NewPosition.y=50"},
        {"PANASONIC", "zoom bar", nm(3), [](C_Cam& c) { return c.PTZZoomRel(7, 9); },
         base + "/axis-cgi/com/ptz.cgi?speed=100&camera=3&zoombar=9,horizontal&barcoord=7,1"},
        {"PANASONIC", "continuous", nm(3), [](C_Cam& c) { return c.PTZContinuous(-5, 5, 0); },
         base + "/axis-cgi/com/ptz.cgi?camera=3&continuouspantiltmove=-5,5&continuouszoommove=0"},
        {"PANASONIC", "absolute tilt gen 4", g4, [](C_Cam& c) { return c.PTZMoveTo({}, 5); }, base + "/cgi-bin/absctrl?tilt=5"},
        {"PANASONIC", "absolute pan zoom gen 4", g4, [](C_Cam& c) { return c.PTZMoveTo(10, {}, 2); }, base + "/cgi-bin/absctrl?pan=10&zoom=2"},
        {"PANASONIC", "absolute nothing gen 4", g4, [](C_Cam& c) { return c.PTZMoveTo(); }, base + "/cgi-bin/camctrl2"},
        {"PANASONIC", "absolute text gen 4", g4, [](C_Cam& c) { return c.PTZMoveTo(QString("1&x")); }, ""},
        {"PANASONIC", "absolute gen 3", g3, [](C_Cam& c) { return c.PTZMoveTo(1, 2, 3); }, base + "/cgi-bin/camctrl"},
        {"PANASONIC", "output gen 2", g2, [](C_Cam& c) { return c.ActivationConnectionString("00ON"); },
         base + "/Set?Func=Doutput&Kind=1&Data=1"},
        {"PANASONIC", "output gen 3", g3, [](C_Cam& c) { return c.ActivationConnectionString("00OFF"); }, base + "/cgi-bin/pioctrl?almtrm=nc"},
        {"PANASONIC", "output gen 4", g4, [](C_Cam& c) { return c.ActivationConnectionString("00ON"); }, ""},
        {"PANASONIC", "input gen 3", g3, [](C_Cam& c) { return c.IOInputConnectionString(2); }, base + "/cgi-bin/get_io?command=alarm_in2"},
        {"PANASONIC", "backlight gen 3", g3, [](C_Cam& c) { return c.BackLightOn(); }, ""},
        // Outside generation 2 these toggled summer time.
        {"PANASONIC", "night view gen 3", g3, [](C_Cam& c) { return c.IrCutFilterOn(); }, ""},
        {"PANASONIC", "night view gen 2", g2, [](C_Cam& c) { return c.IrCutFilterOff(); }, base + "/Set?Func=NightView&Kind=1&Data=1"},
        {"PANASONIC", "restart new driver", noSetup, [](C_Cam& c) { return c.RestartConnectionString(); }, ""},
        {"PANASONIC", "model gen 4", g4, [](C_Cam& c) { return c.ModelConectionString(); }, base + "/cgi-bin/getinfo?FILE=caminfo.html"},
        {"PANASONIC", "model new driver", noSetup, [](C_Cam& c) { return c.ModelConectionString(); }, base + "/get?Func=Model&Kind=1"},
        {"PANASONIC", "position gen 4", g4, [](C_Cam& c) { return c.PTZPositionConnectionString(); }, base + "/cgi-bin/absget"},
        {"PANASONIC", "motion gen 3", g3, [](C_Cam& c) { return c.GetMotionDetectionLevel("1"); }, base + "/cgi-bin/get_io?mode=monitor"},
    });
}


namespace {

// Counts the waits before a stop instead of sleeping.
struct CountedWaits {
    // Goes up once for each wait the driver asks for. A test compares it after each group of
    // calls, so the expected values are running totals and not counts per group.
    int waits = 0;
    // The sleeper is static and so shared by the whole process, also by drivers that a C_Cam
    // creates inside the table runner. The function keeps a pointer to this object, so it must not
    // be called after the object is gone. For the same reason don't copy or nest these objects:
    // the first one destroyed would take the replacement away from the others.
    CountedWaits()
    {
        C_Samsung::setSleeper([this](std::chrono::milliseconds d) {
            // Checks the length of each wait at the moment it is asked for, so a test that merely
            // installs the counter also fails if the wait before a stop is changed.
            EXPECT_EQ(d, std::chrono::milliseconds(100));
            ++waits;
        });
    }
    // An empty function removes the replacement before the counter disappears. Without this, a
    // later stop would write into a dead object, and the test that measures the real wait could
    // not see the driver's own sleep.
    ~CountedWaits() { C_Samsung::setSleeper({}); }
};

} // namespace

// The way to a stream changes with nearly every generation: rtpu with fixed names in 2, numbered
// profiles in 3, 5, 6 and 7, one fixed name for H.264 in 4. Profile numbers start at different
// places, so they can't be carried from one generation to another: the first H.264 stream is
// profile2 in generation 3, while in generation 6 profile2 is already the second stream.
TEST(SamsungDriver, StreamStrings)
{
    // Also holds two models with a single resolution whose snapshot is asked for without
    // resolution or compression, although their generation 3 page normally takes both.
    quillon_test::ModelDatabase db(secondModels());
    // Installed before the rows run, so that nothing in this table can sleep for real.
    CountedWaits waits;
    // Generation 3 with three resolutions, the third of them the default. Generation 3 sends the
    // position counted from 0, so the default goes out as "resolution=2".
    auto three = loaded("Samsung Three");
    // Generation 2 sends the resolution's name in small letters and encoded, so "FULL HD" becomes
    // "full%20hd", while generation 3 sends its position. The row that sets four channels does so
    // after the load, which would put the count back to 1. Compression stays within 1 to 20: a
    // quality of 4 gives 1 and 255 gives 20. The generation 4 multicast request carries address,
    // port and TTL; the last two ports passed to the call are not part of it.
    quillon_test::runBrandCases({
        {"SAMSUNG", "h264 gen 2", [](C_Cam& c) { c.setUsr("u"); c.setUseProxy(true); },
         [](C_Cam& c) { return c.H264ConnectionString(); }, "rtpu://10.0.0.5:554/h264unicast?forcecodec=h264"},
        {"SAMSUNG", "mpeg4 gen 2", noSetup, [](C_Cam& c) { return c.MPEG4ConnectionString(); }, "rtpu://10.0.0.5:554/mpeg4unicast"},
        {"SAMSUNG", "h264 gen 2 multicast", noSetup, [](C_Cam& c) { return c.H264ConnectionString(0, false); },
         "rtpm://10.0.0.5:554/h264multicast?forcecodec=h264"},
        {"SAMSUNG", "h264 gen 3", gen("2"), [](C_Cam& c) { return c.H264ConnectionString(); },
         "rtsp://10.0.0.5:554/profile2/media.smp?forcecodec=h264"},
        {"SAMSUNG", "h264 gen 3 second stream", gen("2"), [](C_Cam& c) { return c.H264ConnectionString(16); },
         "rtsp://10.0.0.5:554/profile3/media.smp?forcecodec=h264"},
        {"SAMSUNG", "h264 gen 6", gen("5"), [](C_Cam& c) { return c.H264ConnectionString(16); },
         "rtsp://10.0.0.5:554/profile2/media.smp?forcecodec=h264"},
        {"SAMSUNG", "h264 gen 5 multicast", gen("4"), [](C_Cam& c) { return c.H264ConnectionString(0, false); },
         "rtpm://10.0.0.5:554/multicast/profile2/media.smp?forcecodec=h264"},
        // RTSP port 0 was written as ":0"; p_nm below NM failed.
        {"SAMSUNG", "h264 gen 4 port 0", all(gen("3"), nm(2), [](C_Cam& c) { c.setRTSPPort(0); }),
         [](C_Cam& c) { return c.H264ConnectionString(); }, "rtsp://10.0.0.5:554/h264/media.smp?forcecodec=h264"},
        {"SAMSUNG", "h264 gen 8", gen("7"), [](C_Cam& c) { return c.H264ConnectionString(); }, ""},
        {"SAMSUNG", "mpeg4 gen 5 multicast", gen("4"), [](C_Cam& c) { return c.MPEG4ConnectionString(0, false); },
         "rtpm://10.0.0.5:554/multicast/profile2/media.smp"},
        {"SAMSUNG", "mpeg4 gen 5", gen("4"), [](C_Cam& c) { return c.MPEG4ConnectionString(); }, "rtsp://10.0.0.5:554/profile3/media.smp"},
        {"SAMSUNG", "mpeg4 gen 7", gen("6"), [](C_Cam& c) { return c.MPEG4ConnectionString(); }, ""},
        {"SAMSUNG", "mjpeg gen 3 default", three, [](C_Cam& c) { return c.MJPEGConnectionString(); },
         base + "/cgi-bin/video.cgi?msubmenu=mjpg&profile=1&resolution=2&compression=10&frate=25"},
        // Without a default resolution p_Res 255 failed.
        {"SAMSUNG", "mjpeg gen 3 no default", gen("2"), [](C_Cam& c) { return c.MJPEGConnectionString(0, 255, 25, 4); },
         base + "/cgi-bin/video.cgi?msubmenu=mjpg&profile=1&compression=1&frate=25"},
        {"SAMSUNG", "mjpeg gen 4", gen("3"), [](C_Cam& c) { return c.MJPEGConnectionString(); }, base + "/cgi-bin/video.cgi?msubmenu=mjpg"},
        {"SAMSUNG", "mjpeg gen 7", gen("6"), [](C_Cam& c) { return c.MJPEGConnectionString(16); },
         "rtsp://10.0.0.5:554/profile2/media.smp?forcecodec=mjpeg"},
        {"SAMSUNG", "mjpeg gen 2 channel", all(three, gen("1"), [](C_Cam& c) { c.setnum(4); }),
         [](C_Cam& c) { return c.MJPEGConnectionString(3, 2, 10); }, base + "/public/video.cgi?ch=3&resolution=full%20hd&fps=10"},
        {"SAMSUNG", "mjpeg gen 2 past the list", all(three, gen("1")), [](C_Cam& c) { return c.MJPEGConnectionString(5, 3); },
         base + "/public/video.cgi?ch=1&fps=25"},
        // These asked the bare camera address.
        {"SAMSUNG", "mjpeg gen 1", gen("0"), [](C_Cam& c) { return c.MJPEGConnectionString(); }, ""},
        {"SAMSUNG", "image gen 8", gen("7"), [](C_Cam& c) { return c.SnapShotString(); }, ""},
        {"SAMSUNG", "image gen 2", all(three, gen("1")), [](C_Cam& c) { return c.SnapShotString(0, 0); },
         base + "/public/stw.cgi?function=getImage&resolution=vga"},
        {"SAMSUNG", "image gen 3", three, [](C_Cam& c) { return c.SnapShotString(0, 1, 255); },
         base + "/cgi-bin/video.cgi?msubmenu=jpg&resolution=1&compression=20"},
        {"SAMSUNG", "image SNP-3371 plain", loaded("SAMSUNG SNP-3371"), [](C_Cam& c) { return c.SnapShotString(0, 0); },
         base + "/cgi-bin/video.cgi?msubmenu=jpg"},
        {"SAMSUNG", "image SNP-3430H plain", loaded("SAMSUNG SNP-3430H"), [](C_Cam& c) { return c.SnapShotString(0, 0); },
         base + "/cgi-bin/video.cgi?msubmenu=jpg"},
        {"SAMSUNG", "image gen 7", gen("6"), [](C_Cam& c) { return c.SnapShotString(); },
         base + "/stw-cgi/video.cgi?msubmenu=snapshot&action=view"},
        {"SAMSUNG", "multicast gen 4", gen("3"), [](C_Cam& c) { return c.SetMulticastConf(2, "239.1.1.1", 5000, 10, 1, 1); },
         base + "/stw-cgi/media.cgi?msubmenu=videoprofile&action=update&Profile=2&RTPMulticastEnable=True"
                "&RTPMulticastAddress=239.1.1.1&RTPMulticastPort=5000&RTPMulticastTTL=10"},
        {"SAMSUNG", "multicast gen 2", noSetup, [](C_Cam& c) { return c.SetMulticastConf(2, "239.1.1.1", 5000, 10, 1, 1); }, ""},
        {"SAMSUNG", "multicast not a group", gen("3"), [](C_Cam& c) { return c.SetMulticastConf(2, "host", 5000, 10, 1, 1); }, ""},
    });
}

// The control page depends on the generation and for a few commands on the exact model name. The
// model with its own backlight parameter is recognised by exact text, so the same name in small
// letters gets the common "blc" parameter. Deleting a preset has no request in generations 2 and 4
// but has one in 7, although storing one works from generation 3.
TEST(SamsungDriver, ControlStrings)
{
    quillon_test::ModelDatabase db(secondModels());
    // Several rows send a stop, and each of them would hold the test up for the real wait without
    // this.
    CountedWaits waits;
    const QString cgi = base + "/cgi-bin";
    // Generation 2 puts its commands into one page and tells them apart by the function parameter,
    // so its rows add the function's name and arguments directly to this text.
    const QString pub = base + "/public/stw.cgi?function=";
    // As above, the text passed is one less than the generation in the name: g5 passes "4".
    auto g2 = gen("1");
    auto g3 = gen("2");
    auto g5 = gen("4");
    // Continuous speeds from -100 to 100 are scaled to steps of 1 to 6: 50 gives 3, -30 gives 2,
    // -100 gives 6, and 200 is held at 6. A pan and tilt of 5 are too small to move and become a
    // stop. When a zoom of 40 comes with them, only the zoom is sent. Generation 2 uses its own
    // scale for zoom, where -100 gives "zfspeed=4". Output codes count from 0 and the pages from
    // 1, so "01ON" is output 2.
    quillon_test::runBrandCases({
        {"SAMSUNG", "backlight", g3, [](C_Cam& c) { return c.BackLightOn(); }, cgi + "/system.cgi?msubmenu=camera&action=apply&blc=1"},
        {"SAMSUNG", "backlight SNP-3430H", loaded("SAMSUNG SNP-3430H"), [](C_Cam& c) { return c.BackLightOn(); },
         cgi + "/system.cgi?msubmenu=camera&action=apply&expos.backlight=1"},
        {"SAMSUNG", "backlight other case", all(model("samsung snp-3430h"), g3), [](C_Cam& c) { return c.BackLightOn(); },
         cgi + "/system.cgi?msubmenu=camera&action=apply&blc=1"},
        {"SAMSUNG", "backlight gen 2", noSetup, [](C_Cam& c) { return c.BackLightOn(); }, ""},
        {"SAMSUNG", "cut filter off SNP-3430H", loaded("SAMSUNG SNP-3430H"), [](C_Cam& c) { return c.IrCutFilterOff(); },
         cgi + "/system.cgi?msubmenu=camera&action=apply&expos.daynight=2"},
        {"SAMSUNG", "cut filter on", g3, [](C_Cam& c) { return c.IrCutFilterOn(); }, cgi + "/system.cgi?msubmenu=camera&action=apply&daynight=0"},
        {"SAMSUNG", "continuous right", g5, [](C_Cam& c) { return c.PTZContinuous(50, 0, 0); }, cgi + "/ptz.cgi?mode=ptz&move=right&speed=3"},
        {"SAMSUNG", "continuous down", g5, [](C_Cam& c) { return c.PTZContinuous(0, -100, 0); }, cgi + "/ptz.cgi?mode=ptz&move=down&speed=6"},
        {"SAMSUNG", "continuous left up", g5, [](C_Cam& c) { return c.PTZContinuous(-30, 30, 0); }, cgi + "/ptz.cgi?mode=ptz&move=leftup&speed=3"},
        {"SAMSUNG", "continuous left", g5, [](C_Cam& c) { return c.PTZContinuous(-30, 0, 0); }, cgi + "/ptz.cgi?mode=ptz&move=left&speed=2"},
        {"SAMSUNG", "continuous small is a stop", g5, [](C_Cam& c) { return c.PTZContinuous(5, 5, 0); }, cgi + "/ptz.cgi?mode=ptz&move=stop"},
        {"SAMSUNG", "continuous zoom in", g5, [](C_Cam& c) { return c.PTZContinuous(5, 5, 40); }, cgi + "/ptz.cgi?zoom=in&speed=2"},
        {"SAMSUNG", "continuous zoom out gen 2", g2, [](C_Cam& c) { return c.PTZContinuous(0, 0, -100); }, pub + "ptz&zoom=0&zfspeed=4"},
        {"SAMSUNG", "continuous capped", g5, [](C_Cam& c) { return c.PTZContinuous(200, 0, 0); }, cgi + "/ptz.cgi?mode=ptz&move=right&speed=6"},
        {"SAMSUNG", "continuous zoom overflow", g5, [](C_Cam& c) { return c.PTZContinuous(0, 0, 20000); }, ""},
        {"SAMSUNG", "continuous stop gen 4", gen("3"), [](C_Cam& c) { return c.PTZContinuous(0, 0, 0); }, ""},
        {"SAMSUNG", "step stop gen 2", g2, [](C_Cam& c) { return c.PTZMoveDir(-1); }, pub + "ptz&stop=1"},
        // The bare "function=ptz&" moved nothing.
        {"SAMSUNG", "step home gen 2", g2, [](C_Cam& c) { return c.PTZMoveDir(4); }, ""},
        {"SAMSUNG", "step home gen 3", g3, [](C_Cam& c) { return c.PTZMoveDir(4); }, cgi + "/ptz.cgi?move=absmove&pan=0&tilt=0&zoom=1&speed=3"},
        {"SAMSUNG", "step unknown gen 6", gen("5"), [](C_Cam& c) { return c.PTZMoveDir(12); }, ""},
        {"SAMSUNG", "step down left gen 2", g2, [](C_Cam& c) { return c.PTZMoveDir(6); }, pub + "ptz&move=dleft&ptspeed=5"},
        {"SAMSUNG", "absolute tilt", g3, [](C_Cam& c) { return c.PTZMoveTo({}, 7); }, cgi + "/ptz.cgi?move=absmove&tilt=7"},
        {"SAMSUNG", "absolute gen 4", gen("3"), [](C_Cam& c) { return c.PTZMoveTo({}, 7); }, ""},
        {"SAMSUNG", "output gen 2", g2, [](C_Cam& c) { return c.ActivationConnectionString("01ON"); }, pub + "digitalOutSet&no=2&active=H"},
        {"SAMSUNG", "output off gen 3", g3, [](C_Cam& c) { return c.ActivationConnectionString("01OFF"); },
         cgi + "/control.cgi?msubmenu=output&action=2:L"},
        // These switched output 1 on.
        {"SAMSUNG", "output letters", g2, [](C_Cam& c) { return c.ActivationConnectionString("XXON"); }, ""},
        {"SAMSUNG", "output short", g2, [](C_Cam& c) { return c.ActivationConnectionString("1"); }, ""},
        {"SAMSUNG", "input 1 gen 2", g2, [](C_Cam& c) { return c.IOInputConnectionString(1); }, pub + "digitalInTypeGet"},
        {"SAMSUNG", "input 2 gen 2", g2, [](C_Cam& c) { return c.IOInputConnectionString(2); }, pub + "digitalInTypeGet&no=2"},
        {"SAMSUNG", "goto gen 2", g2, [](C_Cam& c) { return c.PTZGotoPreset("4"); }, pub + "ptz&preset=4&ptspeed=5"},
        {"SAMSUNG", "save gen 3", g3, [](C_Cam& c) { return c.PTZSetPreset("4"); }, cgi + "/ptz.cgi?savepresetno=4"},
        // The number before "#", as every make reads a preset text.
        {"SAMSUNG", "goto a named preset", g2, [](C_Cam& c) { return c.PTZGotoPreset("3#Door"); },
         pub + "ptz&preset=3&ptspeed=5"},
        {"SAMSUNG", "save a named preset", g3, [](C_Cam& c) { return c.PTZSetPreset("3#Door"); },
         cgi + "/ptz.cgi?savepresetno=3"},
        // The preset number field took any text.
        {"SAMSUNG", "save a name", g3, [](C_Cam& c) { return c.PTZSetPreset("4&query=ptz"); }, ""},
        {"SAMSUNG", "delete gen 2", g2, [](C_Cam& c) { return c.PTZDelPreset("4"); }, ""},
        {"SAMSUNG", "delete gen 4", gen("3"), [](C_Cam& c) { return c.PTZDelPreset("4"); }, ""},
        {"SAMSUNG", "delete gen 7", gen("6"), [](C_Cam& c) { return c.PTZDelPreset("4"); }, cgi + "/ptz.cgi?deletepresetno=4"},
        {"SAMSUNG", "title encoded", g3, [](C_Cam& c) { return c.SetLayout("Gate 1&Title=x"); },
         base + "/stw-cgi/image.cgi?msubmenu=overlay&action=set&Title=Gate%201%26Title%3Dx"},
        {"SAMSUNG", "firmware gen 2", noSetup, [](C_Cam& c) { return c.GetFirmwareVersion(); }, ""},
        {"SAMSUNG", "firmware gen 4", gen("3"), [](C_Cam& c) { return c.GetFirmwareVersion(); }, cgi + "/about.cgi?msubmenu=about&action=view2"},
        {"SAMSUNG", "model gen 7", gen("6"), [](C_Cam& c) { return c.ModelConectionString(); },
         base + "/stw-cgi/system.cgi?msubmenu=deviceinfo&action=view"},
        {"SAMSUNG", "MAC gen 2", noSetup, [](C_Cam& c) { return c.MACConnectionString(); }, pub + "profile&MacAddress"},
        {"SAMSUNG", "restart gen 8", gen("7"), [](C_Cam& c) { return c.RestartConnectionString(); }, ""},
    });
}

// A stop has to be preceded by the wait, while a move must not be delayed by one. The test counts
// the waits over all step codes and then over continuous moves, where a stop isn't a code but a
// speed too small to move.
TEST(SamsungDriver, WaitsBeforeEveryStop)
{
    // Declared before the camera, so the replacement is in place before the first call and stays
    // until after the last.
    CountedWaits waits;
    C_Samsung cam;
    cam.setip("10.0.0.5");
    // Runs through the fifteen codes from -3 to 11, so both edges and the values just outside the
    // known steps are included. The requests themselves are not looked at, as the table above
    // checks them.
    for (std::int16_t dir = -3; dir <= 11; ++dir)
        cam.PTZMoveDir(dir);
    // Two codes out of the fifteen are stops, -1 and -2. A higher number would mean that a move or
    // an unknown code waits as well.
    EXPECT_EQ(waits.waits, 2);
    cam.PTZContinuous(50, 0, 0);
    cam.PTZContinuous(0, 0, 30);
    // Still 2: a pan of 50 and a zoom of 30 are real moves and add no wait.
    EXPECT_EQ(waits.waits, 2);
    // A pan of 3 is below the smallest step and is therefore sent as a stop, which makes this the
    // third wait.
    cam.PTZContinuous(3, 0, 0);
    cam.setBrandConectionString("3"); // generation 4 has no request, and still waits
    // The wait comes before the driver finds out whether the generation has a stop request, so the
    // answer is empty and the counter still goes up.
    EXPECT_TRUE(cam.PTZContinuous(0, 0, 0).isNull());
    // The two step codes, the small pan and the stop in generation 4 make four.
    EXPECT_EQ(waits.waits, 4);
}

// The one test that lets the driver sleep by itself. The counted tests show that a wait is asked
// for, and this one shows that without a replacement the time really passes. It needs the sleeper
// to be unset, which the destructor of CountedWaits takes care of.
TEST(SamsungDriver, TheRealWaitLastsAtLeastItsTime)
{
    C_Samsung cam;
    cam.setip("10.0.0.5");
    // The steady clock can't be set back, so a change of the system time during the wait doesn't
    // spoil the measurement.
    const auto start = std::chrono::steady_clock::now();
    const QVariant stop = cam.PTZMoveDir(-2);
    // Only a lower limit is checked. A sleep may last longer on a busy machine, so an upper limit
    // would fail now and then without any error in the driver.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
    // Code -2 gives the same stop request as -1, so both kinds of stop end in one command in
    // generation 2.
    EXPECT_EQ(stop.toString(), base + "/public/stw.cgi?function=ptz&stop=1");
}


// This driver has no generations: the brand text is accepted and changes nothing. Streams come
// from the RTSP port under an http address with a format and a camera number. On a single camera
// that number is the stream, so 16 gives camera=2 and 32 gives camera=3, while on a server it is
// the channel, so channel 3 of 4 gives camera=3.
TEST(ACTiDriver, RequestStrings)
{
    // Supplies three models: one with snapshots and a default resolution, a server without a
    // default, and one without snapshots, whose picture is taken from the MPEG-4 stream.
    quillon_test::ModelDatabase db(secondModels());
    // Steps, snapshots and the day and night switch share this page. Outputs and the system query
    // go to other pages, so their rows write the path out.
    const QString enc = base + "/cgi-bin/cmd/encoder?";
    // A resolution entry such as "VGA=V1=640x480" has a code in the middle, and the snapshot sends
    // that code. The number after it is 100 minus the quality and at least 1: quality 0 gives 100,
    // the default gives 50, and 100 or 130 give 1. Without a usable resolution the whole "N" part
    // is left out. Outputs are bits: code 00 is 0x01, code 01 is 0x02, and a code for a third
    // output gives no request.
    quillon_test::runBrandCases({
        {"ACTI", "h264 camera", noSetup, [](C_Cam& c) { return c.H264ConnectionString(); }, "http://10.0.0.5:554/?vfmt=h264&camera=1"},
        {"ACTI", "h264 second stream", noSetup, [](C_Cam& c) { return c.H264ConnectionString(16); },
         "http://10.0.0.5:554/?vfmt=h264&camera=2"},
        {"ACTI", "h264 multicast", [](C_Cam& c) { c.setUsr("u"); }, [](C_Cam& c) { return c.H264ConnectionString(0, false); },
         "rtpm://10.0.0.5:554"},
        // Port 0 was written as ":0"; p_nm below NM failed.
        {"ACTI", "mpeg4 server channel", all(channel(3, 4), [](C_Cam& c) { c.setRTSPPort(0); }),
         [](C_Cam& c) { return c.MPEG4ConnectionString(); }, "http://10.0.0.5:554/?vfmt=mpeg4&camera=3"},
        {"ACTI", "mjpeg relay", [](C_Cam& c) { c.setUseProxy(true); c.setRemoteIP("10.0.0.9"); c.setRemotePortProxy(90); },
         [](C_Cam& c) { return c.MJPEGConnectionString(32); }, "http://10.0.0.9:90/query.cgi?pwd=&URL=http://10.0.0.5:554/?vfmt=mjpeg&camera=3"},
        {"ACTI", "snapshot default", loaded("ACTi Jpeg"), [](C_Cam& c) { return c.SnapShotString(); }, enc + "SNAPSHOT&N=V1,50&channel=1"},
        {"ACTI", "snapshot quality 1", loaded("ACTi Jpeg"), [](C_Cam& c) { return c.SnapShotString(0, 1, 100); },
         enc + "SNAPSHOT&N=V2,1&channel=1"},
        // 130 gave quality -30.
        {"ACTI", "snapshot quality held", loaded("ACTi Jpeg"), [](C_Cam& c) { return c.SnapShotString(0, 1, 130); },
         enc + "SNAPSHOT&N=V2,1&channel=1"},
        {"ACTI", "snapshot server channel", all(loaded("ACTi Server"), nm(3)), [](C_Cam& c) { return c.SnapShotString(0, 0, 0); },
         enc + "SNAPSHOT&N=V1,100&channel=3"},
        {"ACTI", "snapshot channel past num", loaded("ACTi Server"), [](C_Cam& c) { return c.SnapShotString(5, 9); },
         enc + "SNAPSHOT&channel=1"},
        // A default position of 0 made p_Res 255 fail.
        {"ACTI", "snapshot without default", loaded("ACTi Server"), [](C_Cam& c) { return c.SnapShotString(); },
         enc + "SNAPSHOT&channel=1"},
        {"ACTI", "snapshot without mjpeg", all(loaded("ACTi Mpeg"), nm(2)), [](C_Cam& c) { return c.SnapShotString(); },
         "http://10.0.0.5:554/?vfmt=mpeg4&camera=1"},
        {"ACTI", "step up left", noSetup, [](C_Cam& c) { return c.PTZMoveDir(0); }, enc + "MOVE=UPLEFT,5,5"},
        {"ACTI", "stop zoom", noSetup, [](C_Cam& c) { return c.PTZMoveDir(-2); }, enc + "ZOOM=STOP"},
        // These sent the bare command page.
        {"ACTI", "step unknown", noSetup, [](C_Cam& c) { return c.PTZMoveDir(11); }, ""},
        {"ACTI", "output 1 on", noSetup, [](C_Cam& c) { return c.ActivationConnectionString("00ON"); },
         base + "/cgi-bin/cmd/mpeg4?DIO_OUTPUT=0x01"},
        {"ACTI", "output 2 on", noSetup, [](C_Cam& c) { return c.ActivationConnectionString("01ON"); },
         base + "/cgi-bin/cmd/mpeg4?DIO_OUTPUT=0x02"},
        {"ACTI", "output 2 off", noSetup, [](C_Cam& c) { return c.ActivationConnectionString("01OFF"); },
         base + "/cgi-bin/cmd/mpeg4?DIO_OUTPUT=0x00"},
        // A third output switched both off; an empty text switched output 2 on.
        {"ACTI", "no third output", noSetup, [](C_Cam& c) { return c.ActivationConnectionString("02ON"); }, ""},
        {"ACTI", "empty code", noSetup, [](C_Cam& c) { return c.ActivationConnectionString(""); }, ""},
        {"ACTI", "output status", noSetup, [](C_Cam& c) { return c.IOOutputConnectionString(3); }, base + "/cgi-bin/cmd/mpeg4?DIO_STATUS"},
        {"ACTI", "night", noSetup, [](C_Cam& c) { return c.IrCutFilterOff(); }, enc + "VIDEO_DAYNIGHT_MODE=NIGHT"},
        {"ACTI", "MAC", noSetup, [](C_Cam& c) { return c.MACConnectionString(); }, base + "/cgi-bin/cmd/system?SYSTEM_INFO"},
        {"ACTI", "generation let ignored", gen("5"), [](C_Cam& c) { return c.BrandConectionString(); }, ""},
        {"ACTI", "no presets", noSetup, [](C_Cam& c) { return c.PTZGotoPreset("1"); }, ""},
    });
}

// The clock request carries the local time and, separately, the whole hours of the zone's offset.
// The clock is replaced by a fixed moment in a chosen zone, so the result depends neither on the
// machine's zone nor on the day the test runs.
TEST(ACTiDriver, ClockTellsTheStandardOffset)
{
    struct Case {
        // A zone name from the time zone database, which must be available to Qt on the machine
        // that runs the test.
        const char* zone;
        int month;
        // The expected offset: a sign, also for zero, and two digits.
        const char* text;
    };
    // Half hours are dropped; summer time does not change the offset.
    const Case cases[] = {{"Asia/Kolkata", 3, "+05"}, {"America/St_Johns", 1, "-03"}, {"UTC", 3, "+00"},
        {"America/New_York", 7, "-05"}, {"Europe/Paris", 3, "+01"}};
    // The half hour is cut off towards zero and not rounded down: 5:30 ahead gives "+05" and 3:30
    // behind gives "-03". The row for July has summer time in force, when New York is 4 hours
    // behind, and must still give the standard "-05".
    for (const Case& c : cases) {
        const QTimeZone zone(c.zone);
        // Stops the test if the zone is unknown, because the times built from it would be invalid
        // and the comparison below would say nothing about the offset.
        ASSERT_TRUE(zone.isValid()) << c.zone;
        // The clock is static and shared by all drivers. The function refers to this round's case
        // and zone, so it may be called only within the round; the next round puts a new one in
        // its place.
        C_DriverTemplate::setLocalClock(
            [&] { return QDateTime(QDate(2019, c.month, 8), QTime(11, 3, 29), zone); });
        C_Cam cam;
        cam.setBrand("ACTI");
        cam.setip("10.0.0.5");
        // The month is filled up to two digits, as the request has fixed widths: 3 becomes "03".
        // For March the date part then reads "030800002019", with month, day, four zeros and year,
        // followed by the time.
        const QString month = QString::number(c.month).rightJustified(2, u'0');
        EXPECT_EQ(cam.SetDateAndTime(),
                  base + "/cgi-bin/cmd/system?DATE_CONFIG=1," + month + "0800002019,11:03:29," + c.text)
            << c.zone;
    }
    // Gives the drivers their own clock back. Without this, later tests would get a fixed time
    // from a function whose zone and case no longer exist.
    C_DriverTemplate::setLocalClock({});
}

// Here too the brand text is accepted without effect. Channels and coders are numbered from 1, and
// a new driver with no channel set asks for camera 1. The coder follows from (p_nm - channel) / 16
// + 1: with channel 3, the value 34 gives 31 / 16 = 1 in whole numbers and so coder 2.
TEST(BoschDriver, RequestStrings)
{
    // Holds the four-channel model with three picture sizes, whose default position is 3.
    quillon_test::ModelDatabase db(secondModels());
    // Sets a login for the rows that check where it goes. The model query carries it in the
    // address, while streams and snapshots are expected without it.
    auto creds = [](C_Cam& c) { c.setUsr("u"); c.setPwd("p"); };
    // A size past the list is treated differently by two calls: the snapshot sends an empty
    // "JpegSize=", while MJPEG falls back to "M". A channel past the count becomes 1, as channel 5
    // of 4 does. In absolute moves a missing axis is sent as -1 and not left out, but text that
    // isn't a number still cancels the request. Output codes count from 0, so "02OFF" is output 3.
    // A motion window that isn't a number is replaced by the camera's own channel.
    quillon_test::runBrandCases({
        {"BOSCH", "h264", noSetup, [](C_Cam& c) { return c.H264ConnectionString(); }, "rhttp://10.0.0.5:80/h264?camera=1&coder=1"},
        {"BOSCH", "h264 second coder", nm(3), [](C_Cam& c) { return c.H264ConnectionString(34); }, "rhttp://10.0.0.5:80/h264?camera=3&coder=2"},
        // p_nm below NM failed; it asks for the first coder.
        {"BOSCH", "h264 default p_nm", nm(3), [](C_Cam& c) { return c.H264ConnectionString(); }, "rhttp://10.0.0.5:80/h264?camera=3&coder=1"},
        {"BOSCH", "h264 multicast", all(creds, [](C_Cam& c) { c.setUseProxy(true); c.setPort(81); }),
         [](C_Cam& c) { return c.H264ConnectionString(0, false); }, "rtpm://10.0.0.5/h264?camera=1&coder=1"},
        {"BOSCH", "mpeg4", creds, [](C_Cam& c) { return c.MPEG4ConnectionString(16); },
         "rhttp://10.0.0.5:80/mpeg4?camera=1&coder=2&videocodec=h263"},
        {"BOSCH", "snapshot has no login", creds, [](C_Cam& c) { return c.SnapShotString(0, 1); },
         "http://10.0.0.5:80/snap.jpg?JpegSize=M&JpegCam=1"},
        {"BOSCH", "snapshot default", all(loaded("Bosch Four"), nm(3)), [](C_Cam& c) { return c.SnapShotString(); },
         "http://10.0.0.5:80/snap.jpg?JpegSize=XL&JpegCam=3"},
        {"BOSCH", "snapshot other size", loaded("Bosch Four"), [](C_Cam& c) { return c.SnapShotString(2, 7); },
         "http://10.0.0.5:80/snap.jpg?JpegSize=&JpegCam=2"},
        {"BOSCH", "mjpeg other size", loaded("Bosch Four"), [](C_Cam& c) { return c.MJPEGConnectionString(5, 7); },
         "http://10.0.0.5:80/snap.jpg?JpegSize=M&JpegCam=1"},
        {"BOSCH", "model", creds, [](C_Cam& c) { return c.ModelConectionString(); }, "http://u:p@10.0.0.5:80/getmodel"},
        {"BOSCH", "MAC", noSetup, [](C_Cam& c) { return c.MACConnectionString(); }, base + "/getmac"},
        {"BOSCH", "video status", nm(3), [](C_Cam& c) { return c.CheckVideoStatus(); }, base + "/getvideostatus?camera=3"},
        {"BOSCH", "motion window", noSetup, [](C_Cam& c) { return c.GetMotionDetectionLevel("2"); }, base + "/getmdalarm?camera=2"},
        {"BOSCH", "motion not a window", noSetup, [](C_Cam& c) { return c.GetMotionDetectionLevel("x"); }, base + "/getmdalarm?camera=1"},
        {"BOSCH", "output 1 on", noSetup, [](C_Cam& c) { return c.ActivationConnectionString("00ON"); }, base + "/setoutput?output=1&state=1"},
        {"BOSCH", "output 3 off", noSetup, [](C_Cam& c) { return c.ActivationConnectionString("02OFF"); }, base + "/setoutput?output=3&state=0"},
        // These switched output 1 on.
        {"BOSCH", "empty code", noSetup, [](C_Cam& c) { return c.ActivationConnectionString(""); }, ""},
        {"BOSCH", "letters", noSetup, [](C_Cam& c) { return c.ActivationConnectionString("xxON"); }, ""},
        {"BOSCH", "input", noSetup, [](C_Cam& c) { return c.IOInputConnectionString(2); }, base + "/getinput?input=2"},
        {"BOSCH", "step home", noSetup, [](C_Cam& c) { return c.PTZMoveDir(4); }, base + "/movedir?camera=1&dir=home"},
        {"BOSCH", "step other", nm(3), [](C_Cam& c) { return c.PTZMoveDir(-1); }, base + "/movedir?camera=3&dir=stop"},
        {"BOSCH", "continuous", noSetup, [](C_Cam& c) { return c.PTZContinuous(-50, 0, 20); },
         base + "/continuousptz?camera=1&pan=-50&tilt=0&zoom=20"},
        {"BOSCH", "absolute missing", noSetup, [](C_Cam& c) { return c.PTZMoveTo(); }, base + "/moveabs?camera=1&pan=-1&tilt=-1&zoom=-1"},
        {"BOSCH", "absolute text not a number", noSetup, [](C_Cam& c) { return c.PTZMoveTo(QString("1&x=2")); }, ""},
        {"BOSCH", "point", noSetup, [](C_Cam& c) { return c.PTZMoveRel(10, 20, 320, 240); },
         base + "/moverel?camera=1&imagewidth=320&imageheight=240&center=10,20"},
        {"BOSCH", "zoom bar", noSetup, [](C_Cam& c) { return c.PTZZoomRel(5, 100); }, base + "/zoomrel?camera=1&zoombar=100&zoom=5"},
        {"BOSCH", "preset encoded", noSetup, [](C_Cam& c) { return c.PTZGotoPreset("3&camera=2"); },
         base + "/gotopreset?camera=1&preset=3%26camera%3D2"},
        {"BOSCH", "set preset", nm(2), [](C_Cam& c) { return c.PTZSetPreset("4"); }, base + "/setpreset?camera=2&preset=4"},
        {"BOSCH", "restart", noSetup, [](C_Cam& c) { return c.RestartConnectionString(); }, base + "/restart"},
        {"BOSCH", "no lights", noSetup, [](C_Cam& c) { return c.BackLightOn(); }, ""},
        {"BOSCH", "generation let ignored", gen("5"), [](C_Cam& c) { return c.BrandConectionString(); }, ""},
    });
}
