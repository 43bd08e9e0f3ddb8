// The stream strings of the makes, played with mrvtool stream from the
// GStreamer RTSP peer serving the test picture at each make's own path.
#include "TestSupport.h"

#include "TestPeers.h"

namespace {

std::string tool(const std::string& args)
{
    return std::string(MRVTOOL_PATH) + " " + args;
}

} // namespace

TEST(BrandStreams, PlayFromTheRtspServer)
{
    mrv::testpeers::PeerProcess peer;
    const int port = peer.start({"/usr/bin/python3", std::string(MRV_SOURCE_DIR) + "/media/testpeers/rtsp_peer.py",
        "--alias", "/h264/ch01/main/av_stream=/h264", "--alias", "/mjpeg/ch01/main/av_stream=/mjpeg", "--alias",
        "/cam/realmonitor=/h264", "--alias", "/tcp_live/ch0_0=/h264", "--alias", "/live/av0=/h264"});
    ASSERT_GT(port, 0) << "the RTSP peer did not start";
    const std::string p = std::to_string(port);
    struct Case {
        const char* brand;
        const char* member;
    };
    // Sony tunnels RTSP in HTTP on the camera's HTTP port, which the peer
    // serves on its RTSP port.
    const Case cases[] = {{"HIKVISION", "H264ConnectionString"}, {"HIKVISION", "MJPEGConnectionString"},
        {"DAHUA", "H264ConnectionString"}, {"DAHUA", "SnapShotString"}, {"SONY", "H264ConnectionString"},
        {"QIHAN", "H264ConnectionString"}, {"APEXIS", "H264ConnectionString"},
        {"INDIGOVISION", "H264ConnectionString"}};
    for (const Case& c : cases) {
        const auto url = quillon_test::runShell(tool(std::string("camurl --brand ") + c.brand
            + " --ip 127.0.0.1 --port " + p + " --rtsp-port " + p + " " + c.member));
        ASSERT_EQ(url.exitCode, 0) << c.brand;
        const std::string connection = url.out.substr(0, url.out.find('\n'));
        ASSERT_FALSE(connection.empty()) << c.brand << " " << c.member;
        const auto played = quillon_test::runShell(tool("stream --frames 5 --seconds 30 '" + connection + "' 2>&1"));
        EXPECT_EQ(played.exitCode, 0) << connection << "\n" << played.out;
        EXPECT_NE(played.out.find("video="), std::string::npos) << connection << "\n" << played.out;
        EXPECT_EQ(played.out.find("video=0 "), std::string::npos) << connection << "\n" << played.out;
    }
}
