// Broadcast ping: one echo request to 255.255.255.255, then every distinct
// address that answers it until no answer has come for 1000 ms.
//
// Linux lets unprivileged programs ping through ICMP datagram sockets when
// their group is inside net.ipv4.ping_group_range; the kernel then fills in
// the identifier (the socket's bound "port") and hands us only echo replies
// for it. Otherwise a raw socket (CAP_NET_RAW) sees every ICMP datagram of the
// host, our own looped-back request included, so replies are filtered by
// type, identifier and sequence number either way.
#include "wyq11.h"

#include "EchoPacket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using wyq11::detail::buildEchoRequest;
using wyq11::detail::isEchoReply;

constexpr int kReplyWaitMs = 1000;

uint32_t* g_table = nullptr;
std::string g_error;

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

int32_t failWith(std::string message)
{
    g_error = std::move(message);
    return -1;
}

std::string sysError(const char* what, int err)
{
    return std::string(what) + ": " + std::strerror(err);
}

std::string pingGroupRange()
{
    std::ifstream in("/proc/sys/net/ipv4/ping_group_range");
    std::string low, high;
    if (!(in >> low >> high))
        return "unknown";
    return low + " " + high;
}

std::uint32_t tickCount()
{
    using namespace std::chrono;
    return static_cast<std::uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The identifier is the low 16 bits of the process ID, stored little-endian.
std::array<std::uint8_t, 2> processIdentifier()
{
    const auto pid = static_cast<std::uint32_t>(::getpid());
    return {static_cast<std::uint8_t>(pid), static_cast<std::uint8_t>(pid >> 8)};
}

// On a datagram socket the kernel writes the socket's bound port (as stored
// in sin_port) into the identifier field. Ask for our process identifier and
// take whatever the kernel gave when that one is in use.
bool bindIdentifier(int fd, std::array<std::uint8_t, 2>& identifier)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    std::memcpy(&addr.sin_port, identifier.data(), 2);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        addr.sin_port = 0;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
            return false;
    }
    socklen_t len = sizeof addr;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        return false;
    std::memcpy(identifier.data(), &addr.sin_port, 2);
    return true;
}

} // namespace

extern "C" int32_t pingbroadcast(uint32_t** table, int32_t* count)
{
    FreeIPTable();
    g_error.clear();
    if (!table || !count)
        return failWith("pingbroadcast needs places for the table and the count");

    bool datagram = true;
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd < 0) {
        const int dgramError = errno;
        datagram = false;
        fd = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
        if (fd < 0) {
            const int rawError = errno;
            if ((dgramError == EACCES || dgramError == EPERM) && (rawError == EPERM || rawError == EACCES))
                return failWith("broadcast ping is not allowed for this process: its group " +
                                std::to_string(::getgid()) + " is outside net.ipv4.ping_group_range (" +
                                pingGroupRange() +
                                ") and it lacks CAP_NET_RAW for a raw socket; widen the range "
                                "(sysctl net.ipv4.ping_group_range) or grant the program CAP_NET_RAW");
            return failWith(sysError("cannot open an ICMP socket", dgramError) + "; " +
                            sysError("raw socket", rawError));
        }
    }
    Fd socket(fd);

    timeval timeout{kReplyWaitMs / 1000, (kReplyWaitMs % 1000) * 1000};
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout) != 0 ||
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout) != 0)
        return failWith(sysError("cannot set the socket time-outs", errno));
    const int on = 1;
    if (::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0)
        return failWith(sysError("cannot allow broadcasts on the socket", errno));

    std::array<std::uint8_t, 2> identifier = processIdentifier();
    if (datagram && !bindIdentifier(fd, identifier))
        return failWith(sysError("cannot bind the ICMP socket", errno));

    const auto request = buildEchoRequest(identifier, tickCount());
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_BROADCAST);
    const ssize_t sent =
        ::sendto(fd, request.data(), request.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    if (sent != static_cast<ssize_t>(request.size()))
        return failWith(sysError("cannot send the echo request to 255.255.255.255", sent < 0 ? errno : EMSGSIZE));

    // The wait restarts with every reply to our request only, so unrelated
    // ICMP traffic seen by a raw socket cannot keep the call going for ever.
    std::vector<std::uint32_t> found;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReplyWaitMs);
    std::uint8_t buffer[1024];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd pfd{fd, POLLIN, 0};
        const int ready = ::poll(&pfd, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return failWith(sysError("waiting for echo replies failed", errno));
        if (ready == 0)
            break;
        sockaddr_in from{};
        socklen_t fromLen = sizeof from;
        const ssize_t n =
            ::recvfrom(fd, buffer, sizeof buffer, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &fromLen);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
                continue;
            return failWith(sysError("receiving echo replies failed", errno));
        }
        if (!isEchoReply(buffer, static_cast<std::size_t>(n), !datagram, identifier))
            continue;
        deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReplyWaitMs);
        if (std::find(found.begin(), found.end(), from.sin_addr.s_addr) == found.end())
            found.push_back(from.sin_addr.s_addr);
    }

    g_table = static_cast<uint32_t*>(std::malloc(std::max<std::size_t>(found.size(), 1) * sizeof(uint32_t)));
    if (!g_table)
        return failWith("out of memory for the address table");
    std::copy(found.begin(), found.end(), g_table);
    *table = g_table;
    *count = static_cast<int32_t>(found.size());
    return 0;
}

extern "C" int32_t FreeIPTable(void)
{
    std::free(g_table);
    g_table = nullptr;
    return 1;
}

extern "C" const char* pingbroadcastError(void)
{
    return g_error.c_str();
}
