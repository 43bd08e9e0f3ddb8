#include "CBroadcastMessenger.h"

#include <QMetaObject>
#include <QPointer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <syslog.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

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
    if (sendSocket_ >= 0) {
        ::shutdown(sendSocket_, SHUT_RDWR);
        ::close(sendSocket_);
    }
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
            const ssize_t n = ::recv(r->socket, buffer, sizeof buffer, MSG_DONTWAIT);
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
    if (sendSocket_ < 0) {
        sendSocket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        if (sendSocket_ >= 0 && ::setsockopt(sendSocket_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
            ::close(sendSocket_);
            sendSocket_ = -1;
        }
        if (sendSocket_ < 0) {
            debugOutput("broadcast messenger: cannot create the send socket");
            return -1;
        }
    }
    const QByteArray data = DataToSend.toByteArray();
    const qsizetype n = std::min<qsizetype>(data.size(), kMaxData);
    char datagram[4 + kMaxData];
    const auto type = static_cast<std::uint32_t>(MsgType);
    for (int i = 0; i < 4; ++i)
        datagram[i] = static_cast<char>(type >> (8 * i));
    std::memcpy(datagram + 4, data.constData(), static_cast<std::size_t>(n));
    const sockaddr_in to = broadcastAddress(port_);
    const ssize_t sent = ::sendto(sendSocket_, datagram, static_cast<std::size_t>(4 + n), 0,
                                  reinterpret_cast<const sockaddr*>(&to), sizeof to);
    return sent == 4 + n ? 0 : -1;
}

} // namespace mrv::sallowmere
