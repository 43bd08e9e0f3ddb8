// Axis streams, snapshot and device queries, through the front class as the
// programs use it.
#include "TestSupport.h"

#include "Quillon/C_Axis.h"
#include "Quillon/C_Cam.h"

#include <functional>

using namespace mrv::quillon;

namespace {

struct CamSetup {
    const char* model = "Plain";
    std::uint8_t nm = 0;
    std::uint8_t num = 0; // 0: as the model says
    const char* usr = "";
    const char* pwd = "";
    bool proxy = false;
    const char* generation = nullptr; // written after loading the model
};

struct StreamCase {
    const char* what;
    CamSetup setup;
    std::function<QString(C_Cam&)> call;
    const char* expected;
};

void runStream(const std::vector<StreamCase>& cases)
{
    quillon_test::ModelDatabase db(quillon_test::standardModels());
    for (const StreamCase& c : cases) {
        C_Cam cam;
        cam.setBrand("AXIS");
        if (c.setup.model) {
            cam.setModel(c.setup.model);
            cam.LoadCfgFromDb();
        }
        if (c.setup.num)
            cam.setnum(c.setup.num);
        cam.setnm(c.setup.nm);
        cam.setUsr(c.setup.usr);
        cam.setPwd(c.setup.pwd);
        cam.setip("10.0.0.5");
        cam.setPort(0);
        cam.setRTSPPort(0);
        cam.setRemoteIP("192.168.1.9");
        cam.setRemotePortProxy(901);
        cam.setRemotePwd("secret");
        cam.setUseProxy(c.setup.proxy);
        if (c.setup.generation)
            cam.setBrandConectionString(c.setup.generation);
        EXPECT_EQ(c.call(cam), c.expected) << c.what;
    }
}

} // namespace

TEST(AxisStreams, SnapshotAndMotionJpeg)
{
    CamSetup gen1;
    gen1.generation = "1";
    CamSetup quad;
    quad.model = "Quad";
    quad.nm = 3;
    CamSetup half;
    half.model = "AXIS M3007 Network Camera";
    half.nm = 2;
    CamSetup halfFirst = half;
    halfFirst.nm = 1;
    CamSetup noModel;
    noModel.model = nullptr;
    CamSetup user;
    user.usr = "root";
    user.pwd = "pass";
    runStream({
        {"snapshot defaults", {}, [](C_Cam& c) { return c.SnapShotString(); },
         "http://10.0.0.5:80/axis-cgi/jpg/image.cgi?camera=1&compression=50"},
        {"snapshot index 0", {}, [](C_Cam& c) { return c.SnapShotString(0, 0); },
         "http://10.0.0.5:80/axis-cgi/jpg/image.cgi?camera=1&resolution=352x288&compression=50"},
        {"snapshot NTSC, level bits", {}, [](C_Cam& c) { return c.SnapShotString(0, 1, 200, 1); },
         "http://10.0.0.5:80/axis-cgi/jpg/image.cgi?camera=1&resolution=704x480&compression=72"},
        {"snapshot without model", noModel, [](C_Cam& c) { return c.SnapShotString(); },
         "http://10.0.0.5:80/axis-cgi/jpg/image.cgi?camera=1&compression=50"},
        {"mjpeg defaults", {}, [](C_Cam& c) { return c.MJPEGConnectionString(); },
         "http://10.0.0.5:80/axis-cgi/mjpg/video.cgi?camera=1&resolution=704x576&fps=25&compression=50"},
        {"mjpeg generation 1", gen1, [](C_Cam& c) { return c.MJPEGConnectionString(); },
         "http://10.0.0.5:80/axis-cgi/mjpg/video.cgi?camera=1&resolution=704x576&req_fps=25&compression=50"},
        {"mjpeg index beyond table", {}, [](C_Cam& c) { return c.MJPEGConnectionString(0, 7, 0); },
         "http://10.0.0.5:80/axis-cgi/mjpg/video.cgi?camera=1&resolution=704x576&fps=0&compression=50"},
        {"mjpeg channel of nm", quad, [](C_Cam& c) { return c.MJPEGConnectionString(0); },
         "http://10.0.0.5:80/axis-cgi/mjpg/video.cgi?camera=3&resolution=704x576&fps=25&compression=50"},
        {"mjpeg channel given", quad, [](C_Cam& c) { return c.MJPEGConnectionString(2); },
         "http://10.0.0.5:80/axis-cgi/mjpg/video.cgi?camera=2&resolution=704x576&fps=25&compression=50"},
        {"mjpeg channel beyond num", quad, [](C_Cam& c) { return c.MJPEGConnectionString(5); },
         "http://10.0.0.5:80/axis-cgi/mjpg/video.cgi?camera=1&resolution=704x576&fps=25&compression=50"},
        {"mjpeg half height", half, [](C_Cam& c) { return c.MJPEGConnectionString(); },
         "http://10.0.0.5:80/axis-cgi/mjpg/video.cgi?camera=1&resolution=1600x600&fps=25&compression=50"},
        {"mjpeg first channel full height", halfFirst, [](C_Cam& c) { return c.MJPEGConnectionString(); },
         "http://10.0.0.5:80/axis-cgi/mjpg/video.cgi?camera=1&resolution=1600x1200&fps=25&compression=50"},
        {"mjpeg without model leaves resolution out", noModel, [](C_Cam& c) { return c.MJPEGConnectionString(); },
         "http://10.0.0.5:80/axis-cgi/mjpg/video.cgi?camera=1&fps=25&compression=50"},
        {"mjpeg with credentials", user, [](C_Cam& c) { return c.MJPEGConnectionString(0, 0); },
         "http://root:pass@10.0.0.5:80/axis-cgi/mjpg/video.cgi?camera=1&resolution=352x288&fps=25&compression=50"},
    });
}

TEST(AxisStreams, H264Mpeg4ProfileAndMpeg2)
{
    CamSetup quad;
    quad.model = "Quad";
    quad.nm = 3;
    CamSetup user;
    user.usr = "root";
    user.pwd = "pass";
    CamSetup proxy;
    proxy.proxy = true;
    CamSetup half;
    half.model = "AXIS M3007 Network Camera";
    half.nm = 2;
    const char* h264 = "rhttp://10.0.0.5:80/axis-media/media.amp?videocodec=h264&resolution=704x576&fps=25"
                       "&compression=50&videokeyframeinterval=50";
    runStream({
        {"h264 defaults", {}, [](C_Cam& c) { return c.H264ConnectionString(); }, h264},
        {"h264 multicast", {}, [](C_Cam& c) { return c.H264ConnectionString(0, false); },
         "rtpm://10.0.0.5:554/axis-media/media.amp?videocodec=h264&resolution=704x576&fps=25&compression=50"
         "&videokeyframeinterval=50"},
        {"h264 derived bitrate", {}, [](C_Cam& c) { return c.H264ConnectionString(0, true, 255, 25, 178); },
         "rhttp://10.0.0.5:80/axis-media/media.amp?videocodec=h264&resolution=704x576&fps=25&compression=50"
         "&videobitrate=640&videomaxbitrate=640&videokeyframeinterval=50"},
        {"h264 level 127 has no bitrate", {}, [](C_Cam& c) { return c.H264ConnectionString(0, true, 255, 25, 255); },
         "rhttp://10.0.0.5:80/axis-media/media.amp?videocodec=h264&resolution=704x576&fps=25&compression=127"
         "&videokeyframeinterval=50"},
        {"h264 zero fps", {}, [](C_Cam& c) { return c.H264ConnectionString(0, true, 255, 0); },
         "rhttp://10.0.0.5:80/axis-media/media.amp?videocodec=h264&resolution=704x576&fps=0&compression=50"},
        {"h264 channel", quad, [](C_Cam& c) { return c.H264ConnectionString(); },
         "rhttp://10.0.0.5:80/axis-media/media.amp?videocodec=h264&camera=3&resolution=704x576&fps=25"
         "&compression=50&videokeyframeinterval=50"},
        {"h264 channel beyond num", quad, [](C_Cam& c) { return c.H264ConnectionString(5); },
         "rhttp://10.0.0.5:80/axis-media/media.amp?videocodec=h264&resolution=704x576&fps=25"
         "&compression=50&videokeyframeinterval=50"},
        {"h264 half height", half, [](C_Cam& c) { return c.H264ConnectionString(); },
         "rhttp://10.0.0.5:80/axis-media/media.amp?videocodec=h264&resolution=1600x600&fps=25"
         "&compression=50&videokeyframeinterval=50"},
        {"h264 tunnel never carries credentials", user, [](C_Cam& c) { return c.H264ConnectionString(); }, h264},
        {"h264 multicast carries credentials", user, [](C_Cam& c) { return c.H264ConnectionString(0, false, 0, 10); },
         "rtpm://root:pass@10.0.0.5:554/axis-media/media.amp?videocodec=h264&resolution=352x288&fps=10"
         "&compression=50&videokeyframeinterval=20"},
        {"h264 through relay", proxy, [](C_Cam& c) { return c.H264ConnectionString(); },
         "rhttp://192.168.1.9:901/query.cgi?pwd=secret&URL=http://10.0.0.5:80/axis-media/media.amp?videocodec=h264"
         "&resolution=704x576&fps=25&compression=50&videokeyframeinterval=50"},
        {"h265", {}, [](C_Cam& c) { return c.H265ConnectionString(); },
         "rhttp://10.0.0.5:80/axis-media/media.amp?videocodec=h265&resolution=704x576&fps=25&compression=50"
         "&videokeyframeinterval=50"},
        {"mpeg4", {}, [](C_Cam& c) { return c.MPEG4ConnectionString(); }, "rhttp://10.0.0.5:80/mpeg4/media.amp"},
        {"mpeg4 channel multicast", quad, [](C_Cam& c) { return c.MPEG4ConnectionString(0, false); },
         "rtpm://10.0.0.5:554/mpeg4/3/media.amp"},
        {"profile", {}, [](C_Cam& c) { return c.VideoByProfileConnectionString(0, true, "Quality"); },
         "rhttp://10.0.0.5:80/mpeg4/media.amp?streamprofile=Quality"},
        {"profile name is encoded", {}, [](C_Cam& c) { return c.VideoByProfileConnectionString(0, true, "a&b c"); },
         "rhttp://10.0.0.5:80/mpeg4/media.amp?streamprofile=a%26b%20c"},
        {"profile empty", quad, [](C_Cam& c) { return c.VideoByProfileConnectionString(2, false); },
         "rtpm://10.0.0.5:554/mpeg4/2/media.amp?streamprofile="},
        {"mpeg2 unicast", {}, [](C_Cam& c) { return c.MPEG2ConnectionString(); },
         "axmpeghttp://10.0.0.5:80/axis-cgi/mpeg2/video.cgi"},
        {"mpeg2 multicast", {}, [](C_Cam& c) { return c.MPEG2ConnectionString(0, false); },
         "axsdp://10.0.0.5/axis-cgi/mpeg2/video.cgi"},
        {"mpeg2 channel", quad, [](C_Cam& c) { return c.MPEG2ConnectionString(2, true); },
         "axmpeghttp://10.0.0.5:80/axis-cgi/mpeg2/video.cgi?camera=2"},
        {"mxpeg unsupported", {}, [](C_Cam& c) { return c.MxPEGConnectionString(); }, ""},
    });
}

TEST(AxisStreams, DeviceQueries)
{
    CamSetup gen1;
    gen1.generation = "1";
    CamSetup gen0;
    gen0.generation = "0";
    CamSetup nm3;
    nm3.nm = 3;
    CamSetup fresh;
    fresh.model = nullptr;
    runStream({
        {"brand gen 2", {}, [](C_Cam& c) { return c.BrandConectionString(); },
         "http://10.0.0.5:80/axis-cgi/admin/param.cgi?action=list&group=root.BRAND.BRAND"},
        {"brand gen 1", gen1, [](C_Cam& c) { return c.BrandConectionString(); },
         "http://10.0.0.5:80/axis-cgi/admin/getparam.cgi?root.BRAND.BRAND"},
        {"brand gen 0", gen0, [](C_Cam& c) { return c.BrandConectionString(); },
         "http://10.0.0.5:80/axis-cgi/admin/param.cgi?action=list&group=root.BRAND.BRAND"},
        {"model gen 1", gen1, [](C_Cam& c) { return c.ModelConectionString(); },
         "http://10.0.0.5:80/axis-cgi/admin/getparam.cgi?root.BRAND.PRODFULLNAME"},
        {"model gen 2", {}, [](C_Cam& c) { return c.ModelConectionString(); },
         "http://10.0.0.5:80/axis-cgi/admin/param.cgi?action=list&group=root.BRAND.PRODFULLNAME"},
        // The MAC request follows the model record, not the driver's generation.
        {"mac of a loaded model", gen1, [](C_Cam& c) { return c.MACConnectionString(); },
         "http://10.0.0.5:80/axis-cgi/admin/param.cgi?action=list&group=root.Network.eth0.MACAddress"},
        {"mac without lookup", fresh, [](C_Cam& c) { return c.MACConnectionString(); },
         "http://10.0.0.5:80/axis-cgi/admin/getparam.cgi?root.Network.MacAddress"},
        {"video status gen 1", gen1, [](C_Cam& c) { return c.CheckVideoStatus(); }, ""},
        {"video status", {}, [](C_Cam& c) { return c.CheckVideoStatus(); },
         "http://10.0.0.5:80/axis-cgi/view/videostatus.cgi?status=1"},
        {"video status nm 3", nm3, [](C_Cam& c) { return c.CheckVideoStatus(); },
         "http://10.0.0.5:80/axis-cgi/view/videostatus.cgi?status=3"},
        {"motion all", {}, [](C_Cam& c) { return c.GetMotionDetectionLevel(); },
         "http://10.0.0.5:80/axis-cgi/motion/motiondata.cgi?group"},
        {"motion window 0", {}, [](C_Cam& c) { return c.GetMotionDetectionLevel("0"); },
         "http://10.0.0.5:80/axis-cgi/motion/motiondata.cgi?group=0"},
        {"motion windows cannot add a parameter", {}, [](C_Cam& c) { return c.GetMotionDetectionLevel("0,1&x=y"); },
         "http://10.0.0.5:80/axis-cgi/motion/motiondata.cgi?group=0%2C1%26x%3Dy"},
        {"restart", {}, [](C_Cam& c) { return c.RestartConnectionString(); },
         "http://10.0.0.5:80/axis-cgi/admin/restart.cgi"},
        {"bootp", {}, [](C_Cam& c) { return c.SetBootPConnectionString(); },
         "http://10.0.0.5:80/axis-cgi/admin/setparam.cgi?root.Network.BOOTPEnable=no"},
        {"firmware", {}, [](C_Cam& c) { return c.GetFirmwareVersion(); }, ""},
        {"multicast conf", {}, [](C_Cam& c) { return c.SetMulticastConf(1, "239.0.0.1", 5000); }, ""},
    });
}

TEST(AxisStreams, BitrateEstimate)
{
    struct Case {
        const char* resolution;
        std::uint8_t fps, level;
        std::int32_t rate;
    };
    const Case cases[] = {
        {"704x576", 25, 50, 640}, {"1280x720", 25, 50, 1536}, {"640x480", 10, 15, 256}, {"176x144", 30, 5, 384},
        {"", 2, 25, 48},          {"704x576", 25, 101, 0},    {"704X576", 7, 30, 32},  {"axb", 7, 30, 0},
        {"1x2x3", 7, 30, 32},     {"99999x99999", 7, 30, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(C_Axis::GetBitRate(c.resolution, c.fps, c.level), c.rate) << c.resolution << " " << int(c.level);
}
