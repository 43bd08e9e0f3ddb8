#pragma once
// Network start-up of the client and the receiver of address requests:
// cameras without an address broadcast BOOTP requests to UDP port 67, and the
// IP installation dialog lists each requesting camera by its hardware
// address and the address it sent from.
#include <QHostAddress>
#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

class QTreeWidget;
class QUdpSocket;
class QWidget;

namespace mrv::client {

namespace modWinSockets {
// The system's sockets need no start here: always -1 (usable).
std::int16_t StartWinsock();
void EndWinsock();
} // namespace modWinSockets

namespace SckWndMdl {

struct BootpRequest {
    QString hardwareAddress; // "00-40-8C-12-34-56"
    std::uint32_t transactionId = 0;
};
// The fields of a request (mrv::bootp::parseRequest, which the address
// helper uses too): nothing for a datagram that does not hold the whole
// hardware address it announces or announces more than the 16-byte field.
std::optional<BootpRequest> ParseRequest(const QByteArray& datagram);

// The most devices one list shows: requests of further hardware addresses
// are dropped, so a flood of forged requests cannot grow the list for ever.
constexpr int kMaxListedDevices = 256;

QString AddrToText(const QHostAddress& address);

// One request into the dialog's camera list: the row of the same hardware
// address (column 1) gets the sender (column 2) and the transaction id as
// tag (data of column 0); otherwise a row is added and `txtIp` and
// `cmdInstall` are enabled. False when the request was dropped (the list
// holds kMaxListedDevices rows already).
bool AddRequest(QTreeWidget* lvwCams, const BootpRequest& request, const QHostAddress& sender, QWidget* txtIp,
                QWidget* cmdInstall);

// The dialog's socket: bound with the broadcast option to the port on the
// chosen local address; each datagram that arrives goes to AddRequest.
class Receiver : public QObject {
    Q_OBJECT
public:
    Receiver(QTreeWidget* lvwCams, QWidget* txtIp, QWidget* cmdInstall, QObject* parent = nullptr);
    ~Receiver() override;
    // False with the reason in *error ("Network error <n>: ..." and, for a
    // port below 1024, what works: the client never holds
    // CAP_NET_BIND_SERVICE, the helper mrvipassign and its install step do).
    bool Bind(const QHostAddress& local, quint16 port, QString* error);
    quint16 localPort() const;

signals:
    void requestListed(const QString& hardwareAddress);

private:
    void readPending();

    QTreeWidget* lvwCams_;
    QWidget* txtIp_;
    QWidget* cmdInstall_;
    std::unique_ptr<QUdpSocket> socket_;
};

} // namespace SckWndMdl
} // namespace mrv::client
