#pragma once
// The SMS service: takes scrambled SMS and call requests on its TCP port,
// queues every record, serves the queue one item at a time through the modem
// control and puts failed items aside for the retry delay until the attempt
// limit is reached. Clients get no answer; the outcome goes to the log.
//
// Only senders of the allow-list (setting SMSallowedsenders, addresses
// separated by commas; loopback when missing) are served, at most 16 at a
// time and SMSmaxpersender (8) of one address. A request is handled, and its
// connection closed, as soon as its bytes make a request the parser takes
// whole, or else when its client closes its side (what came is handled as
// it is). A request must be whole within SMSrequesttimeout seconds (30) of
// its connection, however slowly its bytes come, and a connection silent for
// SMSidletimeout seconds (10) is dropped. A connection that has not sent a
// whole request within kLoginMs is closed. A quarter of the slots is kept
// for connections with a whole request; a new connection that finds no room
// takes the place of one that has none from the address that floods
// hardest, or of a whole one from an address holding clearly more than the
// newcomer's, or, when each address holds one and the newcomer's none, of
// the newest (ConnectionAdmission): no number of addresses holds the slots.
//
// The queue (waiting, being served and put aside for a retry) holds at most
// kMaxQueued items of kMaxQueuedChars characters (numbers and texts) in all.
// When it is full, a record from an address holding at least two items fewer
// than the address holding most takes the place of that address's newest
// waiting item; any other is refused (the client learns nothing, as of any
// outcome; the log says so). The next item served is the first of the
// address served least lately (an address with nothing queued counts as
// never served), so an address's records keep their order and a flood from
// others delays a client by one item at most.
//
// Dropped connections, refused records and items that gave way are logged
// in bursts: one line when a burst begins, one with its count when it ends.
#include "CtrlSMS.h"
#include "SmsLog.h"
#include "SmsSettings.h"
#include "c_SMS.h"

#include "mrv/platform/ConnectionAdmission.h"
#include "app/BurstLog.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTcpServer>
#include <QTimer>

#include <memory>

class QTcpSocket;

namespace mrv::messaging {

class SmsService : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxConnections = 16;
    static constexpr int kMaxRequestBytes = 65536;
    static constexpr int kLoginMs = 5000;
    static constexpr int kListenBacklog = 1024;
    static constexpr int kMaxQueued = 256;
    static constexpr qsizetype kMaxQueuedChars = 256 * 1024;

    SmsService(SmsLog& log, SmsSettings& settings, QObject* parent = nullptr);
    ~SmsService() override;

    // Reads the settings, starts the listener and the first PIN check; false
    // (logged) when the listener cannot listen.
    bool start();
    bool StartListener();
    quint16 listenPort() const { return listener_.serverPort(); }
    // Request connections being read.
    int openConnections() const { return static_cast<int>(connections_.size()); }

    // Parses a plain request of the sender `from` into colPending: 0, or -1
    // at the first bad record (the records before it stay queued). Records
    // the full queue refuses are logged, and count as parsed.
    int GetSocketData(const QByteArray& plain, const QString& from = QString());
    // Starts the colPending item at the 1-based index on the modem control.
    void StartOperation(int index);
    // Handles one received (scrambled) request of the sender `from`.
    void handleRequest(const QByteArray& received, const QString& from = QString());

    CtrlSMS& control() { return control_; }
    const QList<std::shared_ptr<c_SMS>>& pending() const { return colPending_; }
    const QList<std::shared_ptr<c_SMS>>& retry() const { return colRetry_; }
    int currentCmd() const { return m_CurrentCmd_; }
    const QStringList& messages() const { return lstMessages_; }
    std::int32_t retryDelay() const { return retryDelay_; }
    std::int16_t attemptLimit() const { return attemptLimit_; }

private:
    void onNewConnection();
    void dropConnection(QTcpSocket* socket, const QString& why, bool quietIfNothingSent = false);
    // Whether the connection holds a whole request, counting the bytes that
    // wait in the socket unread; marks it authenticated when it does.
    bool sentWholeRequest(QTcpSocket* socket);
    void onOperationEnd(std::int16_t result, std::uint8_t n_op, bool pinError);
    void onRetryTick();
    bool senderAllowed(const QHostAddress& address) const;
    void startHeadIfIdle();
    // The connection's request is whole (or its client has closed): it is
    // handled and the connection closed.
    void takeRequest(QTcpSocket* socket, QByteArray data);
    // The 1-based colPending index of the item to serve next: the first of
    // the address served least lately.
    int nextIndex() const;
    // Whether the queue has room for `item`, making it by putting aside the
    // newest waiting item of an address holding clearly more than item's.
    bool roomFor(const c_SMS& item);
    void queued(const c_SMS& item);
    // The item leaves the queue for good.
    void unqueued(const c_SMS& item);
    // Like events (kinds below) write one line when a burst of them begins
    // and one with the count when it has ended: a flood makes no flood of
    // lines.
    enum BurstKind { kRefused, kGaveWay, kDropped, kBadRequest, kBadRecords };
    void logInBurst(int kind, const QString& line);

    SmsLog& log_;
    SmsSettings& settings_;
    CtrlSMS control_;
    QTcpServer listener_;
    struct Connection {
        mrv::platform::ConnectionAdmission::Id id = 0;
        QByteArray data;     // read so far
        qsizetype judged = -1; // the byte count sentWholeRequest last judged
    };
    QHash<QTcpSocket*, Connection> connections_;
    mrv::platform::ConnectionAdmission admission_{{}};
    mrv::platform::ConnectionAdmission::Id nextId_ = 1;
    QList<QHostAddress> allowed_;
    QTimer tmrRetransmit_;
    QList<std::shared_ptr<c_SMS>> colPending_;
    QList<std::shared_ptr<c_SMS>> colRetry_;
    int m_CurrentCmd_ = -1;
    std::int32_t retryDelay_ = 60;
    std::int16_t attemptLimit_ = 10;
    int requestMs_ = 30000;
    int idleMs_ = 10000;
    int maxPerSender_ = 8;
    QStringList lstMessages_;
    struct Share {
        int items = 0;
        quint64 servedAt = 0; // the serial of its last start; 0: not since it had nothing queued
    };
    QHash<QString, Share> shares_; // of the addresses with items queued
    qsizetype queuedChars_ = 0;
    int queuedItems_ = 0;
    quint64 served_ = 0;
    mrv::brennix::BurstLog bursts_;
};

} // namespace mrv::messaging
