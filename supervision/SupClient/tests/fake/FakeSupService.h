#pragma once
// A supervision service for tests: a QTcpServer on a free loopback port that
// keeps what each client sent, answers a login whose field 1 is 1 and the
// state request "4" with a set state frame, and sends frames whole, one byte
// at a time or in random pieces (each piece written on its own turn of the
// event loop). Also the frames and item texts the service sends. Header
// only; needs a running Qt event loop.
#include "SupItem.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtEndian>

#include <deque>
#include <utility>

namespace mrv::supervision::fake {

inline QByteArray le32(qint32 v)
{
    char b[4];
    qToLittleEndian<qint32>(v, b);
    return QByteArray(b, 4);
}

// "Procid#msgType#MsgCode#desc#MsgInfo#time", the time with a "." separator.
inline QByteArray itemText(int procid, int msgType, const QByteArray& desc, const QByteArray& info,
                           const QByteArray& time = "45000.5", int msgCode = 0)
{
    return QByteArray::number(procid) + '#' + QByteArray::number(msgType) + '#' + QByteArray::number(msgCode) + '#' +
           desc + '#' + info + '#' + time;
}

inline QByteArray messageFrame(const QByteArray& item) { return QByteArray(1, '\0') + le32(item.size()) + item; }

// A state frame of (state byte, item text) records.
inline QByteArray stateFrame(const QList<QPair<quint8, QByteArray>>& records)
{
    QByteArray f(1, '\1');
    f += static_cast<char>(records.size());
    for (const auto& [state, item] : records)
        f += le32(item.size()) + static_cast<char>(state) + item;
    return f;
}

// The keep-alive answer: type 5, length 2, "OK" (7 bytes).
inline QByteArray keepAliveFrame() { return QByteArray(1, '\5') + le32(2) + "OK"; }

// A recording process list of `n` 27-byte records.
inline QByteArray processListFrame(int n) { return QByteArray(1, '\7') + le32(27 * n) + QByteArray(27 * n, 'p'); }

inline QByteArray corpMessageFrame(qint32 serverId, const QByteArray& item)
{
    return QByteArray(1, '\0') + le32(serverId) + le32(item.size()) + item;
}

inline QByteArray corpStateFrame(qint32 serverId, const QList<QPair<quint8, QByteArray>>& records)
{
    const QByteArray plain = stateFrame(records);
    return QByteArray(1, '\1') + le32(serverId) + plain.mid(1);
}

inline QByteArray refreshConfFrame() { return QByteArray(1, '\2'); }

class FakeSupService : public QObject {
public:
    enum class Pieces { Whole, OneByte, Random };

    FakeSupService()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                m_clients << s;
                m_received << QByteArray();
                const int i = static_cast<int>(m_clients.size()) - 1;
                QObject::connect(s, &QTcpSocket::readyRead, this, [this, s, i] {
                    const QByteArray bytes = s->readAll();
                    m_received[i] += bytes;
                    answer(i, bytes);
                });
            }
        });
        m_pump.setInterval(1);
        QObject::connect(&m_pump, &QTimer::timeout, this, [this] { pumpOne(); });
    }

    // `address`: Any for a program that connects to the host's own address.
    bool listen(quint16 port = 0, const QHostAddress& address = QHostAddress::LocalHost)
    {
        return m_server.listen(address, port);
    }
    quint16 port() const { return m_server.serverPort(); }
    void stopListening() { m_server.close(); }

    // Clients accepted so far (closed ones included), and what each sent.
    int clientCount() const { return static_cast<int>(m_clients.size()); }
    QByteArray received(int client) const { return client < m_received.size() ? m_received[client] : QByteArray(); }
    bool connected(int client) const
    {
        return client < m_clients.size() && m_clients[client] &&
               m_clients[client]->state() == QAbstractSocket::ConnectedState;
    }

    // The frame sent for a login whose field 1 is 1 and for "4".
    void setStateReply(const QByteArray& frame) { m_stateReply = frame; }

    // Queues `bytes` for a client (-1: every connected client), cut as told.
    void send(const QByteArray& bytes, Pieces pieces = Pieces::Whole, int client = -1, quint32 seed = 1)
    {
        QRandomGenerator random(seed);
        for (int i = 0; i < m_clients.size(); ++i) {
            if (client >= 0 && i != client)
                continue;
            qsizetype at = 0;
            while (at < bytes.size()) {
                qsizetype n = bytes.size() - at;
                if (pieces == Pieces::OneByte)
                    n = 1;
                else if (pieces == Pieces::Random)
                    n = std::min<qsizetype>(n, 1 + random.bounded(7));
                m_queue.push_back({i, bytes.mid(at, n)});
                at += n;
            }
        }
        if (!m_pump.isActive())
            m_pump.start();
    }
    bool allSent() const { return m_queue.empty(); }

    // Closes every client connection from the service's side.
    void closeClients()
    {
        for (auto& s : m_clients)
            if (s)
                s->close();
    }

private:
    void answer(int client, const QByteArray& bytes)
    {
        if (m_stateReply.isEmpty())
            return;
        const QList<QByteArray> f = bytes.split('#');
        const bool stateLogin = f.size() == 14 && f[0] == "3" && f[1] == "1";
        if (stateLogin || bytes == "4")
            send(m_stateReply, Pieces::Whole, client);
    }

    void pumpOne()
    {
        if (m_queue.empty()) {
            m_pump.stop();
            return;
        }
        auto [client, piece] = m_queue.front();
        m_queue.pop_front();
        QTcpSocket* s = m_clients.value(client);
        if (s && s->state() == QAbstractSocket::ConnectedState) {
            s->write(piece);
            s->flush();
        }
    }

    QTcpServer m_server;
    QList<QPointer<QTcpSocket>> m_clients;
    QList<QByteArray> m_received;
    QByteArray m_stateReply;
    std::deque<std::pair<int, QByteArray>> m_queue;
    QTimer m_pump;
};

} // namespace mrv::supervision::fake
