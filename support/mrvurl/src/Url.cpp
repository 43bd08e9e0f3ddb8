#include "mrv/url/Url.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace mrv::url {
namespace {

constexpr std::string_view kHex = "0123456789ABCDEF";

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool alnum(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool equalsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = lower(c);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// Where the pieces of a URL stand. `infoEnd` is the '@' that ends the user
// information (npos: none); `authEnd` ends "host[:port]".
struct Layout {
    size_t schemeEnd = std::string_view::npos; // the ':' of "://"
    size_t infoEnd = std::string_view::npos;
    size_t hostStart = 0;
    size_t authEnd = 0;
};

// The plain layout: the authority ends at the first '/', '?' or '#', the
// user information at the last '@' inside it.
Layout plainLayout(std::string_view url, size_t sep)
{
    Layout l;
    l.schemeEnd = sep;
    l.authEnd = std::min(url.find_first_of("/?#", sep + 3), url.size());
    const size_t at = url.substr(0, l.authEnd).rfind('@');
    l.infoEnd = at != std::string_view::npos && at >= sep + 3 ? at : std::string_view::npos;
    l.hostStart = l.infoEnd == std::string_view::npos ? sep + 3 : l.infoEnd + 1;
    return l;
}

// A password written without encoding: it runs from the colon behind "//" to
// the first '@' after it. False when the URL has no such part.
bool fallbackLayout(std::string_view url, size_t sep, Layout& l)
{
    const size_t colon = url.find(':', sep + 3);
    if (colon == std::string_view::npos)
        return false;
    const size_t at = url.find('@', colon + 1);
    if (at == std::string_view::npos)
        return false;
    l.schemeEnd = sep;
    l.infoEnd = at;
    l.hostStart = at + 1;
    l.authEnd = std::min(url.find_first_of("/?#", at + 1), url.size());
    return true;
}

size_t schemeEnd(std::string_view url)
{
    const size_t sep = url.find("://");
    if (sep == std::string_view::npos || sep == 0)
        return std::string_view::npos;
    for (char c : url.substr(0, sep))
        if (!alnum(c) && c != '+' && c != '-' && c != '.')
            return std::string_view::npos;
    return sep;
}

// Host and port of "host[:port]"; false when they are not valid.
bool hostAndPort(std::string_view authority, std::string& host, int& port)
{
    std::string_view rest;
    if (!authority.empty() && authority.front() == '[') {
        const size_t close = authority.find(']');
        if (close == std::string_view::npos)
            return false;
        rest = authority.substr(close + 1);
        authority = authority.substr(0, close + 1);
        if (!rest.empty() && rest.front() != ':')
            return false;
    } else {
        const size_t colon = authority.find(':');
        if (colon != std::string_view::npos) {
            rest = authority.substr(colon);
            authority = authority.substr(0, colon);
        }
    }
    if (authority.empty())
        return false;
    port = 0;
    if (!rest.empty()) {
        const std::string_view digits = rest.substr(1);
        if (digits.empty() || digits.size() > 5
            || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return false;
        int value = 0;
        for (char c : digits)
            value = value * 10 + (c - '0');
        if (value <= 0 || value > 65535)
            return false;
        port = value;
    }
    host.assign(authority);
    return true;
}

bool fill(std::string_view url, const Layout& l, Parts& out)
{
    Parts p;
    if (!hostAndPort(url.substr(l.hostStart, l.authEnd - l.hostStart), p.host, p.port))
        return false;
    p.scheme.assign(url.substr(0, l.schemeEnd));
    if (l.infoEnd != std::string_view::npos) {
        p.hasUserInfo = true;
        const std::string_view info = url.substr(l.schemeEnd + 3, l.infoEnd - l.schemeEnd - 3);
        const size_t colon = info.find(':');
        p.user = decode(info.substr(0, colon));
        if (colon != std::string_view::npos)
            p.password = decode(info.substr(colon + 1));
    }
    p.path.assign(url.substr(l.authEnd));
    out = std::move(p);
    return true;
}

} // namespace

std::string encode(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        if (alnum(ch) || ch == '-' || ch == '.' || ch == '_' || ch == '~') {
            out.push_back(ch);
        } else {
            const auto c = static_cast<unsigned char>(ch);
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

std::string decode(std::string_view text)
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

bool split(std::string_view url, Parts& out)
{
    const size_t sep = schemeEnd(url);
    if (sep == std::string_view::npos)
        return false;
    if (fill(url, plainLayout(url, sep), out))
        return true;
    Layout l;
    return fallbackLayout(url, sep, l) && fill(url, l, out);
}

std::optional<int> leadingInt(std::string_view text)
{
    const std::string copy(text);
    errno = 0;
    const long long value = std::strtoll(copy.c_str(), nullptr, 10);
    if (errno == ERANGE || value < INT_MIN || value > INT_MAX)
        return std::nullopt;
    return static_cast<int>(value);
}

std::string hostHeader(std::string_view host, int port, std::string_view scheme)
{
    std::string out = host.find(':') != std::string_view::npos && !host.starts_with('[')
                          ? "[" + std::string(host) + "]"
                          : std::string(host);
    if (port != 0 && port != defaultPort(scheme))
        out += ":" + std::to_string(port);
    return out;
}

int defaultPort(std::string_view scheme)
{
    if (equalsNoCase(scheme, "https"))
        return 443;
    if (equalsNoCase(scheme, "rtsp"))
        return 554;
    if (equalsNoCase(scheme, "ftp"))
        return 21;
    return 80;
}

std::string_view queryOf(std::string_view urlOrPath)
{
    const size_t mark = urlOrPath.find('?');
    if (mark == std::string_view::npos)
        return {};
    const std::string_view query = urlOrPath.substr(mark + 1);
    return query.substr(0, query.find('#'));
}

std::optional<std::string> param(std::string_view query, std::string_view name, size_t longestName)
{
    const auto raw = rawParam(query, name, longestName);
    return raw ? std::optional<std::string>(decode(*raw)) : std::nullopt;
}

std::optional<std::string_view> rawParam(std::string_view query, std::string_view name, size_t longestName)
{
    while (!query.empty()) {
        const size_t amp = query.find('&');
        const std::string_view item = query.substr(0, amp);
        const size_t eq = item.find('=');
        const std::string_view key = item.substr(0, eq);
        if (longestName != std::string_view::npos && (key.empty() || key.size() > longestName))
            return std::nullopt;
        if (eq != std::string_view::npos && equalsNoCase(key, name))
            return item.substr(eq + 1);
        if (amp == std::string_view::npos)
            break;
        query.remove_prefix(amp + 1);
    }
    return std::nullopt;
}

std::string withoutCredentials(std::string_view url)
{
    const size_t sep = schemeEnd(url);
    if (sep == std::string_view::npos)
        return std::string(url);
    Layout l = plainLayout(url, sep);
    Parts ignored;
    if (!fill(url, l, ignored)) {
        Layout second;
        if (fallbackLayout(url, sep, second) && (l.infoEnd == std::string_view::npos || fill(url, second, ignored)))
            l = second;
    }
    if (l.infoEnd == std::string_view::npos)
        return std::string(url);
    return std::string(url.substr(0, sep + 3)) + std::string(url.substr(l.infoEnd + 1));
}

} // namespace mrv::url
