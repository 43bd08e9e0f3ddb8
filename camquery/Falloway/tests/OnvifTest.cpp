// The ONVIF handler and client against the scripted camera's SOAP services.
#include "Falloway/CCamQuery.h"
#include "Falloway/COnvif.h"
#include "TestPeer.h"

#include "mrv/drevanta/Drevanta.h"

#include <QElapsedTimer>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace mrv::falloway {
namespace {

using test::Peer;

class Onvif : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::ensureApp();
        ASSERT_GT(peer.port(), 0);
        peer.auth("wsse", "onvif", "pa ss&<word>");
        query.setBrand(CB_ONVIF);
        query.setNetworkTimeout(3000);
    }
    std::string run(const std::string& command, const std::string& userinfo = "onvif:pa%20ss%26%3Cword%3E")
    {
        QVariant result;
        query.OpenURL(QString::fromStdString(peer.base(userinfo) + command), RTPE_STRING, &result);
        int32_t code = -2, info = -2;
        query.GetLastError(&code, &info);
        EXPECT_EQ(code, 0) << command;
        return result.toString().toStdString();
    }

    Peer peer;
    CCamQuery query;
};

TEST_F(Onvif, DeviceCommands)
{
    const std::pair<std::string, std::string> cases[] = {
        {"/getmodel", "PeerCam PC-100"},
        {"/getmac", "00:11:22:aa:bb:cc"},
        {"/getdate", "utc=20260102T030405\r\ntimezone=CET-1\r\ndst=0\r\nntp=0"},
        {"/setdate?ntp=0&utc=20270304T050607&timezone=UTC0&dst=1", "OK"},
        {"/getdate", "utc=20270304T050607\r\ntimezone=CET-1\r\ndst=0\r\nntp=0"},
        {"/setdate?ntp=0&utc=yesterday", "ERROR"},
        {"/setoutput?output=2&state=1", "OK"},
        {"/setoutput?output=5&state=1", "ERROR"},
        {"/reboot", "Rebooting"},
    };
    for (const auto& [command, answer] : cases)
        EXPECT_EQ(run(command), answer) << command;
    const QJsonObject state = peer.state();
    EXPECT_EQ(state["tz"].toString(), "UTC0");
    EXPECT_EQ(state["date_type"].toString(), "Manual");
    EXPECT_EQ(state["outputs"].toObject()["relay1"].toString(), "active");
}

TEST_F(Onvif, PtzCommands)
{
    EXPECT_EQ(run("/continuousptz?camera=1&pan=50&tilt=-120&zoom=0"), "OK");
    QJsonObject move = peer.state()["move"].toObject();
    EXPECT_EQ(move["token"].toString(), "profile_1");
    EXPECT_EQ(move["pan"].toString(), "0.50");
    EXPECT_EQ(move["tilt"].toString(), "-1.00");
    EXPECT_EQ(run("/continuousptz?camera=1"), "OK");
    EXPECT_TRUE(peer.state()["move"].toObject()["stop"].toBool());

    const std::pair<std::string, std::string> cases[] = {
        {"/getpresets?camera=1", "1|Home\r\n"},
        {"/setpreset?camera=1&name=Gate", "11"},
        {"/getpresets?camera=1", "1|Home\r\n11|Gate\r\n"},
        {"/gotopreset?camera=1&token=11", "OK"},
        {"/delpreset?camera=1&token=11", "OK"},
        {"/gotopreset?camera=1&token=11", "ERROR"},
        {"/getpresets?camera=2", "ERROR"},
    };
    for (const auto& [command, answer] : cases)
        EXPECT_EQ(run(command), answer) << command;
}

TEST_F(Onvif, VideoConfigurationAndStreams)
{
    EXPECT_EQ(run("/getvideoconfig?camera=1&profile=1"),
              "camera: 1\nprofile: 1\nvideocodec: H264\nresolution: 1920x1080\nfps: 25\nbitrate: 4096\ngovlen: 50\n");
    // "H264" in capitals is no codec name: the encoding stays.
    EXPECT_EQ(run("/setvideoconfig?camera=1&profile=1&videocodec=H264&resolution=1280x720&fps=15&govlen=30"), "OK");
    QJsonObject encoder = peer.state()["encoder"].toObject();
    EXPECT_EQ(encoder["Width"].toString(), "1280");
    EXPECT_EQ(encoder["FrameRateLimit"].toString(), "15");
    EXPECT_EQ(encoder["GovLength"].toString(), "30");
    EXPECT_EQ(encoder["BitrateLimit"].toString(), "4096");
    EXPECT_EQ(encoder["Encoding"].toString(), "H264");
    EXPECT_EQ(run("/setvideoconfig?profile=1&videocodec=mjpeg"), "OK");
    EXPECT_EQ(peer.state()["encoder"].toObject()["Encoding"].toString(), "JPEG");
    EXPECT_EQ(run("/getvideoconfig?profile=3"), "ERROR");

    const std::string host = "127.0.0.1";
    EXPECT_EQ(run("/onvifvideo?camera=1&profile=2"), "rtsp://onvif:pa%20ss%26%3Cword%3E@" + host + "/stream/profile_2?proto=RTSP");
    EXPECT_EQ(run("/onvifvideo?profile=1&scheme=rhttp"), "rhttp://onvif:pa%20ss%26%3Cword%3E@" + host + "/stream/profile_1?proto=HTTP");
    EXPECT_EQ(run("/onvifvideo?profile=9"), "ERROR");

    UrlParts parts;
    ASSERT_TRUE(splitUrl("http://user:pw@cam:8080/onvifvideo?camera=1&profile=2", parts));
    EXPECT_EQ(COnvif::streamUrl(parts), "rtsp://user:pw@cam:554/onvifvideo?camera=1&profile=2&&httpport=8080");
    ASSERT_TRUE(splitUrl("http://cam/onvifvideo?profile=2&forcecodec=h264&scheme=rhttp", parts));
    EXPECT_EQ(COnvif::streamUrl(parts), "rhttp://cam:80/onvifvideo?&profile=2&forcecodec=h264");
}

TEST_F(Onvif, FailuresAnswerError)
{
    peer.route("/snapshot.jpg", 200, "JPEG");
    EXPECT_EQ(run("/snapshot.jpg"), "JPEG");
    EXPECT_EQ(run("/nothing.cgi"), "ERROR");
    EXPECT_EQ(run("/getmodel", "onvif:wrong"), "ERROR");
    EXPECT_EQ(run("/getmodel", ""), "ERROR");
    // Devices that also want HTTP authentication get it.
    peer.auth("digest", "onvif", "pa ss&<word>");
    EXPECT_EQ(run("/getmodel"), "PeerCam PC-100");

    QVariant result;
    query.OpenURLEx(QString::fromStdString(peer.base() + "/getmodel"), HTTP_PUT, QVariant(), RTPE_STRING, &result);
    EXPECT_EQ(result.toString(), "ERROR");
}

TEST_F(Onvif, CancelStopsARunningOperation)
{
    peer.control("/__ctl/onvif", R"({"onvif_delay_ms": 3000})");
    QSignalSpy state(&query, &CCamQuery::OnStateChange);
    QElapsedTimer timer;
    timer.start();
    query.Execute(QString::fromStdString(peer.base("onvif:pa%20ss%26%3Cword%3E") + "/getmodel"));
    QThread::msleep(200);
    query.Cancel();
    EXPECT_LT(timer.elapsed(), 2000);
    ASSERT_TRUE(state.wait(2000));
    QVariant answer;
    query.GetResponse(RTPE_STRING, &answer);
    EXPECT_EQ(answer.toString(), "ERROR");
    peer.control("/__ctl/onvif", R"({"onvif_delay_ms": 0})");
}

} // namespace
} // namespace mrv::falloway

namespace mrv::falloway {
namespace {

// The stream clients ask the device for a profile's stream address before
// they connect; the address keeps the scheme and the credentials of the URL.
TEST_F(Onvif, StreamClientsTranslateProfileUrls)
{
    const std::string port = std::to_string(peer.port());
    struct Case {
        std::string url;
        std::string expected;
    } cases[] = {
        {"rtsp://127.0.0.1:554/onvifvideo?camera=1&profile=2&httpport=" + port,
         "rtsp://127.0.0.1/stream/profile_2?proto=RTSP"},
        {"rhttp://127.0.0.1:" + port + "/onvifvideo?profile=1", "rhttp://127.0.0.1/stream/profile_1?proto=HTTP"},
        {"rtsp://127.0.0.1:554/onvifvideo?profile=9&httpport=" + port, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mrv::drevanta::TranslateOnvifUrl(c.url, "onvif", "pa ss&<word>", 3000, ""), c.expected) << c.url;
    // A wrong password gets no address.
    EXPECT_EQ(mrv::drevanta::TranslateOnvifUrl(cases[0].url, "onvif", "wrong", 3000, ""), "");
}

} // namespace
} // namespace mrv::falloway
