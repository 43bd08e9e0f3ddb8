#include "CMainListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace mrv::ebberston {

namespace {

// The address of a peer as text, an IPv4 address mapped into IPv6 as the
// IPv4 address, so that one host counts once whichever way it came.
std::string peerText(const sockaddr_storage& a)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (a.ss_family == AF_INET) {
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(a).sin_addr, text, sizeof text);
    } else if (a.ss_family == AF_INET6) {
        const in6_addr& v6 = reinterpret_cast<const sockaddr_in6&>(a).sin6_addr;
        if (IN6_IS_ADDR_V4MAPPED(&v6))
            ::inet_ntop(AF_INET, v6.s6_addr + 12, text, sizeof text);
        else
            ::inet_ntop(AF_INET6, &v6, text, sizeof text);
    }
    return text;
}

} // namespace

bool CMainListener::Start(const std::string& bind, std::uint16_t port)
{
    Stop();
    sockaddr_storage addr{};
    socklen_t len = 0;
    int family = AF_INET;
    const std::string host = bind.empty() ? "0.0.0.0" : bind;
    if (host.find(':') != std::string::npos) {
        auto* a6 = reinterpret_cast<sockaddr_in6*>(&addr);
        a6->sin6_family = AF_INET6;
        a6->sin6_port = htons(port);
        if (::inet_pton(AF_INET6, host.c_str(), &a6->sin6_addr) != 1)
            return false;
        family = AF_INET6;
        len = sizeof(sockaddr_in6);
    } else {
        auto* a4 = reinterpret_cast<sockaddr_in*>(&addr);
        a4->sin_family = AF_INET;
        a4->sin_port = htons(port);
        if (::inet_pton(AF_INET, host.c_str(), &a4->sin_addr) != 1)
            return false;
        len = sizeof(sockaddr_in);
    }
    socket_ = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket_ < 0)
        return false;
    const int one = 1;
    ::setsockopt(socket_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(socket_, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(socket_, 5) != 0) {
        ::close(socket_);
        socket_ = -1;
        return false;
    }
    sockaddr_storage bound{};
    socklen_t boundLen = sizeof bound;
    ::getsockname(socket_, reinterpret_cast<sockaddr*>(&bound), &boundLen);
    port_ = ntohs(family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                     : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    stopped_ = false;
    thread_ = std::thread([this] { listenLoop(); });
    return true;
}

void CMainListener::Stop()
{
    if (!stopped_) {
        stopped_ = true;
        ::shutdown(socket_, SHUT_RDWR); // ends a pending accept
    }
    if (thread_.joinable())
        thread_.join();
    if (socket_ >= 0) {
        ::close(socket_);
        socket_ = -1;
    }
}

void CMainListener::listenLoop()
{
    while (!stopped_) {
        sockaddr_storage from{};
        socklen_t fromLen = sizeof from;
        const int fd = ::accept4(socket_, reinterpret_cast<sockaddr*>(&from), &fromLen, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;
        }
        if (stopped_) {
            ::close(fd);
            return;
        }
        auto connection = std::make_unique<CConnection>(ctx_, fd, peerText(from));
        CConnection* c = connection.get();
        if (connections_.Add(connection, ctx_.settings.maxPerSource) < 0)
            continue; // the table or the address's share is full: closed without a reply
        c->Start();
    }
}

} // namespace mrv::ebberston
