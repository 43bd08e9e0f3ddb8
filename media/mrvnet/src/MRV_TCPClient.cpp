#include "mrv/net/MRV_TCPClient.h"

#include "mrv/log/mrvlog.h"

#include <arpa/inet.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

using namespace mrv::log;

namespace mrv::net {

std::uint16_t MRV_htons(std::uint16_t v) { return htons(v); }
std::uint16_t MRV_ntohs(std::uint16_t v) { return ntohs(v); }
std::uint32_t MRV_htonl(std::uint32_t v) { return htonl(v); }
std::uint32_t MRV_ntohl(std::uint32_t v) { return ntohl(v); }

namespace {

// Resolves a dotted address or a host name to an IPv4 address.
bool resolve(const char* host, in_addr& out)
{
    if (inet_pton(AF_INET, host, &out) == 1)
        return true;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    const int rc = getaddrinfo(host, nullptr, &hints, &result);
    if (rc != 0 || !result) {
        ilog_info("Resolving %s failed: %s", host, gai_strerror(rc));
        return false;
    }
    out = reinterpret_cast<sockaddr_in*>(result->ai_addr)->sin_addr;
    freeaddrinfo(result);
    const auto* b = reinterpret_cast<const unsigned char*>(&out.s_addr);
    ilog_info("%i.%i.%i.%i", b[0], b[1], b[2], b[3]);
    return true;
}

int waitFor(int fd, short events, int timeoutMs)
{
    pollfd p{fd, events, 0};
    for (;;) {
        const int rc = ::poll(&p, 1, timeoutMs);
        if (rc < 0 && errno == EINTR)
            continue;
        return rc;
    }
}

} // namespace

MRV_TCPClient::MRV_TCPClient()
{
    ilog_info("winsockets initialized");
}

MRV_TCPClient::~MRV_TCPClient()
{
    Disconnect();
    ilog_info("winsockets Finalized");
}

int MRV_TCPClient::Connect(const char* host, std::int32_t port, std::int32_t timeoutMs, const char*)
{
    Disconnect();
    if (!host)
        return -1;
    ilog_info("Resolving address %s", host);
    in_addr address{};
    if (!resolve(host, address))
        return -1;
    if (aborted_)
        return -2;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        ilog_win32apierror(errno, 1);
        return -1;
    }
    timeoutMs_ = timeoutMs > 0 ? timeoutMs : 10000;
    // Connect without blocking so that an unreachable camera costs at most
    // the time-out, then go back to a blocking socket. The socket is handed
    // over before connecting so that a Disconnect or Abort from another
    // thread ends the wait for the peer.
    const int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    socket_.reset(fd);
    SocketHandle::Use use(socket_);
    if (use.fd() != fd)
        return -2; // already closed by another thread
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<std::uint16_t>(port));
    sa.sin_addr = address;
    int rc = ::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    // Once connect() has started, a shutdown from another thread wakes the
    // wait below; one that came earlier did nothing and is seen here.
    const auto stopped = [this] { return aborted_ || !socket_.valid(); };
    if (rc < 0 && errno == EINPROGRESS) {
        if (stopped()) {
            errno = ECONNABORTED;
        } else if (waitFor(fd, POLLOUT, timeoutMs_) == 1) {
            int err = 0;
            socklen_t len = sizeof err;
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
            rc = err == 0 ? 0 : -1;
            errno = err;
        } else {
            errno = ETIMEDOUT;
        }
    }
    if (rc == 0 && stopped()) {
        rc = -1;
        errno = ECONNABORTED;
    }
    if (rc < 0) {
        ilog_win32apierror(errno, 1);
        socket_.close();
        return -2;
    }
    ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    state_ = 1;
    ilog_info("Connected to %s", host);
    return 0;
}

int MRV_TCPClient::send(const void* data, std::int32_t length)
{
    SocketHandle::Use use(socket_);
    if (use.fd() < 0 || state_ == 0)
        return -1;
    if (waitFor(use.fd(), POLLOUT, timeoutMs_) != 1)
        return -1;
    // Only what fits now: a blocking send of a large block would wait for the
    // peer to read all of it, past the time-out. The caller sends the rest.
    const ssize_t n = ::send(use.fd(), data, static_cast<std::size_t>(length), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n >= 0)
        return static_cast<int>(n);
    if (errno == EAGAIN || errno == ETIMEDOUT)
        return -2;
    return 0;
}

int MRV_TCPClient::receive(void* buffer, std::int32_t size)
{
    if (size <= 0)
        return -101;
    {
        std::lock_guard<std::mutex> g(pushbackLock_);
        if (readPos_ < pushback_.size()) {
            const std::size_t n = std::min(static_cast<std::size_t>(size), pushback_.size() - readPos_);
            std::memcpy(buffer, pushback_.data() + readPos_, n);
            readPos_ += n;
            if (readPos_ == pushback_.size()) {
                pushback_.clear();
                readPos_ = 0;
            }
            return static_cast<int>(n);
        }
    }
    SocketHandle::Use use(socket_);
    if (use.fd() < 0)
        return -101;
    if (burstBytes_ > 0)
        return receiveBurst(use.fd(), buffer, size);
    const int ready = waitFor(use.fd(), POLLIN, timeoutMs_);
    if (ready == 0)
        return -100;
    if (ready > 0) {
        const ssize_t n = ::recv(use.fd(), buffer, static_cast<std::size_t>(size), 0);
        if (n > 0) {
            ilog_infomem(buffer, static_cast<std::int32_t>(n), 10);
            return static_cast<int>(n);
        }
        if (n < 0 && (errno == EAGAIN || errno == ETIMEDOUT))
            return -100;
    }
    return state_ == 1 ? -102 : -101;
}

void MRV_TCPClient::setLowWater(int fd, int bytes)
{
    // With the mark, a blocking receive itself waits for the burst, at most
    // the burst wait: no poll before it.
    const bool burst = bytes > 1;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVLOWAT, &bytes, sizeof bytes);
    timeval wait{};
    if (burst) {
        wait.tv_sec = burstWaitMs_ / 1000;
        wait.tv_usec = (burstWaitMs_ % 1000) * 1000;
    }
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    lowWaterSet_ = burst;
}

int MRV_TCPClient::receiveBurst(int fd, void* buffer, std::int32_t size)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs_);
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return -100;
        if (lowWaterSet_) {
            // Returns at the mark, or with what came within the burst wait.
            const ssize_t n = ::recv(fd, buffer, static_cast<std::size_t>(size), 0);
            if (n > 0) {
                ilog_infomem(buffer, static_cast<std::int32_t>(n), 10);
                return static_cast<int>(n);
            }
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
                break;
            // Nothing within the wait: the stream is quiet, and its next
            // bytes are taken as they come.
            if (errno != EINTR)
                setLowWater(fd, 1);
            continue;
        }
        if (waitFor(fd, POLLIN, static_cast<int>(left)) < 0)
            break;
        const ssize_t n = ::recv(fd, buffer, static_cast<std::size_t>(size), MSG_DONTWAIT);
        if (n > 0) {
            setLowWater(fd, burstBytes_);
            ilog_infomem(buffer, static_cast<std::int32_t>(n), 10);
            return static_cast<int>(n);
        }
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            break;
    }
    return state_ == 1 ? -102 : -101;
}

void MRV_TCPClient::setBurstReading(std::int32_t bytes, std::int32_t maxWaitMs)
{
    burstBytes_ = maxWaitMs > 0 ? std::max(bytes, 0) : 0;
    burstWaitMs_ = maxWaitMs;
    if (lowWaterSet_) {
        // A mark in force takes the new one (and its wait) at once.
        SocketHandle::Use use(socket_);
        if (use.fd() >= 0)
            setLowWater(use.fd(), burstBytes_ > 0 ? burstBytes_ : 1);
        lowWaterSet_ = burstBytes_ > 0;
    }
}

void MRV_TCPClient::setbuff(const void* data, std::int32_t count)
{
    if (!data || count <= 0)
        return;
    std::lock_guard<std::mutex> g(pushbackLock_);
    if (readPos_ > 0 && readPos_ == pushback_.size()) {
        pushback_.clear();
        readPos_ = 0;
    }
    const char* p = static_cast<const char*>(data);
    pushback_.insert(pushback_.end(), p, p + count);
}

void MRV_TCPClient::unreceive(const void* data, std::int32_t count)
{
    if (!data || count <= 0)
        return;
    std::lock_guard<std::mutex> g(pushbackLock_);
    const char* p = static_cast<const char*>(data);
    pushback_.erase(pushback_.begin(), pushback_.begin() + static_cast<std::ptrdiff_t>(readPos_));
    readPos_ = 0;
    pushback_.insert(pushback_.begin(), p, p + count);
}

void MRV_TCPClient::Disconnect()
{
    state_ = 0;
    if (socket_.close())
        ilog_info("Connection closed");
    std::lock_guard<std::mutex> g(pushbackLock_);
    pushback_.clear();
    pushback_.shrink_to_fit();
    readPos_ = 0;
}

void MRV_TCPClient::Abort()
{
    aborted_ = true;
    Disconnect();
}

void MRV_TCPClient::WaitToComplete()
{
    SocketHandle::Use use(socket_);
    if (use.fd() >= 0)
        waitFor(use.fd(), POLLOUT, 5);
}

} // namespace mrv::net
