#include "Falloway/COnvif.h"

#include "mrv/url/Url.h"

#include <cstdio>
#include <strings.h>

namespace mrv::falloway {
namespace {

constexpr const char* kCommands[] = {
    "/setpreset", "/gotopreset", "/delpreset", "/getpresets", "/continuousptz", "/setoutput", "/getmodel",
    "/getmac", "/reboot", "/getvideoconfig", "/setvideoconfig", "/onvifvideo", "/getdate", "/setdate",
};

int number(std::string_view query, const char* name, int fallback = 0)
{
    return numberParam(query, name, fallback);
}

} // namespace

COnvif::COnvif()
    : m_client(wendaro::CreateWendaro())
{
}

COnvif::~COnvif()
{
    COnvif::abort();
}

void COnvif::abort()
{
    // A command runs in the client, any other URL as a plain fetch.
    if (m_client)
        m_client->Cancel();
    CNone::abort();
}

void COnvif::rearm()
{
    CNone::rearm();
    if (m_client)
        m_client->Rearm();
}

std::string COnvif::streamUrl(const UrlParts& parts)
{
    const std::string_view path = parts.path;
    const std::string camera = queryParam(path, "camera");
    const std::string cameraPart = camera.empty() ? std::string() : "camera=" + camera;
    const std::string profilePart = "profile=" + queryParam(path, "profile");
    const std::string codec = queryParam(path, "forcecodec");
    const std::string codecPart = codec.empty() ? std::string() : "forcecodec=" + codec;
    std::string scheme = queryParam(path, "scheme");
    if (scheme.empty())
        scheme = "rtsp";
    const int rtspPort = number(path, "rtspport", 554);
    const std::string credentials = parts.user.empty() ? std::string() : url::encode(parts.user) + ":" + url::encode(parts.password) + "@";
    const std::string host = parts.host;
    const int httpPort = parts.port ? parts.port : 80;
    if (strcasecmp(scheme.c_str(), "rhttp") != 0)
        return scheme + "://" + credentials + host + ":" + std::to_string(rtspPort) + "/onvifvideo?" + cameraPart + "&"
            + profilePart + "&" + codecPart + "&httpport=" + std::to_string(httpPort);
    return scheme + "://" + credentials + host + ":" + std::to_string(httpPort) + "/onvifvideo?" + cameraPart + "&"
        + profilePart + "&" + codecPart;
}

int32_t COnvif::request(const std::string& url, int32_t method, const char*, size_t)
{
    m_info = 0;
    if (method != HTTP_GET || !m_client) {
        setAnswer("ERROR");
        return -1;
    }
    m_url = url.substr(0, kMaxUrlLength);
    if (!splitUrl(m_url, m_parts)) {
        // No stale answer of an earlier request may pass for this one's.
        setAnswer("ERROR");
        return -1;
    }
    m_client->SetProxy(proxy().c_str());
    m_client->SetTimeout(m_timeout);
    const std::string_view path = m_parts.path;
    for (const char* name : kCommands) {
        if (!path.starts_with(name))
            continue;
        const size_t mark = path.find('?');
        int32_t result = -1;
        try {
            result = command(name, mark == std::string_view::npos ? std::string_view() : path.substr(mark));
        } catch (const NumberOutOfRange&) {
        }
        if (result != 0)
            setAnswer("ERROR");
        return result;
    }
    const int32_t result = plainRequest(m_url, HTTP_GET, nullptr, 0);
    if (result != 0)
        setAnswer("ERROR");
    return result;
}

int32_t COnvif::command(std::string_view name, std::string_view q)
{
    wendaro::MRV_Wendaro& c = *m_client;
    if (name == "/onvifvideo") {
        char buffer[2084] = {};
        int length = sizeof buffer;
        const std::string stream = streamUrl(m_parts);
        if (const int rc = c.ResolveStreamUrl(stream.c_str(), buffer, &length); rc != 0)
            return rc;
        setAnswer(std::string(buffer, static_cast<size_t>(length)));
        return 0;
    }
    const bool anonymous = m_parts.user.empty();
    c.SetCredentials(anonymous ? "" : m_parts.user.c_str(), anonymous ? "" : m_parts.password.c_str());
    c.SetAddress(m_parts.host.c_str(), m_parts.port);
    const int camera = number(q, "camera");
    int rc;
    if (name == "/getmodel")
        rc = c.GetModel();
    else if (name == "/getmac")
        rc = c.GetMAC();
    else if (name == "/reboot")
        rc = c.Reboot();
    else if (name == "/getdate")
        rc = c.GetDate();
    else if (name == "/setdate")
        rc = c.SetDate(number(q, "ntp", 1), queryParam(q, "utc").substr(0, 15).c_str(),
                       queryParam(q, "timezone").substr(0, 15).c_str(), number(q, "dst", 0));
    else if (name == "/continuousptz")
        rc = c.ContinuousMove(camera, number(q, "pan"), number(q, "tilt"), number(q, "zoom"));
    else if (name == "/getpresets")
        rc = c.GetPresets(camera);
    else if (name == "/gotopreset")
        rc = c.GotoPreset(camera, queryParam(q, "token").c_str());
    else if (name == "/delpreset")
        rc = c.DeletePreset(camera, queryParam(q, "token").c_str());
    else if (name == "/setpreset")
        rc = c.SetPreset(camera, queryParam(q, "name").c_str(), queryParam(q, "token").c_str());
    else if (name == "/setoutput")
        rc = c.SetOutput(number(q, "output"), number(q, "state"));
    else if (name == "/getvideoconfig")
        rc = c.GetVideoConfig(camera, number(q, "profile"));
    else { // "/setvideoconfig"
        const std::string codec = queryParam(q, "videocodec");
        const uint8_t code = codec == "mjpeg" ? 0 : codec == "mpeg4" ? 2 : codec == "h264" ? 3 : 255;
        rc = c.SetVideoConfig(number(q, "camera", 1), number(q, "profile"), code, queryParam(q, "resolution").c_str(),
                              number(q, "fps"), number(q, "bitrate"), number(q, "govlen"));
    }
    if (rc != 0)
        return rc;
    setAnswer(c.answer());
    return 0;
}

} // namespace mrv::falloway
