#include "TunnelNet.h"

#include "mrv/url/Url.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace mrv::pnpclient::net {

namespace {

void setError(std::string* error, std::string text)
{
    if (error)
        *error = std::move(text);
}

void setIoTimeout(int fd, int ms)
{
    timeval tv{ms / 1000, (ms % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

} // namespace

Wait waitFor(int fd, short events, int wakeFd, int timeoutMs)
{
    pollfd p[2] = {{fd, events, 0}, {wakeFd, POLLIN, 0}};
    const nfds_t count = wakeFd >= 0 ? 2 : 1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int left = -1;
        if (timeoutMs >= 0) {
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                  std::chrono::steady_clock::now());
            left = ms.count() > 0 ? static_cast<int>(ms.count()) : 0;
        }
        const int n = ::poll(p, count, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Wait::Failed;
        if (n == 0)
            return Wait::TimedOut;
        if (count == 2 && (p[1].revents & POLLIN))
            return Wait::Woken;
        return Wait::Ready;
    }
}

int connectTcp(const std::string& host, std::uint16_t port, int timeoutMs, int ioTimeoutMs, int wakeFd,
               std::string* error)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (host.empty() || ::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) {
        setError(error, "Unknown host '" + host + "'");
        return -1;
    }
    sockaddr_in address = *reinterpret_cast<sockaddr_in*>(found->ai_addr);
    ::freeaddrinfo(found);
    address.sin_port = htons(port);

    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        setError(error, std::string("socket: ") + std::strerror(errno));
        return -1;
    }
    int rc = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    if (rc != 0 && errno == EINPROGRESS) {
        const Wait w = waitFor(fd, POLLOUT, wakeFd, timeoutMs);
        int err = 0;
        socklen_t len = sizeof err;
        if (w == Wait::Ready && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0)
            rc = 0;
        else
            errno = w == Wait::Ready ? err : (w == Wait::TimedOut ? ETIMEDOUT : ECANCELED);
    }
    if (rc != 0) {
        setError(error, std::string("connect: ") + std::strerror(errno));
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (ioTimeoutMs != 0)
        setIoTimeout(fd, ioTimeoutMs);
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

// Repeats `step` (a send or a receive of the bytes left) until all are
// through; false at the end of the stream or on an error.
template <class Step>
bool whole(char* p, std::size_t length, Step step)
{
    while (length > 0) {
        const ssize_t n = step(p, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

bool sendAll(int fd, const void* data, std::size_t length)
{
    return whole(const_cast<char*>(static_cast<const char*>(data)), length,
                 [fd](const char* p, std::size_t n) { return ::send(fd, p, n, MSG_NOSIGNAL); });
}

bool receiveAll(int fd, void* data, std::size_t length)
{
    return whole(static_cast<char*>(data), length, [fd](char* p, std::size_t n) { return ::recv(fd, p, n, 0); });
}

void closeSocket(int& fd)
{
    if (fd < 0)
        return;
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
    fd = -1;
}

std::string httpGet(const std::string& host, std::uint16_t port, const std::string& path, int timeoutMs, int wakeFd)
{
    int fd = connectTcp(host, port, timeoutMs, timeoutMs, wakeFd);
    if (fd < 0)
        return {};
    const std::string request = "GET " + path + " HTTP/1.0\r\nHost: " + mrv::url::hostHeader(host, port) + "\r\n\r\n";
    // The answer is short: up to 2000 bytes, until the server closes (an
    // HTTP/1.0 answer ends so), however many pieces it comes in.
    std::string answer;
    if (sendAll(fd, request.data(), request.size())) {
        char buffer[2000];
        while (answer.size() < sizeof buffer && waitFor(fd, POLLIN, wakeFd, timeoutMs) == Wait::Ready) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer - answer.size(), 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            answer.append(buffer, static_cast<std::size_t>(n));
        }
    }
    closeSocket(fd);
    return answer;
}

} // namespace mrv::pnpclient::net
