#include "Falloway/UrlParts.h"

#include "mrv/url/Url.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <limits>

namespace mrv::falloway {
namespace {

constexpr size_t kMaxCredential = 255;
constexpr size_t kMaxHost = 1023;
constexpr size_t kMaxPath = 1023;
constexpr size_t kMaxToken = 31;

} // namespace

bool splitUrl(std::string_view url, UrlParts& parts)
{
    url::Parts p;
    if (url.size() > kMaxUrlLength || !url::split(url, p))
        return false;
    if (p.host.size() > kMaxHost || p.path.size() > kMaxPath || p.user.size() > kMaxCredential
        || p.password.size() > kMaxCredential)
        return false;
    parts.scheme = std::move(p.scheme);
    parts.host = std::move(p.host);
    parts.port = static_cast<uint16_t>(p.port ? p.port : url::defaultPort(parts.scheme));
    parts.user = std::move(p.user);
    parts.password = std::move(p.password);
    parts.path = p.path.empty() ? std::string("/") : std::move(p.path);
    return true;
}

std::string cameraAddress(const UrlParts& parts, std::string_view path)
{
    std::string out = "http://";
    if (!parts.user.empty())
        out += url::encode(parts.user) + ":" + url::encode(parts.password) + "@";
    out += parts.host + ":" + std::to_string(parts.port);
    out += path;
    return out;
}

std::string queryParam(std::string_view text, std::string_view name)
{
    std::string value = url::param(url::queryOf(text), name, kMaxToken).value_or(std::string());
    return value.size() > kMaxToken ? std::string() : value;
}

std::optional<int> leadingInt(std::string_view text) { return mrv::url::leadingInt(text); }

int numberParam(std::string_view pathAndQuery, std::string_view name, int fallback)
{
    const std::string value = queryParam(pathAndQuery, name);
    if (value.empty())
        return fallback;
    const std::optional<int> number = leadingInt(value);
    if (!number)
        throw NumberOutOfRange(std::string(name) + " out of range");
    return *number;
}

} // namespace mrv::falloway
