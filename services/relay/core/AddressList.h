#pragma once
// The relay's address allow-list: IPv4 networks a client or a target must
// lie in.
#include <netinet/in.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mrv::relay {

// IPv4 CIDR allow-list, e.g. "127.0.0.0/8, 192.168.0.0/16, 10.1.2.3".
class AddressList {
public:
    // Entries are separated by commas, blanks or semicolons. An entry that
    // is not a dotted address with an optional prefix length of 0 to 32
    // (digits only) makes the whole list empty, so that it lets nothing in,
    // and is named in `error`.
    static AddressList parse(std::string_view text, std::string* error = nullptr);
    bool contains(in_addr address) const;
    // Whether the relay may connect to `address` for a client: it lies in
    // the list and, when it is one of the machine's own that only it
    // should reach (loopback 127/8, the unspecified 0/8, which the system
    // takes for its own, and link-local 169.254/16), an entry names that
    // range or part of it, never a wider one (0.0.0.0/0 opens no loopback
    // port to the relay's clients).
    bool containsTarget(in_addr address) const;
    // Every address the host resolves to (IPv4) is a target of the list
    // (containsTarget); false when the name does not resolve.
    bool allowsHost(const std::string& host) const;
    // Resolves the host once and, when every address it has is a target of
    // the list, returns the first of them (dotted), the address a caller then
    // connects to instead of resolving the name again.
    std::optional<std::string> allowedAddress(const std::string& host) const;
    // `url` with its host replaced by allowedAddress(host); nullopt when the
    // host is not allowed or the URL has none.
    std::optional<std::string> pinUrl(const std::string& url) const;
    // "host:port" likewise.
    std::optional<std::string> pinHostPort(const std::string& hostPort) const;

private:
    std::vector<std::pair<std::uint32_t, std::uint32_t>> nets_; // address, mask (host order)
};

} // namespace mrv::relay
