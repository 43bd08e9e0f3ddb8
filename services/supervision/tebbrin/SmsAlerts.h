#pragma once
// SMS and call alerts: the commands of table supsms (an SMS or a voice call
// to a phone number when a monitor goes into error, when it recovers, or on
// both changes) checked against every state-bearing monitor notice. The
// commands that fire are queued and handed to the SMS service (setting
// supsms, host#port) in one scrambled request: per entry the records of
// the SMS service's request (kind, rest length, phone length, phone, text
// length, text), all run through the channel scrambler. The SMS service
// reads a request until its client closes, so the connection is closed
// once the whole request has been written.
//
// Entries leave the queue only once their request has been written to the
// socket; after a failed attempt the queue is sent again at the next
// state-bearing notice or by the retry timer, whose delay doubles from 30 s
// up to 5 min and starts again after a success. At most kMaxQueued entries
// wait: beyond that the oldest is dropped and logged.
#include "SupServer.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>

class QTcpSocket;

namespace mrv::brennix {
class C_DBConnection;
}

namespace mrv::tebbrin {

class SmsAlerts : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxQueued = 100;
    static constexpr int kFirstRetryMs = 30000;
    static constexpr int kMaxRetryMs = 300000;
    static constexpr std::int32_t kDefaultPort = 558;
    static constexpr int kPhoneWidth = 50;
    static constexpr int kMessageWidth = 150;

    // One row of supsms; the texts are cut and blank-filled to their widths.
    struct Command {
        std::int32_t monitor = -1; // 0 to 5; -1 watches nothing
        quint8 mode = 0;           // 0 on error, 1 on recovery, 2 on both
        std::int32_t id = 0;
        quint8 cmd = 0;            // 1 SMS, 2 voice call
        QString phone;
        QString message;
    };
    struct Entry {
        quint8 cmd = 0;
        QString phone;
        QString message;
    };

    explicit SmsAlerts(QObject* parent = nullptr);
    ~SmsAlerts() override;

    void setLog(SupServer::LogFn log) { log_ = std::move(log); }
    // The first and the longest delay of the retry timer (tests shorten them).
    void setRetryDelays(int firstMs, int maxMs);
    int retryDelay() const { return retryMs_; }
    bool retryPending() const { return retry_.isActive(); }

    // Rebuilds the alert table from supsms (one entry with monitor -1 when
    // the table has no row); 0, or -1 when the query failed (the table then
    // stays as it was).
    int Load(mrv::brennix::C_DBConnection& db);
    void setCommands(const QList<Command>& commands);
    const QList<Command>& commands() const { return Gbl_SMS; }

    // The SMS service's address from the setting supsms ("host#port"); a
    // value that is not two fields gives this machine's address and 558.
    // False (address unchanged) for a port that is no number.
    bool setAddressSetting(const QString& value);
    void setAddress(const QString& host, std::int32_t port);
    QString host() const { return host_; }
    std::int32_t port() const { return port_; }
    // The first IPv4 address of this machine's host name; empty when it
    // does not resolve.
    static QString LocalAddress();

    // Runs the alert check of a state-bearing notice of `monitor` with
    // failure flag `failed`, against the monitor's error state before the
    // notice, and sends whatever waits.
    void CheckSMSCmd(quint8 monitor, quint8 failed, quint8 previousErrorState);
    // (Re)opens the connection to the SMS service when entries wait.
    void OpenSMSConnection();
    const QList<Entry>& queue() const;

    // The request of `entries` before scrambling.
    static QByteArray BuildRequest(const QList<Entry>& entries);

signals:
    // A request was written whole (tests wait for it).
    void requestWritten(int entries);

private:
    struct Queued {
        quint64 serial = 0;
        Entry entry;
    };

    void onConnected();
    int SendToMellory();
    void onBytesWritten(qint64 bytes);
    void onError();
    void scheduleRetry();
    void info(const QString& text) const;
    void error(const QString& text) const;

    SupServer::LogFn log_;
    QList<Command> Gbl_SMS;
    QString host_;
    std::int32_t port_ = kDefaultPort;
    QList<Queued> m_SMSToSendItm;
    mutable QList<Entry> view_;
    quint64 nextSerial_ = 1;
    QTcpSocket* sckSMS = nullptr;
    QList<quint64> sending_; // entries of the request being written
    qint64 unwritten_ = 0;
    QTimer retry_;
    int firstRetryMs_ = kFirstRetryMs;
    int maxRetryMs_ = kMaxRetryMs;
    int retryMs_ = kFirstRetryMs;
};

} // namespace mrv::tebbrin
