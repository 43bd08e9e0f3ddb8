// ONVIF over SOAP 1.2: device, media and PTZ services.
#include "Wendaro/MRV_Wendaro.h"

#include <camhttp/HttpConnection.h>
#include <mrv/platform/Text.h>
#include <mrv/url/Url.h>

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

namespace mrv::wendaro {
namespace {

using camhttp::HttpConnection;

// These namespace URIs are declared on every envelope, and call() also puts the device, media or
// PTZ one in front of the operation name to form the SOAP action. They are compared as text by the
// device, so not one character may change.
constexpr const char* kSoap = "http://www.w3.org/2003/05/soap-envelope";
constexpr const char* kDevice = "http://www.onvif.org/ver10/device/wsdl";
constexpr const char* kMedia = "http://www.onvif.org/ver10/media/wsdl";
constexpr const char* kPtz = "http://www.onvif.org/ver20/ptz/wsdl";
constexpr const char* kSchema = "http://www.onvif.org/ver10/schema";
constexpr const char* kWsse = "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd";
constexpr const char* kWsu = "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd";
constexpr const char* kDigestType =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-username-token-profile-1.0#PasswordDigest";
constexpr const char* kBase64Type =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-soap-message-security-1.0#Base64Binary";
// The one path that is known before asking the device. It serves all device operations and
// GetCapabilities, and is the fallback for the media and PTZ paths.
constexpr const char* kDeviceService = "/onvif/device_service";

// Four characters for each started group of three bytes, plus one for the terminating zero that
// EVP_EncodeBlock writes. The 16-byte nonce needs 25 bytes and the 20-byte digest 29; the resize
// then drops the terminator, leaving 24 and 28 characters.
std::string base64(const unsigned char* data, size_t size)
{
    std::string out(4 * ((size + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data, static_cast<int>(size));
    out.resize(static_cast<size_t>(n));
    return out;
}

// Devices choose their own namespace prefixes, so answers are matched without them: "tt:Name" and
// "Name" both give "Name". The result points into the given text and lives only as long as that
// does.
const char* localName(const char* name)
{
    const char* colon = std::strchr(name, ':');
    return colon ? colon + 1 : name;
}

// First element below `node` (any depth) with this local name.
pugi::xml_node findDeep(pugi::xml_node node, const char* name)
{
    // An element is tested before its descendants, and its whole subtree before its next sibling,
    // so the first match in document order wins. A null node has no children and gives a null
    // result, which lets lookups be chained without checks in between.
    for (pugi::xml_node child : node.children()) {
        if (child.type() != pugi::node_element)
            continue;
        if (std::strcmp(localName(child.name()), name) == 0)
            return child;
        if (pugi::xml_node found = findDeep(child, name))
            return found;
    }
    return {};
}

// Looks at direct children only, unlike findDeep, so an element of the same name nested deeper is
// not counted as a list entry.
std::vector<pugi::xml_node> childrenNamed(pugi::xml_node node, const char* name)
{
    std::vector<pugi::xml_node> out;
    for (pugi::xml_node child : node.children())
        if (child.type() == pugi::node_element && std::strcmp(localName(child.name()), name) == 0)
            out.push_back(child);
    return out;
}

// A missing element and an empty one both give an empty string; callers that must tell them apart
// call findDeep themselves.
std::string textOf(pugi::xml_node node, const char* name)
{
    pugi::xml_node found = findDeep(node, name);
    return found ? found.text().get() : std::string();
}

// In the caller's process, which may run in a decimal-comma locale.
std::string formatSpeed(int percent) { return mrv::platform::fixedNumberText(std::clamp(percent, -100, 100) / 100.0, 2); }

// Renames an element copied from an answer (whatever its prefixes) into the
// schema namespace we declare, so that it can go back in a request.
void toSchemaPrefix(pugi::xml_node node)
{
    for (pugi::xml_node child : node.children()) {
        if (child.type() != pugi::node_element)
            continue;
        // The new name is built as a separate string first, because localName points into the very
        // name that set_name replaces. Only descendants are renamed: the top element keeps the
        // name its caller gave it.
        child.set_name(("tt:" + std::string(localName(child.name()))).c_str());
        toSchemaPrefix(child);
    }
}

// What the operations need of one media profile: its token goes into requests, encoderToken leads
// to the encoder settings, sourceToken decides which camera it belongs to, and ptz makes it
// preferred for moves and presets.
struct Profile {
    std::string token;
    std::string encoderToken;
    std::string sourceToken;
    bool ptz = false;
};

// Each operation builds its body in a small document, lets call() wrap, send and check it, and
// stores the result through done(). Media and PTZ operations first pick a profile, which also
// looks up the service paths. A failing operation returns before done(), so the previous answer
// text stays in place. The address, credentials and cached paths are plain members without a lock;
// only m_http is touched by Cancel().
class OnvifClient final : public MRV_Wendaro {
public:
    int SetCredentials(const char* user, const char* password) override
    {
        m_user = user ? user : "";
        m_password = password ? password : "";
        return 0;
    }
    int SetAddress(const char* host, uint16_t port) override
    {
        const std::string h = host ? host : "";
        // The comparison has to come before the assignment. Another host or port means the cached
        // service paths may belong to another device; setting the same address again keeps them
        // and saves a GetCapabilities request.
        if (h != m_host || port != m_port)
            m_servicesKnown = false;
        m_host = h;
        m_port = port;
        return 0;
    }
    int Cancel() override
    {
        m_http.abort();
        return 0;
    }
    int GetMAC() override
    {
        pugi::xml_document reply;
        pugi::xml_document body;
        // The prefix is not declared in this little document. It gets its meaning when call()
        // copies the element below an envelope that declares all prefixes used here.
        body.append_child("tds:GetNetworkInterfaces");
        if (int rc = call(kDeviceService, kDevice, "GetNetworkInterfaces", body, reply))
            return rc;
        // An answer without a hardware address still counts as success and gives an empty text.
        return done(textOf(reply, "HwAddress"));
    }
    int GetModel() override
    {
        pugi::xml_document reply;
        pugi::xml_document body;
        body.append_child("tds:GetDeviceInformation");
        if (int rc = call(kDeviceService, kDevice, "GetDeviceInformation", body, reply))
            return rc;
        return done(textOf(reply, "Manufacturer") + " " + textOf(reply, "Model"));
    }
    int Reserved() override { return -1; }
    int ContinuousMove(int camera, int pan, int tilt, int zoom) override
    {
        Profile profile;
        if (int rc = ptzProfile(camera, profile))
            return rc;
        pugi::xml_document body;
        pugi::xml_document reply;
        // A velocity of zero on all axes is sent as an explicit Stop for both pan/tilt and zoom.
        // The test uses the raw arguments, before formatSpeed limits them.
        if (pan == 0 && tilt == 0 && zoom == 0) {
            pugi::xml_node op = body.append_child("tptz:Stop");
            op.append_child("tptz:ProfileToken").text().set(profile.token.c_str());
            op.append_child("tptz:PanTilt").text().set("true");
            op.append_child("tptz:Zoom").text().set("true");
            if (int rc = call(m_ptzPath, kPtz, "Stop", body, reply))
                return rc;
            return done("OK");
        }
        pugi::xml_node op = body.append_child("tptz:ContinuousMove");
        op.append_child("tptz:ProfileToken").text().set(profile.token.c_str());
        // All three axes are sent even if some are zero, so 50, 0, 0 pans at half speed with zero
        // tilt and zoom. Values beyond 100 percent are limited: -150 is sent as full speed in the
        // negative direction.
        pugi::xml_node velocity = op.append_child("tptz:Velocity");
        pugi::xml_node panTilt = velocity.append_child("tt:PanTilt");
        panTilt.append_attribute("x") = formatSpeed(pan).c_str();
        panTilt.append_attribute("y") = formatSpeed(tilt).c_str();
        velocity.append_child("tt:Zoom").append_attribute("x") = formatSpeed(zoom).c_str();
        if (int rc = call(m_ptzPath, kPtz, "ContinuousMove", body, reply))
            return rc;
        return done("OK");
    }
    int GetPresets(int camera) override
    {
        Profile profile;
        if (int rc = ptzProfile(camera, profile))
            return rc;
        pugi::xml_document body;
        pugi::xml_document reply;
        body.append_child("tptz:GetPresets").append_child("tptz:ProfileToken").text().set(profile.token.c_str());
        if (int rc = call(m_ptzPath, kPtz, "GetPresets", body, reply))
            return rc;
        // A device without presets gives an empty text and success. One with token 1 named Door
        // gives "1|Door" and a line end.
        std::string out;
        if (pugi::xml_node response = findDeep(reply, "GetPresetsResponse"))
            for (pugi::xml_node preset : childrenNamed(response, "Preset"))
                out += std::string(preset.attribute("token").value()) + "|" + textOf(preset, "Name") + "\r\n";
        return done(out);
    }
    int GotoPreset(int camera, const char* token) override { return presetCall(camera, "GotoPreset", token); }
    int DeletePreset(int camera, const char* token) override { return presetCall(camera, "RemovePreset", token); }
    int SetPreset(int camera, const char* name, const char* token) override
    {
        Profile profile;
        if (int rc = ptzProfile(camera, profile))
            return rc;
        pugi::xml_document body;
        pugi::xml_document reply;
        pugi::xml_node op = body.append_child("tptz:SetPreset");
        op.append_child("tptz:ProfileToken").text().set(profile.token.c_str());
        // Empty optional elements are left out instead of being sent empty. Leaving out
        // PresetToken is what asks for a new preset; with a token the existing preset is
        // overwritten.
        if (name && *name)
            op.append_child("tptz:PresetName").text().set(name);
        if (token && *token)
            op.append_child("tptz:PresetToken").text().set(token);
        if (int rc = call(m_ptzPath, kPtz, "SetPreset", body, reply))
            return rc;
        // The device answers with the token in use, which for a new preset is the only place the
        // caller learns it.
        return done(textOf(reply, "PresetToken"));
    }
    int SetOutput(int output, int state) override
    {
        pugi::xml_document body;
        pugi::xml_document reply;
        body.append_child("tds:GetRelayOutputs");
        if (int rc = call(kDeviceService, kDevice, "GetRelayOutputs", body, reply))
            return rc;
        std::vector<pugi::xml_node> outputs;
        if (pugi::xml_node response = findDeep(reply, "GetRelayOutputsResponse"))
            outputs = childrenNamed(response, "RelayOutputs");
        // 0, 1 and negative numbers select the first relay. With two relays, number 2 becomes
        // index 1, and number 3 becomes index 2 and is refused below.
        const size_t index = output > 0 ? static_cast<size_t>(output - 1) : 0;
        if (index >= outputs.size())
            return -1;
        // The relay is addressed by its token, not its position, which is why the list has to be
        // fetched before each switch.
        const std::string token = outputs[index].attribute("token").value();
        pugi::xml_document set;
        pugi::xml_node op = set.append_child("tds:SetRelayOutputState");
        op.append_child("tds:RelayOutputToken").text().set(token.c_str());
        op.append_child("tds:LogicalState").text().set(state ? "active" : "inactive");
        pugi::xml_document answer;
        if (int rc = call(kDeviceService, kDevice, "SetRelayOutputState", set, answer))
            return rc;
        return done("OK");
    }
    int GetVideoConfig(int camera, int profile) override
    {
        pugi::xml_document reply;
        if (int rc = encoderConfiguration(camera, profile, reply))
            return rc;
        // If the element is missing, the lookups below work on a null node: the codec is then
        // empty and the numbers are "0", still with success.
        pugi::xml_node config = findDeep(reply, "Configuration");
        char text[512];
        // The numbers are the device's own text, not parsed, so they appear just as it wrote them.
        // Camera and profile are the caller's arguments repeated, including a 0. Text beyond 511
        // characters is cut off.
        std::snprintf(text, sizeof text,
                      "camera: %d\nprofile: %d\nvideocodec: %s\nresolution: %sx%s\nfps: %s\nbitrate: %s\ngovlen: %s\n",
                      camera, profile, textOf(config, "Encoding").c_str(), orZero(textOf(config, "Width")).c_str(),
                      orZero(textOf(config, "Height")).c_str(), orZero(textOf(config, "FrameRateLimit")).c_str(),
                      orZero(textOf(config, "BitrateLimit")).c_str(), orZero(textOf(config, "GovLength")).c_str());
        return done(text);
    }
    int SetVideoConfig(int camera, int profile, uint8_t codec, const char* resolution, int fps, int bitrate,
                       int govLength) override
    {
        pugi::xml_document reply;
        if (int rc = encoderConfiguration(camera, profile, reply))
            return rc;
        pugi::xml_node received = findDeep(reply, "Configuration");
        if (!received)
            return -1;
        // The received configuration is changed in place, so that every
        // setting not named here goes back unchanged.
        pugi::xml_document body;
        pugi::xml_node op = body.append_child("trt:SetVideoEncoderConfiguration");
        // A deep copy into the request document, so the received one stays untouched. Its top
        // element belongs to the media service namespace and everything below it to the schema
        // namespace, hence the two different renaming steps.
        pugi::xml_node config = op.append_copy(received);
        config.set_name("trt:Configuration");
        toSchemaPrefix(config);
        // Indexed by codec. The null entry makes 1 leave the encoding alone, just as values above
        // 3 such as 255 do; the range test has to come before the array access.
        const char* encodings[] = {"JPEG", nullptr, "MPEG4", "H264"};
        if (codec <= 3 && encodings[codec])
            setChild(config, "Encoding", encodings[codec]);
        int width = 0, height = 0;
        // Both numbers must be present and positive: "1280x720" sets width 1280 and height 720,
        // while an empty text, "1280" or "1280x0" leaves the received resolution as it is.
        if (resolution && std::sscanf(resolution, "%dx%d", &width, &height) == 2 && width > 0 && height > 0) {
            pugi::xml_node res = child(config, "Resolution");
            setChild(res, "Width", std::to_string(width));
            setChild(res, "Height", std::to_string(height));
        }
        // If the configuration came without a RateControl element, child() creates it here, and
        // the bitrate step then finds the same one.
        if (fps > 0)
            setChild(child(config, "RateControl"), "FrameRateLimit", std::to_string(fps));
        if (bitrate > 0)
            setChild(child(config, "RateControl"), "BitrateLimit", std::to_string(bitrate));
        // The GOV length sits inside the H264 element. That element is created only when switching
        // to H.264; for a JPEG configuration without one the value is ignored, so no H.264
        // settings are added to it.
        if (govLength > 0 && (codec == 3 || findDeep(config, "H264")))
            setChild(child(config, "H264"), "GovLength", std::to_string(govLength));
        // Asks the device to keep the setting across a restart.
        op.append_child("trt:ForcePersistence").text().set("true");
        pugi::xml_document answer;
        if (int rc = call(m_mediaPath, kMedia, "SetVideoEncoderConfiguration", body, answer))
            return rc;
        return done("OK");
    }
    int Reboot() override
    {
        pugi::xml_document body;
        pugi::xml_document reply;
        body.append_child("tds:SystemReboot");
        if (int rc = call(kDeviceService, kDevice, "SystemReboot", body, reply))
            return rc;
        return done(textOf(reply, "Message"));
    }
    int GetDate() override
    {
        pugi::xml_document body;
        pugi::xml_document reply;
        body.append_child("tds:GetSystemDateAndTime");
        if (int rc = call(kDeviceService, kDevice, "GetSystemDateAndTime", body, reply))
            return rc;
        // The fields are searched below this element and not in the whole answer, because a
        // LocalDateTime with the same field names may stand next to it.
        pugi::xml_node utc = findDeep(reply, "UTCDateTime");
        if (!utc)
            return -1;
        // A missing or unreadable field counts as 0. Year 2024, month 3, day 5, 7:08:09 becomes
        // "20240305T070809", the form SetDate accepts.
        auto n = [&](const char* name) { return url::leadingInt(textOf(utc, name)).value_or(0); };
        char text[256];
        std::snprintf(text, sizeof text, "utc=%04d%02d%02dT%02d%02d%02d\r\ntimezone=%s\r\ndst=%d\r\nntp=%d", n("Year"),
                      n("Month"), n("Day"), n("Hour"), n("Minute"), n("Second"), textOf(reply, "TZ").c_str(),
                      textOf(reply, "DaylightSavings") == "true" ? 1 : 0, textOf(reply, "DateTimeType") == "NTP" ? 1 : 0);
        return done(text);
    }
    int SetDate(int ntp, const char* utc, const char* timezone, int dst) override
    {
        int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
        // The fixed length and the T at index 8 are checked first, since sscanf alone would accept
        // shorter numbers and trailing text. "20240305T070809" gives 2024, 3, 5, 7, 8, 9. Field
        // ranges are left to the device.
        const bool haveTime = utc && std::strlen(utc) == 15 && utc[8] == 'T'
            && std::sscanf(utc, "%4d%2d%2dT%2d%2d%2d", &y, &mo, &d, &h, &mi, &s) == 6;
        // A manual setting needs a readable time. With ntp the time text is not used, so it may be
        // null or malformed.
        if (!ntp && !haveTime)
            return -1;
        pugi::xml_document body;
        pugi::xml_document reply;
        pugi::xml_node op = body.append_child("tds:SetSystemDateAndTime");
        op.append_child("tds:DateTimeType").text().set(ntp ? "NTP" : "Manual");
        op.append_child("tds:DaylightSavings").text().set(dst ? "true" : "false");
        if (timezone && *timezone)
            op.append_child("tds:TimeZone").append_child("tt:TZ").text().set(timezone);
        // Sent only for a manual setting; with NTP the device gets its time from the network.
        if (!ntp) {
            pugi::xml_node when = op.append_child("tds:UTCDateTime");
            pugi::xml_node date = when.append_child("tt:Date");
            date.append_child("tt:Year").text().set(y);
            date.append_child("tt:Month").text().set(mo);
            date.append_child("tt:Day").text().set(d);
            pugi::xml_node time = when.append_child("tt:Time");
            time.append_child("tt:Hour").text().set(h);
            time.append_child("tt:Minute").text().set(mi);
            time.append_child("tt:Second").text().set(s);
        }
        if (int rc = call(kDeviceService, kDevice, "SetSystemDateAndTime", body, reply))
            return rc;
        return done("OK");
    }
    int ResolveStreamUrl(const char* url, char* buffer, int* length) override
    {
        if (!url || !buffer || !length)
            return -1;
        url::Parts parts;
        // Only the suite's own form of URL is accepted, and this is checked before credentials or
        // address are changed, so a foreign URL leaves the client as it was.
        if (!url::split(url, parts) || !parts.path.starts_with("/onvifvideo?"))
            return -1;
        const std::string& scheme = parts.scheme;
        const std::string_view query = url::queryOf(parts.path);
        // A missing or non-numeric parameter reads as 0, which means all profiles for the camera
        // and the first stream for the profile.
        const auto number = [&](const char* name) { return url::leadingInt(url::param(query, name).value_or("")).value_or(0); };
        std::string userinfo;
        std::string user = m_user, password = m_password;
        // Credentials in the URL replace the client's. Without them the requests still use the
        // client's login, but userinfo stays empty and the result carries none. They are encoded
        // again because a raw "@" or ":" in a password would break up the address.
        if (parts.hasUserInfo) {
            user = parts.user;
            password = parts.password;
            userinfo = url::encode(user) + ":" + url::encode(password) + "@";
        }
        const std::string& host = parts.host;
        const int urlPort = parts.port;
        // With rhttp the stream runs over HTTP, so the URL's port is already the one for SOAP. For
        // other schemes it is the stream port: with port 554 and httpport=8080 the requests go to
        // 8080, and without httpport to 80.
        const bool tunnelled = strcasecmp(scheme.c_str(), "rhttp") == 0;
        int httpPort = tunnelled ? urlPort : number("httpport");
        if (httpPort <= 0)
            httpPort = 80;
        // These stay set after the call, so later operations go to this device with this login.
        // SetAddress drops the cached paths if the device changed.
        SetCredentials(user.c_str(), password.c_str());
        SetAddress(host.c_str(), static_cast<uint16_t>(httpPort));
        Profile profile;
        // A stream string numbers the camera's streams from 0, as the drivers
        // write it ("profile=" + stream index): stream 1 is the second profile.
        if (int rc = mediaProfile(number("camera"), number("profile") + 1, profile))
            return rc;
        pugi::xml_document body;
        pugi::xml_document reply;
        pugi::xml_node op = body.append_child("trt:GetStreamUri");
        pugi::xml_node setup = op.append_child("trt:StreamSetup");
        setup.append_child("tt:Stream").text().set(strcasecmp(scheme.c_str(), "rtpm") == 0 ? "RTP-Multicast" : "RTP-Unicast");
        setup.append_child("tt:Transport").append_child("tt:Protocol").text().set(tunnelled ? "HTTP" : "RTSP");
        op.append_child("trt:ProfileToken").text().set(profile.token.c_str());
        if (int rc = call(m_mediaPath, kMedia, "GetStreamUri", body, reply))
            return rc;
        const std::string uri = url::withoutCredentials(textOf(reply, "Uri"));
        const size_t uriSep = uri.find("://");
        if (uriSep == std::string::npos)
            return -1;
        std::string rest = uri.substr(uriSep + 3);
        // The search for "@" is limited to the part before the first slash, because the path or
        // query may contain one too. Without a slash the whole rest is searched.
        const size_t slash = rest.find('/');
        const size_t uriAt = rest.substr(0, slash).rfind('@');
        if (uriAt != std::string::npos)
            rest.erase(0, uriAt + 1);
        // The caller's login goes only to the device's own host, as every
        // request of this client does: a stream on another host gets none.
        const std::string device = host.starts_with('[') ? hostOf(host) : host;
        if (strcasecmp(hostOf(rest).c_str(), device.c_str()) != 0)
            userinfo.clear();
        const std::string resolved = scheme + "://" + userinfo + rest;
        // One byte more than the text is needed for the terminating zero: a 40-character result
        // needs a length of at least 41. If it does not fit, buffer and length are left unchanged.
        if (static_cast<int>(resolved.size()) + 1 > *length)
            return -1;
        std::memcpy(buffer, resolved.c_str(), resolved.size() + 1);
        *length = static_cast<int>(resolved.size());
        return done(resolved);
    }
    int SetProxy(const char* proxy) override
    {
        m_http.setProxy(proxy ? proxy : "");
        return 0;
    }
    int SetTimeout(int milliseconds) override
    {
        // Zero and negative values restore the default of ten seconds.
        m_timeout = milliseconds > 0 ? milliseconds : 10000;
        return 0;
    }
    int Rearm() override
    {
        m_http.rearm();
        return 0;
    }

private:
    int done(std::string text)
    {
        // m_answer points into m_text, so it has to be set again after each assignment, which may
        // move the characters. A pointer taken from answer() is therefore good only until the next
        // successful operation.
        m_text = std::move(text);
        m_answer = m_text.c_str();
        return 0;
    }
    // Keeps the number lines of the video answer readable as numbers when the device leaves a
    // setting out.
    static std::string orZero(const std::string& text) { return text.empty() ? "0" : text; }
    // Finds or creates a direct child, so it suits a change at a known level. It matches any
    // prefix but creates with the schema prefix, in line with toSchemaPrefix.
    static pugi::xml_node child(pugi::xml_node parent, const char* name)
    {
        for (pugi::xml_node c : parent.children())
            if (c.type() == pugi::node_element && std::strcmp(localName(c.name()), name) == 0)
                return c;
        return parent.append_child(("tt:" + std::string(name)).c_str());
    }
    static void setChild(pugi::xml_node parent, const char* name, const std::string& value)
    {
        child(parent, name).text().set(value.c_str());
    }

    // WS-Security UsernameToken with a password digest: base64(SHA-1(nonce +
    // created + password)); the password itself never travels.
    void addSecurity(pugi::xml_node header)
    {
        unsigned char nonce[16];
        // New random bytes for each request make the digest differ even when two requests fall in
        // the same second.
        RAND_bytes(nonce, sizeof nonce);
        char created[32];
        const std::time_t now = std::time(nullptr);
        std::tm utc{};
        gmtime_r(&now, &utc);
        std::strftime(created, sizeof created, "%Y-%m-%dT%H:%M:%SZ", &utc);
        // The digest covers the raw nonce bytes, while the message carries them in base64. The
        // length is passed explicitly because the nonce may contain zero bytes.
        std::string material(reinterpret_cast<char*>(nonce), sizeof nonce);
        // This must be the same text that goes into wsu:Created below: the device repeats the
        // calculation from what it receives, and any difference gives another digest. A device
        // whose clock is far off may refuse the time.
        material += created;
        material += m_password;
        unsigned char digest[SHA_DIGEST_LENGTH];
        SHA1(reinterpret_cast<const unsigned char*>(material.data()), material.size(), digest);
        pugi::xml_node security = header.append_child("wsse:Security");
        security.append_attribute("s:mustUnderstand") = "1";
        pugi::xml_node token = security.append_child("wsse:UsernameToken");
        token.append_child("wsse:Username").text().set(m_user.c_str());
        pugi::xml_node password = token.append_child("wsse:Password");
        password.append_attribute("Type") = kDigestType;
        password.text().set(base64(digest, sizeof digest).c_str());
        pugi::xml_node nonceNode = token.append_child("wsse:Nonce");
        nonceNode.append_attribute("EncodingType") = kBase64Type;
        nonceNode.text().set(base64(nonce, sizeof nonce).c_str());
        token.append_child("wsu:Created").text().set(created);
    }

    // One SOAP call; 0 with the answer document, -1 for a fault or a refused
    // request, else the HTTP layer's error number.
    int call(const std::string& path, const char* ns, const char* operation, const pugi::xml_document& content,
             pugi::xml_document& reply)
    {
        pugi::xml_document envelope;
        pugi::xml_node root = envelope.append_child("s:Envelope");
        // All prefixes are declared once on the root, since the operation bodies and the security
        // header use them without declaring them.
        root.append_attribute("xmlns:s") = kSoap;
        root.append_attribute("xmlns:tds") = kDevice;
        root.append_attribute("xmlns:trt") = kMedia;
        root.append_attribute("xmlns:tptz") = kPtz;
        root.append_attribute("xmlns:tt") = kSchema;
        root.append_attribute("xmlns:wsse") = kWsse;
        root.append_attribute("xmlns:wsu") = kWsu;
        pugi::xml_node header = root.append_child("s:Header");
        // Without a user name no security header is sent, so the request is anonymous at the SOAP
        // level.
        if (!m_user.empty())
            addSecurity(header);
        pugi::xml_node body = root.append_child("s:Body");
        for (pugi::xml_node node : content.children())
            body.append_copy(node);
        std::ostringstream out;
        envelope.save(out, "", pugi::format_raw);
        // The request below holds only a pointer into this string, so it must live until perform()
        // has returned.
        const std::string text = out.str();

        HttpConnection::Request request;
        request.method = "POST";
        request.host = m_host;
        request.port = m_port;
        request.path = path;
        request.user = m_user;
        request.password = m_password;
        request.body = text.data();
        request.bodyLength = text.size();
        request.keepAlive = true;
        request.timeoutMs = m_timeout;
        // SOAP 1.2 carries the action as a parameter of the content type instead of a separate
        // header. It is the service namespace, a slash and the operation name, for example ending
        // in "/GetProfiles".
        request.headers.push_back(std::string("Content-Type: application/soap+xml; charset=utf-8; action=\"") + ns + "/"
                                  + operation + "\"");
        HttpConnection::Response response;
        if (int rc = m_http.perform(request, response))
            return rc;
        // Faults usually arrive with an HTTP error status and end here. The search for a Fault
        // element further down catches those sent with status 200.
        if (response.status != 200)
            return -1;
        // load_buffer parses its own copy, so the answer document stays valid after the response
        // is gone.
        if (!reply.load_buffer(response.body.data(), response.body.size()))
            return -1;
        if (findDeep(reply, "Fault"))
            return -1;
        return 0;
    }

    // The media and PTZ service addresses (paths on the device's address).
    int services()
    {
        if (m_servicesKnown)
            return 0;
        pugi::xml_document body;
        pugi::xml_document reply;
        body.append_child("tds:GetCapabilities").append_child("tds:Category").text().set("All");
        const int rc = call(kDeviceService, kDevice, "GetCapabilities", body, reply);
        // A transport error is passed on and leaves the paths unknown, so the next operation asks
        // again. A refusal (-1) goes on: no addresses are found then, and both paths become the
        // device service path.
        if (rc > 0)
            return rc;
        m_mediaPath = pathOf(textOf(findDeep(reply, "Media"), "XAddr"));
        m_ptzPath = pathOf(textOf(findDeep(reply, "PTZ"), "XAddr"));
        m_servicesKnown = true;
        return 0;
    }
    // The host of "host[:port][/path]" ("[v6]" without its brackets).
    static std::string hostOf(std::string_view authorityAndPath)
    {
        // The path and query are cut off first, so a colon in them is not taken for the port
        // separator. "cam:554/live" gives "cam".
        const std::string_view authority = authorityAndPath.substr(0, authorityAndPath.find_first_of("/?#"));
        if (authority.starts_with('[')) {
            const size_t close = authority.find(']');
            // For "[v6]:554" the brackets and the port are dropped; without a closing bracket
            // everything after the opening one is taken.
            return std::string(authority.substr(1, close == std::string_view::npos ? close : close - 1));
        }
        return std::string(authority.substr(0, authority.find(':')));
    }
    // The path of a service address; devices behind address translation
    // announce addresses we cannot reach, so only the path is used.
    static std::string pathOf(const std::string& xaddr)
    {
        const size_t sep = xaddr.find("://");
        const size_t slash = sep == std::string::npos ? std::string::npos : xaddr.find('/', sep + 3);
        return slash == std::string::npos ? std::string(kDeviceService) : xaddr.substr(slash);
    }

    int profiles(std::vector<Profile>& list)
    {
        // Must come first, because it fills in m_mediaPath for the request below and m_ptzPath for
        // the callers' next one.
        if (int rc = services())
            return rc;
        pugi::xml_document body;
        pugi::xml_document reply;
        body.append_child("trt:GetProfiles");
        if (int rc = call(m_mediaPath, kMedia, "GetProfiles", body, reply))
            return rc;
        list.clear();
        if (pugi::xml_node response = findDeep(reply, "GetProfilesResponse")) {
            for (pugi::xml_node p : childrenNamed(response, "Profiles")) {
                Profile profile;
                profile.token = p.attribute("token").value();
                // A profile without an encoder or source gets empty tokens but stays in the list,
                // so the numbering of the others does not shift.
                profile.encoderToken = findDeep(p, "VideoEncoderConfiguration").attribute("token").value();
                // Searched inside the video source configuration, because the audio source
                // configuration has an element of the same name.
                profile.sourceToken = textOf(findDeep(p, "VideoSourceConfiguration"), "SourceToken");
                profile.ptz = static_cast<bool>(findDeep(p, "PTZConfiguration"));
                list.push_back(profile);
            }
        }
        return 0;
    }

    // The profiles of camera N (the N-th video source); all of them for 0.
    static std::vector<Profile> ofCamera(const std::vector<Profile>& all, int camera)
    {
        if (camera <= 0)
            return all;
        // Cameras are numbered by the first appearance of their source in the profile list. With
        // sources A, A, B, A, camera 1 gets the first, second and fourth profile, camera 2 the
        // third, and camera 3 none.
        std::vector<std::string> sources;
        for (const Profile& p : all)
            if (std::find(sources.begin(), sources.end(), p.sourceToken) == sources.end())
                sources.push_back(p.sourceToken);
        if (static_cast<size_t>(camera) > sources.size())
            return {};
        std::vector<Profile> out;
        for (const Profile& p : all)
            if (p.sourceToken == sources[static_cast<size_t>(camera - 1)])
                out.push_back(p);
        return out;
    }

    int mediaProfile(int camera, int number, Profile& profile)
    {
        std::vector<Profile> all;
        if (int rc = profiles(all))
            return rc;
        const std::vector<Profile> mine = ofCamera(all, camera);
        // 0 and 1 both mean the first profile. An unknown camera gives an empty list, so the check
        // below refuses it too.
        const size_t index = number > 0 ? static_cast<size_t>(number - 1) : 0;
        if (index >= mine.size())
            return -1;
        profile = mine[index];
        return 0;
    }

    int ptzProfile(int camera, Profile& profile)
    {
        std::vector<Profile> all;
        if (int rc = profiles(all))
            return rc;
        const std::vector<Profile> mine = ofCamera(all, camera);
        if (mine.empty())
            return -1;
        // Moves and presets need a profile with a PTZ configuration, which need not be the
        // camera's first. If none has one, the first is used and the device decides whether to
        // accept the request.
        const auto withPtz = std::find_if(mine.begin(), mine.end(), [](const Profile& p) { return p.ptz; });
        profile = withPtz != mine.end() ? *withPtz : mine.front();
        return 0;
    }

    // The operation name serves both as the element name and as the action, so the two cannot
    // differ. A null token is sent as an empty element.
    int presetCall(int camera, const char* operation, const char* token)
    {
        Profile profile;
        if (int rc = ptzProfile(camera, profile))
            return rc;
        pugi::xml_document body;
        pugi::xml_document reply;
        pugi::xml_node op = body.append_child((std::string("tptz:") + operation).c_str());
        op.append_child("tptz:ProfileToken").text().set(profile.token.c_str());
        op.append_child("tptz:PresetToken").text().set(token ? token : "");
        if (int rc = call(m_ptzPath, kPtz, operation, body, reply))
            return rc;
        return done("OK");
    }

    // Fetches the settings through the profile's encoder token and leaves the whole answer to the
    // caller, without touching the answer text. Reading and changing both start here, so both
    // address the same encoder.
    int encoderConfiguration(int camera, int number, pugi::xml_document& reply)
    {
        Profile profile;
        if (int rc = mediaProfile(camera, number, profile))
            return rc;
        pugi::xml_document body;
        body.append_child("trt:GetVideoEncoderConfiguration")
            .append_child("trt:ConfigurationToken")
            .text()
            .set(profile.encoderToken.c_str());
        return call(m_mediaPath, kMedia, "GetVideoEncoderConfiguration", body, reply);
    }

    // Kept for the client's lifetime, so that keep-alive requests can share a connection and a
    // proxy setting or cancellation applies to later operations.
    HttpConnection m_http;
    std::string m_text;
    std::string m_user;
    std::string m_password;
    std::string m_host;
    uint16_t m_port = 80;
    int m_timeout = 10000;
    // True while m_mediaPath and m_ptzPath belong to the current address; SetAddress clears it and
    // services() sets it.
    bool m_servicesKnown = false;
    std::string m_mediaPath = kDeviceService;
    std::string m_ptzPath = kDeviceService;
};

} // namespace

// Gives null if there is no memory for the object. The destructor is protected, so the caller has
// to release the client with DeleteWendaro.
MRV_Wendaro* CreateWendaro()
{
    return new (std::nothrow) OnvifClient;
}

// The virtual destructor makes this destroy the whole OnvifClient, including the text answer()
// points to. Null is allowed.
void DeleteWendaro(MRV_Wendaro* client)
{
    delete client;
}

} // namespace mrv::wendaro
