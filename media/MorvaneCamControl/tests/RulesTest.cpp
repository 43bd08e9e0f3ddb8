// The address, command and region rules of the camera control.
#include "MorvaneCamControl/CamCtrlRules.h"

#include <gtest/gtest.h>

using namespace mrv::camctrl;

TEST(ConnectionPlan, SchemesMakesAndRelay)
{
    struct Case {
        const char* url;
        std::int32_t brand;
        bool relay;
        bool ok;
        bool snapshot;
        int transport;
        int code;
        const char* connect;
    };
    const Case cases[] = {
        {"snaphttp://cam/jpg/image.jpg", CB_AXIS, false, true, true, 5, 6, "http://cam/jpg/image.jpg"},
        {"http://bob:secret@cam:81/mjpg", CB_AXIS, false, true, false, 5, 6, "http://cam:81/mjpg"},
        {"ftp://cam/x", CB_AXIS, false, false, false, 0, 0, ""},
        {"RTSP://cam/h264", CB_PELCO, false, true, false, 3, 36, "RTSP://cam/h264"},
        {"http://cam/h264", CB_PELCO, false, true, false, 5, 11, "http://cam/h264"},
        {"rtsp://cam/?ch=1", CB_PELCO, false, true, false, 3, 11, "rtsp://cam/?ch=1"},
        {"rtsp://cam/video?x", CB_BOSCH, false, true, false, 3, 36, "rtsp://cam/video?x"},
        {"rtpu://cam/s", CB_HIKVISION, false, true, false, 2, 36, "rtpu://cam/s"},
        {"rtpm://cam/s", CB_ONVIF, false, true, false, 1, 41, "rtpm://cam/s"},
        {"rhttp://cam/s", CB_DLINK, false, true, false, 4, 37, "rhttp://cam/s"},
        {"http://cam/dgh264.raw", CB_DLINK, false, true, false, 5, 8, "http://cam/dgh264.raw"},
        {"http://cam/cgi-bin/video.jpg", CB_VIVOTEK, false, true, false, 5, 39, "http://cam/cgi-bin/video.jpg"},
        {"rtsp://cam/s", CB_SONY, true, true, false, 4, 44, "rtsp://cam/s"},
        {"snaphttp://cam/s", CB_AXIS, true, true, true, 5, 44, "snaphttp://cam/s"},
        {"cam/without/scheme", CB_AXIS, false, true, false, 5, 6, "http://cam/without/scheme"},
    };
    for (const Case& c : cases) {
        const ConnectionPlan p = PlanConnection(c.url, c.brand, c.relay, "", false);
        EXPECT_EQ(p.ok, c.ok) << c.url;
        if (!c.ok)
            continue;
        EXPECT_EQ(p.snapshot, c.snapshot) << c.url;
        EXPECT_EQ(p.transport, c.transport) << c.url;
        EXPECT_EQ(p.clientCode, c.code) << c.url;
        EXPECT_EQ(p.url, c.connect) << c.url;
    }
}

TEST(ConnectionPlan, AudioSource)
{
    ConnectionPlan p = PlanConnection("http://cam/v", CB_AXIS, false, "vuvez://u:p@cam/audio", true);
    EXPECT_TRUE(p.audioOnlyClient);
    EXPECT_EQ(p.audioUrl, "vuvez");
    p = PlanConnection("http://cam/v", CB_AXIS, false, "vuvez://cam/audio", false);
    EXPECT_FALSE(p.audioOnlyClient);
    p = PlanConnection("http://cam/v", CB_AXIS, false, "http://u:p@cam/audio.cgi more", true);
    EXPECT_EQ(p.audioUrl, "http://cam/audio.cgi");
}

TEST(PtzCommands, ClickToCentre)
{
    struct Case {
        std::int32_t brand;
        const char* ptz;
        const char* media;
        int x, y;
        bool mirrored;
        int queryBrand;
        const char* text;
    };
    const Case cases[] = {
        {CB_AXIS, "http://c/ptz.cgi", "", 200, 150, false, 1, "http://c/ptz.cgi?imagewidth=401&imageheight=301&center=200,150"},
        {CB_AXIS, "http://c/ptz.cgi?camera=1", "", 200, 150, false, 1,
         "http://c/ptz.cgi?camera=1&imagewidth=401&imageheight=301&center=200,150"},
        {CB_AXIS, "http://c/ptz.cgi", "", 100, 150, true, 1, "http://c/ptz.cgi?imagewidth=401&imageheight=301&center=300,150"},
        {CB_3S, "http://r/query.cgi?pwd=a?b", "", 0, 0, false, 1,
         "http://r/query.cgi?pwd=a?b&imagewidth=401&imageheight=301&center=0,0"},
        {CB_PANASONIC, "http://c/cgi-bin/camctrl2", "", 200, 150, false, 3, "http://c/cgi-bin/camctrl?PAN=-1&TILT=-1"},
        {CB_PANASONIC, "http://c/cgi-bin/camctrl", "", 200, 150, false, 3,
         "http://c/cgi-bin/camctrl?center_x=319&center_y=239&resolution=640"},
        {CB_SONY, "http://c/command/ptzf.cgi", "rtsp://c/media/video1/h264", 200, 150, false, 2,
         "http://c/command/ptzf.cgi?AreaZoom=-1,-1,0,0,h264"},
        {CB_SONY, "http://c/command/ptzf.cgi", "http://c/image2", 400, 300, false, 2,
         "http://c/command/ptzf.cgi?AreaZoom=318,238,0,0,image2"},
        {CB_CANON, "http://c/-wvhttp-01-", "", 0, 0, false, 5, "http://c/-wvhttp-01-/OperateCameraOnScreen?pan=-100&tilt=100"},
        {CB_CANON, "http://c/control.cgi?s=1", "", 400, 300, false, 5, "http://c/control.cgi?s=1&pan=v+99&tilt=v-99"},
        {CB_MOBOTIX, "http://c/control?a=1", "", 200, 150, false, 6, "http://c/control?a=1?x=319&y=239&mode=0"},
        {CB_PELCO, "http://c/SetPosition2", "", 199, 150, false, 7, "http://c/OnScreenPTZ2?x=0&y=0"},
        {CB_VIVOTEK, "http://c/cgi-bin/camctrl/eCamCtrl.cgi", "", 200, 150, false, 0,
         "http://c/cgi-bin/camctrl/eCamCtrl.cgi?x=200&y=150&resolution=640x480&videosize=401x301&stretch=1"},
        {CB_DLINK, "http://c/ptz_move_rel.cgi?a=1", "", 400, 0, false, 0, "http://c/ptz_move_rel.cgi?a=1&p=32&t=32"},
        {CB_CISCO, "http://c/ptz", "", 0, 300, false, 9, "http://c/ptz?position=-320,-238"},
        {CB_SAMSUNG, "http://c/ptz", "", 200, 150, false, 14, "http://c/ptz?move=powerptz&speed=100&x=319&y=239&zoom=0"},
        {CB_TRUEN, "http://c/ptz", "", 200, 150, false, 0, "http://c/ptz&PTZ_PRESETGOTO=4498498"},
        {CB_HIKVISION, "http://c/ptz", "", 200, 150, false, 15, "http://c/ptz&x=127&y=128"},
    };
    for (const Case& c : cases) {
        const PtzCommand cmd = ClickCommand(c.brand, c.ptz, c.media, c.x, c.y, 400, 300, 640, 480, c.mirrored);
        EXPECT_TRUE(cmd.send) << c.text;
        EXPECT_EQ(cmd.queryBrand, c.queryBrand) << c.text;
        EXPECT_EQ(cmd.text, c.text);
    }
    EXPECT_FALSE(ClickCommand(CB_PELCO, "http://c/ptz", "", 1, 1, 400, 300, 640, 480, false).send);
    EXPECT_FALSE(ClickCommand(CB_BOSCH, "http://c/ptz", "", 1, 1, 400, 300, 640, 480, false).send);
    EXPECT_FALSE(ClickCommand(CB_AXIS, "", "", 1, 1, 400, 300, 640, 480, false).send);
}

TEST(PtzCommands, HoneywellMovesThenStops)
{
    const PtzCommand c = ClickCommand(CB_HONEYWELL, "http://c/ptz", "", 0, 0, 400, 300, 640, 480, false);
    // Up-left at full offset: pan and tilt speed (100*50/100+35)*63/100 = 53.
    EXPECT_EQ(c.text, "http://c/ptz?09" + PelcoPMessage(0, 1 | 4, 53, 53));
    EXPECT_EQ(c.pending, "http://c/ptz?09A00000000000AF0F");
    EXPECT_EQ(c.pendingDelayMs, 160);
    EXPECT_EQ(PelcoPMessage(1, 2, 0x20, 0x10), "A00100022010AF3C");
}

TEST(PtzCommands, WheelZoom)
{
    struct Case {
        std::int32_t brand;
        const char* ptz;
        int delta;
        int queryBrand;
        const char* text;
        const char* pending;
    };
    const Case cases[] = {
        {CB_AXIS, "http://c/ptz.cgi", 120, 1, "http://c/ptz.cgi?rzoom=1000", ""},
        {CB_AXIS, "http://c/ptz.cgi?x=1", -120, 1, "http://c/ptz.cgi?x=1&rzoom=-1000", ""},
        {CB_PANASONIC, "http://c/cgi-bin/camctrl2", 1, 3, "http://c/cgi-bin/camctrl?ZOOM=3", ""},
        {CB_PANASONIC, "http://c/nph-control", -1, 3, "http://c/nph-control?Direction=ZoomWide", ""},
        {CB_SONY, "http://c/ptzf.cgi", 1, 2, "http://c/ptzf.cgi?relative=1105", ""},
        {CB_CANON, "http://c/w", -1, 5, "http://c/w/OperateCamera?zoom=D1000", ""},
        {CB_MOBOTIX, "http://c/control", 1, 6, "http://c/control?zoom=in", ""},
        {CB_PELCO, "http://c/SetPosition", -1, 7, "http://c/Zoom?z=-1", ""},
        {CB_VIVOTEK, "http://c/camctrl.cgi", 1, 0, "http://c/camctrl.cgi?&zoom=tele&delta=1", ""},
        {CB_SAMSUNG, "http://c/ptz", 1, 14, "http://c/ptz?zoom=in&speed=1", "http://c/ptz?zoom=stop"},
        {CB_TRUEN, "http://c/ptz", -1, 0, "http://c/ptz&PTZ_TIMEOUT=400&PTZ_MOVE=zoomout", ""},
        {CB_HIKVISION, "http://c/ptz", 1, 15, "http://c/ptz&z=20", ""},
        {CB_BOSCH, "http://c/ptz", 1, -1, "http://c/ptz", ""},
    };
    for (const Case& c : cases) {
        const PtzCommand cmd = WheelCommand(c.brand, c.ptz, c.delta);
        EXPECT_TRUE(cmd.send) << c.text;
        EXPECT_EQ(cmd.queryBrand, c.queryBrand) << c.text;
        EXPECT_EQ(cmd.text, c.text);
        EXPECT_EQ(cmd.pending, c.pending);
    }
    EXPECT_FALSE(WheelCommand(CB_AXIS, "http://c/ptz", 0).send);
    const PtzCommand h = WheelCommand(CB_HONEYWELL, "http://c/ptz", 1);
    EXPECT_EQ(h.text, "http://c/ptz?09" + PelcoPMessage(0, 16, 64, 64));
    EXPECT_EQ(h.pendingDelayMs, 1000);
}

TEST(ReadOut, RegionRules)
{
    struct Case {
        int l, t, w, h, W, H;
        Region want;
    };
    const Case cases[] = {
        {-1, -1, 100, 50, 704, 576, {302, 262, 96, 50}},
        {-1, -1, -1, -1, 320, 240, {0, 0, 320, 240}},
        {3, 5, 0, 0, 320, 240, {2, 4, 312, 236}},
        // Past the picture: kept inside it.
        {300, 200, 100, 100, 320, 240, {300, 200, 16, 40}},
        {1000, 1000, 64, 64, 320, 240, {320, 240, 0, 0}},
        {0, 0, 100, 100, 0, 0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const Region r = ReadOutRegion(c.l, c.t, c.w, c.h, c.W, c.H);
        EXPECT_EQ(r.left, c.want.left);
        EXPECT_EQ(r.top, c.want.top);
        EXPECT_EQ(r.width, c.want.width);
        EXPECT_EQ(r.height, c.want.height);
    }
}

TEST(MotionPacing, RateByte)
{
    struct Case {
        int byte3, interval;
        bool special;
        int handedOn;
    };
    const Case cases[] = {{0x25, 200, true, 5}, {10, 100, false, 10}, {0, 500, false, 2}, {0x20, 500, true, 2}, {16, 62, false, 16}};
    for (const Case& c : cases) {
        const MotionPacing m = MotionPacingOf(static_cast<std::uint8_t>(c.byte3));
        EXPECT_EQ(m.intervalMs, c.interval) << c.byte3;
        EXPECT_EQ(m.special, c.special) << c.byte3;
        EXPECT_EQ(m.rateByte, c.handedOn) << c.byte3;
    }
}

TEST(AudioFormat, RawPcmCodes)
{
    struct Case {
        int rate, channels, bits;
        short code;
    };
    const Case cases[] = {
        {8000, 1, 16, 517}, {44100, 2, 16, -22011}, {16000, 1, 8, 5 + (1 << 13)}, {11025, 1, 16, 517 + 3 * 8192},
        {48000, 1, 16, AF_UNKNOWN},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PcmAudioFormat(c.rate, c.channels, c.bits), c.code) << c.rate << " " << c.channels;
}

// Dewarp steering on a 640 x 480 picture shown in a 640 x 480 window, circle
// scale 1: the small circle in the middle has a radius of 60 pixels.
TEST(Dewarp, ClickAndWheel)
{
    DewarpProps p;
    EXPECT_FALSE(DewarpClick(p, 10, 10, 640, 480, 640, 480)) << "no field of view: nothing to steer";
    p.mode = 1;
    p.vfov = 45;
    p.tilt = 30;
    p.pan = 10;
    // Inside the small circle, 30 pixels right of the centre: the view looks
    // half way down (tilt 45 limited to 90 - 45/2) towards 90 degrees.
    ASSERT_TRUE(DewarpClick(p, 350, 240, 640, 480, 640, 480));
    EXPECT_FLOAT_EQ(p.hfov, 60) << "a missing horizontal field is 4/3 of the vertical";
    EXPECT_FLOAT_EQ(p.pan, 90);
    EXPECT_FLOAT_EQ(p.tilt, 45);
    // Outside it, in the top-right quadrant, 80 pixels right of and 60 above
    // the quadrant's centre: mode 1 pans right by 80 x 60 / 320 = 15 and
    // tilts up by 60 x 45 / 240 = 11.25.
    ASSERT_TRUE(DewarpClick(p, 560, 60, 640, 480, 640, 480));
    EXPECT_FLOAT_EQ(p.pan, 105);
    EXPECT_FLOAT_EQ(p.tilt, 56.25f);
    DewarpProps m2 = p;
    m2.mode = 2;
    ASSERT_TRUE(DewarpClick(m2, 560, 60, 640, 480, 640, 480));
    EXPECT_FLOAT_EQ(m2.pan, 90);
    EXPECT_FLOAT_EQ(m2.tilt, 45);

    DewarpProps w;
    w.hfov = 10;
    ASSERT_TRUE(DewarpWheel(w, 120, 640, 480));
    EXPECT_FLOAT_EQ(w.hfov, 5);
    ASSERT_TRUE(DewarpWheel(w, 120, 640, 480));
    EXPECT_FLOAT_EQ(w.hfov, 5) << "never narrower than 5 degrees";
    ASSERT_TRUE(DewarpWheel(w, -120, 640, 480));
    EXPECT_FLOAT_EQ(w.hfov, 10);
    EXPECT_FLOAT_EQ(w.vfov, 7.5f);

    // The props block round trip.
    const std::uint8_t block[24] = {2, 0, 0, 0, 0, 0, 0x34, 0x42};
    const DewarpProps r = DewarpPropsOf(block, 8);
    EXPECT_EQ(r.mode, 2);
    EXPECT_FLOAT_EQ(r.pan, 45);
    EXPECT_FLOAT_EQ(r.k, 1) << "bytes not given keep their defaults";
}

TEST(RendererChoice, FromRenderModeAndTheRegistryValue)
{
    const std::optional<std::uint32_t> noKey;
    struct Case {
        std::int32_t mode;
        std::optional<std::uint32_t> value;
        int type;
        short overlay;
    };
    const Case cases[] = {
        {RM_DDRAW, noKey, 1, 0}, {RM_DDRAW, 0, 1, 0},     {RM_DDRAW, 1, 0, 0},      {RM_DDRAW, 3, 1, -1},
        {RM_DDRAW, 4, 3, 0},     {RM_DDRAW, 5, 4, 0},     {RM_DDRAW, 6, 5, 0},      {RM_DDRAW, 10, 1, 0},
        {RM_GDI, noKey, 0, 0},   {RM_GDI, 3, 0, 0},       {RM_GDI, 4, 3, 0},        {RM_DIRECTDRAW, 1, 1, 0},
        {RM_DIRECTDRAW, 3, 1, 0}, {RM_DIRECT2D, 1, 4, 0}, {RM_DIRECT2D, 3, 4, 0},   {RM_DIRECT3D, noKey, 5, 0},
        {RM_NULL, 3, 6, 0},      {-1, 4, 1, 0},           {7, 1, 1, 0},
    };
    for (const Case& c : cases) {
        const RendererChoice r = RendererOf(c.mode, c.value);
        EXPECT_EQ(r.type, c.type) << "mode " << c.mode << " value " << c.value.value_or(-1u);
        EXPECT_EQ(r.overlay, c.overlay) << "mode " << c.mode << " value " << c.value.value_or(-1u);
    }
}
