#pragma once
// The corporate twin of SupClientCtrl: one connection to each corporate
// server, which relays the supervision of many servers. The login text is
// the host's LoginConf fields, the number of relayed servers wanted and their
// ids, "#"-joined; frames carry the relayed server's id after the type byte,
// and REFRESH_CONF (the single byte 2) asks the host to reload. Every record
// of a corporate state frame is reported. Failed corporate servers are
// connected again every 10 s.
#include "SupChannel.h"

namespace mrv::supervision {

class SupCorpCtrl : public SupChannel {
    Q_OBJECT
public:
    static constexpr int kReconnectMs = 10000;

    explicit SupCorpCtrl(QObject* parent = nullptr);
    ~SupCorpCtrl() override;

    qint32 CorpID() const { return m_corpId; }
    void setCorpID(qint32 id) { m_corpId = id; }
    // The current corporate server, which AddCorp copies (LoginConf:
    // SupChannel); ServerId is the relayed server AddServer adds.
    QString CorpHost() const { return m_host; }
    void setCorpHost(const QString& host) { m_host = host; }
    qint32 CorpPort() const { return m_port; }
    void setCorpPort(qint32 port) { m_port = port; }
    QString CorpPwd() const { return m_pwd; }
    void setCorpPwd(const QString& pwd) { m_pwd = pwd; }
    qint16 CorpCount() const { return static_cast<qint16>(m_servers.size()); }
    void setFunctionParameters(quint8 value) { m_functionParameters = value; }

    qint16 AddCorp();
    // Adds the relayed server ServerId; -1 when it is listed already.
    qint16 AddServer();
    // Removes one relayed server, or all for -2.
    qint16 RemoveServer(qint32 p_ServerId);
    qint16 StartSupervision(qint32 p_CorpID = -2);
    qint16 UpdateLoginConf(qint32 p_CorpID, const QString& p_loginconf);
    // Releases one corporate server (or all) and empties the relayed list.
    qint16 CloseSupSession(qint32 p_CorpID = -2);

    // The login text sent to a corporate server (tests, tools).
    QString corporateLogin(qint32 corpId) const;
    QList<qint32> relayedServers() const { return m_relayed; }

signals:
    void NewMessage(qint32 CorpID, qint32 ServerId, quint8 Procid, quint8 msgType, const QString& desc,
                    const QString& MsgTm, const QString& MsgInfo);
    void NewServerState(qint32 CorpID, qint32 ServerId, quint8 Procid, quint8 state, quint8 msgType,
                        const QString& desc, const QString& MsgTm, const QString& MsgInfo);
    void CorpConnectionChanged(qint32 CorpID, quint8 state);
    void RefreshConf();

protected:
    void socketConnected(c_Server& record) override;
    qint16 sendLogin(qint32 id) override { return sendCorpLogin(id); }
    void peerClosed(qint32 id, int index) override;
    void socketFailed(qint32 id, int index) override;
    void eventsArrived(qint32 id, const QList<SupEvent>& events) override;
    void reconnectTick() override;

private:
    qint16 connectCorp(qint32 id);
    qint16 sendCorpLogin(qint32 id);
    void queueReconnect(qint32 id);

    qint32 m_corpId = 0;
    quint8 m_functionParameters = 0;
    QList<qint32> m_relayed;   // relayed servers, in insertion order
    QList<qint32> m_reconnects; // corporate servers to connect at the next tick
};

} // namespace mrv::supervision
