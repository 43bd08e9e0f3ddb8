#include "mrv/drevanta/Drevanta.h"

#include "mrv/log/mrvlog.h"
#include "mrv/net/RelayRequest.h"
#include "mrv/url/Url.h"

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

namespace mrv::drevanta {

namespace {
std::atomic<OnvifResolver> gOnvifResolver{&TranslateOnvifUrl};
} // namespace

void SetOnvifResolver(OnvifResolver resolver)
{
    gOnvifResolver = resolver;
}

MRV_Drevanta::MRV_Drevanta() = default;

MRV_Drevanta::~MRV_Drevanta() = default;

std::int32_t MRV_Drevanta::DefaultDataRecivedCallback(void*, void*, void*, std::int32_t)
{
    return 0;
}

namespace {
// The host of a URL ("scheme://[login@]host[:port]/..."), without case.
std::string hostOfUrl(const std::string& url)
{
    const auto sep = url.find("://");
    std::string authority = sep == std::string::npos ? url : url.substr(sep + 3);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (const auto at = authority.rfind('@'); at != std::string::npos)
        authority.erase(0, at + 1);
    std::string host = authority.starts_with('[') ? authority.substr(1, authority.find(']') - 1)
                                                  : authority.substr(0, authority.find(':'));
    for (char& c : host)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return host;
}

bool sameHost(const std::string& a, const std::string& b)
{
    return hostOfUrl(a) == hostOfUrl(b);
}
} // namespace

std::string MRV_Drevanta::_geturl(int part, const std::string& url)
{
    const auto sep = url.find("://");
    if (part == 3)
        return sep == std::string::npos ? std::string() : url.substr(0, sep);
    url::Parts p;
    const bool ok = url::split(url, p);
    switch (part) {
    case 0:
        return ok ? p.host : url;
    case 1:
        if (ok)
            return p.path.starts_with('/') ? p.path : std::string();
        // No host and port to split ("file:///dir/name", "file://C:/name"):
        // the path still starts at the first '/' behind "://".
        if (sep == std::string::npos || sep == 0 || url.find('/', sep + 3) == std::string::npos)
            return {};
        return url.substr(url.find('/', sep + 3));
    case 2:
        return ok && p.port ? std::to_string(p.port) : std::string();
    default:
        return {};
    }
}

std::string MRV_Drevanta::hostHeader() const { return url::hostHeader(host_, port_); }

bool MRV_Drevanta::_get_uri_param(const std::string& url, const char* name, std::string& out)
{
    // Stream addresses are written by people too: values stay as written
    // ("INC_EXT=%04d.jpg").
    const auto value = url::rawParam(url::queryOf(url), name);
    if (!value || value->empty())
        return false;
    out.assign(*value);
    return true;
}

bool MRV_Drevanta::_get_int_uri_param(const std::string& url, const char* name, std::int32_t& out)
{
    std::string v;
    if (!_get_uri_param(url, name, v))
        return false;
    const std::optional<int> number = mrv::url::leadingInt(v.substr(0, 254));
    if (!number)
        return false;
    out = *number;
    return true;
}

std::string MRV_Drevanta::_makehostfromurl() const
{
    const auto sep = path_.rfind("://");
    if (sep == std::string::npos)
        return host_;
    const std::string rest = path_.substr(sep + 3);
    return rest.substr(0, rest.find('/'));
}

std::string MRV_Drevanta::_makepathfromurl() const
{
    const auto sep = path_.rfind("://");
    if (sep == std::string::npos)
        return "/";
    const auto slash = path_.find('/', sep + 3);
    return slash == std::string::npos ? std::string("/") : path_.substr(slash);
}

std::string MRV_Drevanta::_makelocationfromurl() const
{
    const auto sep = path_.rfind("://");
    if (sep == std::string::npos)
        return "/";
    const auto slash = path_.find('/', sep + 3);
    return slash == std::string::npos ? path_ + "/" : path_.substr(0, slash + 1);
}

void MRV_Drevanta::forwardCallbacks(MRV_Drevanta& inner)
{
    inner.SetStreamControl(control_, controlUser_);
    inner.SetAudioRecivedCallback(audioSink_, audioUser_);
    inner.SetVideoRecivedCallback(videoSink_, videoUser_);
}

std::int32_t MRV_Drevanta::connectInner(MRV_Drevanta& inner)
{
    auto build = [](const std::string& scheme, const std::string& host, std::int32_t port, const std::string& path) {
        return scheme + "://" + host + ":" + std::to_string(port) + path;
    };
    // Through a proxy the path is the camera's absolute URL.
    const auto sep = path_.find("://");
    const std::string url = !proxy_.empty() && sep != std::string::npos ? scheme_ + "://" + path_.substr(sep + 3)
                                                                        : build(scheme_, host_, port_, path_);
    std::vector<char> audio;
    if (!audioHost_.empty() || !audioPath_.empty()) {
        const std::string a = build(audioScheme_, audioHost_, audioPort_, audioPath_);
        audio.assign(a.begin(), a.end());
        audio.push_back('\0');
    }
    return inner.Connect(url.c_str(), audio.empty() ? nullptr : audio.data(), user_.c_str(), password_.c_str(), flags_,
                         timeout_);
}

void MRV_Drevanta::report(std::int32_t event, std::int32_t channel)
{
    if (control_)
        control_(controlUser_, event, channel);
}

std::int32_t MRV_Drevanta::OnConnect()
{
    sessionOpen_ = false;
    return -1;
}

std::int32_t MRV_Drevanta::Connect(const char* url, char* audioUrl, const char* user, const char* password,
                                   std::uint32_t flags, std::int32_t timeoutMs)
{
    connectIdle_.reset();
    mute_ = false;
    if (audioUrl && std::strcmp(audioUrl, "mute") == 0) {
        audioUrl[0] = '\0';
        mute_ = true;
    }
    user_ = user ? user : "";
    password_ = password ? password : "";
    std::string streamUrl = url ? url : "";
    // The drivers write the login into the stream string
    // ("rtsp://user:pass@host/..."): without one given apart, it is that one,
    // decoded. Only the host and path travel on; the login is never logged.
    if (user_.empty()) {
        url::Parts parts;
        if (url::split(streamUrl, parts) && parts.hasUserInfo) {
            user_ = parts.user;
            password_ = parts.password;
        }
    }
    flags_ = static_cast<std::uint16_t>(flags & 0xFFFF);
    timeout_ = timeoutMs;

    if (!relays_.empty()) {
        net::DispatcherPayload camera{streamUrl, user_, password_, relayBrand_, proxy_, (flags & kFlagAudio) != 0};
        const net::DispatcherRoute route = net::MakeDispatcherRoute(relays_, camera, mute_);
        relayRequest_ = route.relayRequest;
        host_ = route.host;
        port_ = route.port;
        path_ = _geturl(1, streamUrl);
        scheme_ = _geturl(3, streamUrl);
    } else {
        relayRequest_.clear();
        if (streamUrl.find("/onvifvideo?") != std::string::npos) {
            const OnvifResolver resolve = gOnvifResolver.load();
            const std::string translated = resolve ? resolve(streamUrl, user_, password_, timeout_, proxy_) : "";
            mrv::log::ilog_info("Translated URL %s from %s", url::withoutCredentials(translated).c_str(),
                                url::withoutCredentials(streamUrl).c_str());
            // The login belongs to the device: a stream the device places on
            // another host is opened without it.
            if (!translated.empty() && !sameHost(translated, streamUrl)) {
                user_.clear();
                password_.clear();
            }
            streamUrl = translated;
        }
        if (streamUrl.empty()) {
            connectIdle_.set();
            return 0;
        }
        scheme_ = _geturl(3, streamUrl);
        if (!proxy_.empty()) {
            char proxyHost[256] = {};
            int proxyPort = port_;
            if (std::sscanf(proxy_.c_str(), "%255[^:]:%d", proxyHost, &proxyPort) >= 1)
                host_ = proxyHost;
            port_ = proxyPort;
            if (scheme_ == "rhttp") {
                const std::string p = _geturl(2, streamUrl);
                path_ = "http://" + _geturl(0, streamUrl) + (p.empty() ? "" : ":" + p) + _geturl(1, streamUrl);
            } else {
                path_ = streamUrl;
            }
        } else {
            path_ = _geturl(1, streamUrl);
            host_ = _geturl(0, streamUrl);
            port_ = std::atoi(_geturl(2, streamUrl).c_str());
        }
    }
    if (audioUrl) {
        const std::string a = audioUrl;
        audioHost_ = _geturl(0, a);
        audioPath_ = _geturl(1, a);
        audioPort_ = std::atoi(_geturl(2, a).c_str());
        audioScheme_ = _geturl(3, a);
    } else {
        audioHost_.clear();
        audioPath_.clear();
        audioPort_ = 0;
    }
    const std::int32_t rc = OnConnect();
    connectIdle_.set();
    return rc;
}

void MRV_Drevanta::Disconnect()
{
    OnDisconnect();
}

std::int32_t MRV_Drevanta::Start()
{
    return OnStart();
}

void MRV_Drevanta::SetVideoRecivedCallback(DrevantaSink sink, void* user)
{
    std::lock_guard<std::mutex> g(lock_);
    videoSink_ = sink ? sink : DefaultDataRecivedCallback;
    videoUser_ = user;
    OnCallBackChange();
}

void MRV_Drevanta::SetAudioRecivedCallback(DrevantaSink sink, void* user)
{
    std::lock_guard<std::mutex> g(lock_);
    audioSink_ = sink ? sink : DefaultDataRecivedCallback;
    audioUser_ = user;
    OnCallBackChange();
}

void MRV_Drevanta::SetStreamControl(DrevantaStreamControl callback, void* user)
{
    {
        std::lock_guard<std::mutex> g(lock_);
        control_ = callback;
        controlUser_ = user;
        OnCallBackChange();
    }
    relays_.clear();
    proxy_.clear();
}

void MRV_Drevanta::SetDispatcher(const char* relays, std::int32_t relayBrand)
{
    relays_ = relays ? relays : "";
    relayBrand_ = relayBrand;
}

void MRV_Drevanta::SetHTTPProxy(const char* proxy)
{
    proxy_ = proxy ? proxy : "";
}

std::int32_t MRV_Drevanta::GetProperties(_Drevantamproperties* out)
{
    if (out)
        *out = props_;
    return 0;
}

void DeleteDrevanta(MRV_Drevanta* client)
{
    delete client;
}

} // namespace mrv::drevanta
