// mrvipassign: the privileged half of the address assignment for
// factory-new cameras. The operator client never runs privileged; it starts
// this small helper, which the install step gives the file capabilities
// cap_net_admin (the static neighbour entry), cap_net_raw (ICMP echo, binding
// to one interface) and cap_net_bind_service (UDP port 67). It links nothing
// shared of the suite's, takes only what its arguments say and checks them
// before it touches the network.
//
//   mrvipassign listen --iface IF
//       Lists the address requests (BOOTP/DHCP) arriving on UDP port 67 of
//       IF: "listening=IF" once bound, then one line per request,
//       "mac=00-40-8C-12-34-56 src=A.B.C.D", at most 256 different devices.
//       Runs until SIGTERM, SIGINT or the end of the program that started it.
//
//   mrvipassign assign --iface IF --mac MAC --ip IP
//       Gives IP to the device MAC on IF's network: a probe echo (2 s) makes
//       sure no one has the address; a permanent neighbour entry IP -> MAC
//       lets up to six echo requests of 408 "E" bytes (TTL 255, 3 s each)
//       reach the device, which takes the address from them; the entry is
//       removed again on every path, a SIGTERM included. Lines "progress=N"
//       (1 to 6) and "result=1066" (the address answered the probe),
//       "result=1067" (the device answers on it) or "result=1071" (no answer).
//
// Exit codes: 0 done (assign: the device answered), 1 the address was in use
// or not taken, 2 bad arguments, 3 a system call failed, 4 stopped by a
// signal. Errors are one line on stderr.
#include "EchoPacket.h"
#include "mrv/bootp/BootpRequest.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/neighbour.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

enum Exit { kDone = 0, kNotTaken = 1, kBadArguments = 2, kSystemFailure = 3, kStopped = 4 };

constexpr std::uint16_t kBootpServerPort = 67;
// What gives the helper its capabilities, as the README's step says.
constexpr const char* kInstallStep = "as root, run scripts/install-capabilities.sh on the folder of the programs";
constexpr std::size_t kMaxDevices = 256;
constexpr int kProbeWaitMs = 2000;
constexpr int kAttemptWaitMs = 3000;
constexpr int kAttempts = 6;
constexpr std::size_t kEchoDataBytes = 408;

struct Failure {
    Exit code;
};

[[noreturn]] void fail(Exit code, const std::string& message)
{
    std::fprintf(stderr, "mrvipassign: %s\n", message.c_str());
    throw Failure{code};
}

std::string sysError(const std::string& what, int err = errno) { return what + ": " + std::strerror(err); }

void say(const std::string& line)
{
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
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

std::string ipText(in_addr_t networkOrder)
{
    char text[INET_ADDRSTRLEN] = {};
    in_addr a{};
    a.s_addr = networkOrder;
    ::inet_ntop(AF_INET, &a, text, sizeof text);
    return text;
}

// The stop signals arrive as readable data on a descriptor that every wait
// polls, never as handlers: a stop can then only end a wait, and whatever the
// helper set up is undone on the ordinary way out. The helper also stops
// when the program that started it ends, so a crashed client leaves no
// helper behind.
class StopSignals {
public:
    StopSignals()
    {
        sigset_t set;
        sigemptyset(&set);
        for (int s : {SIGTERM, SIGINT, SIGHUP})
            sigaddset(&set, s);
        if (::sigprocmask(SIG_BLOCK, &set, nullptr) != 0)
            fail(kSystemFailure, sysError("cannot block the stop signals"));
        fd_ = ::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
        if (fd_ < 0)
            fail(kSystemFailure, sysError("cannot watch the stop signals"));
        std::signal(SIGPIPE, SIG_IGN);
        const pid_t parent = ::getppid();
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent)
            ::raise(SIGTERM); // the starter ended before the request took hold
    }
    ~StopSignals() { ::close(fd_); }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;
    int fd() const { return fd_; }

private:
    int fd_ = -1;
};

// Waits until `fd` is readable or `timeoutMs` has passed (-1: no limit);
// false on the time-out. A stop signal throws kStopped.
bool waitReadable(int fd, const StopSignals& stop, int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int wait = -1;
        if (timeoutMs >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                return false;
            wait = static_cast<int>(left);
        }
        pollfd p[2] = {{fd, POLLIN, 0}, {stop.fd(), POLLIN, 0}};
        const int n = ::poll(p, 2, wait);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            fail(kSystemFailure, sysError("waiting failed"));
        if (p[1].revents)
            throw Failure{kStopped};
        if (p[0].revents)
            return true;
    }
}

struct Interface {
    std::string name;
    unsigned index = 0;
    std::optional<in_addr_t> address; // network byte order, the first IPv4 address
    in_addr_t mask = 0;
};

Interface findInterface(const std::string& name)
{
    if (name.empty() || name.size() >= IFNAMSIZ)
        fail(kBadArguments, "--iface needs the name of a network interface");
    Interface iface;
    iface.name = name;
    iface.index = ::if_nametoindex(name.c_str());
    if (iface.index == 0)
        fail(kBadArguments, "no network interface " + name);
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        fail(kSystemFailure, sysError("cannot read the interfaces' addresses"));
    for (ifaddrs* i = list; i; i = i->ifa_next)
        if (i->ifa_addr && i->ifa_netmask && i->ifa_addr->sa_family == AF_INET && name == i->ifa_name) {
            iface.address = reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr;
            iface.mask = reinterpret_cast<const sockaddr_in*>(i->ifa_netmask)->sin_addr.s_addr;
            break;
        }
    ::freeifaddrs(list);
    return iface;
}

void bindToInterface(int fd, const Interface& iface)
{
    if (::setsockopt(fd, SOL_SOCKET, SO_BINDTODEVICE, iface.name.c_str(),
                     static_cast<socklen_t>(iface.name.size() + 1)) != 0)
        fail(kSystemFailure, sysError("cannot bind to interface " + iface.name +
                                      (errno == EPERM ? " (the helper needs cap_net_raw)" : "")));
}

int listen(const Interface& iface)
{
    StopSignals stop;
    Fd socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (socket.get() < 0)
        fail(kSystemFailure, sysError("cannot open a UDP socket"));
    bindToInterface(socket.get(), iface);
    const int on = 1;
    if (::setsockopt(socket.get(), SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0)
        fail(kSystemFailure, sysError("cannot allow broadcasts"));
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(kBootpServerPort);
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        const int err = errno;
        std::string why = sysError("cannot bind UDP port 67 on " + iface.name, err);
        if (err == EACCES)
            why += std::string(" (the helper needs cap_net_bind_service: ") + kInstallStep + ")";
        else if (err == EADDRINUSE)
            why += " (another program, a DHCP server perhaps, holds the port)";
        fail(kSystemFailure, why);
    }
    say("listening=" + iface.name);

    std::set<std::string> seen;
    std::uint8_t buffer[mrv::bootp::kMaxDatagram];
    for (;;) {
        try {
            waitReadable(socket.get(), stop, -1);
        } catch (const Failure& f) {
            if (f.code == kStopped)
                return kDone; // the listener's ordinary end
            throw;
        }
        sockaddr_in from{};
        socklen_t fromLen = sizeof from;
        const ssize_t n = ::recvfrom(socket.get(), buffer, sizeof buffer, MSG_DONTWAIT,
                                     reinterpret_cast<sockaddr*>(&from), &fromLen);
        if (n < 0)
            continue; // a datagram that cannot be read is ignored
        const auto request = mrv::bootp::parseRequest(buffer, static_cast<std::size_t>(n));
        if (!request)
            continue;
        if (!seen.count(request->hardwareAddress)) {
            if (seen.size() >= kMaxDevices)
                continue;
            seen.insert(request->hardwareAddress);
        }
        say("mac=" + request->hardwareAddress + " src=" + ipText(from.sin_addr.s_addr));
    }
}

// ---- neighbour table (netlink) ----

class Netlink {
public:
    Netlink() : fd_(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE))
    {
        if (fd_.get() < 0)
            fail(kSystemFailure, sysError("cannot open a netlink socket"));
    }

    // Sends one request and reads its answers up to the acknowledgement or
    // the end of a dump; `onMessage` sees each answer. 0 or the error number
    // the kernel answered.
    template <typename F>
    int request(nlmsghdr* message, F onMessage)
    {
        message->nlmsg_seq = ++sequence_;
        sockaddr_nl kernel{};
        kernel.nl_family = AF_NETLINK;
        if (::sendto(fd_.get(), message, message->nlmsg_len, 0, reinterpret_cast<const sockaddr*>(&kernel),
                     sizeof kernel) < 0)
            return errno;
        std::vector<char> buffer(32768);
        for (;;) {
            const ssize_t n = ::recv(fd_.get(), buffer.data(), buffer.size(), 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return errno;
            int left = static_cast<int>(n);
            for (auto* h = reinterpret_cast<nlmsghdr*>(buffer.data()); NLMSG_OK(h, left); h = NLMSG_NEXT(h, left)) {
                if (h->nlmsg_seq != sequence_)
                    continue;
                if (h->nlmsg_type == NLMSG_DONE)
                    return 0;
                if (h->nlmsg_type == NLMSG_ERROR) {
                    const auto* e = static_cast<const nlmsgerr*>(NLMSG_DATA(h));
                    return -e->error;
                }
                onMessage(h);
            }
        }
    }

private:
    Fd fd_;
    std::uint32_t sequence_ = 0;
};

struct NeighbourMessage {
    nlmsghdr header;
    ndmsg neighbour;
    char attributes[64];
};

void addAttribute(NeighbourMessage& m, unsigned short type, const void* data, std::size_t size)
{
    auto* a = reinterpret_cast<rtattr*>(reinterpret_cast<char*>(&m) + NLMSG_ALIGN(m.header.nlmsg_len));
    a->rta_type = type;
    a->rta_len = static_cast<unsigned short>(RTA_LENGTH(size));
    std::memcpy(RTA_DATA(a), data, size);
    m.header.nlmsg_len = NLMSG_ALIGN(m.header.nlmsg_len) + RTA_ALIGN(a->rta_len);
}

NeighbourMessage neighbourMessage(unsigned short type, unsigned short flags, const Interface& iface)
{
    NeighbourMessage m{};
    m.header.nlmsg_len = NLMSG_LENGTH(sizeof(ndmsg));
    m.header.nlmsg_type = type;
    m.header.nlmsg_flags = static_cast<unsigned short>(NLM_F_REQUEST | flags);
    m.neighbour.ndm_family = AF_INET;
    m.neighbour.ndm_ifindex = static_cast<int>(iface.index);
    return m;
}

bool permanentEntryExists(Netlink& netlink, const Interface& iface, in_addr_t ip)
{
    NeighbourMessage m = neighbourMessage(RTM_GETNEIGH, NLM_F_DUMP, iface);
    bool found = false;
    const int err = netlink.request(&m.header, [&](const nlmsghdr* h) {
        if (h->nlmsg_type != RTM_NEWNEIGH)
            return;
        const auto* n = static_cast<const ndmsg*>(NLMSG_DATA(h));
        if (n->ndm_ifindex != static_cast<int>(iface.index) || !(n->ndm_state & NUD_PERMANENT))
            return;
        int left = static_cast<int>(RTM_PAYLOAD(h));
        for (auto* a = RTM_RTA(n); RTA_OK(a, left); a = RTA_NEXT(a, left))
            if (a->rta_type == NDA_DST && RTA_PAYLOAD(a) == sizeof ip && std::memcmp(RTA_DATA(a), &ip, sizeof ip) == 0)
                found = true;
    });
    if (err)
        fail(kSystemFailure, sysError("cannot read the neighbour table", err));
    return found;
}

// The permanent neighbour entry IP -> MAC on the interface, for as long as
// the object lives: it goes again on every way out of the assignment.
class StaticNeighbour {
public:
    StaticNeighbour(Netlink& netlink, const Interface& iface, in_addr_t ip, const std::array<std::uint8_t, 6>& mac)
        : netlink_(netlink), iface_(iface), ip_(ip)
    {
        NeighbourMessage m = neighbourMessage(RTM_NEWNEIGH, NLM_F_CREATE | NLM_F_REPLACE | NLM_F_ACK, iface);
        m.neighbour.ndm_state = NUD_PERMANENT;
        addAttribute(m, NDA_DST, &ip, sizeof ip);
        addAttribute(m, NDA_LLADDR, mac.data(), mac.size());
        const int err = netlink.request(&m.header, [](const nlmsghdr*) {});
        if (err)
            fail(kSystemFailure, sysError("cannot add the neighbour entry " + ipText(ip) + " on " + iface.name, err) +
                                     (err == EPERM ? std::string(" (the helper needs cap_net_admin: ") + kInstallStep + ")"
                                                   : std::string()));
    }
    ~StaticNeighbour()
    {
        NeighbourMessage m = neighbourMessage(RTM_DELNEIGH, NLM_F_ACK, iface_);
        addAttribute(m, NDA_DST, &ip_, sizeof ip_);
        if (const int err = netlink_.request(&m.header, [](const nlmsghdr*) {}))
            std::fprintf(stderr, "mrvipassign: %s\n",
                         sysError("cannot remove the neighbour entry " + ipText(ip_) + " on " + iface_.name, err).c_str());
    }
    StaticNeighbour(const StaticNeighbour&) = delete;
    StaticNeighbour& operator=(const StaticNeighbour&) = delete;

private:
    Netlink& netlink_;
    const Interface& iface_;
    in_addr_t ip_;
};

// ---- ICMP echo ----

class Echo {
public:
    Echo(const Interface& iface, in_addr_t target) : target_(target)
    {
        int fd = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
        if (fd < 0) {
            const int rawError = errno;
            fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
            if (fd < 0)
                fail(kSystemFailure, sysError("cannot open an ICMP socket (the helper needs cap_net_raw)", rawError));
            datagram_ = true;
        }
        fd_ = fd;
        bindToInterface(fd_, iface);
        const auto pid = static_cast<std::uint32_t>(::getpid());
        identifier_ = {static_cast<std::uint8_t>(pid), static_cast<std::uint8_t>(pid >> 8)};
        if (datagram_) {
            // The kernel puts the socket's bound "port" into the identifier.
            sockaddr_in addr{};
            addr.sin_family = AF_INET;
            socklen_t len = sizeof addr;
            if (::bind(fd_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
                ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
                fail(kSystemFailure, sysError("cannot bind the ICMP socket"));
            std::memcpy(identifier_.data(), &addr.sin_port, 2);
        }
    }
    ~Echo() { ::close(fd_); }
    Echo(const Echo&) = delete;
    Echo& operator=(const Echo&) = delete;

    // One echo request of `dataBytes` "E" bytes with the time to live given
    // (0: the system's); true when the target answered within `waitMs`.
    bool ask(std::size_t dataBytes, int ttl, int waitMs, const StopSignals& stop)
    {
        if (ttl > 0 && ::setsockopt(fd_, IPPROTO_IP, IP_TTL, &ttl, sizeof ttl) != 0)
            fail(kSystemFailure, sysError("cannot set the time to live"));
        const auto request = wyq11::detail::buildFilledEchoRequest(identifier_, dataBytes);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = target_;
        if (::sendto(fd_, request.data(), request.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) < 0 &&
            errno != EHOSTUNREACH && errno != ENETUNREACH)
            fail(kSystemFailure, sysError("cannot send an echo request to " + ipText(target_)));
        using Clock = std::chrono::steady_clock;
        const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
        std::vector<std::uint8_t> buffer(2048);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0 || !waitReadable(fd_, stop, static_cast<int>(left)))
                return false;
            sockaddr_in from{};
            socklen_t fromLen = sizeof from;
            const ssize_t n = ::recvfrom(fd_, buffer.data(), buffer.size(), MSG_DONTWAIT,
                                         reinterpret_cast<sockaddr*>(&from), &fromLen);
            if (n < 0)
                continue;
            if (from.sin_addr.s_addr == target_ &&
                wyq11::detail::isEchoReply(buffer.data(), static_cast<std::size_t>(n), !datagram_, identifier_))
                return true;
        }
    }

private:
    int fd_ = -1;
    bool datagram_ = false;
    in_addr_t target_;
    std::array<std::uint8_t, 2> identifier_{};
};

// Refuses any address a device on the interface's network cannot take.
void checkTarget(in_addr_t ip, const Interface& iface)
{
    const std::uint32_t host = ntohl(ip);
    const std::string text = ipText(ip);
    if (host == INADDR_ANY || host == INADDR_BROADCAST)
        fail(kBadArguments, text + " cannot be given to a device");
    if (IN_MULTICAST(host))
        fail(kBadArguments, text + " is a multicast address");
    if ((host >> 24) == IN_LOOPBACKNET)
        fail(kBadArguments, text + " is a loopback address");
    if (!iface.address)
        fail(kBadArguments, iface.name + " has no IPv4 address: the device's address must lie in its network");
    const std::uint32_t mask = ntohl(iface.mask);
    const std::uint32_t own = ntohl(*iface.address);
    if ((host & mask) != (own & mask))
        fail(kBadArguments, text + " is outside the network of " + iface.name + " (" + ipText(htonl(own & mask)) +
                                "/" + std::to_string(__builtin_popcount(mask)) + ")");
    // Networks of two or one addresses have no network and broadcast address.
    if (__builtin_popcount(mask) <= 30 && ((host & ~mask) == 0 || (host | mask) == 0xFFFFFFFFu))
        fail(kBadArguments, text + " is the network or broadcast address of " + iface.name);
}

int assign(const Interface& iface, const std::string& macText, const std::string& ipArg)
{
    const auto mac = mrv::bootp::parseEthernetAddress(macText);
    if (!mac)
        fail(kBadArguments, "--mac needs six hexadecimal pairs such as 00-40-8C-12-34-56, not \"" + macText + "\"");
    in_addr ip{};
    if (::inet_pton(AF_INET, ipArg.c_str(), &ip) != 1)
        fail(kBadArguments, "--ip needs an IPv4 address such as 192.168.1.20, not \"" + ipArg + "\"");
    checkTarget(ip.s_addr, iface);

    StopSignals stop;
    Netlink netlink;
    if (permanentEntryExists(netlink, iface, ip.s_addr))
        fail(kSystemFailure, "a permanent neighbour entry for " + ipText(ip.s_addr) + " exists on " + iface.name +
                                 " already; it is left as it is");
    Echo echo(iface, ip.s_addr);
    if (echo.ask(kEchoDataBytes, 0, kProbeWaitMs, stop)) {
        say("result=1066");
        return kNotTaken;
    }
    say("progress=1");
    bool answered = false;
    {
        StaticNeighbour entry(netlink, iface, ip.s_addr, *mac);
        for (int attempt = 0; attempt < kAttempts && !answered; ++attempt) {
            answered = echo.ask(kEchoDataBytes, 255, kAttemptWaitMs, stop);
            if (!answered)
                say("progress=" + std::to_string(attempt + 1));
        }
        say("progress=6");
    }
    say(answered ? "result=1067" : "result=1071");
    return answered ? kDone : kNotTaken;
}

int usage()
{
    std::fputs("usage: mrvipassign listen --iface IF\n"
               "       mrvipassign assign --iface IF --mac 00-40-8C-12-34-56 --ip A.B.C.D\n",
               stderr);
    return kBadArguments;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return usage();
    const std::string verb = argv[1];
    std::string iface, mac, ip;
    for (int i = 2; i < argc; i += 2) {
        const std::string key = argv[i];
        if (i + 1 >= argc)
            return usage();
        std::string* slot = key == "--iface" ? &iface : key == "--mac" ? &mac : key == "--ip" ? &ip : nullptr;
        if (!slot || (verb == "listen" && slot != &iface) || !slot->empty())
            return usage();
        *slot = argv[i + 1];
    }
    try {
        if (verb == "listen" && !iface.empty())
            return listen(findInterface(iface));
        if (verb == "assign" && !iface.empty() && !mac.empty() && !ip.empty())
            return assign(findInterface(iface), mac, ip);
        return usage();
    } catch (const Failure& f) {
        return f.code;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mrvipassign: %s\n", e.what());
        return kSystemFailure;
    }
}
