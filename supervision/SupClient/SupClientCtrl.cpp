/*
 * Keeps a connection to each listed server that is not excluded and turns what arrives on it into
 * signals. StartSupervision opens sockets through connectServer; once one opens, socketConnected
 * announces it and sends the stored login, and decoded items come back through eventsArrived. A
 * close or failure frees the socket, marks the record disconnected and starts the shared timer,
 * whose tick connects released servers again. After a signal a record is looked up again by id
 * before use, because a handler may have dropped it.
 */
#include "SupClientCtrl.h"

namespace mrv::supervision {

SupClientCtrl::SupClientCtrl(QObject* parent) : SupChannel(kReconnectMs, SupFrameLayout::Server, parent) {}

SupClientCtrl::~SupClientCtrl() = default;

qint16 SupClientCtrl::AddServer()
{
    auto r = newRecord(m_serverId);
    r->SupVersion = m_serverSupVersion;
    return addRecord(std::move(r));
}

qint16 SupClientCtrl::connectServer(qint32 id)
{
    c_Server* r = server(id);
    if (!r)
        return -1;
    // An excluded server counts as success: 0 is returned although no socket is loaded.
    if (r->SupVersion == 1)
        return 0;
    connectRecord(*r);
    return 0;
}

qint16 SupClientCtrl::StartSupervision(qint32 p_ServerId)
{
    startEach(p_ServerId, [this](qint32 id) { connectServer(id); });
    return 0;
}

qint16 SupClientCtrl::SendLoginConf(qint32 p_ServerId)
{
    const c_Server* r = server(p_ServerId);
    if (!r || r->Connected != 1)
        return -1;
    return sendOn(*r, ansi(r->LoginConf));
}

QVariant SupClientCtrl::SendStateRequest(qint32 p_ServerId)
{
    const c_Server* r = server(p_ServerId);
    if (!r || r->Connected != 1)
        return QVariant::fromValue<qint16>(-1);
    return QVariant::fromValue<qint16>(sendOn(*r, QByteArrayLiteral("4")));
}

qint16 SupClientCtrl::UpdateLoginConf(qint32 p_ServerId, const QString& p_loginconf)
{
    return updateLoginConf(p_ServerId, p_loginconf);
}

qint16 SupClientCtrl::CloseSupSession(qint32 p_ServerId)
{
    if (p_ServerId != -2) {
        if (!server(p_ServerId))
            return -1;
        removeRecord(p_ServerId);
        return 0;
    }
    removeAllRecords();
    return 0;
}

qint16 SupClientCtrl::DeleteServer(qint32 p_ServerId) { return CloseSupSession(p_ServerId); }

void SupClientCtrl::ServerVersion(qint32 p_ServerId, quint8 p_ver)
{
    if (c_Server* r = server(p_ServerId))
        r->SupVersion = p_ver;
}

void SupClientCtrl::socketConnected(c_Server& record)
{
    // The id is copied first: a handler of the signal may close the session and destroy the
    // record, and SendLoginConf then finds nothing and returns -1.
    const qint32 id = record.Id;
    emit ServerConnectionChanged(id, 1);
    SendLoginConf(id);
}

void SupClientCtrl::peerClosed(qint32 id, int index)
{
    emit ServerConnectionChanged(id, 0);
    if (index > 0)
        releaseSocket(index);
    c_Server* r = server(id);
    if (!r)
        return;
    r->Connected = 0;
    if (r->SupVersion != 1 && !m_reconnect.isActive())
        m_reconnect.start();
}

void SupClientCtrl::socketFailed(qint32 id, int index)
{
    if (index > 0)
        releaseSocket(index);
    c_Server* r = server(id);
    if (!r)
        return;
    r->Connected = 0;
    // An excluded server fails silently, with neither a signal nor a retry.
    if (r->SupVersion == 1)
        return;
    emit ServerConnectionChanged(id, 0);
    if (!m_reconnect.isActive())
        m_reconnect.start();
}

void SupClientCtrl::eventsArrived(qint32 id, const QList<SupEvent>& events)
{
    for (const SupEvent& e : events) {
        // A host may close the session from inside an event.
        if (!server(id))
            return;
        if (e.kind == SupEvent::Message)
            emit NewMessage(id, e.Procid, e.msgType, e.desc, e.MsgTm, e.MsgInfo);
        else if (e.kind == SupEvent::ServerState)
            emit NewServerState(id, e.Procid, e.state, e.msgType, e.desc, e.MsgTm, e.MsgInfo);
    }
}

void SupClientCtrl::reconnectTick()
{
    // The ids are gathered before connecting, so the walk over m_servers is finished when
    // connectServer runs. A record still at SckIndex 0 was never started and is left alone.
    QList<qint32> ids;
    for (const auto& s : m_servers)
        if (s->SckIndex == -1 && s->Connected == 0 && s->SupVersion != 1)
            ids << s->Id;
    for (const qint32 id : ids)
        connectServer(id);
    m_reconnect.stop();
}

} // namespace mrv::supervision
