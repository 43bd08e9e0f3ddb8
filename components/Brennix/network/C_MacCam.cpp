#include "network/C_MacCam.h"

#include <QFile>
#include <QStringList>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace mrv::brennix {

namespace {
// The IPv4 address of a dotted text; false when it is none.
bool ipv4(const QString& text, in_addr& out)
{
    return ::inet_pton(AF_INET, text.trimmed().toLatin1().constData(), &out) == 1;
}
} // namespace

QByteArray C_MacCam::lookupArpTable(const QString& tableFile, const QString& address)
{
    QFile file(tableFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    in_addr wanted{};
    if (!ipv4(address, wanted))
        return {};
    file.readLine(); // heading
    while (!file.atEnd()) {
        // IP address, HW type, Flags, HW address, Mask, Device
        const QStringList f = QString::fromLatin1(file.readLine()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        in_addr entry{};
        if (f.size() < 4 || !ipv4(f[0], entry) || entry.s_addr != wanted.s_addr)
            continue;
        bool ok = false;
        // Flag 0x2 marks a complete entry; an incomplete one has no address yet.
        if ((f[2].toInt(&ok, 16) & 0x2) == 0 || !ok)
            return {};
        const QByteArray mac = QByteArray::fromHex(f[3].toLatin1().replace(':', QByteArray()));
        if (mac.size() != 6)
            return {};
        return mac + QByteArray(2, '\0');
    }
    return {};
}

QByteArray C_MacCam::GetMACAddrByIP(QString& address)
{
    if (Remote()) {
        const bool ok = SendCommand(21, address) == 0 && replyData().size() >= 6;
        return ok ? replyData() : QByteArray();
    }
    return lookupArpTable(QStringLiteral("/proc/net/arp"), address);
}

QString C_MacCam::GetMACAddrByIP2(const QString& address)
{
    if (Remote())
        return {};
    in_addr host{};
    if (!ipv4(address, host) || host.s_addr == 0)
        return {};
    // The kernel resolves the address when something is sent to it; one
    // datagram to the discard port starts the request.
    QByteArray mac = lookupArpTable(QStringLiteral("/proc/net/arp"), address);
    if (mac.isEmpty()) {
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd >= 0) {
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(9);
            to.sin_addr = host;
            const char byte = 0;
            ::sendto(fd, &byte, 1, MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&to), sizeof to);
            ::close(fd);
        }
        for (int i = 0; i < 20 && mac.isEmpty(); ++i) {
            QThread::msleep(50);
            mac = lookupArpTable(QStringLiteral("/proc/net/arp"), address);
        }
    }
    if (mac.size() < 6 || (mac[0] == 0 && mac[1] == 0 && mac[2] == 0 && mac[3] == 0))
        return {};
    QStringList parts;
    for (int i = 0; i < 6; ++i)
        parts << QStringLiteral("%1").arg(static_cast<unsigned char>(mac[i]), 2, 16, QLatin1Char('0')).toUpper();
    return parts.join(QLatin1Char(':'));
}

} // namespace mrv::brennix
