#include "MorvaneCamControl/CamCtrlRules.h"

#include "mrv/makes/CameraMakes.h"
#include "mrv/ptz/SerialFrames.h"
#include "mrv/url/Url.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace mrv::camctrl {

namespace {

bool iequals(const std::string& a, const char* b)
{
    return ::strcasecmp(a.c_str(), b) == 0;
}

std::string schemeOf(const std::string& url)
{
    const auto colon = url.find(':');
    if (colon == std::string::npos || colon == 0)
        return "http";
    return url.substr(0, std::min<std::size_t>(colon, 15));
}

// The part after "://" with any user:password@ removed (mrv::url); a URL
// that carried credentials ends at its first blank.
std::string hostPart(const std::string& url)
{
    const std::string plain = url::withoutCredentials(url);
    const auto sep = plain.find("://");
    const std::string rest = plain.substr(sep == std::string::npos ? 0 : sep + 3);
    return plain.size() == url.size() ? rest : rest.substr(0, rest.find(' '));
}

std::string hostPartToBlank(const std::string& url)
{
    std::string rest = hostPart(url);
    return rest.substr(0, rest.find(' '));
}

std::string format(const char* fmt, auto... args)
{
    char buf[2100];
    const int n = std::snprintf(buf, sizeof buf, fmt, args...);
    if (n < 0)
        return {};
    return std::string(buf, static_cast<std::size_t>(std::min<int>(n, 2083)));
}

bool contains(const std::string& s, const char* what, std::size_t from = 0)
{
    return s.find(what, from) != std::string::npos;
}

std::size_t searchStart(const std::string& url)
{
    const auto p = url.find("query.cgi?pwd=");
    return p == std::string::npos ? 0 : p + 14;
}

// Replaces "/cgi-bin/camctrl2" by "/cgi-bin/camctrl" (searched from the
// separator start).
std::string shortenCamctrl2(const std::string& url)
{
    const auto p = url.find("/cgi-bin/camctrl2", searchStart(url));
    if (p == std::string::npos)
        return url;
    std::string out = url;
    out.erase(p + 16, 1);
    return out;
}

} // namespace

std::int32_t TransportOfScheme(const std::string& scheme)
{
    if (iequals(scheme, "http"))
        return 5;
    if (iequals(scheme, "rtpu"))
        return 2;
    if (iequals(scheme, "rtpm"))
        return 1;
    if (iequals(scheme, "rtsp"))
        return 3;
    if (iequals(scheme, "rhttp") || iequals(scheme, "file"))
        return 4;
    return 0;
}

std::int32_t ClientCodeOf(std::int32_t brand, const std::string& mediaUrl, std::int32_t transport)
{
    switch (brand) {
    case CB_AXIS: return 6;
    case CB_PANASONIC: return 9;
    case CB_SONY: return 8;
    case CB_BOSCH: return contains(mediaUrl, "/video?") ? 36 : 7;
    case CB_MOBOTIX: return 10;
    case CB_FILE: return 12;
    case CB_PELCO: return contains(mediaUrl, "/?") || transport == 5 ? 11 : 36;
    case CB_VIVOTEK: return contains(mediaUrl, "/cgi-bin/video.jpg") ? 39 : 14;
    case CB_ACTI: return 15;
    case CB_CISCO: return 16;
    case CB_DLINK: return contains(mediaUrl, "/dgh264.raw") || contains(mediaUrl, "/stream.cgi") ? 8 : 37;
    case CB_ARECONT: return 38;
    case CB_3S:
    case CB_ONVIF: return 41;
    case CB_LILIN: return 42;
    default: return 36;
    }
}

ConnectionPlan PlanConnection(const std::string& mediaUrl, std::int32_t brand, bool relay,
                              const std::string& audioReceiveUrl, bool audio)
{
    ConnectionPlan plan;
    std::string scheme = schemeOf(mediaUrl);
    plan.snapshot = scheme.compare(0, 4, "snap") == 0 && scheme.size() >= 4;
    if (relay) {
        plan.transport = iequals(scheme, "http") || iequals(scheme, "snaphttp") ? 5 : 4;
    } else {
        if (plan.snapshot)
            scheme.erase(0, 4);
        plan.transport = TransportOfScheme(scheme);
        if (plan.transport == 0)
            return plan;
    }
    plan.ok = true;
    plan.url = scheme + "://" + hostPart(mediaUrl);
    plan.clientCode = relay ? 44 : ClientCodeOf(brand, mediaUrl, plan.transport);
    if (!audioReceiveUrl.empty()) {
        const std::string audioScheme = schemeOf(audioReceiveUrl);
        if (!iequals(audioScheme, "vuvez")) {
            plan.audioUrl = "http://" + hostPartToBlank(audioReceiveUrl);
        } else {
            plan.audioUrl = audioScheme;
            plan.audioOnlyClient = audio;
        }
    }
    return plan;
}

char Separator(const std::string& ptzUrl)
{
    return ptzUrl.find('?', searchStart(ptzUrl)) == std::string::npos ? '?' : '&';
}

std::string PelcoPMessage(int address, int bits, int panSpeed, int tiltSpeed)
{
    return ptz::hex(ptz::pelcoP(bits & 63, panSpeed, tiltSpeed, static_cast<std::uint8_t>(address)));
}

PtzCommand ClickCommand(std::int32_t brand, const std::string& ptzUrl, const std::string& mediaUrl, int x, int y,
                        int w, int h, int W, int H, bool mirrored)
{
    PtzCommand c;
    if (ptzUrl.empty() || w <= 0 || h <= 0)
        return c;
    const int xp = mirrored ? w - x : x;
    const char sep = Separator(ptzUrl);
    const char* u = ptzUrl.c_str();
    c.send = true;
    switch (brand) {
    case CB_AXIS:
    case CB_3S:
        c.queryBrand = 1;
        c.text = format("%s%cimagewidth=%d&imageheight=%d&center=%d,%d", u, sep, w + 1, h + 1, xp, y);
        break;
    case CB_PANASONIC: {
        c.queryBrand = 3;
        const std::size_t from = searchStart(ptzUrl);
        if (contains(ptzUrl, "/cgi-bin/camctrl2", from)) {
            const std::string s = shortenCamctrl2(ptzUrl);
            c.text = format("%s%cPAN=%d&TILT=%d", s.c_str(), Separator(s), xp * 10 / (w + 1) - 5, y * 8 / (h + 1) - 4);
        } else if (contains(ptzUrl, "/cgi-bin/camctrl", from)) {
            c.text = format("%s%ccenter_x=%d&center_y=%d&resolution=640", u, sep, xp * 640 / (w + 1), y * 480 / (h + 1));
        } else {
            c.text = format("%s%cDirection=Direct&Width=%d&Height=%d&NewPosition.x=%d&NewPosition.y=%d", u, sep, w + 1,
                            h + 1, xp, y);
        }
        break;
    }
    case CB_SONY: {
        c.queryBrand = 2;
        std::string suffix;
        const auto pathStart = mediaUrl.find('/', mediaUrl.find("://") == std::string::npos ? 0 : mediaUrl.find("://") + 3);
        const std::string path = pathStart == std::string::npos ? std::string() : mediaUrl.substr(pathStart);
        if (contains(path, "/jpeg") || contains(path, "/mjpeg"))
            suffix = ",jpeg";
        else if (contains(path, "/mpeg4"))
            suffix = ",mpeg4";
        else if (contains(path, "/h264"))
            suffix = ",h264";
        else if (const auto p = path.find("/image"); p != std::string::npos && p + 6 < path.size() &&
                                                     path[p + 6] >= '0' && path[p + 6] <= '9')
            suffix = std::string(",image") + path[p + 6];
        c.text = format("%s%cAreaZoom=%d,%d,0,0%s", u, sep, xp * W / (w + 1) - W / 2, y * H / (h + 1) - H / 2,
                        suffix.c_str());
        break;
    }
    case CB_CANON: {
        c.queryBrand = 5;
        const int pan = xp * 200 / (w + 1) - 100;
        const int tilt = 100 - y * 200 / (h + 1);
        if (!contains(ptzUrl, "control.cgi?"))
            c.text = format("%s/OperateCameraOnScreen?pan=%i&tilt=%i", u, pan, tilt);
        else
            c.text = format("%s&pan=v%+i&tilt=v%+i", u, pan, tilt);
        break;
    }
    case CB_MOBOTIX:
        c.queryBrand = 6;
        c.text = format("%s?x=%i&y=%i&mode=0", u, xp * W / (w + 1), y * H / (h + 1));
        break;
    case CB_PELCO: {
        c.queryBrand = 7;
        const auto p = ptzUrl.find("/SetPosition");
        if (p == std::string::npos) {
            c.send = false;
            break;
        }
        const bool two = contains(ptzUrl, "/SetPosition2");
        const int px = static_cast<int>(std::trunc((xp + 1) * 200.0 / w)) - 100;
        const int py = static_cast<int>(std::trunc((h - y + 1) * 200.0 / h)) - 100;
        c.text = ptzUrl.substr(0, p) + format(two ? "/OnScreenPTZ2?x=%i&y=%i" : "/OnScreenPTZ?x=%i&y=%i", px, py);
        break;
    }
    case CB_VIVOTEK:
    case CB_DLINK: {
        c.queryBrand = 0;
        const char any = ptzUrl.find('?') == std::string::npos ? '?' : '&';
        if (!contains(ptzUrl, "ptz_move_rel.cgi")) {
            c.text = format("%s%cx=%i&y=%i&resolution=640x480&videosize=%ix%i&stretch=1", u, any, xp, y, w + 1, h + 1);
        } else {
            const float p = std::min(32.0f, static_cast<float>(xp) / static_cast<float>(w + 1) * 65 - 32);
            const float t = std::min(32.0f, static_cast<float>(y) / static_cast<float>(h + 1) * 65 - 32);
            c.text = format("%s%cp=%d&t=%d", u, any, static_cast<int>(std::trunc(p)), static_cast<int>(std::trunc(-t)));
        }
        break;
    }
    case CB_CISCO:
        c.queryBrand = 9;
        c.text = format("%s%cposition=%d,%d", u, sep, xp * 640 / (w + 1) - 320, 240 - y * 480 / (h + 1));
        break;
    case CB_HONEYWELL: {
        c.queryBrand = 10;
        const int dx = xp * 200 / (w + 1) - 100;
        const int dy = y * 200 / (h + 1) - 100;
        int bits = 0;
        if (dx < 0)
            bits |= 1;
        if (dx > 0)
            bits |= 2;
        if (dy < 0)
            bits |= 4;
        if (dy > 0)
            bits |= 8;
        auto speed = [](int d) { return d == 0 ? 0 : (std::abs(d) * 50 / 100 + 35) * 63 / 100; };
        const std::string prefix = ptzUrl + sep + "09";
        c.text = prefix + PelcoPMessage(0, bits, speed(dx), speed(dy));
        c.pending = prefix + PelcoPMessage(0, 0, 0, 0);
        c.pendingDelayMs = 160;
        break;
    }
    case CB_SAMSUNG:
        c.queryBrand = 14;
        c.text = format("%s%cmove=powerptz&speed=100&x=%d&y=%d&zoom=0", u, sep, xp * 640 / (w + 1), y * 480 / (h + 1));
        break;
    case CB_TRUEN:
        c.queryBrand = 0;
        c.text = format("%s&PTZ_PRESETGOTO=4%.03d%.03d", u, xp * 1000 / (w + 1), y * 1000 / (h + 1));
        break;
    case CB_HIKVISION:
        c.queryBrand = 15;
        c.text = format("%s&x=%d&y=%d", u, xp * 256 / (w + 1), (h - y + 1) * 256 / (h + 1));
        break;
    default:
        c.send = false;
        break;
    }
    return c;
}

PtzCommand WheelCommand(std::int32_t brand, const std::string& ptzUrl, int zDelta)
{
    PtzCommand c;
    if (ptzUrl.empty() || zDelta == 0)
        return c;
    const bool in = zDelta > 0;
    const std::string sep(1, Separator(ptzUrl));
    c.send = true;
    c.text = ptzUrl;
    switch (brand) {
    case CB_AXIS:
    case CB_3S:
        c.queryBrand = 1;
        c.text += sep + "rzoom=" + (in ? "1000" : "-1000");
        break;
    case CB_PANASONIC: {
        c.queryBrand = 3;
        const std::size_t from = searchStart(ptzUrl);
        if (contains(ptzUrl, "/cgi-bin/camctrl2", from)) {
            c.text = shortenCamctrl2(ptzUrl);
            c.text += std::string(1, Separator(c.text)) + "ZOOM=" + (in ? "3" : "-3");
        } else if (contains(ptzUrl, "/cgi-bin/camctrl", from)) {
            c.text += sep + "times=" + (in ? "up" : "down");
        } else {
            c.text += sep + "Direction=" + (in ? "ZoomTele" : "ZoomWide");
        }
        break;
    }
    case CB_SONY:
        c.queryBrand = 2;
        c.text += sep + "relative=" + (in ? "1105" : "1005");
        break;
    case CB_CANON:
        c.queryBrand = 5;
        if (!contains(ptzUrl, "control.cgi?"))
            c.text += std::string("/OperateCamera?zoom=D") + (in ? "-1000" : "1000");
        else
            c.text += std::string("&zoom=v") + (in ? "67" : "150");
        break;
    case CB_MOBOTIX:
        c.queryBrand = 6;
        c.text += sep + (in ? "zoom=in" : "zoom=out");
        break;
    case CB_PELCO: {
        c.queryBrand = 7;
        const auto p = ptzUrl.find("/SetPosition");
        if (p == std::string::npos) {
            c.send = false;
            break;
        }
        c.text = ptzUrl.substr(0, p) + (contains(ptzUrl, "/SetPosition2") ? "/Zoom2?z=" : "/Zoom?z=") + (in ? "1" : "-1");
        break;
    }
    case CB_VIVOTEK:
    case CB_DLINK:
        c.queryBrand = 0;
        c.text += sep + "&zoom=" + (in ? "tele" : "wide") + "&delta=1";
        break;
    case CB_HONEYWELL:
        c.queryBrand = 10;
        c.text += sep + "09" + PelcoPMessage(0, in ? 16 : 32, 64, 64);
        c.pending = ptzUrl + sep + "09" + PelcoPMessage(0, 0, 0, 0);
        c.pendingDelayMs = 1000;
        break;
    case CB_SAMSUNG:
        c.queryBrand = 14;
        c.text += sep + (in ? "zoom=in&speed=1" : "zoom=out&speed=1");
        c.pending = ptzUrl + sep + "zoom=stop";
        c.pendingDelayMs = 500;
        break;
    case CB_TRUEN:
        c.queryBrand = 0;
        c.text += std::string("&PTZ_TIMEOUT=400&PTZ_MOVE=") + (in ? "zoomin" : "zoomout");
        break;
    case CB_HIKVISION:
        c.queryBrand = 15;
        c.text += std::string("&z=") + (in ? "20" : "-20");
        break;
    default:
        // Other makes execute the URL itself with the query object's brand
        // left as it is.
        c.queryBrand = -1;
        break;
    }
    if (c.text.size() > 2083)
        c.text.resize(2083);
    return c;
}

Region ReadOutRegion(int left, int top, int width, int height, int W, int H)
{
    Region r;
    if (W <= 0 || H <= 0)
        return r;
    // Centring applies to a given size only: an unset size (below 1) means
    // the rest of the picture from the edge, not a region off centre.
    if (left < 0)
        left = width >= 1 && width < W ? (W - width) / 2 : 0;
    left -= left % 2;
    if (width < 1)
        width = W - left;
    width -= width % 8;
    if (top < 0)
        top = height >= 1 && height < H ? (H - height) / 2 : 0;
    top -= top % 2;
    if (height < 1)
        height = H - top;
    // Keep the region inside the picture: a region reaching past an edge
    // would read outside the picture buffer.
    left = std::clamp(left, 0, W);
    top = std::clamp(top, 0, H);
    width = std::clamp(width, 0, W - left);
    height = std::clamp(height, 0, H - top);
    width -= width % 8;
    r.left = left;
    r.top = top;
    r.width = width;
    r.height = height;
    return r;
}

MotionPacing MotionPacingOf(std::uint8_t byte3)
{
    MotionPacing m;
    int rate = byte3;
    if (rate >= 17) {
        rate &= 0x0F;
        m.special = true;
    }
    if (rate == 0)
        rate = 2;
    m.rateByte = static_cast<std::uint8_t>(m.special ? rate : byte3 == 0 ? 2 : byte3);
    m.intervalMs = 1000 / rate;
    return m;
}

short PcmAudioFormat(std::int32_t rate, std::int32_t channels, std::int32_t bits)
{
    int code;
    switch (rate) {
    case 8000: code = 0; break;
    case 16000: code = 1; break;
    case 32000: code = 2; break;
    case 11025: code = 3; break;
    case 22050: code = 4; break;
    case 44100: code = 5; break;
    default: return AF_UNKNOWN;
    }
    const std::uint32_t v = 5u + (static_cast<std::uint32_t>(bits / 8 - 1) << 9)
        + (static_cast<std::uint32_t>(channels - 1) << 11) + (static_cast<std::uint32_t>(code) << 13);
    return static_cast<short>(static_cast<std::uint16_t>(v));
}

DewarpProps DewarpPropsOf(const std::uint8_t* bytes, std::size_t length)
{
    DewarpProps p;
    std::uint8_t block[24] = {};
    std::memcpy(block, &p.mode, 4);
    std::memcpy(block + 4, &p.pan, 4);
    std::memcpy(block + 8, &p.tilt, 4);
    std::memcpy(block + 12, &p.hfov, 4);
    std::memcpy(block + 16, &p.vfov, 4);
    std::memcpy(block + 20, &p.k, 4);
    if (bytes)
        std::memcpy(block, bytes, std::min<std::size_t>(length, sizeof block));
    std::memcpy(&p.mode, block, 4);
    std::memcpy(&p.pan, block + 4, 4);
    std::memcpy(&p.tilt, block + 8, 4);
    std::memcpy(&p.hfov, block + 12, 4);
    std::memcpy(&p.vfov, block + 16, 4);
    std::memcpy(&p.k, block + 20, 4);
    return p;
}

bool DewarpClick(DewarpProps& p, int x, int y, int w, int h, int pictureW, int pictureH)
{
    if ((p.hfov == 0 && p.vfov == 0) || w <= 0 || h <= 0 || pictureW <= 0 || pictureH <= 0)
        return false;
    if (p.hfov == 0)
        p.hfov = p.vfov * 4 / 3;
    if (p.vfov == 0)
        p.vfov = p.hfov * 3 / 4;
    const double ox = static_cast<double>(x - w / 2) * pictureW / w;
    const double oy = static_cast<double>(h / 2 - y) * pictureH / h;
    const double r = std::sqrt(ox * ox + oy * oy);
    // A scale of 0 would put the small circle everywhere: it counts as 1.
    const double L = (pictureH / 8.0) / (p.k != 0 ? p.k : 1.0);
    if (r < 0.95 * L) {
        p.tilt = static_cast<float>(r * 90 / L);
        p.pan = static_cast<float>(90 - std::atan2(oy, ox) * 180 / 3.141592653589793);
    } else {
        const int left = x < w / 2 ? 0 : w / 2;
        const int top = y < h / 2 ? 0 : h / 2;
        const double qx = x - w / 4.0 - left;
        const double qy = y - h / 4.0 - top;
        const double dp = qx * p.hfov / (w / 2.0);
        const double dt = qy * p.vfov / (h / 2.0);
        if (p.mode == 1) {
            p.pan = static_cast<float>(p.pan + dp);
            p.tilt = static_cast<float>(p.tilt - dt);
        } else if (p.mode == 2) {
            p.pan = static_cast<float>(p.pan - dp);
            p.tilt = static_cast<float>(p.tilt + dt);
        }
    }
    p.tilt = std::min(std::max(p.tilt, 0.0f), 90 - p.vfov / 2);
    return true;
}

bool DewarpWheel(DewarpProps& p, int zDelta, int pictureW, int pictureH)
{
    if ((p.hfov == 0 && p.vfov == 0) || pictureW <= 0 || pictureH <= 0)
        return false;
    if (p.hfov == 0)
        p.hfov = p.vfov * pictureW / pictureH;
    if (p.vfov == 0)
        p.vfov = p.hfov * pictureH / pictureW;
    if (zDelta > 0)
        p.hfov -= 5;
    else if (zDelta < 0)
        p.hfov += 5;
    p.hfov = std::min(std::max(p.hfov, 5.0f), 160.0f);
    p.vfov = p.hfov * pictureH / pictureW;
    return true;
}

RendererChoice RendererOf(std::int32_t renderMode, std::optional<std::uint32_t> registryValue)
{
    // Without the key: a value that names no kind.
    const std::uint32_t value = registryValue.value_or(10);
    switch (renderMode) {
    case RM_DDRAW:
        if (value == 1)
            return {0, 0};
        if (value == 3)
            return {1, -1};
        if (value == 4)
            return {3, 0};
        if (value == 5)
            return {4, 0};
        if (value == 6)
            return {5, 0};
        return {1, 0};
    case RM_GDI: return {value == 4 ? 3 : 0, 0};
    case RM_DIRECT2D: return {4, 0};
    case RM_DIRECT3D: return {5, 0};
    case RM_NULL: return {6, 0};
    default: return {1, 0};
    }
}

std::int32_t CamCtrlBrandOf(const std::string& makeText)
{
    const auto make = makes::Find(makeText);
    return make ? make->camCtrl : CB_AXIS;
}

} // namespace mrv::camctrl
