#include "mrv/platform/Redact.h"

#include "mrv/platform/Base64.h"

#include <array>
#include <cstdint>

namespace mrv::platform {

namespace {

constexpr std::string_view kMask = "***";

char lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

bool alnum(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool blank(char c)
{
    return c == ' ' || c == '\t';
}

bool startsWithNoCase(std::string_view s, std::size_t at, std::string_view word)
{
    if (s.size() - at < word.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (lower(s[at + i]) != word[i])
            return false;
    return true;
}

// "Authorization: Basic abc" -> "Authorization: Basic ***"; the scheme stays
// so that a log still shows which kind of login was tried.
std::string redactAuthorization(std::string_view in)
{
    constexpr std::string_view kHeader = "authorization:";
    std::string out;
    std::size_t i = 0;
    while (i < in.size()) {
        if (!startsWithNoCase(in, i, kHeader)) {
            out += in[i++];
            continue;
        }
        out.append(in.substr(i, kHeader.size()));
        i += kHeader.size();
        while (i < in.size() && blank(in[i]))
            out += in[i++];
        std::size_t end = in.find_first_of("\r\n", i);
        if (end == std::string_view::npos)
            end = in.size();
        std::size_t scheme = i;
        while (scheme < end && alnum(in[scheme]))
            ++scheme;
        std::size_t secret = scheme;
        while (secret < end && blank(in[secret]))
            ++secret;
        if (scheme == i || secret == scheme || secret == end)
            secret = i; // a bare credential with no scheme word
        out.append(in.substr(i, secret - i));
        if (secret < end)
            out += kMask;
        i = end;
    }
    return out;
}

// Masks the password of "user:password@" found in [from, to) of `in`, where
// the last '@' ends the user-info (passwords may hold '@' themselves).
void maskUserInfo(std::string_view in, std::size_t from, std::size_t to, std::string& out)
{
    const std::string_view span = in.substr(from, to - from);
    const auto at = span.rfind('@');
    const auto colon = at == std::string_view::npos ? at : span.substr(0, at).find(':');
    if (colon == std::string_view::npos || colon + 1 == at) {
        out.append(span);
        return;
    }
    out.append(span.substr(0, colon + 1));
    out += kMask;
    out.append(span.substr(at));
}

// "scheme://user:pw@host/..." and "\\user:pw@server\share".
std::string redactUserInfo(std::string_view in)
{
    std::string out;
    std::size_t i = 0;
    while (i < in.size()) {
        std::size_t start = std::string_view::npos;
        std::string_view stops;
        if (in.compare(i, 3, "://") == 0) {
            start = i + 3;
            stops = "/?# \t\r\n\"'<>";
        } else if (in.compare(i, 2, "\\\\") == 0) {
            start = i + 2;
            stops = "\\/ \t\r\n\"'<>";
        }
        if (start == std::string_view::npos) {
            out += in[i++];
            continue;
        }
        out.append(in.substr(i, start - i));
        std::size_t end = in.find_first_of(stops, start);
        if (end == std::string_view::npos)
            end = in.size();
        maskUserInfo(in, start, end, out);
        i = end;
    }
    return out;
}

struct Param {
    std::string_view name;
    bool anyPrefix; // also as the end of a longer name ("DBPassword")
    bool colon;     // "name: value" as well as "name=value"
};

constexpr std::array<Param, 5> kParams = {{
    {"password", true, true},
    {"passwd", true, true},
    {"pwd", false, true},
    {"pass", false, false},
    {"key", false, false},
}};

// Finds where a secret value starts after a parameter name that ends at
// `i`, or npos. Accepts `name=`, `name = `, `"name":"` and `name: `.
std::size_t valueStart(std::string_view in, std::size_t i, bool colon)
{
    if (i < in.size() && (in[i] == '"' || in[i] == '\''))
        ++i;
    while (i < in.size() && blank(in[i]))
        ++i;
    if (i >= in.size() || !(in[i] == '=' || (colon && in[i] == ':')))
        return std::string_view::npos;
    ++i;
    while (i < in.size() && blank(in[i]))
        ++i;
    return i;
}

// An unquoted secret runs to a separator of its own (&, ;, line end, quote,
// tag) or to where the next "name=" begins: a password with blanks in it is
// masked whole, at worst with some harmless words after it.
std::size_t valueEnd(std::string_view in, std::size_t i)
{
    for (; i < in.size(); ++i) {
        const char c = in[i];
        if (c == '&' || c == ';' || c == '\r' || c == '\n' || c == '"' || c == '\'' || c == '<' || c == '>')
            return i;
        if (!blank(c) && c != ',')
            continue;
        std::size_t j = i + 1;
        while (j < in.size() && blank(in[j]))
            ++j;
        const std::size_t name = j;
        while (j < in.size() && (alnum(in[j]) || in[j] == '_' || in[j] == '-' || in[j] == '.'))
            ++j;
        if (j == name)
            continue;
        while (j < in.size() && blank(in[j]))
            ++j;
        if (j < in.size() && (in[j] == '=' || in[j] == ':'))
            return i;
    }
    return in.size();
}

// "<Password>secret</Password>" and "<wsse:Password Type=...>secret<":
// where the text of an opening element named like a password starts.
std::size_t elementStart(std::string_view in, std::size_t nameStart, std::size_t nameEnd)
{
    std::size_t k = nameStart;
    while (k > 0 && (alnum(in[k - 1]) || in[k - 1] == ':' || in[k - 1] == '_' || in[k - 1] == '-'))
        --k;
    if (k == 0 || in[k - 1] != '<')
        return std::string_view::npos;
    const auto gt = in.find('>', nameEnd);
    if (gt == std::string_view::npos || in[gt - 1] == '/')
        return std::string_view::npos;
    return gt + 1;
}

std::string redactParameters(std::string_view in)
{
    std::string out;
    std::size_t i = 0;
    while (i < in.size()) {
        std::size_t value = std::string_view::npos;
        for (const Param& p : kParams) {
            if (!startsWithNoCase(in, i, p.name))
                continue;
            const bool boundary = i == 0 || !alnum(in[i - 1]);
            const std::size_t after = i + p.name.size();
            const bool nameEnds = after == in.size() || !alnum(in[after]);
            if ((boundary || p.anyPrefix) && nameEnds) {
                value = valueStart(in, after, p.colon);
                if (value == std::string_view::npos && p.anyPrefix)
                    value = elementStart(in, i, after);
            }
            if (value != std::string_view::npos) {
                out.append(in.substr(i, value - i));
                i = value;
                break;
            }
        }
        if (value == std::string_view::npos) {
            out += in[i++];
            continue;
        }
        std::size_t end;
        if (i < in.size() && (in[i] == '"' || in[i] == '\'')) {
            const char quote = in[i];
            out += quote;
            end = in.find(quote, i + 1);
            if (end == std::string_view::npos)
                end = in.size();
            if (end > i + 1)
                out += kMask;
            i = end; // the closing quote is copied by the main loop
            continue;
        }
        end = valueEnd(in, i);
        if (end > i)
            out += kMask;
        i = end;
    }
    return out;
}

std::string redactPlain(std::string_view text)
{
    return redactParameters(redactUserInfo(redactAuthorization(text)));
}

// Shortest base64 text looked into: "a:b@c" in a URL needs more.
constexpr std::size_t kMinWrapped = 12;

// True when base64 `run` (a cut-off dump may have lost its start or end)
// decodes to text that holds a secret. Each of the four alignments is tried,
// as the run may begin with a character that is no part of the base64 text.
bool wrapsSecret(std::string_view run)
{
    for (std::size_t skip = 0; skip < 4 && run.size() - skip >= kMinWrapped; ++skip) {
        const std::string decoded = decodeBase64Groups(run.substr(skip));
        if (redactPlain(decoded) != decoded)
            return true;
    }
    return false;
}

// The relay's request forms carry user and password in base64 after the
// path: "/camquery.cgi?<base64>" and "/dispatcher.cgi?<base64>".
std::size_t relayQueryStart(std::string_view in, std::size_t i)
{
    for (std::string_view path : {std::string_view("camquery.cgi?"), std::string_view("dispatcher.cgi?")})
        if (startsWithNoCase(in, i, path))
            return i + path.size();
    return std::string_view::npos;
}

std::string redactRelayQueries(std::string_view in)
{
    std::string out;
    std::size_t i = 0;
    while (i < in.size()) {
        const std::size_t query = relayQueryStart(in, i);
        if (query == std::string_view::npos) {
            out += in[i++];
            continue;
        }
        std::size_t end = in.find_first_of("&? \t\r\n\"'<>", query);
        if (end == std::string_view::npos)
            end = in.size();
        out.append(in.substr(i, query - i));
        if (end > query)
            out += kMask;
        i = end;
    }
    return out;
}

// Base64 texts that decode to credentials (tunnelled RTSP requests with their
// Authorization header or URL login) become "***".
std::string redactWrapped(std::string_view in)
{
    std::string out;
    std::size_t i = 0;
    while (i < in.size()) {
        if (base64Value(in[i]) < 0) {
            out += in[i++];
            continue;
        }
        std::size_t end = i;
        while (end < in.size() && base64Value(in[end]) >= 0)
            ++end;
        const std::string_view run = in.substr(i, end - i);
        if (run.size() >= kMinWrapped && wrapsSecret(run)) {
            out += kMask;
            while (end < in.size() && in[end] == '=')
                ++end;
        } else {
            out.append(run);
        }
        i = end;
    }
    return out;
}

} // namespace

std::string decodeBase64Groups(std::string_view text)
{
    std::size_t valid = 0;
    while (valid < text.size() && base64Value(text[valid]) >= 0)
        ++valid;
    return base64Decode(text.substr(0, valid / 4 * 4)).value_or(std::string());
}

std::string redact(std::string_view text)
{
    return redactPlain(redactWrapped(redactRelayQueries(text)));
}

} // namespace mrv::platform
