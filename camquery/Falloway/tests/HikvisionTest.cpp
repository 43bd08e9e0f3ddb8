// The ISAPI / PSIA handler against a scripted camera: each generic command
// gives the REST request the camera expects and a short text answer.
#include "Falloway/CCamQuery.h"
#include "TestPeer.h"

#include <gtest/gtest.h>

namespace mrv::falloway {
namespace {

using test::Peer;

const std::string kOk = "<ResponseStatus version=\"1.0\"><requestURL>/x</requestURL><statusCode>1</statusCode>"
                        "<statusString>OK</statusString></ResponseStatus>";
const std::string kStatus = "<PTZStatus><AbsoluteHigh><elevation>10</elevation><azimuth>200</azimuth>"
                            "<absoluteZoom>3</absoluteZoom></AbsoluteHigh></PTZStatus>";
const std::string kChannel =
    "<StreamingChannel version=\"1.0\"><id>202</id><channelName>Cam</channelName><Video><videoCodecType>H.264</videoCodecType>"
    "<videoScanType>progressive</videoScanType><videoResolutionWidth>1920</videoResolutionWidth>"
    "<videoResolutionHeight>1080</videoResolutionHeight><videoQualityControlType>VBR</videoQualityControlType>"
    "<constantBitRate>4096</constantBitRate><maxFrameRate>2500</maxFrameRate><keyFrameInterval>50</keyFrameInterval>"
    "<BPFrameInterval>2</BPFrameInterval></Video></StreamingChannel>";

struct Case {
    std::string command;    // what the driver asks for
    std::string cameraPath; // what the camera must receive ("" = nothing sent)
    std::string cameraAnswer;
    std::string method;
    std::string body; // exact body, or "~text" for a part of it
    int32_t code;
    std::string answer;
};

class Hikvision : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::ensureApp();
        ASSERT_GT(peer.port(), 0);
        query.setBrand(CB_HIKVISION);
        query.setNetworkTimeout(3000);
    }
    void run(const Case& c, int32_t method = HTTP_GET)
    {
        SCOPED_TRACE(c.command);
        if (!c.cameraAnswer.empty())
            peer.route(c.cameraPath, 200, c.cameraAnswer);
        QVariant result;
        query.OpenURLEx(QString::fromStdString(peer.base("admin:p%40ss") + c.command), method, QVariant(), RTPE_STRING, &result);
        int32_t code = 0, info = 0;
        query.GetLastError(&code, &info);
        EXPECT_EQ(code, c.code);
        QVariant answer;
        query.GetResponse(RTPE_STRING, &answer);
        EXPECT_EQ(answer.toString().toStdString(), c.answer);
        const QJsonArray log = peer.takeLog();
        if (c.cameraPath.empty()) {
            EXPECT_EQ(log.size(), 0);
            return;
        }
        ASSERT_GE(log.size(), 1);
        const QJsonObject last = log.last().toObject();
        EXPECT_EQ(last["path"].toString().toStdString(), c.cameraPath);
        EXPECT_EQ(last["method"].toString().toStdString(), c.method);
        const std::string body = last["body"].toString().toStdString();
        if (c.body.starts_with("~")) {
            for (size_t from = 1; from < c.body.size();) {
                const size_t bar = c.body.find('|', from);
                const std::string part = c.body.substr(from, bar == std::string::npos ? std::string::npos : bar - from);
                EXPECT_NE(body.find(part), std::string::npos) << part << " in " << body;
                from = bar == std::string::npos ? c.body.size() : bar + 1;
            }
        } else {
            EXPECT_EQ(body, c.body);
        }
    }

    Peer peer;
    CCamQuery query;
};

TEST_F(Hikvision, PtzCommands)
{
    const Case cases[] = {
        {"/ISAPI/getposition?camera=2", "/ISAPI/PTZCtrl/channels/2/status", kStatus, "GET", "", 0, "pan=200\r\ntilt=10\r\nzoom=3"},
        {"/ISAPI/getposition?camera=2&ptzmode=1", "/PSIA/PTZ/channels/2/status", kStatus, "GET", "", 0, "pan=200\r\ntilt=10\r\nzoom=3"},
        {"/getposition", "/PTZCtrl/channels/1/status", "<PTZStatus/>", "GET", "", 0, "ERROR"},
        {"/setpreset?id=3&name=Door", "/PTZCtrl/channels/1/presets", kOk, "POST",
         "<PTZPreset version=\"1.0\"><enabled>true</enabled><id>3</id><presetName>Door</presetName></PTZPreset>", 0, "OK"},
        {"/setpreset?id=3&name=Door&ptzmode=1", "/PSIA/PTZ/channels/1/presets/3", kOk, "PUT", "~<id>3</id>", 0, "OK"},
        {"/gotopreset?id=4&camera=2", "/PTZCtrl/channels/2/presets/4/goto", kOk, "PUT", "", 0, "OK"},
        // An id that does not fit is refused, never wrapped to preset 1.
        {"/gotopreset?id=4294967297", "", "", "", "", -1, "ERROR"},
        {"/getpresets?camera=4294967298", "", "", "", "", -1, "ERROR"},
        {"/delpreset?id=4", "/PTZCtrl/channels/1/presets/4", kOk, "DELETE", "", 0, "OK"},
        {"/getpresets", "/PTZCtrl/channels/1/presets",
         "<PTZPresetList><PTZPreset><id>1</id><presetName>Home</presetName></PTZPreset>"
         "<PTZPreset><id>2</id><presetName>Door</presetName></PTZPreset></PTZPresetList>",
         "GET", "", 0, "1|Home\r\n2|Door\r\n"},
        {"/getpresets?camera=3", "/PTZCtrl/channels/3/presets", "<PTZPresetList/>", "GET", "", 0, ""},
        {"/setposition?pan=100&tilt=20&zoom=5", "/PTZCtrl/channels/1/absolute", kOk, "PUT",
         "<PTZData version=\"1.0\"><AbsoluteHigh><elevation>20</elevation><azimuth>100</azimuth>"
         "<absoluteZoom>5</absoluteZoom></AbsoluteHigh></PTZData>", 0, "OK"},
        {"/continuousptz?pan=-30&zoom=10", "/PTZCtrl/channels/1/continuous", kOk, "PUT",
         "<PTZData version=\"1.0\"><pan>-30</pan><tilt>0</tilt><zoom>10</zoom></PTZData>", 0, "OK"},
        {"/clicktocenter", "/PTZCtrl/channels/1/relative", kOk, "PUT",
         "<PTZData version=\"1.0\"><Relative><positionX>127</positionX><positionY>127</positionY>"
         "<relativeZoom>0</relativeZoom></Relative></PTZData>", 0, "OK"},
    };
    for (const auto& c : cases)
        run(c);
}

TEST_F(Hikvision, DeviceAndIoCommands)
{
    const std::string info = "<DeviceInfo xmlns=\"urn:x\"><model>DS-2CD2</model><macAddress>44:19:b6:00:11:22</macAddress></DeviceInfo>";
    const Case cases[] = {
        {"/setoutput?port=1&state=5", "/IO/outputs/1/trigger", kOk, "PUT", "<IOPortData><outputState>high</outputState></IOPortData>", 0, "OK"},
        {"/ISAPI/setoutput?port=2", "/ISAPI/System/IO/outputs/2/trigger", kOk, "PUT", "~low", 0, "OK"},
        {"/getinput?port=1", "/IO/inputs/1/status", "<IOPortStatus><ioState>inactive</ioState></IOPortStatus>", "GET", "", 0, "0"},
        {"/getinput?port=1", "/IO/inputs/1/status", "<IOPortStatus><ioState>INACTIVE</ioState></IOPortStatus>", "GET", "", 0, "1"},
        {"/getinput?port=2", "/IO/inputs/2/status", "<IOPortStatus><ioPortID>2</ioPortID></IOPortStatus>", "GET", "", -1, "ERROR"},
        {"/getmodel", "/System/deviceInfo", info, "GET", "", 0, "DS-2CD2"},
        {"/ISAPI/getmac", "/ISAPI/System/deviceInfo", info, "GET", "", 0, "44:19:b6:00:11:22"},
        {"/reboot", "/System/reboot", kOk, "PUT", "", 0, "OK"},
        {"/reset", "/System/factoryDefault?mode=full", kOk, "PUT", "", 0, "OK"},
        {"/ISAPI/reset?mode=basic", "/ISAPI/System/factoryDefault?mode=basic", kOk, "PUT", "", 0, "OK"},
        // Only the allowed modes reach the camera, and only the exact command name resets.
        {"/reset?mode=full%26x=1", "", "", "", "", -1, ""},
        {"/resetcounters", "/resetcounters", "counted", "GET", "", 0, "counted"},
        {"/setadminpwd?password=n3w", "/Security/users/1", kOk, "PUT",
         "<User><id>1</id><userName>admin</userName><password>n3w</password></User>", 0, "OK"},
        {"/setadminpwd?password=" + std::string(32, 'x'), "/Security/users/1", kOk, "PUT",
         "<User><id>1</id><userName>admin</userName></User>", 0, "OK"},
        {"/snapshot.jpg?size=1", "/snapshot.jpg?size=1", "JPEGDATA", "GET", "", 0, "JPEGDATA"},
    };
    for (const auto& c : cases)
        run(c);
    // Unknown paths that fail, and methods other than GET.
    run({"/missing.cgi", "/missing.cgi", "", "GET", "", -1, "ERROR"}, HTTP_GET);
    run({"/getmodel", "", "", "", "", -1, ""}, HTTP_PUT);
}

TEST_F(Hikvision, VideoAndWireless)
{
    const Case cases[] = {
        {"/getvideoconfig?camera=2&coder=2", "/Streaming/channels/202", kChannel, "GET", "", 0,
         "camera: 2\nchannel: 2\nvideocodec: H.264\nresolution: 1920x1080\nfps: 25\nbitrate: 4096\nbitratecontrol: VBR\ngovlen: 50\n"},
        {"/getvideoconfig", "/Streaming/channels/1", "<StreamingChannel><id>1</id></StreamingChannel>", "GET", "", -1, "ERROR"},
        {"/getvideoconfig?camera=21474837&coder=1", "", "", "", "", -1, "ERROR"},
        {"/setvideoconfig?resolution=1280x720&fps=15&videocodec=MJPEG&brcontrol=cbr", "/Streaming/channels/1", kChannel, "PUT",
         "~<videoResolutionWidth>1280</videoResolutionWidth>|<maxFrameRate>1500</maxFrameRate>|<BPFrameInterval>0</BPFrameInterval>"
         "|<channelName>Cam</channelName>|<videoScanType>progressive</videoScanType>|<videoCodecType>MJPEG</videoCodecType>"
         "|<videoQualityControlType>CBR</videoQualityControlType>|<keyFrameInterval>50</keyFrameInterval>",
         0, ""},
        // What goes back is the camera's answer with what was asked changed:
        // no setting it did not send is added (input channel, rotation, an
        // empty control type) and none it sent is rewritten.
        {"/setvideoconfig?fps=15", "/Streaming/channels/1", kChannel, "PUT",
         "<StreamingChannel version=\"1.0\"><id>202</id><channelName>Cam</channelName><Video><videoCodecType>H.264</videoCodecType>"
         "<videoScanType>progressive</videoScanType><videoResolutionWidth>1920</videoResolutionWidth>"
         "<videoResolutionHeight>1080</videoResolutionHeight><videoQualityControlType>VBR</videoQualityControlType>"
         "<constantBitRate>4096</constantBitRate><maxFrameRate>1500</maxFrameRate><keyFrameInterval>50</keyFrameInterval>"
         "<BPFrameInterval>0</BPFrameInterval></Video></StreamingChannel>",
         0, ""},
        {"/setvideoconfig?bitrate=1024", "/Streaming/channels/1",
         "<StreamingChannel><Video><videoInputChannelID>3</videoInputChannelID><rotationDegree>90</rotationDegree>"
         "<maxFrameRate>2500</maxFrameRate><mirrorStatus>on</mirrorStatus></Video></StreamingChannel>",
         "PUT",
         "<StreamingChannel><Video><videoInputChannelID>3</videoInputChannelID><rotationDegree>90</rotationDegree>"
         "<maxFrameRate>2500</maxFrameRate><mirrorStatus>on</mirrorStatus><constantBitRate>1024</constantBitRate></Video>"
         "</StreamingChannel>",
         0, ""},
        {"/setvideoconfig?resolution=1280&compression=30", "/Streaming/channels/1", kChannel, "PUT",
         "~<videoResolutionWidth>1920</videoResolutionWidth>|<fixedQuality>70</fixedQuality>", 0, ""},
        {"/getwirelesslist", "/Network/Interfaces/2/detectedWirelessList",
         "<accessPointList><accessPoint><id>1</id><wirelessNetworkMode>infrastructure</wirelessNetworkMode><channel>6</channel>"
         "<ssid>home</ssid><speed>54</speed><signalStrength>80</signalStrength><securityMode>WPA2-personal</securityMode>"
         "</accessPoint></accessPointList>",
         "GET", "", 0, "id: 1|mode: infrastructure|channel: 6|ssid: home|speed: 54|signal: 80|security: WPA2-personal\n"},
        {"/getwireless", "/Network/Interfaces/2/wireless",
         "<Wireless><wirelessNetworkMode>infrastructure</wirelessNetworkMode><channel>auto</channel><ssid>home</ssid>"
         "<WirelessSecurity><securityMode>disable</securityMode></WirelessSecurity></Wireless>",
         "GET", "", 0, "mode: infrastructure|channel: auto|ssid: home|security: disable\n"},
        {"/setwireless?ssid=home&secmode=wep&key=abcde", "/Network/Interfaces/2/wireless", kOk, "PUT",
         "~<ssid>home</ssid>|<securityMode>WEP</securityMode>|<wepKeyLength>64</wepKeyLength><keyType>ASCII</keyType>"
         "|<encryptionKey>abcde</encryptionKey>|<authenticationType>open</authenticationType>",
         0, "OK"},
        {"/setwireless?ssid=home&secmode=WEP&key=0123456789abcdef0123456789", "/Network/Interfaces/2/wireless", kOk, "PUT",
         "~<wepKeyLength>128</wepKeyLength><keyType>HEX</keyType>", 0, "OK"},
        {"/setwireless?ssid=home&secmode=WEP&key=012345678g", "", "", "", "", -1, ""},
        {"/setwireless?ssid=home&secmode=WPA2-personal&key=secretkey", "/Network/Interfaces/2/wireless", kOk, "PUT",
         "~<securityMode>WPA2-personal</securityMode><WPA><algorithmType>TKIP/AES</algorithmType><sharedKey>secretkey</sharedKey>"
         "<wpaKeyLength>9</wpaKeyLength>",
         0, "OK"},
        {"/setwireless?ssid=home&secmode=disable", "/Network/Interfaces/2/wireless", kOk, "PUT",
         "~<WirelessSecurity><securityMode>disable</securityMode></WirelessSecurity>", 0, "OK"},
    };
    for (const auto& c : cases)
        run(c);
}

TEST_F(Hikvision, CredentialsTravelToTheCamera)
{
    peer.auth("digest", "admin", "p@ss");
    run({"/getmodel", "/System/deviceInfo", "<DeviceInfo><model>M</model></DeviceInfo>", "GET", "", 0, "M"});
    peer.auth("digest", "admin", "other");
    peer.route("/System/deviceInfo", 200, "<DeviceInfo/>");
    QVariant result;
    query.OpenURL(QString::fromStdString(peer.base("admin:p%40ss") + "/getmodel"), RTPE_STRING, &result);
    int32_t code = 0, info = 0;
    query.GetLastError(&code, &info);
    EXPECT_EQ(code, -1);
    EXPECT_EQ(info, 401);
}

} // namespace
} // namespace mrv::falloway
