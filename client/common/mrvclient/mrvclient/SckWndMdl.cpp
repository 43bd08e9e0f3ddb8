#include "mrvclient/SckWndMdl.h"

#include "mrv/bootp/BootpRequest.h"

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
constexpr int kTagRole = Qt::UserRole;
} // namespace

std::optional<BootpRequest> ParseRequest(const QByteArray& datagram)
{
    const auto parsed = mrv::bootp::parseRequest(reinterpret_cast<const std::uint8_t*>(datagram.constData()),
                                                  static_cast<std::size_t>(datagram.size()));
    if (!parsed)
        return std::nullopt;
    return BootpRequest{QString::fromStdString(parsed->hardwareAddress), parsed->transactionId};
}

QString AddrToText(const QHostAddress& address)
{
    bool ok = false;
    const quint32 v4 = address.toIPv4Address(&ok);
    return ok ? QHostAddress(v4).toString() : address.toString();
}

bool AddRequest(QTreeWidget* lvwCams, const BootpRequest& request, const QHostAddress& sender, QWidget* txtIp,
                QWidget* cmdInstall)
{
    if (!lvwCams)
        return false;
    const QString from = AddrToText(sender);
    for (int i = 0; i < lvwCams->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = lvwCams->topLevelItem(i);
        if (row->text(1) == request.hardwareAddress) {
            row->setText(2, from);
            row->setData(0, kTagRole, request.transactionId);
            return true;
        }
    }
    if (lvwCams->topLevelItemCount() >= kMaxListedDevices)
        return false;
    auto* row = new QTreeWidgetItem(lvwCams);
    row->setText(1, request.hardwareAddress);
    row->setText(2, from);
    row->setData(0, kTagRole, request.transactionId);
    if (txtIp)
        txtIp->setEnabled(true);
    if (cmdInstall)
        cmdInstall->setEnabled(true);
    return true;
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
            // The client never runs privileged: the address requests of new
            // cameras reach it through the helper that holds the capability.
            if (port > 0 && port < 1024)
                *error += QStringLiteral(" (port %1 needs CAP_NET_BIND_SERVICE, which the client never holds: the "
                                         "address assignment receives the requests through mrvipassign; as root, "
                                         "run scripts/install-capabilities.sh on the folder of the programs)")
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
        const auto request = ParseRequest(datagram.data());
        if (!request || !AddRequest(lvwCams_, *request, datagram.senderAddress(), txtIp_, cmdInstall_))
            continue;
        emit requestListed(request->hardwareAddress);
    }
}

} // namespace SckWndMdl
} // namespace mrv::client
