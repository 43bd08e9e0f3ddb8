// Streaming channel, transport, video, audio and wireless documents.
#include "Falloway/rest/CAccessPointList.h"
#include "Falloway/rest/CStreamingChannel.h"
#include "Falloway/rest/CWireless.h"

namespace mrv::falloway::resthikvision {

// CStreamingChannel
int CStreamingChannel::Reset()
{
    id = 0;
    channelName.clear();
    enabled = true;
    Transport.reset();
    Video.reset();
    Audio.reset();
    return 0;
}
void CStreamingChannel::writeMembers(pugi::xml_node root)
{
    AddIntElement(root, "id", id);
    if (Transport)
        AddObjectElement(root, *Transport);
    if (Video)
        AddObjectElement(root, *Video);
    if (Audio)
        AddObjectElement(root, *Audio);
}
void CStreamingChannel::readMembers(pugi::xml_node root)
{
    GetIntElement(root, "id", id);
    GetTextElement(root, "channelName", channelName);
    GetBoolElement(root, "enabled", enabled);
    GetNested(root, "Transport", Transport);
    GetNested(root, "Video", Video);
    GetNested(root, "Audio", Audio);
}
std::string CStreamingChannel::updatedXML()
{
    pugi::xml_node top = m_doc.document_element();
    if (!top) {
        BuildXML();
        return XML();
    }
    if (Video) {
        pugi::xml_node video = findChild(top, "Video");
        if (!video)
            video = top.append_child("Video");
        Video->applyTo(video);
    }
    return nodeText(m_doc);
}

// CTransport
int CTransport::Reset()
{
    rtspPortNo = maxPacketSize = sourcePortNo = 0;
    ControlProtocolList.reset();
    Unicast.reset();
    Multicast.reset();
    return 0;
}
void CTransport::writeMembers(pugi::xml_node root)
{
    AddIntElement(root, "rtspPortNo", rtspPortNo);
    AddIntElement(root, "sourcePortNo", sourcePortNo);
    if (ControlProtocolList)
        AddObjectElement(root, *ControlProtocolList);
    if (Unicast)
        AddObjectElement(root, *Unicast);
    if (Multicast)
        AddObjectElement(root, *Multicast);
}
void CTransport::readMembers(pugi::xml_node root)
{
    GetNested(root, "ControlProtocolList", ControlProtocolList);
    GetNested(root, "Unicast", Unicast);
    GetNested(root, "Multicast", Multicast);
    GetIntElement(root, "rtspPortNo", rtspPortNo);
    GetIntElement(root, "maxPacketSize", maxPacketSize);
    GetIntElement(root, "sourcePortNo", sourcePortNo);
}

// CControlProtocolList
int CControlProtocolList::Reset()
{
    protocols.clear();
    return 0;
}
void CControlProtocolList::writeMembers(pugi::xml_node root)
{
    for (auto& item : protocols)
        AddObjectElement(root, *item);
}
void CControlProtocolList::readMembers(pugi::xml_node root)
{
    GetList(root, "ControlProtocol", protocols);
}

// CControlProtocol
int CControlProtocol::Reset()
{
    streamingTransport.clear();
    return 0;
}
void CControlProtocol::writeMembers(pugi::xml_node) {}
void CControlProtocol::readMembers(pugi::xml_node root)
{
    GetTextElement(root, "streamingTransport", streamingTransport);
}

// CUnicast
int CUnicast::Reset()
{
    enabled = true;
    return 0;
}
void CUnicast::writeMembers(pugi::xml_node) {}
void CUnicast::readMembers(pugi::xml_node root)
{
    GetBoolElement(root, "enabled", enabled);
}

// CMulticast
int CMulticast::Reset()
{
    enabled = true;
    destIPAddress.clear();
    destPortNo = 0;
    return 0;
}
void CMulticast::writeMembers(pugi::xml_node root)
{
    AddTextElement(root, "destIPAddress", destIPAddress);
    AddIntElement(root, "destPortNo", destPortNo);
}
void CMulticast::readMembers(pugi::xml_node root)
{
    GetBoolElement(root, "enabled", enabled);
    GetTextElement(root, "destIPAddress", destIPAddress);
    GetIntElement(root, "destPortNo", destPortNo);
}

// CVideo
int CVideo::Reset()
{
    enabled = true;
    videoInputChannelID = 0;
    videoCodecType.clear();
    videoScanType.clear();
    videoResolutionWidth = videoResolutionHeight = 0;
    videoQualityControlType.clear();
    constantBitRate = 0;
    fixedQuality = -1;
    maxFrameRate = 0;
    keyFrameInterval = 0;
    BPFrameInterval = 0;
    mirrorStatus.clear();
    rotationDegree = 0;
    snapShotImageType.clear();
    return 0;
}

namespace {
// One written member of the video settings: its element name, its text and
// whether it is written at all.
struct VideoItem {
    const char* name;
    std::string text;
    bool written;
};

std::vector<VideoItem> videoItems(const CVideo& v)
{
    return {
        {"videoInputChannelID", std::to_string(v.videoInputChannelID), true},
        {"videoCodecType", v.videoCodecType, true},
        {"videoResolutionWidth", std::to_string(v.videoResolutionWidth), true},
        {"videoResolutionHeight", std::to_string(v.videoResolutionHeight), true},
        {"videoQualityControlType", v.videoQualityControlType, true},
        {"constantBitRate", std::to_string(v.constantBitRate), v.constantBitRate > 0},
        {"fixedQuality", std::to_string(v.fixedQuality), v.fixedQuality != -1},
        {"maxFrameRate", std::to_string(v.maxFrameRate), true},
        {"keyFrameInterval", std::to_string(v.keyFrameInterval), v.keyFrameInterval > 0},
        {"BPFrameInterval", std::to_string(v.BPFrameInterval), true},
        {"mirrorStatus", v.mirrorStatus, !v.mirrorStatus.empty()},
        {"rotationDegree", std::to_string(v.rotationDegree), true},
    };
}
} // namespace

void CVideo::writeMembers(pugi::xml_node root)
{
    for (const auto& item : videoItems(*this))
        if (item.written)
            AddTextElement(root, item.name, item.text);
}
void CVideo::applyTo(pugi::xml_node video) const
{
    CVideo received;
    received.ParseXML(nodeText(video));
    const std::vector<VideoItem> was = videoItems(received);
    const std::vector<VideoItem> now = videoItems(*this);
    for (std::size_t i = 0; i < now.size(); ++i) {
        const VideoItem& item = now[i];
        if (!item.written || (item.text == was[i].text && was[i].written))
            continue;
        pugi::xml_node element = findChild(video, item.name);
        if (!element) {
            if (item.text == was[i].text)
                continue; // not sent by the camera and not changed: not ours to add
            element = video.append_child(item.name);
        }
        element.text().set(item.text.c_str());
    }
}
void CVideo::readMembers(pugi::xml_node root)
{
    GetBoolElement(root, "enabled", enabled);
    GetIntElement(root, "videoInputChannelID", videoInputChannelID);
    GetTextElement(root, "videoCodecType", videoCodecType);
    GetTextElement(root, "videoScanType", videoScanType);
    GetIntElement(root, "videoResolutionWidth", videoResolutionWidth);
    GetIntElement(root, "videoResolutionHeight", videoResolutionHeight);
    GetTextElement(root, "videoQualityControlType", videoQualityControlType);
    GetIntElement(root, "constantBitRate", constantBitRate);
    GetIntElement(root, "fixedQuality", fixedQuality);
    GetIntElement(root, "maxFrameRate", maxFrameRate);
    GetIntElement(root, "keyFrameInterval", keyFrameInterval);
    GetIntElement(root, "BPFrameInterval", BPFrameInterval);
    GetTextElement(root, "mirrorStatus", mirrorStatus);
    GetIntElement(root, "rotationDegree", rotationDegree);
    GetTextElement(root, "snapShotImageType", snapShotImageType);
}

// CAudio
int CAudio::Reset()
{
    enabled = false;
    audioInputChannelID = 0;
    audioCompressionType.clear();
    return 0;
}
void CAudio::writeMembers(pugi::xml_node) {}
void CAudio::readMembers(pugi::xml_node root)
{
    GetBoolElement(root, "enabled", enabled);
    GetIntElement(root, "audioInputChannelID", audioInputChannelID);
    GetTextElement(root, "audioCompressionType", audioCompressionType);
}

// CAccessPointList
int CAccessPointList::Reset()
{
    accessPoints.clear();
    return 0;
}
void CAccessPointList::writeMembers(pugi::xml_node root)
{
    for (auto& item : accessPoints)
        AddObjectElement(root, *item);
}
void CAccessPointList::readMembers(pugi::xml_node root)
{
    GetList(root, "accessPoint", accessPoints);
}

// CAccessPoint
int CAccessPoint::Reset()
{
    id = 0;
    wirelessNetworkMode.clear();
    channel.clear();
    ssid.clear();
    speed = signalStrength = 0;
    securityMode.clear();
    return 0;
}
void CAccessPoint::writeMembers(pugi::xml_node root)
{
    AddIntElement(root, "id", id);
    AddTextElement(root, "wirelessNetworkMode", wirelessNetworkMode);
    AddTextElement(root, "channel", channel);
    AddTextElement(root, "ssid", ssid);
    AddIntElement(root, "speed", speed);
    AddIntElement(root, "signalStrength", signalStrength);
    AddTextElement(root, "securityMode", securityMode);
}
void CAccessPoint::readMembers(pugi::xml_node root)
{
    GetIntElement(root, "id", id);
    GetTextElement(root, "wirelessNetworkMode", wirelessNetworkMode);
    GetTextElement(root, "channel", channel);
    GetTextElement(root, "ssid", ssid);
    GetIntElement(root, "speed", speed);
    GetIntElement(root, "signalStrength", signalStrength);
    GetTextElement(root, "securityMode", securityMode);
}

// CWireless. Reset clears the embedded security settings too, so that a
// second answer never carries keys over from the first.
int CWireless::Reset()
{
    enabled = false;
    wirelessNetworkMode.clear();
    channel.clear();
    ssid.clear();
    wmmEnabled = false;
    WirelessSecurity.Reset();
    return 0;
}
void CWireless::writeMembers(pugi::xml_node root)
{
    AddBoolElement(root, "enabled", enabled);
    AddTextElement(root, "wirelessNetworkMode", wirelessNetworkMode);
    AddTextElement(root, "channel", channel);
    AddTextElement(root, "ssid", ssid);
    AddBoolElement(root, "wmmEnabled", wmmEnabled);
    AddObjectElement(root, WirelessSecurity);
}
void CWireless::readMembers(pugi::xml_node root)
{
    GetBoolElement(root, "enabled", enabled);
    GetTextElement(root, "wirelessNetworkMode", wirelessNetworkMode);
    GetTextElement(root, "channel", channel);
    GetTextElement(root, "ssid", ssid);
    GetBoolElement(root, "wmmEnabled", wmmEnabled);
    GetObjectElement(root, "WirelessSecurity", WirelessSecurity);
}

// CWirelessSecurity
int CWirelessSecurity::Reset()
{
    securityMode.clear();
    WEP.Reset();
    WPA.Reset();
    return 0;
}
void CWirelessSecurity::writeMembers(pugi::xml_node root)
{
    AddTextElement(root, "securityMode", securityMode);
    if (securityMode == "WEP")
        AddObjectElement(root, WEP);
    else if (securityMode != "disable")
        AddObjectElement(root, WPA);
}
void CWirelessSecurity::readMembers(pugi::xml_node root)
{
    GetTextElement(root, "securityMode", securityMode);
    if (securityMode == "WEP")
        GetObjectElement(root, "WEP", WEP);
    else if (securityMode != "disable")
        GetObjectElement(root, "WPA", WPA);
}

// CWEP
int CWEP::Reset()
{
    authenticationType.clear();
    defaultTransmitKeyIndex = 0;
    wepKeyLength = 0;
    keyType.clear();
    EncryptionKeyList.Reset();
    return 0;
}
void CWEP::writeMembers(pugi::xml_node root)
{
    AddTextElement(root, "authenticationType", authenticationType);
    AddIntElement(root, "defaultTransmitKeyIndex", defaultTransmitKeyIndex);
    AddIntElement(root, "wepKeyLength", wepKeyLength);
    AddTextElement(root, "keyType", keyType);
    AddObjectElement(root, EncryptionKeyList);
}
void CWEP::readMembers(pugi::xml_node root)
{
    GetTextElement(root, "authenticationType", authenticationType);
    GetIntElement(root, "defaultTransmitKeyIndex", defaultTransmitKeyIndex);
    GetIntElement(root, "wepKeyLength", wepKeyLength);
    GetTextElement(root, "keyType", keyType);
    GetObjectElement(root, "EncryptionKeyList", EncryptionKeyList);
}

// CEncryptionKeyList
int CEncryptionKeyList::Reset()
{
    encryptionKey.clear();
    return 0;
}
void CEncryptionKeyList::writeMembers(pugi::xml_node root)
{
    AddTextElement(root, "encryptionKey", encryptionKey);
}
void CEncryptionKeyList::readMembers(pugi::xml_node root)
{
    GetTextElement(root, "encryptionKey", encryptionKey);
}

// CWPA
int CWPA::Reset()
{
    algorithmType.clear();
    sharedKey.clear();
    wpaKeyLength = 0;
    return 0;
}
void CWPA::writeMembers(pugi::xml_node root)
{
    AddTextElement(root, "algorithmType", algorithmType);
    AddTextElement(root, "sharedKey", sharedKey);
    AddIntElement(root, "wpaKeyLength", wpaKeyLength);
}
void CWPA::readMembers(pugi::xml_node root)
{
    GetTextElement(root, "algorithmType", algorithmType);
    GetTextElement(root, "sharedKey", sharedKey);
    GetIntElement(root, "wpaKeyLength", wpaKeyLength);
}

} // namespace mrv::falloway::resthikvision
