#pragma once
// A listener for tests that stops answering, as a camera gone from the
// network. Header-only, tests only.
#include <arpa/inet.h>
#include <cstdint>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace mrv::testpeers {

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

} // namespace mrv::testpeers
