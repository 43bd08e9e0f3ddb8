#include "CBroadcastMessenger.h"

#include <QMetaObject>
#include <QPointer>

#include <arpa/inet.h>
#include <grp.h>
#include <pwd.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

namespace mrv::sallowmere {

namespace {

constexpr in_addr_t kLoopbackBroadcast = 0x7FFFFFFF; // 127.255.255.255, host order

sockaddr_in broadcastAddress(int port)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(kLoopbackBroadcast);
    return addr;
}

void debugOutput(const char* what)
{
    syslog(LOG_DEBUG, "%s: %s", what, std::strerror(errno));
}

// The users whose messages count: this process's user, root, and the members
// of this process's group (the suite's programs run as its user or in its
// group).
bool trustedUser(uid_t uid)
{
    if (uid == ::geteuid() || uid == 0)
        return true;
    std::vector<char> buffer(16384);
    passwd pw{};
    passwd* found = nullptr;
    if (::getpwuid_r(uid, &pw, buffer.data(), buffer.size(), &found) != 0 || !found)
        return false;
    const gid_t group = ::getegid();
    int count = 64;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    if (::getgrouplist(pw.pw_name, pw.pw_gid, groups.data(), &count) < 0) {
        groups.resize(static_cast<std::size_t>(count));
        if (::getgrouplist(pw.pw_name, pw.pw_gid, groups.data(), &count) < 0)
            return false;
    }
    groups.resize(static_cast<std::size_t>(count));
    return std::find(groups.begin(), groups.end(), group) != groups.end();
}

// Whether a datagram came from one of the suite's programs: every UDP socket
// of the machine on the sender's port must belong to a trusted user (a socket
// of another user could share the port by address reuse), and there must be
// one. The kernel's socket tables give each socket's owner.
bool trustedSender(const sockaddr_in& from)
{
    const unsigned port = ntohs(from.sin_port);
    bool found = false;
    for (const char* table : {"/proc/net/udp", "/proc/net/udp6"}) {
        FILE* f = std::fopen(table, "re");
        if (!f)
            continue;
        char line[512];
        bool header = true;
        while (std::fgets(line, sizeof line, f)) {
            if (header) {
                header = false;
                continue;
            }
            // "sl local_address rem_address st tx:rx tr:when retrnsmt uid ..."
            char local[64];
            unsigned long uid = 0;
            if (std::sscanf(line, " %*s %63s %*s %*s %*s %*s %*s %lu", local, &uid) != 2)
                continue;
            const char* colon = std::strrchr(local, ':');
            if (!colon || std::strtoul(colon + 1, nullptr, 16) != port)
                continue;
            // An IPv6 socket sends IPv4 only when bound to "::" or to an
            // IPv4-mapped address.
            const std::string_view address(local, static_cast<std::size_t>(colon - local));
            if (address.size() == 32 && address != std::string_view("00000000000000000000000000000000") &&
                !address.starts_with("0000000000000000FFFF0000"))
                continue;
            found = true;
            if (!trustedUser(static_cast<uid_t>(uid))) {
                std::fclose(f);
                return false;
            }
        }
        std::fclose(f);
    }
    return found;
}

// One send socket per process, open while the process lives: receivers find
// its owner while they check a message, even when the sending object is gone.
int processSendSocket()
{
    static const int fd = [] {
        const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        if (s >= 0 && ::setsockopt(s, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
            ::close(s);
            return -1;
        }
        return s;
    }();
    return fd;
}

} // namespace

// One registration: its socket, the thread reading it, and the hand-over of a
// message to the creating thread. Shared with the queued call that raises
// the event, so neither side can outlive the state it waits on.
struct CBroadcastMessenger::Receiver {
    int type = -1;
    int socket = -1;
    int wake = -1; // eventfd: ends the thread's wait for datagrams
    std::thread thread;

    std::mutex lock;
    std::condition_variable handled;
    bool stop = false;
    quint64 handledSequence = 0;

    ~Receiver()
    {
        if (socket >= 0)
            ::close(socket);
        if (wake >= 0)
            ::close(wake);
    }
};

CBroadcastMessenger::CBroadcastMessenger(QObject* parent) : QObject(parent) {}

CBroadcastMessenger::~CBroadcastMessenger()
{
    UnregisterForMessages();
}

int CBroadcastMessenger::Port() const
{
    return port_;
}

void CBroadcastMessenger::setPort(int port)
{
    port_ = port;
}

void CBroadcastMessenger::RegisterForMessageType(int MsgType)
{
    UnregisterForMessages();
    auto r = std::make_shared<Receiver>();
    r->type = MsgType;
    receiver_ = r;

    r->socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    r->wake = ::eventfd(0, EFD_CLOEXEC);
    if (r->socket < 0 || r->wake < 0) {
        debugOutput("broadcast messenger: cannot create the receive socket");
        return;
    }
    const int on = 1;
    const sockaddr_in addr = broadcastAddress(port_);
    if (::setsockopt(r->socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        ::bind(r->socket, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        debugOutput("broadcast messenger: cannot bind the receive socket");
        ::close(r->socket);
        r->socket = -1;
        return;
    }

    r->thread = std::thread([this, r] {
        char buffer[4 + kMaxData];
        quint64 sequence = 0;
        for (;;) {
            pollfd fds[2] = {{r->socket, POLLIN, 0}, {r->wake, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                debugOutput("broadcast messenger: waiting for datagrams failed");
                return;
            }
            if (fds[1].revents != 0)
                return;
            sockaddr_in from{};
            socklen_t fromLength = sizeof from;
            const ssize_t n = ::recvfrom(r->socket, buffer, sizeof buffer, MSG_DONTWAIT,
                                         reinterpret_cast<sockaddr*>(&from), &fromLength);
            if (n < 0) {
                if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
                    continue;
                debugOutput("broadcast messenger: receiving failed");
                return;
            }
            // Shorter datagrams (empty ones included) carry no type; they must
            // not end reception for everybody else.
            if (n < 4)
                continue;
            const auto* b = reinterpret_cast<const unsigned char*>(buffer);
            const auto type = static_cast<std::int32_t>(static_cast<std::uint32_t>(b[0]) | b[1] << 8 | b[2] << 16 |
                                                        static_cast<std::uint32_t>(b[3]) << 24);
            if (type != r->type)
                continue;
            // Any process of the machine can send to the port: only the
            // suite's own programs are listened to.
            if (!trustedSender(from)) {
                syslog(LOG_DEBUG, "broadcast messenger: message of type %d from port %u of another user dropped",
                       type, static_cast<unsigned>(ntohs(from.sin_port)));
                continue;
            }
            // This thread only reads `this` to post the call; the object
            // joins this thread before it goes.
            deliver(r, ++sequence, type, QByteArray(buffer + 4, static_cast<qsizetype>(n - 4)));
            std::unique_lock lk(r->lock);
            r->handled.wait(lk, [&] { return r->stop || r->handledSequence >= sequence; });
            if (r->stop)
                return;
        }
    });
}

void CBroadcastMessenger::deliver(const std::shared_ptr<Receiver>& receiver, quint64 sequence, int type,
                                  const QByteArray& data)
{
    // Runs on the creating thread. A message that arrives there after its
    // registration was replaced or ended is dropped; the object may also be
    // deleted by a slot, hence the guard.
    QMetaObject::invokeMethod(
        this,
        [self = QPointer<CBroadcastMessenger>(this), receiver, sequence, type, data] {
            if (self && self->receiver_ == receiver)
                emit self->OnMessageReceived(type, data);
            {
                std::lock_guard lk(receiver->lock);
                receiver->handledSequence = sequence;
            }
            receiver->handled.notify_all();
        },
        Qt::QueuedConnection);
}

void CBroadcastMessenger::UnregisterForMessages()
{
    std::shared_ptr<Receiver> r = std::move(receiver_);
    receiver_.reset();
    if (!r)
        return;
    {
        std::lock_guard lk(r->lock);
        r->stop = true;
    }
    r->handled.notify_all();
    if (r->wake >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(r->wake, &one, sizeof one);
    }
    if (r->thread.joinable())
        r->thread.join();
    if (r->socket >= 0) {
        ::shutdown(r->socket, SHUT_RDWR);
        ::close(r->socket);
        r->socket = -1;
    }
}

int CBroadcastMessenger::SendBroadcastMessage(int MsgType, const QVariant& DataToSend)
{
    if (DataToSend.typeId() != QMetaType::QByteArray)
        return -1;
    const int sendSocket = processSendSocket();
    if (sendSocket < 0) {
        debugOutput("broadcast messenger: cannot create the send socket");
        return -1;
    }
    const QByteArray data = DataToSend.toByteArray();
    const qsizetype n = std::min<qsizetype>(data.size(), kMaxData);
    char datagram[4 + kMaxData];
    const auto type = static_cast<std::uint32_t>(MsgType);
    for (int i = 0; i < 4; ++i)
        datagram[i] = static_cast<char>(type >> (8 * i));
    std::memcpy(datagram + 4, data.constData(), static_cast<std::size_t>(n));
    const sockaddr_in to = broadcastAddress(port_);
    const ssize_t sent = ::sendto(sendSocket, datagram, static_cast<std::size_t>(4 + n), 0,
                                  reinterpret_cast<const sockaddr*>(&to), sizeof to);
    return sent == 4 + n ? 0 : -1;
}

} // namespace mrv::sallowmere
