/*
 * Wraps a blocking IPv4 stream socket: it connects by host name, sends whole byte arrays and does
 * single receives, with QVariant forms that convert by the type held. The methods share fd_, which
 * is -1 while there is no socket; sending and receiving then fail at once. Connect has to succeed
 * before data can flow, and after SckClose it can be called again, since it makes a new socket
 * when none is left.
 */
#include "channel/CSocket.h"

#include "channel/RemoteChannel.h"
#include "util/LittleEndian.h"

#include "mrv/platform/ComError.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <QtEndian>

#include <cerrno>
#include <cstring>

namespace mrv::brennix {
namespace {

// The first IPv4 address of a host name or dotted address; "" when none.
QString resolve(const QString& host)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    if (host.isEmpty() || ::getaddrinfo(host.toUtf8().constData(), nullptr, &hints, &result) != 0 || !result)
        return {};
    char text[INET_ADDRSTRLEN] = {};
    // The cast holds because the hints admit AF_INET results only.
    const auto* addr = reinterpret_cast<const sockaddr_in*>(result->ai_addr);
    ::inet_ntop(AF_INET, &addr->sin_addr, text, sizeof text);
    ::freeaddrinfo(result);
    return QString::fromLatin1(text);
}

} // namespace

CSocket::~CSocket() { SckClose(); }

std::int32_t CSocket::Connect()
{
    // A socket left from a call whose host name did not resolve is used again instead of opening a
    // second one.
    if (fd_ < 0) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0)
            return -1;
        // 10000 ms becomes 10 s and 0 microseconds. Without this limit a silent peer would block
        // recv indefinitely.
        timeval tv{kReceiveTimeoutMs / 1000, (kReceiveTimeoutMs % 1000) * 1000};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    }
    remoteHost_ = remoteHost_.trimmed();
    const QString address = resolve(remoteHost_);
    if (address.isEmpty())
        return -1;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    // The mask also accepts a port in signed 16-bit form: -25536 & 0xFFFF is 40000.
    sa.sin_port = htons(static_cast<std::uint16_t>(remotePort_ & 0xFFFF));
    ::inet_pton(AF_INET, address.toLatin1().constData(), &sa.sin_addr);
    int rc;
    do {
        rc = ::connect(fd_, reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        // A failed attempt leaves the socket unusable for another one.
        ::close(fd_);
        fd_ = -1;
        return -1;
    }
    state_ = 1;
    return 0;
}

std::int32_t CSocket::SckClose()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    state_ = 0;
    return 0;
}

std::int64_t CSocket::sendBytes(const QByteArray& bytes)
{
    if (fd_ < 0)
        return -1;
    qsizetype sent = 0;
    // send may take only part of the bytes, so each round goes on from the count already sent; an
    // interrupted call is simply repeated.
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns writing to a connection the peer has closed into an error return;
        // otherwise SIGPIPE would by default end the process.
        const ssize_t n = ::send(fd_, bytes.constData() + sent, static_cast<size_t>(bytes.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return -1;
        sent += n;
    }
    return sent;
}

QVariant CSocket::SendData(const QVariant& Data)
{
    QByteArray bytes;
    switch (Data.typeId()) {
    case QMetaType::Short:
        bytes = le::bytes<std::int16_t>(Data.value<short>());
        break;
    case QMetaType::Bool:
        // True goes out as -1, the bytes FF FF; GetData takes any nonzero 16-bit value as true.
        bytes = le::bytes<std::int16_t>(Data.toBool() ? -1 : 0);
        break;
    case QMetaType::Int:
        bytes = le::bytes<std::int32_t>(Data.toInt());
        break;
    case QMetaType::Float:
        bytes = le::bytes<float>(Data.toFloat());
        break;
    case QMetaType::Double:
        bytes = le::bytes<double>(Data.toDouble());
        break;
    case QMetaType::UChar:
        bytes = QByteArray(1, static_cast<char>(Data.value<uchar>()));
        break;
    case QMetaType::QString:
        bytes = toAnsi(Data.toString());
        break;
    case QMetaType::QByteArray:
        bytes = Data.toByteArray();
        break;
    default:
        throw mrv::platform::ComError(13, "Type mismatch");
    }
    if (bytes.isEmpty())
        return {};
    return QVariant(static_cast<int>(sendBytes(bytes)));
}

std::int32_t CSocket::receive(QByteArray& data, std::int32_t maxLen)
{
    if (fd_ < 0)
        return -1;
    const std::int32_t size = maxLen > 0 ? maxLen : kDefaultMaxLen;
    QByteArray buffer(size, Qt::Uninitialized);
    ssize_t n;
    do {
        n = ::recv(fd_, buffer.data(), static_cast<size_t>(size), 0);
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        return -1;
    // The peer has closed the connection. `data` keeps its old content here, as on an error, so
    // callers must test the count before using it.
    if (n == 0)
        return 0;
    buffer.truncate(n);
    data = buffer;
    return static_cast<std::int32_t>(n);
}

std::int32_t CSocket::GetData(QVariant& Data, std::int16_t, std::int32_t MaxLen)
{
    QByteArray bytes;
    const std::int32_t n = receive(bytes, MaxLen);
    if (n <= 0)
        return n;
    // Reads a number from the start of the received bytes, or gives the fallback when too few
    // came: 3 bytes for a 32-bit integer yield 0, while GetData still returns 3.
    auto read = [&bytes]<typename T>(T fallback) {
        if (bytes.size() < static_cast<qsizetype>(sizeof(T)))
            return fallback;
        return qFromLittleEndian<T>(bytes.constData());
    };
    switch (Data.typeId()) {
    case QMetaType::QByteArray:
        Data = bytes;
        break;
    case QMetaType::QString:
        Data = fromAnsi(bytes);
        break;
    case QMetaType::Short:
        Data = QVariant::fromValue<short>(read(std::int16_t{0}));
        break;
    case QMetaType::Bool:
        Data = read(std::int16_t{0}) != 0;
        break;
    case QMetaType::Int:
        Data = static_cast<int>(read(std::int32_t{0}));
        break;
    case QMetaType::Float:
        Data = read(0.0f);
        break;
    case QMetaType::Double:
        Data = read(0.0);
        break;
    case QMetaType::UChar:
        // Index 0 exists, because a count of 0 or less has already returned.
        Data = QVariant::fromValue<uchar>(static_cast<uchar>(bytes[0]));
        break;
    default:
        break;
    }
    return n;
}

} // namespace mrv::brennix
