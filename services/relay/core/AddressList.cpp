/*
 * Turns a text of IPv4 networks into address and mask pairs in host byte order and tests addresses
 * against them. contains is plain membership, while containsTarget also keeps wide entries from
 * opening the machine's own ranges. The host methods resolve a name and put its addresses through
 * containsTarget. The pin methods then rewrite a URL or host:port around the dotted address that
 * passed, so the caller connects to what was checked. An empty list matches nothing.
 */
#include "AddressList.h"

#include "RelayCommon.h"

#include "mrv/url/Url.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>

namespace mrv::relay {

AddressList AddressList::parse(std::string_view text, std::string* error)
{
    AddressList list;
    while (!text.empty()) {
        const auto comma = text.find_first_of(", ;");
        std::string item(text.substr(0, comma));
        // Without a further separator this was the last item, and the emptied text ends the loop.
        text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
        if (item.empty())
            continue;
        int bits = 32;
        std::string address = item;
        if (const auto slash = item.find('/'); slash != std::string::npos) {
            const std::string prefix = item.substr(slash + 1);
            address.resize(slash);
            const bool digits = !prefix.empty() && prefix.size() <= 2
                                && std::all_of(prefix.begin(), prefix.end(), [](char c) { return c >= '0' && c <= '9'; });
            // The digit check comes first, so stoi cannot throw or overflow; "/", "/+8" and "/100"
            // become -1 and fail the range test below.
            bits = digits ? std::stoi(prefix) : -1;
        }
        in_addr a{};
        if (bits < 0 || bits > 32 || ::inet_pton(AF_INET, address.c_str(), &a) != 1) {
            if (error)
                *error = "bad entry \"" + item + "\" (an IPv4 address, optionally with /0 to /32)";
            return AddressList{};
        }
        const std::uint32_t mask = bits == 0 ? 0 : ~std::uint32_t(0) << (32 - bits);
        list.nets_.emplace_back(ntohl(a.s_addr) & mask, mask);
    }
    return list;
}

bool AddressList::contains(in_addr address) const
{
    const std::uint32_t a = ntohl(address.s_addr);
    for (const auto& [net, mask] : nets_)
        if ((a & mask) == net)
            return true;
    return false;
}

namespace {

struct Range {
    std::uint32_t net, mask;
};
// The machine's own addresses a client of the relay never reaches through
// a wide entry.
constexpr Range kOwnRanges[] = {
    {0x7f000000u, 0xff000000u}, // loopback 127/8
    {0x00000000u, 0xff000000u}, // unspecified, "this host" 0/8
    {0xa9fe0000u, 0xffff0000u}, // link-local 169.254/16
};

} // namespace

bool AddressList::containsTarget(in_addr address) const
{
    const std::uint32_t a = ntohl(address.s_addr);
    const Range* own = nullptr;
    for (const Range& r : kOwnRanges)
        if ((a & r.mask) == r.net)
            own = &r;
    for (const auto& [net, mask] : nets_) {
        if ((a & mask) != net)
            continue;
        if (!own || ((mask & own->mask) == own->mask && (net & own->mask) == own->net))
            return true;
    }
    return false;
}

bool AddressList::allowsHost(const std::string& host) const
{
    return allowedAddress(host).has_value();
}

std::optional<std::string> AddressList::allowedAddress(const std::string& host) const
{
    // The relay connects over IPv4 alone: an IPv6 address, a v4-mapped one
    // ("::ffff:127.0.0.1", which the resolver gives as its IPv4 address)
    // included, is no target.
    if (host.empty() || host.find(':') != std::string::npos)
        return std::nullopt;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &result) != 0 || !result)
        return std::nullopt;
    // A single address outside the list refuses the host, even when the first one returned would
    // pass.
    bool ok = true;
    for (addrinfo* ai = result; ai; ai = ai->ai_next)
        ok = ok && containsTarget(reinterpret_cast<sockaddr_in*>(ai->ai_addr)->sin_addr);
    char text[INET_ADDRSTRLEN] = {};
    ok = ok && ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(result->ai_addr)->sin_addr, text, sizeof text);
    ::freeaddrinfo(result);
    if (!ok)
        return std::nullopt;
    return std::string(text);
}

std::optional<std::string> AddressList::pinUrl(const std::string& url) const
{
    url::Parts parts;
    if (!url::split(url, parts))
        return std::nullopt;
    const auto address = allowedAddress(hostOfUrl(url));
    if (!address)
        return std::nullopt;
    // Written again from its parts, with the address as the host.
    std::string pinned = parts.scheme + "://";
    if (parts.hasUserInfo)
        pinned += url::encode(parts.user) + (parts.password.empty() ? "" : ":" + url::encode(parts.password)) + "@";
    pinned += *address;
    if (parts.port != 0)
        pinned += ":" + std::to_string(parts.port);
    return pinned + parts.path;
}

std::optional<std::string> AddressList::pinHostPort(const std::string& hostPort) const
{
    const std::string host = hostOfHostPort(hostPort);
    const auto address = allowedAddress(host);
    if (!address)
        return std::nullopt;
    // Only the leading host is exchanged, so "cam:8080" keeps its ":8080".
    return *address + hostPort.substr(host.size());
}

} // namespace mrv::relay
