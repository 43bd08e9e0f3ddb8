#pragma once
// What the two supervision client controls share: their list of servers, one
// TCP socket per connection attempt in a socket array (element 0 never
// connects; an attempt takes the lowest free index from 1), the socket's tag
// naming its server, and the reconnect timer. Everything runs on the owner's
// thread.
#include "c_Server.h"
#include "SupReplyParser.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QTcpSocket;

namespace mrv::supervision {

class SupChannel : public QObject {
    Q_OBJECT
public:
    ~SupChannel() override;

    // The record of a server id, or null.
    c_Server* server(qint32 id);
    const c_Server* server(qint32 id) const;
    // The loaded socket indexes, ascending (element 0 is not listed).
    QList<int> socketIndexes() const;
    // The reconnect timer (tests shorten it).
    QTimer& reconnectTimer() { return m_reconnect; }
    // The separator StartSupervision read, used for the items' times.
    QString localDecimalSeparator() const { return m_decimalSeparator; }

    // The login text a new record takes, sent each time its connection opens.
    QString LoginConf() const { return m_loginConf; }
    void setLoginConf(const QString& text) { m_loginConf = text; }
    // The server id the next AddServer takes.
    qint32 ServerId() const { return m_serverId; }
    void setServerId(qint32 id) { m_serverId = id; }
    // Stored for the hosts; no behaviour.
    qint16 Remote() const { return m_remote; }
    void setRemote(qint16 remote) { m_remote = remote; }

protected:
    SupChannel(int reconnectMs, SupFrameLayout layout, QObject* parent);

    // A record of the current host, port and login text under `id`.
    std::unique_ptr<c_Server> newRecord(qint32 id) const;
    qint16 addRecord(std::unique_ptr<c_Server> record);
    // Releases every record and its socket, the last first.
    void removeAllRecords();
    // Gives a record a new login text, sent at once when it is connected.
    qint16 updateLoginConf(qint32 id, const QString& text);
    // Loads a socket at the lowest free index from 1, tags it with the
    // record's id and starts connecting to HostIP:Port.
    void connectRecord(c_Server& record);
    // Closes and unloads the socket at `index`; the record's SckIndex becomes -1.
    void releaseSocket(int index);
    // Releases the socket of a record (when it has one) and drops the record.
    void removeRecord(qint32 id);
    qint16 sendOn(const c_Server& record, const QByteArray& bytes);
    // A request's text as the channel carries it (Windows-1252).
    static QByteArray ansi(const QString& text);
    // Runs `connectOne` for one id, or for every record in list order (-2).
    void startEach(qint32 id, const std::function<void(qint32)>& connectOne);
    void readDecimalSeparator();

    // Hooks of each control. socketConnected comes with the record already
    // marked connected and its receive state reset.
    virtual void socketConnected(c_Server& record) = 0;
    virtual qint16 sendLogin(qint32 id) = 0;
    virtual void peerClosed(qint32 id, int index) = 0;
    virtual void socketFailed(qint32 id, int index) = 0;
    virtual void eventsArrived(qint32 id, const QList<SupEvent>& events) = 0;
    virtual void reconnectTick() = 0;

    std::vector<std::unique_ptr<c_Server>> m_servers; // in insertion order
    QTimer m_reconnect;
    // The current server, which a new record copies.
    QString m_host;
    qint32 m_port = 0;
    QString m_pwd; // the host's own credential value: not copied, never sent
    QString m_loginConf;
    qint32 m_serverId = 0;
    qint16 m_remote = 0;

private:
    void attach(QTcpSocket* socket);
    qint32 tagOf(QObject* socket) const;

    std::map<int, QTcpSocket*> m_sockets;
    SupFrameLayout m_layout;
    QString m_decimalSeparator;
};

} // namespace mrv::supervision
