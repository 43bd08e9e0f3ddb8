#pragma once
// A loopback port nobody listens on (bound once and released): for peers
// the tests start, and for connections that must be refused.
//
// The port is taken below the kernel's ephemeral range. A port the kernel
// hands out for bind(0) lies in that range, and once it is released the
// next outgoing connection of any parallel test may take it as its local
// port before the service that was meant to listen there starts; below the
// range only another explicit bind can take it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <random>

namespace mrv::brennix::test {

namespace detail {
// The first port of the ephemeral range (32768 where it cannot be read).
inline int ephemeralLow()
{
    int low = 32768, high = 60999;
    if (std::FILE* f = std::fopen("/proc/sys/net/ipv4/ip_local_port_range", "r")) {
        if (std::fscanf(f, "%d %d", &low, &high) != 2)
            low = 32768;
        std::fclose(f);
    }
    return low;
}

inline bool bindable(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
    ::close(fd);
    return ok;
}

inline int kernelPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    socklen_t len = sizeof sa;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    ::close(fd);
    return ntohs(sa.sin_port);
}
} // namespace detail

inline int freeLoopbackPort()
{
    constexpr int kFirst = 10000;
    const int low = detail::ephemeralLow();
    if (low - kFirst < 1000)
        return detail::kernelPort();
    // Each process walks its own random order, so parallel tests rarely try
    // the same port; a port in use is skipped.
    static std::atomic<unsigned> calls{0};
    std::mt19937 pick(static_cast<unsigned>(::getpid()) * 2654435761u + calls++);
    std::uniform_int_distribution<int> port(kFirst, low - 1);
    for (int i = 0; i < 200; ++i) {
        const int p = port(pick);
        if (detail::bindable(p))
            return p;
    }
    return detail::kernelPort();
}

} // namespace mrv::brennix::test
