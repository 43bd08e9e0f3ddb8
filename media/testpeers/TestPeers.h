#pragma once
// Helpers for tests that talk to real peers on loopback: a private network
// namespace (for multicast), the GStreamer RTSP peer, small TCP servers and a
// listener that stops answering.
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

// A TCP server on 127.0.0.1 with an ephemeral port; each accepted connection
// is handled by `handler(fd)` on its own thread; the server closes it.
class TcpServer {
public:
    explicit TcpServer(std::function<void(int)> handler) : handler_(std::move(handler))
    {
        listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listen_, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
        ::listen(listen_, 16);
        socklen_t len = sizeof sa;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&sa), &len);
        port_ = ntohs(sa.sin_port);
        acceptor_ = std::thread([this] { run(); });
    }
    ~TcpServer() { stop(); }
    TcpServer(const TcpServer&) = delete;
    TcpServer& operator=(const TcpServer&) = delete;

    int port() const { return port_; }
    int connections() const { return connections_.load(); }

    void stop()
    {
        if (stopping_.exchange(true))
            return;
        ::shutdown(listen_, SHUT_RDWR);
        if (acceptor_.joinable())
            acceptor_.join();
        ::close(listen_);
        for (int fd : open_)
            ::shutdown(fd, SHUT_RDWR);
        for (auto& t : workers_)
            t.join();
        for (int fd : open_)
            ::close(fd);
    }

private:
    void run()
    {
        for (;;) {
            pollfd p{listen_, POLLIN, 0};
            if (::poll(&p, 1, 100) < 0 || stopping_)
                return;
            if (!(p.revents & POLLIN))
                continue;
            const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            ++connections_;
            open_.push_back(fd);
            workers_.emplace_back([this, fd] {
                handler_(fd);
                ::shutdown(fd, SHUT_RDWR);
            });
        }
    }

    std::function<void(int)> handler_;
    int listen_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> connections_{0};
    std::thread acceptor_;
    std::vector<std::thread> workers_;
    std::vector<int> open_;
};

// A listener on 127.0.0.1 that accepts only when asked. Once filled, its
// queue has no room and a further connect gets no answer at all, as from a
// camera that dropped off the network: it waits for its whole time-out.
class StalledListener {
public:
    StalledListener()
    {
        listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listen_, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
        ::listen(listen_, 0); // room for one waiting connection
        socklen_t len = sizeof sa;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&sa), &len);
        port_ = ntohs(sa.sin_port);
    }
    ~StalledListener()
    {
        if (filler_ >= 0)
            ::close(filler_);
        ::close(listen_);
    }
    StalledListener(const StalledListener&) = delete;
    StalledListener& operator=(const StalledListener&) = delete;

    int port() const { return port_; }
    // The next waiting connection (the caller closes it); -1 after 10 s.
    int accept()
    {
        pollfd p{listen_, POLLIN, 0};
        if (::poll(&p, 1, 10000) != 1)
            return -1;
        return ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
    }
    // Takes the queue's only place with a connection nobody accepts.
    void fill()
    {
        filler_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sa.sin_port = htons(static_cast<std::uint16_t>(port_));
        ::connect(filler_, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    }

private:
    int listen_ = -1;
    int port_ = 0;
    int filler_ = -1;
};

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
