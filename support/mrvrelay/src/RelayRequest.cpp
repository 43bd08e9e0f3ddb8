#include "mrv/net/RelayRequest.h"

#include "mrv/net/Base64.h"
#include "mrv/url/Url.h"

#include <cctype>
#include <charconv>
#include <cstdlib>

namespace mrv::net {
namespace {

// The six fields of a decoded request: five lines and the rest; false when
// a line is missing.
bool splitFields(std::string_view text, std::string_view (&fields)[6])
{
    for (int i = 0; i < 5; ++i) {
        const auto lf = text.find('\n');
        if (lf == std::string_view::npos)
            return false;
        fields[i] = text.substr(0, lf);
        text = text.substr(lf + 1);
    }
    fields[5] = text;
    return true;
}

std::string_view schemeOf(std::string_view url)
{
    const auto sep = url.find("://");
    return sep == std::string_view::npos ? std::string_view{} : url.substr(0, sep);
}

// Takes the hops of a relay list from the right, the way both request forms
// nest them: returns the hop and shortens `rest`; `last` is set on the final one.
std::string_view takeHopFromRight(std::string_view& rest, bool& last)
{
    const auto bar = rest.rfind('|');
    if (bar == std::string_view::npos) {
        last = true;
        std::string_view hop = rest;
        rest = {};
        return hop;
    }
    std::string_view hop = rest.substr(bar + 1);
    rest = rest.substr(0, bar);
    last = false;
    return hop;
}

// Text between the first '?' or '&' and the next '&', '?' or blank.
std::string_view queryToken(std::string_view target)
{
    const auto start = target.find_first_of("?&");
    if (start == std::string_view::npos)
        return {};
    std::string_view rest = target.substr(start + 1);
    return rest.substr(0, rest.find_first_of("&? "));
}

std::optional<int> parseInt(std::string_view text)
{
    int value = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || p != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

// Value of the first "&name=" item of a request target, up to the next '&'
// or blank.
std::optional<std::string_view> targetItem(std::string_view target, std::string_view name)
{
    std::string key = "&";
    key += name;
    key += '=';
    const auto pos = target.find(key);
    if (pos == std::string_view::npos)
        return std::nullopt;
    std::string_view value = target.substr(pos + key.size());
    return value.substr(0, value.find_first_of("& "));
}

} // namespace

std::string MakeDispatcherPayload(const DispatcherPayload& payload)
{
    std::string text;
    text.reserve(payload.url.size() + payload.user.size() + payload.password.size() + payload.proxy.size() + 24);
    text += payload.url;
    text += '\n';
    text += payload.user;
    text += '\n';
    text += payload.password;
    text += '\n';
    text += std::to_string(payload.brand);
    text += '\n';
    text += payload.proxy;
    text += '\0';
    text += payload.audio ? '1' : '0';
    return text;
}

std::string MakeDispatcherRequest(const DispatcherPayload& payload, std::string_view cameraUrl)
{
    std::string encoded = MRV_Base64Encode(MakeDispatcherPayload(payload));
    if (encoded.size() > kRelayMaxEncoded)
        encoded.clear();
    std::string request = "/dispatcher.cgi?" + encoded;
    if (cameraUrl.find("h264") != std::string_view::npos)
        request += "&forcecodec=h264";
    else if (cameraUrl.find("h263") != std::string_view::npos)
        request += "&forcecodec=h263";
    return request;
}

DispatcherRoute MakeDispatcherRoute(std::string_view relays, const DispatcherPayload& camera, bool mute)
{
    const std::string_view scheme = schemeOf(camera.url);
    const bool plainHttp = scheme == "http" || scheme == "snaphttp";
    DispatcherRoute route;
    DispatcherPayload payload = camera;
    std::string_view rest = relays;
    bool last = false;
    bool first = true;
    while (!last) {
        const std::string_view hop = takeHopFromRight(rest, last);
        if (!first) {
            payload.url = route.url;
            payload.user.clear();
            payload.password.clear();
            payload.brand = 2;
        }
        first = false;
        route.relayRequest = MakeDispatcherRequest(payload, camera.url);
        route.url = (plainHttp ? "http://" : "rhttp://") + std::string(hop) + route.relayRequest;
        if (mute)
            route.url += "&audio=0";
    }
    url::Parts parts;
    if (url::split(route.url, parts)) {
        route.host = parts.host;
        route.port = parts.port;
    }
    return route;
}

std::optional<DispatcherRequestInfo> ParseDispatcherRequest(std::string_view target)
{
    auto decoded = MRV_Base64Decode(queryToken(target));
    if (!decoded || decoded->empty())
        return std::nullopt;
    for (char& c : *decoded)
        if (c == '\0')
            c = '\n';
    std::string_view text = *decoded;
    std::string_view fields[6];
    if (!splitFields(text, fields))
        return std::nullopt;
    const auto brand = parseInt(fields[3]);
    if (!brand || fields[0].empty())
        return std::nullopt;
    DispatcherRequestInfo info;
    info.payload.url.assign(fields[0]);
    info.payload.user.assign(fields[1]);
    info.payload.password.assign(fields[2]);
    info.payload.brand = *brand;
    info.payload.proxy.assign(fields[4]);
    info.payload.audio = !fields[5].empty() && fields[5][0] == '1';
    if (auto audio = targetItem(target, "audio"))
        info.payload.audio = std::atoi(std::string(*audio).c_str()) != 0;
    if (auto codec = targetItem(target, "forcecodec"))
        info.forceCodec.assign(*codec);
    info.snapshot = info.payload.url.rfind("snap", 0) == 0;
    return info;
}

std::string_view RelayVideoChannelName(int videoCodecId)
{
    switch (videoCodecId) {
    case 29: return "mpeg4";
    case 30: return "h263";
    case 31: return "h264";
    case 35: return "mxpeg";
    case 43: return "mpeg2";
    default: return "mjpeg";
    }
}

std::string_view RelayAudioChannelName(int audioCodecId)
{
    switch (audioCodecId) {
    case 0: return "g711";
    case 1: return "g721";
    case 2: return "g723";
    case 3: return "g723-16";
    case 4: return "g723-40";
    case 5: return "g711a";
    default: return {};
    }
}

std::string MakeCamQueryText(const CamQueryRequest& request)
{
    std::string text = request.url;
    text += '\n';
    text += request.user;
    text += '\n';
    text += request.password;
    text += '\n';
    text += std::to_string(request.brand);
    text += '\n';
    text += request.keepAlive ? '1' : '0';
    text += '\n';
    text += request.proxy;
    return text;
}

std::string MakeCamQueryQuery(const CamQueryRequest& request)
{
    const std::string text = MakeCamQueryText(request);
    if (text.size() > kCamQueryMaxText)
        return {};
    return MRV_Base64Encode(text);
}

std::string MakeCamQueryUrl(std::string_view relays, const CamQueryRequest& camera)
{
    CamQueryRequest request = camera;
    std::string target;
    std::string_view rest = relays;
    bool last = false;
    bool first = true;
    while (!last) {
        const std::string_view hop = takeHopFromRight(rest, last);
        if (!first) {
            request.url = target;
            request.user.clear();
            request.password.clear();
            request.brand = 0;
        }
        first = false;
        target = "http://" + std::string(hop) + "/camquery.cgi?" + MakeCamQueryQuery(request);
    }
    return target;
}

std::optional<CamQueryRequest> ParseCamQueryTarget(std::string_view target)
{
    const auto decoded = MRV_Base64Decode(queryToken(target));
    if (!decoded || decoded->empty())
        return std::nullopt;
    std::string_view text = *decoded;
    std::string_view fields[6];
    if (!splitFields(text, fields))
        return std::nullopt;
    const auto brand = parseInt(fields[3]);
    const auto keepAlive = parseInt(fields[4]);
    if (!brand || !keepAlive || fields[0].empty() || fields[0].size() > 2047 || fields[1].size() > 63
        || fields[2].size() > 63 || fields[5].size() > 255)
        return std::nullopt;
    CamQueryRequest request;
    request.url.assign(fields[0]);
    request.user.assign(fields[1]);
    request.password.assign(fields[2]);
    request.brand = *brand;
    request.keepAlive = *keepAlive != 0;
    request.proxy.assign(fields[5]);
    return request;
}

std::string MakeCamQueryErrorBody(int code, int info)
{
    return "ERROR\r\n" + std::to_string(code) + "\n" + std::to_string(info);
}

std::optional<CamQueryError> ParseCamQueryAnswer(std::string_view answer)
{
    if (answer.size() <= 7 || answer.substr(0, 7) != "ERROR\r\n")
        return std::nullopt;
    const std::string rest(answer.substr(7));
    const char* p = rest.c_str();
    char* end = nullptr;
    CamQueryError error{-1, 0};
    const long code = std::strtol(p, &end, 10);
    if (end == p)
        return error;
    p = end;
    const long info = std::strtol(p, &end, 10);
    if (end == p)
        return error;
    error.code = static_cast<int>(code);
    error.info = static_cast<int>(info);
    return error;
}

} // namespace mrv::net
