// The REST documents: what they write, and how they read camera answers.
#include "Falloway/rest/CAccessPointList.h"
#include "Falloway/rest/CDeviceInfo.h"
#include "Falloway/rest/CIOPortStatus.h"
#include "Falloway/rest/CPTZData.h"
#include "Falloway/rest/CPTZPresetList.h"
#include "Falloway/rest/CStreamingChannel.h"
#include "Falloway/rest/CUser.h"
#include "Falloway/rest/CWireless.h"

#include <gtest/gtest.h>

namespace mrv::falloway::resthikvision {
namespace {

std::string built(CRESTObject& doc)
{
    EXPECT_EQ(doc.BuildXML(), 0);
    return doc.XML();
}

TEST(RestDocuments, WrittenForms)
{
    CPTZData speeds;
    speeds.pan = 10;
    speeds.tilt = -5;
    EXPECT_EQ(built(speeds), R"(<PTZData version="1.0"><pan>10</pan><tilt>-5</tilt><zoom>0</zoom></PTZData>)");

    CPTZData absolute;
    absolute.pan = 99;
    absolute.AbsoluteHigh = std::make_unique<CAbsoluteHigh>();
    absolute.AbsoluteHigh->elevation = 45;
    absolute.AbsoluteHigh->azimuth = 1800;
    absolute.AbsoluteHigh->absoluteZoom = 10;
    EXPECT_EQ(built(absolute), R"(<PTZData version="1.0"><AbsoluteHigh><elevation>45</elevation><azimuth>1800</azimuth>)"
                               R"(<absoluteZoom>10</absoluteZoom></AbsoluteHigh></PTZData>)");

    CUser user;
    user.id = 1;
    user.userName = "admin";
    EXPECT_EQ(built(user), "<User><id>1</id><userName>admin</userName></User>");
    user.password = "a<b&c";
    EXPECT_EQ(built(user), "<User><id>1</id><userName>admin</userName><password>a&lt;b&amp;c</password></User>");

    CVideo video;
    EXPECT_EQ(built(video), "<Video><videoInputChannelID>0</videoInputChannelID><videoCodecType></videoCodecType>"
                            "<videoResolutionWidth>0</videoResolutionWidth><videoResolutionHeight>0</videoResolutionHeight>"
                            "<videoQualityControlType></videoQualityControlType><maxFrameRate>0</maxFrameRate>"
                            "<BPFrameInterval>0</BPFrameInterval><rotationDegree>0</rotationDegree></Video>");
    video.fixedQuality = 0;
    EXPECT_NE(built(video).find("<fixedQuality>0</fixedQuality><maxFrameRate>"), std::string::npos);

    CTransport transport;
    transport.Unicast = std::make_unique<CUnicast>();
    transport.Multicast = std::make_unique<CMulticast>();
    transport.Multicast->destIPAddress = "239.1.1.1";
    transport.Multicast->destPortNo = 5000;
    EXPECT_EQ(built(transport), "<Transport><rtspPortNo>0</rtspPortNo><sourcePortNo>0</sourcePortNo><Unicast/>"
                                "<Multicast><destIPAddress>239.1.1.1</destIPAddress><destPortNo>5000</destPortNo></Multicast></Transport>");

    struct Security {
        std::string mode, inner;
    } modes[] = {
        {"WEP", "<WEP><authenticationType></authenticationType><defaultTransmitKeyIndex>0</defaultTransmitKeyIndex>"
                "<wepKeyLength>0</wepKeyLength><keyType></keyType><EncryptionKeyList><encryptionKey></encryptionKey>"
                "</EncryptionKeyList></WEP>"},
        {"WPA", "<WPA><algorithmType></algorithmType><sharedKey></sharedKey><wpaKeyLength>0</wpaKeyLength></WPA>"},
        {"wep", "<WPA><algorithmType></algorithmType><sharedKey></sharedKey><wpaKeyLength>0</wpaKeyLength></WPA>"},
        {"disable", ""},
    };
    for (const auto& m : modes) {
        CWirelessSecurity security;
        security.securityMode = m.mode;
        EXPECT_EQ(built(security), "<WirelessSecurity><securityMode>" + m.mode + "</securityMode>" + m.inner + "</WirelessSecurity>");
    }
}

TEST(RestDocuments, ReadingAnswers)
{
    CPTZPreset preset;
    // Any root name; flags, integers and repeated elements as cameras send them.
    struct Case {
        std::string xml;
        bool enabled;
        int id;
        std::string name;
    } cases[] = {
        {"<Other><enabled>TRUE</enabled><id>12ab</id><presetName>Door</presetName></Other>", true, 12, "Door"},
        {"<PTZPreset><enabled>1</enabled><id>abc</id></PTZPreset>", false, 0, ""},
        {"<PTZPreset><enabled>yes</enabled><id> 7</id><id>8</id></PTZPreset>", false, 7, ""},
        {R"(<PTZPreset xmlns="http://www.hikvision.com/ver20/XMLSchema" version="2.0"><id>3</id></PTZPreset>)", false, 3, ""},
        {R"(<h:PTZPreset xmlns:h="urn:x"><h:id>4</h:id><h:presetName>P</h:presetName></h:PTZPreset>)", false, 4, "P"},
    };
    for (const auto& c : cases) {
        preset.id = 99;
        EXPECT_EQ(preset.ParseXML(c.xml), 0) << c.xml;
        EXPECT_EQ(preset.enabled, c.enabled) << c.xml;
        EXPECT_EQ(preset.id, c.id) << c.xml;
        EXPECT_EQ(preset.presetName, c.name) << c.xml;
    }
    preset.presetName = "kept?";
    EXPECT_EQ(preset.ParseXML("not xml"), -1);
    EXPECT_EQ(preset.presetName, "");
    EXPECT_EQ(preset.ParseXML(""), -1);

    CPTZPresetList list;
    ASSERT_EQ(list.ParseXML("<PTZPresetList><PTZPreset><id>2</id></PTZPreset><x/><PTZPreset><id>1</id></PTZPreset></PTZPresetList>"), 0);
    ASSERT_EQ(list.presets.size(), 2u);
    EXPECT_EQ(list.presets[0]->id, 2);
    EXPECT_EQ(list.presets[1]->id, 1);
    list.ParseXML("<PTZPresetList/>");
    EXPECT_TRUE(list.presets.empty());

    CAccessPointList aps;
    aps.ParseXML("<accessPointList><accessPoint><id>1</id></accessPoint><accessPoint><id>2</id></accessPoint>"
                 "<accessPoint><id>3</id><ssid>net</ssid></accessPoint></accessPointList>");
    ASSERT_EQ(aps.accessPoints.size(), 3u);
    EXPECT_EQ(aps.accessPoints[2]->ssid, "net");
}

TEST(RestDocuments, ASecondAnswerStartsFromScratch)
{
    CPTZData data;
    data.ParseXML("<PTZData><AbsoluteHigh><azimuth>5</azimuth></AbsoluteHigh><pan>3</pan></PTZData>");
    ASSERT_TRUE(data.AbsoluteHigh);
    EXPECT_EQ(data.AbsoluteHigh->azimuth, 5);
    data.ParseXML("<PTZData><tilt>1</tilt></PTZData>");
    EXPECT_FALSE(data.AbsoluteHigh);
    EXPECT_EQ(data.pan, 0);
    EXPECT_EQ(data.tilt, 1);

    // Embedded settings are cleared too: keys of a first answer never
    // survive into a second one that lacks them.
    CWireless wireless;
    wireless.ParseXML("<Wireless><ssid>a</ssid><WirelessSecurity><securityMode>WEP</securityMode><WEP><keyType>HEX</keyType>"
                      "<EncryptionKeyList><encryptionKey>0123456789</encryptionKey></EncryptionKeyList></WEP>"
                      "</WirelessSecurity></Wireless>");
    EXPECT_EQ(wireless.WirelessSecurity.WEP.EncryptionKeyList.encryptionKey, "0123456789");
    wireless.ParseXML("<Wireless><ssid>b</ssid><WirelessSecurity><securityMode>WPA2</securityMode><WPA>"
                      "<sharedKey>k</sharedKey></WPA></WirelessSecurity></Wireless>");
    EXPECT_EQ(wireless.WirelessSecurity.WEP.EncryptionKeyList.encryptionKey, "");
    EXPECT_EQ(wireless.WirelessSecurity.WEP.keyType, "");
    EXPECT_EQ(wireless.WirelessSecurity.WPA.sharedKey, "k");
    wireless.ParseXML("<Wireless/>");
    EXPECT_EQ(wireless.WirelessSecurity.WPA.sharedKey, "");
}

const char* kChannel =
    R"(<StreamingChannel version="2.0" xmlns="http://www.hikvision.com/ver20/XMLSchema"><id>101</id>)"
    "<channelName>Camera 01</channelName><enabled>true</enabled><Transport><maxPacketSize>1000</maxPacketSize>"
    "<ControlProtocolList><ControlProtocol><streamingTransport>RTSP</streamingTransport></ControlProtocol>"
    "<ControlProtocol><streamingTransport>HTTP</streamingTransport></ControlProtocol></ControlProtocolList>"
    "<Unicast><enabled>true</enabled></Unicast></Transport><Video><enabled>true</enabled>"
    "<videoInputChannelID>1</videoInputChannelID><videoCodecType>H.264</videoCodecType><videoScanType>progressive</videoScanType>"
    "<videoResolutionWidth>1920</videoResolutionWidth><videoResolutionHeight>1080</videoResolutionHeight>"
    "<videoQualityControlType>VBR</videoQualityControlType><fixedQuality>60</fixedQuality><vbrUpperCap>4096</vbrUpperCap>"
    "<maxFrameRate>2500</maxFrameRate><keyFrameInterval>50</keyFrameInterval><BPFrameInterval>2</BPFrameInterval>"
    "<snapShotImageType>JPEG</snapShotImageType></Video></StreamingChannel>";

TEST(RestDocuments, StreamingChannelRoundTrip)
{
    CStreamingChannel channel;
    ASSERT_EQ(channel.ParseXML(kChannel), 0);
    EXPECT_EQ(channel.id, 101);
    EXPECT_EQ(channel.channelName, "Camera 01");
    ASSERT_TRUE(channel.Transport && channel.Video);
    EXPECT_FALSE(channel.Audio);
    ASSERT_TRUE(channel.Transport->ControlProtocolList);
    ASSERT_EQ(channel.Transport->ControlProtocolList->protocols.size(), 2u);
    EXPECT_EQ(channel.Transport->ControlProtocolList->protocols[1]->streamingTransport, "HTTP");
    EXPECT_EQ(channel.Transport->maxPacketSize, 1000);
    EXPECT_EQ(channel.Video->maxFrameRate, 2500);

    // Written from the members, the document keeps only what is written.
    const std::string rebuilt = built(channel);
    EXPECT_EQ(rebuilt.find("channelName"), std::string::npos);
    EXPECT_EQ(rebuilt.find("videoScanType"), std::string::npos);
    EXPECT_NE(rebuilt.find("<ControlProtocolList><ControlProtocol/><ControlProtocol/></ControlProtocolList><Unicast/>"),
              std::string::npos);

    // Changed in place, the received document keeps every other setting.
    CStreamingChannel received;
    received.ParseXML(kChannel);
    received.Video->videoResolutionWidth = 1280;
    received.Video->videoResolutionHeight = 720;
    received.Video->constantBitRate = 2048;
    const std::string edited = received.updatedXML();
    for (const char* kept : {"<channelName>Camera 01</channelName>", "<videoScanType>progressive</videoScanType>",
                             "<vbrUpperCap>4096</vbrUpperCap>", "<streamingTransport>RTSP</streamingTransport>",
                             "xmlns=\"http://www.hikvision.com/ver20/XMLSchema\"", "<maxPacketSize>1000</maxPacketSize>"})
        EXPECT_NE(edited.find(kept), std::string::npos) << kept;
    for (const char* changed : {"<videoResolutionWidth>1280</videoResolutionWidth>",
                                "<videoResolutionHeight>720</videoResolutionHeight>", "<constantBitRate>2048</constantBitRate>"})
        EXPECT_NE(edited.find(changed), std::string::npos) << changed;
    EXPECT_EQ(edited.find("1920"), std::string::npos);
}

// An integer element of an answer, read into a 32-bit member.
class IntProbe : public CRESTObject {
public:
    int value = -5;
    int result = 0;

protected:
    const char* rootName() const override { return "Probe"; }
    void writeMembers(pugi::xml_node) override {}
    void readMembers(pugi::xml_node root) override { result = GetIntElement(root, "id", value); }
};

TEST(RestDocuments, IntegerElementsBeyondTheirRangeAreErrors)
{
    struct Case {
        const char* element;
        int result;
        int value; // -5: the member kept its value
    } cases[] = {
        {"<id>101</id>", 0, 101},
        {"<id> -7 </id>", 0, -7},
        {"<id>12ab</id>", 0, 12},
        {"<id>2147483647</id>", 0, 2147483647},
        {"<id>-2147483648</id>", 0, -2147483647 - 1},
        {"<id>abc</id>", 0, -5},
        {"<id></id>", 0, -5},
        {"", -1, -5},
        // beyond 32 bits: no wrapped value (99999999999 would read 1215752191)
        {"<id>99999999999</id>", -1, -5},
        {"<id>2147483648</id>", -1, -5},
        {"<id>-2147483649</id>", -1, -5},
        {"<id>4294967297</id>", -1, -5},
        {"<id>999999999999999999999999</id>", -1, -5},
    };
    for (const Case& c : cases) {
        IntProbe probe;
        ASSERT_EQ(probe.ParseXML(std::string("<Probe>") + c.element + "</Probe>"), 0);
        EXPECT_EQ(probe.result, c.result) << c.element;
        EXPECT_EQ(probe.value, c.value) << c.element;
    }
    CStreamingChannel channel;
    channel.ParseXML("<StreamingChannel><id>99999999999</id></StreamingChannel>");
    EXPECT_NE(channel.id, 1215752191);
}

TEST(RestDocuments, DeviceAndInputAnswers)
{
    CDeviceInfo info;
    info.ParseXML("<DeviceInfo><deviceName>Gate</deviceName><deviceID>88</deviceID><model>DS-2CD2142FWD-I</model>"
                  "<macAddress>44:19:b6:00:11:22</macAddress></DeviceInfo>");
    EXPECT_EQ(info.model, "DS-2CD2142FWD-I");
    EXPECT_EQ(info.macAddress, "44:19:b6:00:11:22");
    EXPECT_EQ(info.deviceID, 88);

    CIOPortStatus status;
    status.ParseXML("<IOPortStatus><ioPortID>1</ioPortID><ioState>inactive</ioState></IOPortStatus>");
    EXPECT_TRUE(status.hasIoState);
    status.ParseXML("<IOPortStatus><ioPortID>1</ioPortID></IOPortStatus>");
    EXPECT_FALSE(status.hasIoState);
}

} // namespace
} // namespace mrv::falloway::resthikvision
