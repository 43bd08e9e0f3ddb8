#include "mrvclient/SckWndMdl.h"

#include "mrv/platform/Registry.h"

#include <QNetworkDatagram>
#include <QTreeWidget>
#include <QUdpSocket>
#include <QWidget>

namespace mrv::client {

namespace modWinSockets {
std::int16_t StartWinsock() { return -1; }
void EndWinsock() {}
} // namespace modWinSockets

namespace SckWndMdl {
namespace {
constexpr int kHeadBytes = 301;
constexpr int kHardwareField = 16;
constexpr int kTagRole = Qt::UserRole;
} // namespace

quint16 BootpPort()
{
    const mrv::platform::Registry registry;
    const auto value = registry.readDword(mrv::platform::kSuiteKey, "BootpPort");
    if (!value || *value == 0 || *value > 65535)
        return 67;
    return static_cast<quint16>(*value);
}

BootpRequest ParseRequest(const QByteArray& datagram)
{
    QByteArray head = datagram.left(kHeadBytes);
    head.append(QByteArray(kHeadBytes - head.size(), '\0'));
    auto byte = [&](int i) { return static_cast<std::uint8_t>(head[i]); };
    BootpRequest r;
    // A length byte above the field's 16 bytes would read past the field:
    // the address is cut to the field.
    const int h = std::min<int>(byte(2), kHardwareField);
    QStringList parts;
    for (int i = 0; i < h; ++i)
        parts << QStringLiteral("%1").arg(byte(28 + i), 2, 16, QLatin1Char('0')).toUpper();
    r.hardwareAddress = parts.join(QLatin1Char('-'));
    r.transactionId = std::uint32_t(byte(4)) | std::uint32_t(byte(5)) << 8 | std::uint32_t(byte(6)) << 16 |
                      std::uint32_t(byte(7)) << 24;
    return r;
}

QString AddrToText(const QHostAddress& address)
{
    bool ok = false;
    const quint32 v4 = address.toIPv4Address(&ok);
    return ok ? QHostAddress(v4).toString() : address.toString();
}

void AddRequest(QTreeWidget* lvwCams, const BootpRequest& request, const QHostAddress& sender, QWidget* txtIp,
                QWidget* cmdInstall)
{
    if (!lvwCams)
        return;
    const QString from = AddrToText(sender);
    for (int i = 0; i < lvwCams->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = lvwCams->topLevelItem(i);
        if (row->text(1) == request.hardwareAddress) {
            row->setText(2, from);
            row->setData(0, kTagRole, request.transactionId);
            return;
        }
    }
    auto* row = new QTreeWidgetItem(lvwCams);
    row->setText(1, request.hardwareAddress);
    row->setText(2, from);
    row->setData(0, kTagRole, request.transactionId);
    if (txtIp)
        txtIp->setEnabled(true);
    if (cmdInstall)
        cmdInstall->setEnabled(true);
}

Receiver::Receiver(QTreeWidget* lvwCams, QWidget* txtIp, QWidget* cmdInstall, QObject* parent)
    : QObject(parent), lvwCams_(lvwCams), txtIp_(txtIp), cmdInstall_(cmdInstall)
{
}

Receiver::~Receiver() = default;

bool Receiver::Bind(const QHostAddress& local, quint16 port, QString* error)
{
    auto socket = std::make_unique<QUdpSocket>();
    if (!socket->bind(local, port, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint)) {
        if (error) {
            *error = QStringLiteral("Network error %1: %2").arg(int(socket->error())).arg(socket->errorString());
            if (port < 1024)
                *error += QStringLiteral(" (port %1 needs the capability CAP_NET_BIND_SERVICE: "
                                         "setcap cap_net_bind_service=+ep on the program, or set the registry "
                                         "value BootpPort to a port above 1023)")
                              .arg(port);
        }
        return false;
    }
    connect(socket.get(), &QUdpSocket::readyRead, this, &Receiver::readPending);
    socket_ = std::move(socket);
    return true;
}

quint16 Receiver::localPort() const { return socket_ ? socket_->localPort() : 0; }

void Receiver::readPending()
{
    while (socket_ && socket_->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket_->receiveDatagram(1024);
        if (!datagram.isValid())
            continue; // a receive error drops the datagram
        const BootpRequest request = ParseRequest(datagram.data());
        AddRequest(lvwCams_, request, datagram.senderAddress(), txtIp_, cmdInstall_);
        emit requestListed(request.hardwareAddress);
    }
}

} // namespace SckWndMdl
} // namespace mrv::client
