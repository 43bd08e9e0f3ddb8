/*
 * Turns a method call on a helper object into one HTTP GET and reads the answer back. call()
 * builds the query from the class name, function, session, carried state and arguments, and
 * ParseReply splits the body into lines that the Reply readers convert on demand. A failed call
 * shows as a Reply whose ok is false, for which the readers give their fallback, an empty text or
 * nothing. state_ links the calls of an instance, so their order matters, and saveState and
 * restoreState carry it to another instance as text.
 */
#include "Fulbrisk/CHelperBase.h"

#include "camhttp/HttpConnection.h"
#include "mrv/net/Base64.h"
#include "mrv/platform/Text.h"
#include "mrv/url/Url.h"

#include <charconv>
#include <cstdlib>

namespace mrv::fulbrisk {

namespace {

// Saved states start with this word, so that no other text is taken for one.
constexpr std::string_view kStateTag = "fulbrisk1";

// The parts are views into `text`, which must outlive them. Empty parts are kept: "a||b" gives
// "a", "" and "b", and an empty text gives one empty part.
std::vector<std::string_view> splitAt(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    for (;;) {
        const auto at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos)
            return parts;
        text.remove_prefix(at + 1);
    }
}

} // namespace

std::int64_t CHelperBase::Reply::number(std::string_view name, std::int64_t fallback) const
{
    if (!ok)
        return fallback;
    const auto it = values.find(name);
    if (it == values.end())
        return fallback;
    std::int64_t value = 0;
    const char* first = it->second.data();
    const char* last = first + it->second.size();
    // The whole value must be the number: "12" gives 12, while "12x", " 12", an empty value or one
    // too large for 64 bits gives the fallback.
    const auto [end, ec] = std::from_chars(first, last, value);
    return ec == std::errc() && end == last && first != last ? value : fallback;
}

std::string CHelperBase::Reply::text(std::string_view name) const
{
    if (!ok)
        return {};
    const auto it = values.find(name);
    return it == values.end() ? std::string() : mrv::url::decode(it->second);
}

std::optional<Bytes> CHelperBase::Reply::bytes(std::string_view name) const
{
    if (!ok)
        return std::nullopt;
    const auto it = values.find(name);
    if (it == values.end())
        return std::nullopt;
    const auto decoded = mrv::net::MRV_Base64Decode(it->second);
    if (!decoded)
        return std::nullopt;
    return Bytes(decoded->begin(), decoded->end());
}

std::optional<double> CHelperBase::Reply::real(std::string_view name) const
{
    if (!ok)
        return std::nullopt;
    const auto it = values.find(name);
    if (it == values.end() || it->second.empty())
        return std::nullopt;
    // The helper page writes "."; the process may run in a comma locale.
    return mrv::platform::readNumberText(it->second);
}

CHelperBase::Reply CHelperBase::ParseReply(std::string_view body)
{
    Reply reply;
    reply.ok = true;
    for (std::string_view line : splitAt(body, '\n')) {
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const auto eq = line.find('=');
        if (eq == std::string_view::npos || eq == 0)
            continue;
        // Only the first "=" splits, so "text=a=b" stores "a=b". emplace leaves a name that is
        // already there alone, which is why its first line counts.
        reply.values.emplace(std::string(line.substr(0, eq)), std::string(line.substr(eq + 1)));
    }
    return reply;
}

CHelperBase::CHelperBase(std::string className)
    : className_(std::move(className))
    , http_(std::make_unique<mrv::camhttp::HttpConnection>())
{
}

// Defined here because the header only forward-declares HttpConnection, and unique_ptr needs the
// complete type to delete it.
CHelperBase::~CHelperBase() = default;

void CHelperBase::put_Server(std::string server) { server_ = std::move(server); }
void CHelperBase::put_Port(std::int32_t port) { port_ = port; }
void CHelperBase::put_SessionId(std::string sessionId) { sessionId_ = std::move(sessionId); }

CHelperBase::Reply CHelperBase::call(std::string_view fn, Args args)
{
    Reply reply;
    // Checked before the cast to 16 bits below, which would turn 70000 into 4464.
    if (server_.empty() || port_ < 1 || port_ > 65535)
        return reply;
    std::string path = std::string(kPath) + "?cls=" + mrv::url::encode(className_) + "&fn=" + mrv::url::encode(fn) +
                       "&sessionid=" + mrv::url::encode(sessionId_);
    if (!state_.empty())
        path += "&state=" + mrv::url::encode(state_);
    for (const auto& [name, value] : args)
        path += "&" + std::string(name) + "=" + mrv::url::encode(value);

    mrv::camhttp::HttpConnection::Request request;
    request.host = server_;
    request.port = static_cast<std::uint16_t>(port_);
    request.path = path;
    request.keepAlive = true;
    request.maxBodyBytes = 64u << 20; // a frame of a recording is the largest answer
    mrv::camhttp::HttpConnection::Response response;
    // state_ is untouched on this path, so a failed call does not lose the state of earlier ones.
    if (http_->perform(request, response) != 0 || response.status != 200)
        return reply;

    reply = ParseReply(response.body);
    // Kept decoded, since the next call encodes it again.
    if (const auto it = reply.values.find("state"); it != reply.values.end())
        state_ = mrv::url::decode(it->second);
    return reply;
}

std::int32_t CHelperBase::saveState(std::string& state)
{
    // Asked first, as the answer may bring a new state_, which the text below must hold.
    const Reply reply = call("SaveState");
    const std::int32_t result = reply.result();
    if (result == -1)
        return -1;
    // Encoding keeps "|" out of the values, so restoreState finds exactly five parts.
    state = std::string(kStateTag) + "|" + mrv::url::encode(server_) + "|" + std::to_string(port_) + "|" +
            mrv::url::encode(sessionId_) + "|" + mrv::url::encode(state_);
    return result;
}

std::int32_t CHelperBase::restoreState(const std::string& state)
{
    const auto parts = splitAt(state, '|');
    if (parts.size() != 5 || parts[0] != kStateTag)
        return -1;
    std::int32_t port = 0;
    const auto [end, ec] = std::from_chars(parts[2].data(), parts[2].data() + parts[2].size(), port);
    if (ec != std::errc() || end != parts[2].data() + parts[2].size())
        return -1;
    // Assigned only after the text has passed its checks, so a malformed one changes nothing; a -1
    // from the server comes after these fields were replaced.
    server_ = mrv::url::decode(parts[1]);
    port_ = port;
    sessionId_ = mrv::url::decode(parts[3]);
    state_ = mrv::url::decode(parts[4]);
    return callLong("RestoreState");
}

} // namespace mrv::fulbrisk
