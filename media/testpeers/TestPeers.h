#pragma once
// Helpers for tests that talk to real peers on loopback: a private network
// namespace (for multicast), the GStreamer RTSP peer, sockets from other
// loopback addresses, and (in their own headers, included here) small TCP
// servers and a listener that stops answering.
// Header-only, tests only.
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <mrv/test/PeerProcess.h>
#include <mrv/test/TestPaths.h>

#include "StalledListener.h"
#include "TcpServer.h"

namespace mrv::testpeers {

// Moves this process into a new network namespace that has only a loopback
// interface, with a multicast route on it, so multicast never leaves the
// machine. False when the system does not allow it.
inline bool enterPrivateNetwork()
{
    static int done = -1;
    if (done >= 0)
        return done == 1;
    done = 0;
    if (::unshare(CLONE_NEWNET) != 0)
        return false;
    if (std::system("ip link set lo up && ip route add 224.0.0.0/4 dev lo") != 0)
        return false;
    done = 1;
    return true;
}

// A child process whose stdout is read for a "PORT=<n>" line.
using PeerProcess = mrv::test::PeerProcess;

// The GStreamer RTSP peer; auth is "none", "basic" or "digest".
inline int startRtspPeer(PeerProcess& peer, const std::string& auth = "none")
{
    return peer.start({"/usr/bin/python3", mrv::test::source("media/testpeers/rtsp_peer.py"), "--auth", auth});
}

// Reads one HTTP/RTSP request header (up to the blank line); empty on EOF.
inline std::string readRequestHeader(int fd)
{
    std::string text;
    char c;
    while (text.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = ::recv(fd, &c, 1, 0);
        if (n <= 0)
            return {};
        text += c;
    }
    return text;
}

inline bool sendAll(int fd, const std::string& data)
{
    std::size_t sent = 0;
    while (sent < data.size()) {
        const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// A TCP connection to 127.0.0.1:`port` from the local address `from`:
// another loopback address (127.0.0.2) stands for another host, as the
// per-address bounds of the services see it. `receiveBuffer` > 0 keeps the
// client's receive buffer that small, so that a client that never reads
// soon holds up the sender. `wait` false leaves the opening to the kernel:
// the socket is non-blocking and comes back while its handshake may still
// be under way (a listener that takes nothing meanwhile). -1 when the bind
// or the connect fails.
inline int dialFrom(const char* from, int port, int receiveBuffer = 0, bool wait = true)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (wait ? 0 : SOCK_NONBLOCK), 0);
    if (fd < 0)
        return -1;
    if (receiveBuffer > 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &local.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0
        || (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 && (wait || errno != EINPROGRESS))) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Whether the peer closed `fd` within `ms`, for a connection the peer never
// sends anything on: readable then means closed.
inline bool closedWithin(int fd, int ms)
{
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0)
        return false;
    char byte;
    return ::recv(fd, &byte, 1, MSG_DONTWAIT) <= 0;
}

} // namespace mrv::testpeers
