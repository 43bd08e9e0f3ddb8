/*
 * Receives and sends IPv4 datagrams on one bound socket, joining a multicast group when the
 * address names one. Connect builds the socket on a local descriptor and hands it to socket_ last.
 * The other calls hold it through a SocketHandle::Use, so Disconnect may come from another thread
 * while a receive is blocked. state_ tells that receive why it woke: 0 means a Disconnect.
 */
#include "mrv/net/MRV_UDPClient.h"

#include "mrv/log/mrvlog.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace mrv::log;

namespace mrv::net {

MRV_UDPClient::MRV_UDPClient()
{
    ilog_info("winsockets initialized");
}

MRV_UDPClient::~MRV_UDPClient()
{
    Disconnect();
    ilog_info("winsockets Finalized");
}

// A null, empty or unreadable address stores 0, which receive takes as no filter. The value stays
// in network byte order, as recvfrom reports it.
void MRV_UDPClient::SetSourceFilter(const char* address)
{
    in_addr a{};
    filter_ = (address && *address && inet_pton(AF_INET, address, &a) == 1) ? a.s_addr : 0;
}

// Returns 0, -3 when the port is taken, or -1 for other failures. The addresses are parsed before
// Disconnect, so a malformed one leaves the current socket open.
int MRV_UDPClient::Connect(const char* address, std::int32_t localPort, std::int32_t timeoutMs, const char* source)
{
    in_addr group{};
    in_addr src{};
    const bool haveSource = source && *source;
    if (!address || inet_pton(AF_INET, address, &group) != 1 || (haveSource && inet_pton(AF_INET, source, &src) != 1))
        return -1;
    Disconnect();
    joined_ = reuse_ = false;
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        ilog_win32apierror(errno, 1);
        return -1;
    }
    timeoutMs_ = timeoutMs;
    // 1500 ms becomes 1 s and 500000 us; zero makes the socket wait without limit.
    timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0)
        ilog_win32apierror(errno, 1);
    if (::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv) != 0)
        ilog_win32apierror(errno, 1);
    int rcvbuf = 131072;
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof rcvbuf) != 0)
        ilog_win32apierror(errno, 1);
    const bool multicast = (ntohl(group.s_addr) >> 28) == 0xE;
    if (multicast) {
        int one = 1;
        if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0) {
            ilog_win32apierror(errno, 1);
            ::close(fd);
            return -1;
        }
        // Receivers of one group on one host share the port.
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &one, sizeof one);
        reuse_ = true;
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(static_cast<std::uint16_t>(localPort));
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        // Logging and close may change errno, so it is kept for choosing the result.
        const int err = errno;
        ilog_win32apierror(err, 1);
        ::close(fd);
        return err == EADDRINUSE ? -3 : -1;
    }
    if (multicast) {
        // Join on the default interface; a host without a default route
        // (only loopback) joins on the loopback interface instead.
        auto join = [&](in_addr iface) {
            if (haveSource) {
                ip_mreq_source m{};
                m.imr_multiaddr = group;
                m.imr_sourceaddr = src;
                m.imr_interface = iface;
                return ::setsockopt(fd, IPPROTO_IP, IP_ADD_SOURCE_MEMBERSHIP, &m, sizeof m);
            }
            ip_mreq m{};
            m.imr_multiaddr = group;
            m.imr_interface = iface;
            return ::setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &m, sizeof m);
        };
        in_addr any{htonl(INADDR_ANY)};
        in_addr loopback{htonl(INADDR_LOOPBACK)};
        // The loopback join is tried only after ENODEV; another error goes straight to the failure
        // branch.
        if (join(any) != 0 && (errno != ENODEV || join(loopback) != 0)) {
            ilog_win32apierror(errno, 1);
            ::close(fd);
            return -1;
        }
        joined_ = true;
    }
    // From here socket_ owns the descriptor; the failure paths above had to close it themselves.
    socket_.reset(fd);
    state_ = 1;
    ilog_info("UDP Socket to %s", address);
    return 0;
}

// Returns the bytes sent, -2 on a time-out, 0 when a signal interrupted the call, otherwise -1.
// Disconnect takes the same lock_, so it waits for a running send.
int MRV_UDPClient::send(const void* data, std::int32_t length)
{
    std::lock_guard<std::mutex> guard(lock_);
    SocketHandle::Use use(socket_);
    if (use.fd() < 0)
        return -1;
    // Waits at most 1 ms for room; a socket still full then gives -1, not -2.
    pollfd p{use.fd(), POLLOUT, 0};
    if (::poll(&p, 1, 1) != 1)
        return -1;
    const ssize_t n = ::send(use.fd(), data, static_cast<std::size_t>(length), MSG_NOSIGNAL);
    if (n >= 0)
        return static_cast<int>(n);
    if (errno == EAGAIN || errno == ETIMEDOUT)
        return -2;
    if (errno == EINTR)
        return 0;
    return -1;
}

// Does not take lock_, because Disconnect needs it to wake a blocked receive. A datagram longer
// than size is cut to size.
int MRV_UDPClient::receive(void* buffer, std::int32_t size)
{
    SocketHandle::Use use(socket_);
    if (use.fd() < 0 || size <= 0)
        return -1;
    for (;;) {
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const ssize_t n = ::recvfrom(use.fd(), buffer, static_cast<std::size_t>(size), 0,
                                     reinterpret_cast<sockaddr*>(&from), &len);
        // Tested before n, since a shutdown may show up as 0 or as an error and both must end as
        // 0.
        if (state_ == 0)
            return 0; // closed by Disconnect from another thread
        if (n < 0) {
            if (errno == EAGAIN || errno == ETIMEDOUT)
                return -2;
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            return 0; // shut down by Disconnect (or an empty datagram)
        // Datagrams from anyone but the expected sender are dropped.
        if (filter_ != 0 && from.sin_addr.s_addr != filter_)
            continue;
        return static_cast<int>(n);
    }
}

// state_ becomes 0 before the shutdown, so the receive it wakes already sees the reason. Without
// an open socket nothing is logged.
void MRV_UDPClient::Disconnect()
{
    bool had;
    state_ = 0;
    {
        std::lock_guard<std::mutex> guard(lock_);
        had = socket_.close();
    }
    if (had)
        ilog_info("UDP Socket closed");
    state_ = 0;
}

// After Connect with localPort 0 this gives the port the system chose; 0 means no socket.
int MRV_UDPClient::GetPort()
{
    SocketHandle::Use use(socket_);
    if (use.fd() < 0)
        return 0;
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    if (::getsockname(use.fd(), reinterpret_cast<sockaddr*>(&sa), &len) != 0)
        return 0;
    return ntohs(sa.sin_port);
}

} // namespace mrv::net
