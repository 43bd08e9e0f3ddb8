#include "Falloway/UrlParts.h"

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

bool equalsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

uint16_t defaultPort(std::string_view scheme)
{
    if (equalsNoCase(scheme, "https"))
        return 443;
    if (equalsNoCase(scheme, "rtsp"))
        return 554;
    if (equalsNoCase(scheme, "ftp"))
        return 21;
    return 80;
}

// The plain split: one authority between "//" and the first '/', '?' or '#'.
bool plainSplit(std::string_view url, UrlParts& parts)
{
    const size_t sep = url.find("://");
    if (sep == std::string_view::npos || sep == 0)
        return false;
    std::string_view scheme = url.substr(0, sep);
    for (char c : scheme)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return false;
    std::string_view rest = url.substr(sep + 3);
    const size_t authEnd = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, authEnd);
    std::string_view path = authEnd == std::string_view::npos ? std::string_view() : rest.substr(authEnd);

    std::string user, password;
    const size_t at = authority.rfind('@');
    if (at != std::string_view::npos) {
        std::string_view info = authority.substr(0, at);
        authority = authority.substr(at + 1);
        const size_t colon = info.find(':');
        user = percentDecode(info.substr(0, colon));
        if (colon != std::string_view::npos)
            password = percentDecode(info.substr(colon + 1));
    }
    std::string_view host = authority;
    uint16_t port = defaultPort(scheme);
    if (!host.empty() && host.front() == '[') {
        const size_t close = host.find(']');
        if (close == std::string_view::npos)
            return false;
        std::string_view after = host.substr(close + 1);
        host = host.substr(0, close + 1);
        if (!after.empty()) {
            if (after.front() != ':')
                return false;
            authority = after;
        } else {
            authority = {};
        }
    } else {
        const size_t colon = host.find(':');
        authority = colon == std::string_view::npos ? std::string_view() : host.substr(colon);
        host = host.substr(0, colon);
    }
    if (!authority.empty()) { // ":port"
        std::string_view digits = authority.substr(1);
        if (digits.empty() || digits.size() > 5
            || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return false;
        const long value = std::strtol(std::string(digits).c_str(), nullptr, 10);
        if (value <= 0 || value > 65535)
            return false;
        port = static_cast<uint16_t>(value);
    }
    if (host.empty() || host.size() > kMaxHost || path.size() > kMaxPath)
        return false;
    if (user.size() > kMaxCredential || password.size() > kMaxCredential)
        return false;
    parts.scheme = std::string(scheme);
    parts.host = std::string(host);
    parts.port = port;
    parts.user = std::move(user);
    parts.password = std::move(password);
    parts.path = path.empty() ? std::string("/") : std::string(path);
    return true;
}

} // namespace

std::string percentDecode(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int hi = hexValue(text[i + 1]);
            const int lo = hexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

std::string percentEncode(std::string_view text)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

bool splitUrl(std::string_view url, UrlParts& parts)
{
    if (url.size() > kMaxUrlLength)
        return false;
    if (plainSplit(url, parts))
        return true;
    // A password with characters that end the authority early ('/', '?',
    // '#') or a stray ':': the password runs to the first '@' behind the
    // colon after "//".
    const size_t slashes = url.find("//");
    if (slashes == std::string_view::npos)
        return false;
    const size_t colon = url.find(':', slashes + 2);
    if (colon == std::string_view::npos)
        return false;
    const size_t at = url.find('@', colon + 1);
    if (at == std::string_view::npos)
        return false;
    std::string rebuilt(url.substr(0, slashes + 2));
    rebuilt += url.substr(at + 1);
    UrlParts second;
    if (!plainSplit(rebuilt, second))
        return false;
    second.user = percentDecode(url.substr(slashes + 2, colon - slashes - 2));
    second.password = percentDecode(url.substr(colon + 1, at - colon - 1));
    if (second.user.size() > kMaxCredential || second.password.size() > kMaxCredential)
        return false;
    parts = std::move(second);
    return true;
}

std::string queryParam(std::string_view text, std::string_view name)
{
    constexpr size_t kMaxToken = 31;
    size_t pos = text.find('?');
    if (pos == std::string_view::npos)
        return {};
    ++pos;
    while (true) {
        const size_t eq = text.find('=', pos);
        if (eq == std::string_view::npos)
            return {};
        std::string_view key = text.substr(pos, eq - pos);
        if (key.empty() || key.size() > kMaxToken)
            return {};
        if (equalsNoCase(key, name)) {
            const size_t amp = text.find('&', eq + 1);
            std::string_view value = text.substr(eq + 1, amp == std::string_view::npos ? std::string_view::npos : amp - eq - 1);
            if (value.size() > kMaxToken)
                return {};
            return std::string(value);
        }
        const size_t amp = text.find('&', pos);
        if (amp == std::string_view::npos)
            return {};
        pos = amp + 1;
    }
}

std::optional<int> leadingInt(std::string_view text)
{
    const std::string copy(text);
    errno = 0;
    const long value = std::strtol(copy.c_str(), nullptr, 10);
    if (errno == ERANGE || value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(value);
}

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
