#pragma once
// One supervised server of the supervision clients, with the receive state
// of the reply parser (SupReplyParser.h) in its public fields.
#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace mrv::supervision {

class c_Server {
public:
    qint32 Id = 0;           // its decimal text keys the record in a control's list
    QString HostName;        // kept for the hosts
    QString HostIP;          // host name or address the socket connects to
    qint32 Port = 0;         // TCP port the socket connects to
    QString Pwd;             // kept for the hosts; never sent
    qint16 Proxy = 0;        // kept for the hosts
    qint32 PortProxy = 0;    // kept for the hosts
    quint8 Version = 0;      // kept for the hosts
    quint8 Selected = 0;     // kept for the hosts
    quint8 Connected = 0;    // 1 while the socket is connected
    QString LoginConf;       // sent each time the connection opens
    qint16 SckIndex = 0;     // socket index; -1 once released; 0 before the first attempt
    qint32 SupPort = 0;      // kept for the hosts
    quint8 SupVersion = 0;   // 1 keeps the server out of every connection attempt
    qint16 LoginConfToSend = 0; // kept for the hosts
    quint8 UseDispatcher = 0;   // kept for the hosts
    QString Dispatcher;         // kept for the hosts

    // Receive state: the bytes of an unfinished frame, kept from its first
    // byte (Buffer, Buffersz, ItemStart 1), and where the walk stood in it.
    qint32 ItemEndPos = -1;
    qint32 ItemIniPos = -1;
    QByteArray Buffer;
    qint32 Buffersz = -1; // -1: nothing held
    qint16 LastMsgType = -1;
    quint8 NumStates = 0;
    quint8 CurrentState = 0;
    qint32 IdxToNext = -1;
    quint8 ItemStart = 0;

    void ResetReceiveState()
    {
        ItemEndPos = -1;
        ItemIniPos = -1;
        Buffer.clear();
        Buffersz = -1;
        LastMsgType = -1;
        NumStates = 0;
        CurrentState = 0;
        IdxToNext = -1;
        ItemStart = 0;
    }
};

} // namespace mrv::supervision
