#pragma once
// The supervision client control: follows supervision services over their
// supervision channel (TCP, port SUPPORT, 564 by default), one connection per
// server, and raises an event for each item and monitor state they push.
//
// Requests are "#"-joined decimal fields in Windows-1252 with no prefix and no
// terminator: the login text ("3" and 13 subscription fields), sent at every
// connection; "4" asks for the state of every monitor. A lost server is
// connected again by Tmr_RecSck (60 s). Nothing credential-like is sent.
// Methods return 0 or -1 and throw nothing.
#include "SupChannel.h"

#include <QVariant>

namespace mrv::supervision {

class SupClientCtrl : public SupChannel {
    Q_OBJECT
public:
    static constexpr int kReconnectMs = 60000;

    explicit SupClientCtrl(QObject* parent = nullptr);
    ~SupClientCtrl() override;

    // The current server (ServerId, LoginConf: SupChannel), which AddServer
    // copies into a new record.
    QString ServerHost() const { return m_host; }
    void setServerHost(const QString& host) { m_host = host; }
    qint32 ServerPort() const { return m_port; }
    void setServerPort(qint32 port) { m_port = port; }
    QString ServerPwd() const { return m_pwd; }
    void setServerPwd(const QString& pwd) { m_pwd = pwd; }
    quint8 ServerSupVersion() const { return m_serverSupVersion; }
    void setServerSupVersion(quint8 v) { m_serverSupVersion = v; }
    qint16 ServersCount() const { return static_cast<qint16>(m_servers.size()); }

    qint16 AddServer();
    qint16 StartSupervision(qint32 p_ServerId = -2);
    qint16 SendLoginConf(qint32 p_ServerId);
    // A variant holding the 16-bit 0, or -1 when not connected or on an error.
    QVariant SendStateRequest(qint32 p_ServerId);
    qint16 UpdateLoginConf(qint32 p_ServerId, const QString& p_loginconf);
    qint16 CloseSupSession(qint32 p_ServerId = -2);
    qint16 DeleteServer(qint32 p_ServerId = -2);
    void ServerVersion(qint32 p_ServerId, quint8 p_ver);

signals:
    void NewMessage(qint32 ServerId, quint8 Procid, quint8 msgType, const QString& desc, const QString& MsgTm,
                    const QString& MsgInfo);
    void NewServerState(qint32 ServerId, quint8 Procid, quint8 state, quint8 msgType, const QString& desc,
                        const QString& MsgTm, const QString& MsgInfo);
    void ServerConnectionChanged(qint32 ServerId, quint8 state);

protected:
    void socketConnected(c_Server& record) override;
    qint16 sendLogin(qint32 id) override { return SendLoginConf(id); }
    void peerClosed(qint32 id, int index) override;
    void socketFailed(qint32 id, int index) override;
    void eventsArrived(qint32 id, const QList<SupEvent>& events) override;
    void reconnectTick() override;

private:
    qint16 connectServer(qint32 id);

    quint8 m_serverSupVersion = 0;
};

} // namespace mrv::supervision
