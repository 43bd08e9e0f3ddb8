/*
 * Keeps a list of server records and the TCP sockets that serve them, and turns arriving bytes
 * into events. A record is linked to its socket by SckIndex, and a socket back to its record by
 * the id in its "supTag" property, so either side can go first without leaving a dangling pointer.
 * connectRecord opens a socket and attach routes its signals to the connected, arrived, closed and
 * failed handlers. Records must be added before they can be connected, and releaseSocket undoes
 * the link.
 */
#include "SupChannel.h"

#include "SupItem.h"

#include "mrv/platform/Text.h"

#include <QTcpSocket>

namespace mrv::supervision {

SupChannel::SupChannel(int reconnectMs, SupFrameLayout layout, QObject* parent)
    : QObject(parent), m_layout(layout)
{
    // The timer gets its interval here but is not started.
    m_reconnect.setInterval(reconnectMs);
    connect(&m_reconnect, &QTimer::timeout, this, [this] { reconnectTick(); });
}

SupChannel::~SupChannel()
{
    // The sockets go without a word to the hosts.
    for (auto& [index, socket] : m_sockets) {
        // Cut off first, because abort can emit disconnected and would call back into a channel
        // that is being destroyed.
        socket->disconnect(this);
        socket->abort();
        delete socket;
    }
    m_sockets.clear();
}

// The record stays owned by m_servers, so the pointer is valid until removeRecord drops that id.
c_Server* SupChannel::server(qint32 id)
{
    for (auto& s : m_servers)
        if (s->Id == id)
            return s.get();
    return nullptr;
}

const c_Server* SupChannel::server(qint32 id) const
{
    for (const auto& s : m_servers)
        if (s->Id == id)
            return s.get();
    return nullptr;
}

QList<int> SupChannel::socketIndexes() const
{
    QList<int> out;
    for (const auto& [index, socket] : m_sockets)
        out << index;
    return out;
}

std::unique_ptr<c_Server> SupChannel::newRecord(qint32 id) const
{
    auto r = std::make_unique<c_Server>();
    r->Id = id;
    r->HostIP = m_host;
    r->Port = m_port;
    r->LoginConf = m_loginConf;
    return r;
}

void SupChannel::removeAllRecords()
{
    // Ends because addRecord refuses duplicate ids, so each call removes the very record at the
    // back.
    while (!m_servers.empty())
        removeRecord(m_servers.back()->Id);
}

qint16 SupChannel::updateLoginConf(qint32 id, const QString& text)
{
    c_Server* r = server(id);
    if (!r)
        return -1;
    r->LoginConf = text;
    // An unconnected record just stores the text and returns 0; otherwise the result is that of
    // sendLogin.
    if (r->Connected == 1)
        return sendLogin(id);
    return 0;
}

qint16 SupChannel::addRecord(std::unique_ptr<c_Server> record)
{
    // A refused record is destroyed with the argument, so the caller must not keep a pointer to
    // it.
    if (server(record->Id))
        return -1;
    record->ResetReceiveState();
    m_servers.push_back(std::move(record));
    return 0;
}

void SupChannel::readDecimalSeparator() { m_decimalSeparator = LocalDecimalSeparator(); }

qint32 SupChannel::tagOf(QObject* socket) const { return socket->property("supTag").toString().toInt(); }

void SupChannel::connectRecord(c_Server& record)
{
    // Takes the lowest free index from 1 up: with 1 and 3 in use, the new socket gets 2. Zero and
    // below thus never name a socket.
    int index = 1;
    while (m_sockets.count(index))
        ++index;
    auto* socket = new QTcpSocket(this);
    socket->setProperty("supTag", QString::number(record.Id));
    socket->setProperty("supIndex", index);
    m_sockets[index] = socket;
    record.SckIndex = static_cast<qint16>(index);
    // Handlers are attached before connecting so that no early signal is missed.
    attach(socket);
    socket->connectToHost(record.HostIP, static_cast<quint16>(record.Port));
}

void SupChannel::attach(QTcpSocket* socket)
{
    connect(socket, &QTcpSocket::connected, this, [this, socket] {
        if (c_Server* r = server(tagOf(socket))) {
            r->Connected = 1;
            // A frame cut by the previous connection must not be read as the
            // start of this one's stream.
            r->ResetReceiveState();
            socketConnected(*r);
        }
    });
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
        const QByteArray bytes = socket->readAll();
        const qint32 id = tagOf(socket);
        c_Server* r = server(id);
        if (!r || bytes.isEmpty())
            return;
        // The record carries an unfinished frame over to the next arrival, so a frame may be split
        // between reads.
        const QList<SupEvent> events = ParseSupArrival(*r, bytes, m_layout, m_decimalSeparator);
        if (!events.isEmpty())
            eventsArrived(id, events);
    });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        peerClosed(tagOf(socket), socket->property("supIndex").toInt());
    });
    // A refused connection never set "supWasConnected" and goes to socketFailed; a peer closing an
    // established one is left to the disconnected handler, so it is not handled twice.
    connect(socket, &QTcpSocket::errorOccurred, this, [this, socket](QAbstractSocket::SocketError error) {
        // A peer's close arrives as "disconnected" as well.
        if (error == QAbstractSocket::RemoteHostClosedError && socket->property("supWasConnected").toBool())
            return;
        socketFailed(tagOf(socket), socket->property("supIndex").toInt());
    });
    connect(socket, &QTcpSocket::connected, socket, [socket] { socket->setProperty("supWasConnected", true); });
}

void SupChannel::releaseSocket(int index)
{
    const auto it = m_sockets.find(index);
    if (it == m_sockets.end())
        return;
    QTcpSocket* socket = it->second;
    m_sockets.erase(it);
    if (c_Server* r = server(tagOf(socket)))
        if (r->SckIndex == index)
            r->SckIndex = -1;
    socket->disconnect(this);
    socket->abort();
    // Released from inside its own signals: deleted once they return.
    socket->deleteLater();
}

void SupChannel::removeRecord(qint32 id)
{
    for (auto it = m_servers.begin(); it != m_servers.end(); ++it) {
        if ((*it)->Id != id)
            continue;
        // The socket goes first, while its record can still be found and its index cleared.
        // Erasing then invalidates the iterator, hence the immediate return.
        if ((*it)->SckIndex > 0)
            releaseSocket((*it)->SckIndex);
        m_servers.erase(it);
        return;
    }
}

qint16 SupChannel::sendOn(const c_Server& record, const QByteArray& bytes)
{
    const auto it = m_sockets.find(record.SckIndex);
    if (it == m_sockets.end() || it->second->state() != QAbstractSocket::ConnectedState)
        return -1;
    // 0 means that Qt accepted all the bytes for sending, not that the host has received them.
    return it->second->write(bytes) == bytes.size() ? 0 : -1;
}

QByteArray SupChannel::ansi(const QString& text)
{
    const std::string b = mrv::platform::utf8ToCp1252(text.toStdString());
    return QByteArray(b.data(), static_cast<qsizetype>(b.size()));
}

void SupChannel::startEach(qint32 id, const std::function<void(qint32)>& connectOne)
{
    // Refreshed before connecting, since the parser uses the stored separator for whatever
    // arrives.
    readDecimalSeparator();
    // The id -2 stands for every record.
    if (id != -2) {
        connectOne(id);
        return;
    }
    // The ids are copied first, so connectOne may add or remove records without upsetting the
    // loop.
    QList<qint32> ids;
    for (const auto& s : m_servers)
        ids << s->Id;
    for (const qint32 each : ids)
        connectOne(each);
}

} // namespace mrv::supervision
