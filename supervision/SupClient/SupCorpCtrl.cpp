/*
 * Runs the connections to corporate servers and the list of relayed servers that each login names.
 * AddCorp adds a connection record, while AddServer and RemoveServer only edit the relayed list;
 * corporateLogin joins the two when a login is sent. Closes and failures pass through
 * queueReconnect, which notes the id and starts the timer, and reconnectTick connects just the
 * noted ids.
 */
#include "SupCorpCtrl.h"

#include <QStringList>

namespace mrv::supervision {

SupCorpCtrl::SupCorpCtrl(QObject* parent) : SupChannel(kReconnectMs, SupFrameLayout::Corporate, parent) {}

SupCorpCtrl::~SupCorpCtrl() = default;

qint16 SupCorpCtrl::AddCorp()
{
    // newRecord leaves SckIndex at its default 0; a corporate record starts at -1 instead, as if
    // already released.
    const qint16 rc = addRecord(newRecord(m_corpId));
    if (rc == 0)
        server(m_corpId)->SckIndex = -1;
    return rc;
}

qint16 SupCorpCtrl::AddServer()
{
    if (m_relayed.contains(m_serverId))
        return -1;
    m_relayed << m_serverId;
    return 0;
}

qint16 SupCorpCtrl::RemoveServer(qint32 p_ServerId)
{
    if (p_ServerId == -2) {
        m_relayed.clear();
        return 0;
    }
    return m_relayed.removeOne(p_ServerId) ? 0 : -1;
}

QString SupCorpCtrl::corporateLogin(qint32 corpId) const
{
    const c_Server* r = server(corpId);
    if (!r)
        return {};
    QStringList fields;
    // Splitting an empty text would give one empty field and a leading "#". With 12 and 40
    // relayed, an empty login gives "2#12#40" and "A#B" gives "A#B#2#12#40".
    if (!r->LoginConf.isEmpty())
        fields = r->LoginConf.split(QLatin1Char('#'));
    fields << QString::number(m_relayed.size());
    for (const qint32 id : m_relayed)
        fields << QString::number(id);
    return fields.join(QLatin1Char('#'));
}

qint16 SupCorpCtrl::sendCorpLogin(qint32 id)
{
    const c_Server* r = server(id);
    if (!r)
        return -1;
    return sendOn(*r, ansi(corporateLogin(id)));
}

qint16 SupCorpCtrl::connectCorp(qint32 id)
{
    c_Server* r = server(id);
    if (!r)
        return -1;
    connectRecord(*r);
    return 0;
}

qint16 SupCorpCtrl::StartSupervision(qint32 p_CorpID)
{
    startEach(p_CorpID, [this](qint32 id) { connectCorp(id); });
    return 0;
}

qint16 SupCorpCtrl::UpdateLoginConf(qint32 p_CorpID, const QString& p_loginconf)
{
    return updateLoginConf(p_CorpID, p_loginconf);
}

qint16 SupCorpCtrl::CloseSupSession(qint32 p_CorpID)
{
    qint16 rc = 0;
    if (p_CorpID != -2) {
        if (server(p_CorpID))
            removeRecord(p_CorpID);
        else
            rc = -1;
    } else {
        removeAllRecords();
    }
    // The relayed list is shared by the corporate records, so closing one session empties it for
    // the others too.
    m_relayed.clear();
    return rc;
}

void SupCorpCtrl::socketConnected(c_Server& record)
{
    const qint32 id = record.Id;
    emit CorpConnectionChanged(id, 1);
    sendCorpLogin(id);
}

void SupCorpCtrl::queueReconnect(qint32 id)
{
    // A handler of the preceding signal may have removed the record; nothing is queued then.
    if (c_Server* r = server(id)) {
        r->Connected = 0;
        m_reconnects << id;
        if (!m_reconnect.isActive())
            m_reconnect.start();
    }
}

void SupCorpCtrl::peerClosed(qint32 id, int index)
{
    emit CorpConnectionChanged(id, 0);
    if (index > 0)
        releaseSocket(index);
    queueReconnect(id);
}

void SupCorpCtrl::socketFailed(qint32 id, int index)
{
    emit CorpConnectionChanged(id, 0);
    if (index > 0)
        releaseSocket(index);
    queueReconnect(id);
}

void SupCorpCtrl::eventsArrived(qint32 id, const QList<SupEvent>& events)
{
    for (const SupEvent& e : events) {
        // A handler may have closed the session during the previous event, so the remaining ones
        // are dropped.
        if (!server(id))
            return;
        switch (e.kind) {
        case SupEvent::Message:
            emit NewMessage(id, e.relayedId, e.Procid, e.msgType, e.desc, e.MsgTm, e.MsgInfo);
            break;
        case SupEvent::ServerState:
            emit NewServerState(id, e.relayedId, e.Procid, e.state, e.msgType, e.desc, e.MsgTm, e.MsgInfo);
            break;
        case SupEvent::RefreshConf:
            emit RefreshConf();
            break;
        }
    }
}

void SupCorpCtrl::reconnectTick()
{
    // The loop walks a copy, so connecting cannot alter the list being iterated. An id whose
    // record has gone since it was queued makes connectCorp return -1 and is forgotten.
    const QList<qint32> ids = m_reconnects;
    m_reconnects.clear();
    for (const qint32 id : ids)
        connectCorp(id);
    m_reconnect.stop();
}

} // namespace mrv::supervision
