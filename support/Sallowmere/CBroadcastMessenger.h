#pragma once
// CBroadcastMessenger: short typed messages between the programs of one
// machine, without knowing who listens. A sender broadcasts a UDP datagram
// (32-bit little-endian type, then up to 1024 data bytes) to 127.255.255.255
// at Port; every object on the machine registered for that type, in any
// process, raises OnMessageReceived on the thread that created it. That
// thread must run a Qt event loop; the receiver thread waits until the
// message has been handled there, so messages are delivered one at a time.
//
// Every receiver binds the loopback broadcast address itself with address
// reuse, so the kernel hands each datagram sent there to every receiver on the
// port, while nothing from outside the machine can reach it. A message is
// raised only when the socket it came from belongs to this process's user,
// root or a member of this process's group (the suite's own programs); each
// process sends from one socket that stays open while it lives.
#include <QByteArray>
#include <QObject>
#include <QVariant>

#include <memory>

namespace mrv::sallowmere {

class CBroadcastMessenger : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Port READ Port WRITE setPort)

public:
    static constexpr int kDefaultPort = 45132;
    static constexpr int kMaxData = 1024;

    explicit CBroadcastMessenger(QObject* parent = nullptr);
    // Stops and joins the receiver thread first, so it never outlives us.
    ~CBroadcastMessenger() override;

    // Only the low 16 bits are used as the UDP port; a change takes effect at
    // the next registration and the next send.
    int Port() const;
    void setPort(int port);

    // Starts receiving messages of one type (replacing an earlier
    // registration). A port that cannot be bound leaves the object silent.
    Q_INVOKABLE void RegisterForMessageType(int MsgType);
    // Stops receiving; returns at once even while a message waits to be
    // handled (that message is then dropped).
    Q_INVOKABLE void UnregisterForMessages();
    // Sends DataToSend, which must hold a QByteArray (only its first 1024
    // bytes go out); 0 when sent, -1 otherwise.
    Q_INVOKABLE int SendBroadcastMessage(int MsgType, const QVariant& DataToSend);

signals:
    void OnMessageReceived(int MsgType, QByteArray MsgData);

private:
    struct Receiver;
    void deliver(const std::shared_ptr<Receiver>& receiver, quint64 sequence, int type, const QByteArray& data);

    int port_ = kDefaultPort;
    std::shared_ptr<Receiver> receiver_;
};

} // namespace mrv::sallowmere
