#include "mrv/net/RelayRequest.h"

#include "mrv/net/Base64.h"
#include "mrv/url/Url.h"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <vector>
#include <algorithm>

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

// The decoded text of a stream request, a zero byte read as a line feed;
// nullopt when it is empty or no base64.
std::optional<std::string> decodeStreamText(std::string_view base64)
{
    auto decoded = MRV_Base64Decode(base64);
    if (!decoded || decoded->empty())
        return std::nullopt;
    for (char& c : *decoded)
        if (c == '\0')
            c = '\n';
    return decoded;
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
    const auto decoded = decodeStreamText(queryToken(target));
    if (!decoded)
        return std::nullopt;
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

int RelayBrandCode(int make, std::string_view url, int transport)
{
    const auto has = [url](std::string_view what) { return url.find(what) != std::string_view::npos; };
    switch (make) {
    case 0: return 6;
    case 1: return 9;
    case 2: return 8;
    case 3: return has("/video?") ? 36 : 7;
    case 5: return 10;
    case 6: return 12;
    case 7: return has("/?") || transport == 5 ? 11 : 36;
    case 8: return 14;
    case 9: return 15;
    case 10: return 16;
    case 12: return has("/dgh264.raw") || has("/stream.cgi") ? 8 : 37;
    case 13: return 38;
    case 17: return 41;
    case 19: return 42;
    default: return 36;
    }
}

std::optional<RelayStreamRequest> ParseRelayStreamRequest(std::string_view head)
{
    constexpr std::string_view kPath = "/dispatcher.cgi";
    const auto blank = head.find(' ');
    if (blank == std::string_view::npos)
        return std::nullopt;
    std::string_view rest = head.substr(blank + 1);
    if (rest.size() < kPath.size())
        return std::nullopt;
    const std::string_view afterPath = rest.substr(kPath.size());
    std::string_view query = afterPath;
    std::optional<int> wish;
    if (const auto audio = afterPath.find("&audio="); audio != std::string_view::npos) {
        wish = std::atoi(std::string(afterPath.substr(audio + 7, 12)).c_str());
        query = afterPath.substr(0, audio);
    }
    const auto start = query.find_first_of("&?");
    if (start == std::string_view::npos)
        return std::nullopt;
    query = query.substr(start + 1);
    query = query.substr(0, query.find_first_of("&? \r\n"));
    const auto decoded = decodeStreamText(query);
    if (!decoded)
        return std::nullopt;
    std::string_view text = *decoded;

    RelayStreamRequest r;
    const auto sep = text.find("://");
    const auto firstLf = text.find('\n');
    if (sep == std::string_view::npos || firstLf == std::string_view::npos || sep > firstLf || sep > 63)
        return std::nullopt;
    std::string_view scheme = text.substr(0, sep);
    if (scheme.starts_with("snap")) {
        r.snapshot = true;
        scheme.remove_prefix(4);
    }
    if (scheme == "http")
        r.transport = 5;
    else if (scheme == "rtpu")
        r.transport = 2;
    else if (scheme == "rtpm")
        r.transport = 1;
    else if (scheme == "rtsp")
        r.transport = 3;
    else if (scheme == "rhttp")
        r.transport = 4;

    const auto takeLine = [&text](std::string& out, std::size_t limit) {
        const auto lf = text.find('\n');
        if (lf == std::string_view::npos || lf > limit)
            return false;
        out.assign(text.substr(0, lf));
        text.remove_prefix(lf + 1);
        return true;
    };
    if (!takeLine(r.url, 2047) || !takeLine(r.user, 63) || !takeLine(r.password, 63))
        return std::nullopt;
    const auto makeEnd = text.find('\n');
    r.make = std::atoi(std::string(text.substr(0, std::min<std::size_t>(makeEnd, 12))).c_str());
    r.brandCode = RelayBrandCode(r.make, r.url, r.transport);
    if (makeEnd != std::string_view::npos) {
        text.remove_prefix(makeEnd + 1);
        const auto proxyEnd = text.find('\n');
        if (proxyEnd != std::string_view::npos) {
            if (proxyEnd > 255)
                return std::nullopt;
            r.proxy.assign(text.substr(0, proxyEnd));
            r.sourceAudio = std::atoi(std::string(text.substr(proxyEnd + 1, 12)).c_str());
            r.clientAudio = r.sourceAudio == 1 && (!wish || *wish == r.sourceAudio);
        } else {
            if (text.size() > 255)
                return std::nullopt;
            r.proxy.assign(text);
        }
    }
    return r;
}

std::optional<std::string> MakeRelayQuery(std::string_view chain, const RelayQueryCamera& camera,
                                          const RelayQueryOptions& options)
{
    std::vector<std::string_view> names;
    while (names.size() < 4) {
        const auto bar = chain.find('|');
        const std::string_view name = chain.substr(0, bar);
        if (name.empty() || name.size() > 255)
            break;
        names.push_back(name);
        if (bar == std::string_view::npos)
            break;
        chain.remove_prefix(bar + 1);
    }
    if (names.empty())
        return std::string();
    const std::string scheme
        = !options.plainHttpWrap && camera.url.find("rhttp://") != std::string::npos ? "rhttp" : "http";
    std::string codec;
    if (options.stream && options.forceCodec) {
        if (camera.url.find("h264") != std::string::npos)
            codec = "&forcecodec=h264";
        else if (camera.url.find("h263") != std::string::npos)
            codec = "&forcecodec=h263";
        else if (camera.url.find("mpeg2") != std::string::npos)
            codec = "&forcecodec=mpeg2";
    }
    std::string output;
    for (std::size_t a = names.size(); a-- > 0;) {
        std::string request;
        if (a == names.size() - 1) {
            if (options.stream) {
                DispatcherPayload p{camera.url, camera.user, camera.password, camera.make, camera.proxy, camera.audio};
                request = MakeDispatcherPayload(p);
                if (!options.audioField)
                    request.resize(request.size() - 2);
            } else {
                request = MakeCamQueryText({camera.url, camera.user, camera.password, camera.make, false, camera.proxy});
            }
        } else {
            const std::string url = scheme + "://" + std::string(names[a + 1])
                                    + (options.stream ? "/dispatcher.cgi?" : "/camquery.cgi?") + output;
            request = url + "\n\n\n2\n" + (options.stream ? "" : "0\n") + camera.proxy;
        }
        std::string encoded = MRV_Base64Encode(request);
        if (request.size() > 1023 || encoded.size() > 1023)
            return std::nullopt;
        output = std::move(encoded) + codec;
    }
    return output;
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
