/*
 * Finds which user owns the other end of a loopback TCP connection by looking that end up in the
 * kernel's socket table. The connection's two addresses are put into the table's own spelling, and
 * the rows are then searched for that exact pair. A caller gets no value when the peer is not on
 * loopback, a socket call fails or no row matches.
 */
#include "mrv/platform/LoopbackPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace mrv::platform {
namespace {

// An address and port as the socket table writes them: the address's bytes
// as 32-bit words in the machine's order, each in hex, then ":" and the
// port in hex.
std::string tableText(const sockaddr_storage& address, bool* v4)
{
    char text[64] = {};
    if (address.ss_family == AF_INET) {
        const auto& a = reinterpret_cast<const sockaddr_in&>(address);
        std::snprintf(text, sizeof text, "%08X:%04X", a.sin_addr.s_addr, ntohs(a.sin_port));
        *v4 = true;
        return text;
    }
    const auto& a = reinterpret_cast<const sockaddr_in6&>(address);
    // An IPv4 client of an IPv6 socket shows up as ::ffff:a.b.c.d; its last four bytes give the
    // IPv4 spelling.
    if (IN6_IS_ADDR_V4MAPPED(&a.sin6_addr)) {
        std::uint32_t v4address = 0;
        std::memcpy(&v4address, a.sin6_addr.s6_addr + 12, 4);
        std::snprintf(text, sizeof text, "%08X:%04X", v4address, ntohs(a.sin6_port));
        *v4 = true;
        return text;
    }
    std::uint32_t words[4];
    std::memcpy(words, a.sin6_addr.s6_addr, 16);
    std::snprintf(text, sizeof text, "%08X%08X%08X%08X:%04X", words[0], words[1], words[2], words[3],
                  ntohs(a.sin6_port));
    *v4 = false;
    return text;
}

bool isLoopback(const sockaddr_storage& address)
{
    if (address.ss_family == AF_INET)
        return (ntohl(reinterpret_cast<const sockaddr_in&>(address).sin_addr.s_addr) >> 24) == 127;
    if (address.ss_family != AF_INET6)
        return false;
    const auto& a = reinterpret_cast<const sockaddr_in6&>(address).sin6_addr;
    return IN6_IS_ADDR_LOOPBACK(&a) || (IN6_IS_ADDR_V4MAPPED(&a) && a.s6_addr[12] == 127);
}

} // namespace

std::optional<uid_t> loopbackPeerUid(int fd)
{
    sockaddr_storage mine{}, peer{};
    socklen_t mineLength = sizeof mine, peerLength = sizeof peer;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&mine), &mineLength) != 0 ||
        ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0 || !isLoopback(peer))
        return std::nullopt;
    bool v4 = false;
    // The names swap here: in the row of the peer's own socket, the peer's address is the local
    // one and ours the remote.
    const std::string local = tableText(peer, &v4);
    bool mineV4 = false;
    const std::string remote = tableText(mine, &mineV4);
    if (v4 != mineV4)
        return std::nullopt;
    std::ifstream table(v4 ? "/proc/net/tcp" : "/proc/net/tcp6");
    std::string line;
    std::getline(table, line); // the heading
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, localField, remoteField, state, queues, timer, retransmits;
        long long uid = -1;
        // The uid is the eighth field; a row too short to reach it is skipped.
        if (!(fields >> slot >> localField >> remoteField >> state >> queues >> timer >> retransmits >> uid))
            continue;
        if (localField == local && remoteField == remote && uid >= 0)
            return static_cast<uid_t>(uid);
    }
    // A table that cannot be opened also ends here, since getline fails at once.
    return std::nullopt;
}

} // namespace mrv::platform
