#include "Falloway/CHikvision.h"

#include "Falloway/rest/CAccessPointList.h"
#include "Falloway/rest/CDeviceInfo.h"
#include "Falloway/rest/CIOPortData.h"
#include "Falloway/rest/CIOPortStatus.h"
#include "Falloway/rest/CPTZData.h"
#include "Falloway/rest/CPTZPresetList.h"
#include "Falloway/rest/CPTZStatus.h"
#include "Falloway/rest/CResponseStatus.h"
#include "Falloway/rest/CStreamingChannel.h"
#include "Falloway/rest/CUser.h"
#include "Falloway/rest/CWireless.h"
#include "mrv/url/Url.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <limits>
#include <strings.h>

namespace mrv::falloway {

using namespace resthikvision;

namespace {

// A number parameter: its leading integer, or the default when absent or empty.
int number(std::string_view query, const char* name, int fallback)
{
    return numberParam(query, name, fallback);
}

// The streaming channel of a camera and coder ("camera * 100 + coder").
int channelOf(std::string_view query)
{
    const long long channel = static_cast<long long>(number(query, "camera", 0)) * 100 + number(query, "coder", 1);
    if (channel < std::numeric_limits<int>::min() || channel > std::numeric_limits<int>::max())
        throw NumberOutOfRange("channel out of range");
    return static_cast<int>(channel);
}

std::string text(std::string_view query, const char* name, const char* fallback = "")
{
    std::string value = queryParam(query, name);
    return value.empty() ? std::string(fallback) : value;
}

bool isHex(const std::string& s)
{
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}

} // namespace

const CHikvision::Entry CHikvision::kCommands[] = {
    {"/setpreset", &CHikvision::setPreset},
    {"/gotopreset", &CHikvision::gotoPreset},
    {"/delpreset", &CHikvision::delPreset},
    {"/getpresets", &CHikvision::getPresets},
    {"/getposition", &CHikvision::getPosition},
    {"/setposition", &CHikvision::setPosition},
    {"/continuousptz", &CHikvision::continuousPtz},
    {"/clicktocenter", &CHikvision::clickToCenter},
    {"/setoutput", &CHikvision::setOutput},
    {"/getinput", &CHikvision::getInput},
    {"/getmodel", &CHikvision::getModel},
    {"/getmac", &CHikvision::getMac},
    {"/reboot", &CHikvision::reboot},
    {"/reset", &CHikvision::reset},
    {"/setadminpwd", &CHikvision::setAdminPwd},
    {"/getvideoconfig", &CHikvision::getVideoConfig},
    {"/setvideoconfig", &CHikvision::setVideoConfig},
    {"/getwirelesslist", &CHikvision::getWirelessList},
    {"/setwireless", &CHikvision::setWireless},
    {"/getwireless", &CHikvision::getWireless},
};

int32_t CHikvision::request(const std::string& url, int32_t method, const char*, size_t)
{
    // No answer of an earlier request survives a failed one.
    clearAnswer();
    m_info = 0;
    if (method != HTTP_GET)
        return -1;
    if (!splitUrl(url, m_parts))
        return wininet::kInvalidUrl;
    std::string_view path = m_parts.path;
    m_isapi = path.starts_with("/ISAPI");
    std::string_view at = m_isapi ? path.substr(6) : path;
    for (const Entry& entry : kCommands) {
        if (!at.starts_with(entry.name))
            continue;
        // A reset must be asked for by its exact name.
        if (entry.run == &CHikvision::reset) {
            const std::string_view rest = at.substr(6);
            if (!rest.empty() && rest.front() != '?')
                continue;
        }
        const size_t mark = path.find('?');
        try {
            return (this->*entry.run)(mark == std::string_view::npos ? std::string_view() : path.substr(mark));
        } catch (const NumberOutOfRange&) {
            setAnswer("ERROR");
            return -1;
        }
    }
    const int32_t result = plainRequest(url, HTTP_GET, nullptr, 0);
    if (result == -1)
        setAnswer("ERROR");
    return result;
}

std::string CHikvision::address(const std::string& path) const
{
    return cameraAddress(m_parts, path);
}

int32_t CHikvision::send(const std::string& path, int32_t method, const std::string& body)
{
    return plainRequest(address(path), method, body.empty() ? nullptr : body.data(), body.size());
}

int32_t CHikvision::write(const std::string& path, int32_t method, const std::string& body)
{
    const int32_t result = send(path, method, body);
    if (result != 0)
        return result;
    CResponseStatus status;
    status.ParseXML(answer());
    setAnswer(status.statusString);
    return result;
}

std::string CHikvision::ptzBase(std::string_view q) const
{
    const int camera = number(q, "camera", 1);
    if (number(q, "ptzmode", 0) != 0)
        return "/PSIA/PTZ/channels/" + std::to_string(camera);
    return std::string(P()) + "/PTZCtrl/channels/" + std::to_string(camera);
}

int32_t CHikvision::setPreset(std::string_view q)
{
    CPTZPreset preset;
    preset.enabled = true;
    preset.id = number(q, "id", 0);
    preset.presetName = text(q, "name");
    preset.BuildXML();
    if (number(q, "ptzmode", 0) != 0)
        return write(ptzBase(q) + "/presets/" + std::to_string(preset.id), HTTP_PUT, preset.XML());
    return write(ptzBase(q) + "/presets", HTTP_POST, preset.XML());
}

int32_t CHikvision::gotoPreset(std::string_view q)
{
    return write(ptzBase(q) + "/presets/" + std::to_string(number(q, "id", 0)) + "/goto", HTTP_PUT);
}

int32_t CHikvision::delPreset(std::string_view q)
{
    return write(ptzBase(q) + "/presets/" + std::to_string(number(q, "id", 0)), HTTP_DELETE);
}

int32_t CHikvision::getPresets(std::string_view q)
{
    const int32_t result = send(ptzBase(q) + "/presets", HTTP_GET);
    if (result != 0)
        return result;
    CPTZPresetList list;
    // A body that is no XML document ("Error: PTZ not supported") is no
    // preset list, not an empty one.
    if (list.ParseXML(answer()) != 0) {
        setAnswer("ERROR");
        return -1;
    }
    std::string out;
    for (const auto& preset : list.presets)
        out += std::to_string(preset->id) + "|" + preset->presetName + "\r\n";
    setAnswer(out);
    return result;
}

int32_t CHikvision::getPosition(std::string_view q)
{
    const int32_t result = send(ptzBase(q) + "/status", HTTP_GET);
    if (result != 0)
        return result;
    CPTZStatus status;
    status.ParseXML(answer());
    if (!status.AbsoluteHigh) {
        setAnswer("ERROR");
        return result;
    }
    const CAbsoluteHigh& a = *status.AbsoluteHigh;
    setAnswer("pan=" + std::to_string(a.azimuth) + "\r\ntilt=" + std::to_string(a.elevation) + "\r\nzoom="
              + std::to_string(a.absoluteZoom));
    return result;
}

int32_t CHikvision::setPosition(std::string_view q)
{
    CPTZData data;
    data.AbsoluteHigh = std::make_unique<CAbsoluteHigh>();
    data.AbsoluteHigh->elevation = number(q, "tilt", 0);
    data.AbsoluteHigh->azimuth = number(q, "pan", 0);
    data.AbsoluteHigh->absoluteZoom = number(q, "zoom", 0);
    data.BuildXML();
    return write(ptzBase(q) + "/absolute", HTTP_PUT, data.XML());
}

int32_t CHikvision::continuousPtz(std::string_view q)
{
    CPTZData data;
    data.pan = number(q, "pan", 0);
    data.tilt = number(q, "tilt", 0);
    data.zoom = number(q, "zoom", 0);
    data.BuildXML();
    return write(ptzBase(q) + "/continuous", HTTP_PUT, data.XML());
}

int32_t CHikvision::clickToCenter(std::string_view q)
{
    CPTZData data;
    data.Relative = std::make_unique<CRelative>();
    data.Relative->positionX = number(q, "x", 127);
    data.Relative->positionY = number(q, "y", 127);
    data.Relative->relativeZoom = number(q, "z", 0);
    data.BuildXML();
    return write(ptzBase(q) + "/relative", HTTP_PUT, data.XML());
}

int32_t CHikvision::setOutput(std::string_view q)
{
    CIOPortData data;
    data.outputState = number(q, "state", 0) != 0 ? "high" : "low";
    data.BuildXML();
    return write(std::string(Q()) + "/IO/outputs/" + std::to_string(number(q, "port", 0)) + "/trigger", HTTP_PUT,
                 data.XML());
}

int32_t CHikvision::getInput(std::string_view q)
{
    const int32_t result = send(std::string(Q()) + "/IO/inputs/" + std::to_string(number(q, "port", 0)) + "/status", HTTP_GET);
    if (result != 0)
        return result;
    CIOPortStatus status;
    status.ParseXML(answer());
    // An answer without an input state says nothing about the input.
    if (!status.hasIoState) {
        setAnswer("ERROR");
        return -1;
    }
    setAnswer(status.ioState == "inactive" ? "0" : "1");
    return result;
}

int32_t CHikvision::getModel(std::string_view)
{
    const int32_t result = send(std::string(P()) + "/System/deviceInfo", HTTP_GET);
    if (result != 0)
        return result;
    CDeviceInfo info;
    info.ParseXML(answer());
    setAnswer(info.model);
    return result;
}

int32_t CHikvision::getMac(std::string_view)
{
    const int32_t result = send(std::string(P()) + "/System/deviceInfo", HTTP_GET);
    if (result != 0)
        return result;
    CDeviceInfo info;
    info.ParseXML(answer());
    setAnswer(info.macAddress);
    return result;
}

int32_t CHikvision::reboot(std::string_view)
{
    return write(std::string(P()) + "/System/reboot", HTTP_PUT);
}

int32_t CHikvision::reset(std::string_view q)
{
    const std::string mode = text(q, "mode", "full");
    if (mode != "full" && mode != "basic" && mode != "part")
        return -1;
    return write(std::string(P()) + "/System/factoryDefault?mode=" + mode, HTTP_PUT);
}

int32_t CHikvision::setAdminPwd(std::string_view q)
{
    CUser user;
    user.id = 1;
    user.userName = "admin";
    user.password = text(q, "password");
    user.BuildXML();
    return write(std::string(P()) + "/Security/users/1", HTTP_PUT, user.XML());
}

int32_t CHikvision::getVideoConfig(std::string_view q)
{
    const int channel = channelOf(q);
    const int32_t result = send(std::string(P()) + "/Streaming/channels/" + std::to_string(channel), HTTP_GET);
    if (result != 0)
        return result;
    CStreamingChannel doc;
    doc.ParseXML(answer());
    if (!doc.Video) {
        setAnswer("ERROR");
        return -1;
    }
    const CVideo& v = *doc.Video;
    char buffer[1024];
    std::snprintf(buffer, sizeof buffer,
                  "camera: %d\nchannel: %d\nvideocodec: %s\nresolution: %dx%d\nfps: %d\nbitrate: %d\nbitratecontrol: %s\ngovlen: %d\n",
                  doc.id / 100, doc.id % 100, v.videoCodecType.c_str(), v.videoResolutionWidth, v.videoResolutionHeight,
                  v.maxFrameRate / 100, v.constantBitRate, v.videoQualityControlType.c_str(), v.keyFrameInterval);
    setAnswer(buffer);
    return result;
}

int32_t CHikvision::setVideoConfig(std::string_view q)
{
    const int channel = channelOf(q);
    const std::string path = std::string(P()) + "/Streaming/channels/" + std::to_string(channel);
    int width = 0, height = 0;
    std::sscanf(queryParam(q, "resolution").c_str(), "%dx%d", &width, &height);
    const std::string brcontrol = queryParam(q, "brcontrol");
    const std::string codec = queryParam(q, "videocodec");
    const int fps = number(q, "fps", 0);
    const int govlen = number(q, "govlen", 0);
    const int bitrate = number(q, "bitrate", 0);
    const int compression = number(q, "compression", 0);

    const int32_t result = send(path, HTTP_GET);
    if (result != 0)
        return result;
    CStreamingChannel doc;
    const std::string current = answer();
    if (current.empty() || doc.ParseXML(current) != 0 || !doc.Video)
        return -1;
    CVideo& v = *doc.Video;
    if (width > 0 && height > 0) {
        v.videoResolutionWidth = width;
        v.videoResolutionHeight = height;
    }
    if (strcasecmp(brcontrol.c_str(), "cbr") == 0)
        v.videoQualityControlType = "CBR";
    else if (strcasecmp(brcontrol.c_str(), "vbr") == 0)
        v.videoQualityControlType = "VBR";
    if (fps > 0)
        v.maxFrameRate = fps * 100;
    if (govlen > 0)
        v.keyFrameInterval = govlen;
    v.BPFrameInterval = 0;
    if (bitrate > 0)
        v.constantBitRate = bitrate;
    if (compression > 0)
        v.fixedQuality = 100 - compression;
    if (strcasecmp(codec.c_str(), "h264") == 0)
        v.videoCodecType = "H.264";
    else if (strcasecmp(codec.c_str(), "mjpeg") == 0)
        v.videoCodecType = "MJPEG";
    return write(path, HTTP_PUT, doc.updatedXML());
}

int32_t CHikvision::getWirelessList(std::string_view)
{
    const int32_t result = send(std::string(P()) + "/Network/Interfaces/2/detectedWirelessList", HTTP_GET);
    if (result != 0)
        return result;
    CAccessPointList list;
    list.ParseXML(answer());
    std::string out;
    for (const auto& ap : list.accessPoints) {
        out += "id: " + std::to_string(ap->id) + "|mode: " + ap->wirelessNetworkMode + "|channel: " + ap->channel
            + "|ssid: " + ap->ssid + "|speed: " + std::to_string(ap->speed) + "|signal: "
            + std::to_string(ap->signalStrength) + "|security: " + ap->securityMode + "\n";
    }
    setAnswer(out);
    return result;
}

int32_t CHikvision::setWireless(std::string_view q)
{
    const std::string secmode = queryParam(q, "secmode");
    const std::string key = queryParam(q, "key");
    CWireless wireless;
    wireless.enabled = true;
    wireless.wirelessNetworkMode = "infrastructure";
    wireless.channel = "auto";
    wireless.ssid = queryParam(q, "ssid");
    wireless.wmmEnabled = false;
    CWirelessSecurity& security = wireless.WirelessSecurity;
    if (strcasecmp(secmode.c_str(), "WEP") == 0) {
        security.securityMode = "WEP";
        security.WEP.authenticationType = "open";
        security.WEP.defaultTransmitKeyIndex = 1;
        if (key.size() == 5 || key.size() == 13) {
            security.WEP.wepKeyLength = key.size() == 5 ? 64 : 128;
            security.WEP.keyType = "ASCII";
        } else if ((key.size() == 10 || key.size() == 26) && isHex(key)) {
            security.WEP.wepKeyLength = key.size() == 10 ? 64 : 128;
            security.WEP.keyType = "HEX";
        } else {
            return -1;
        }
        security.WEP.EncryptionKeyList.encryptionKey = key;
    } else if (strcasecmp(secmode.c_str(), "disable") == 0) {
        security.securityMode = "disable";
    } else {
        security.securityMode = secmode;
        security.WPA.algorithmType = "TKIP/AES";
        security.WPA.sharedKey = key;
        security.WPA.wpaKeyLength = static_cast<int>(key.size());
    }
    wireless.BuildXML();
    return write(std::string(P()) + "/Network/Interfaces/2/wireless", HTTP_PUT, wireless.XML());
}

int32_t CHikvision::getWireless(std::string_view)
{
    const int32_t result = send(std::string(P()) + "/Network/Interfaces/2/wireless", HTTP_GET);
    if (result != 0)
        return result;
    CWireless wireless;
    wireless.ParseXML(answer());
    setAnswer("mode: " + wireless.wirelessNetworkMode + "|channel: " + wireless.channel + "|ssid: " + wireless.ssid
              + "|security: " + wireless.WirelessSecurity.securityMode + "\n");
    return result;
}

} // namespace mrv::falloway
