#pragma once
// Questions about a machine of the installation and a few actions on it,
// either on this machine or, with Remote set, on the server that the remote
// command channel reaches (the machine of the shared database). Several
// members have no local form and only reach the server.
#include "channel/RemoteChannel.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace mrv::brennix {

class C_App : public RemoteChannel {
public:
    // Folder of the program (remote: of the server's program), no trailing "/".
    QString Path();
    // Sets the named event when some program has created it; else nothing.
    void SetEvent(const QString& p_EventName);
    // Remote only ("" locally): sizes of a recording unit.
    QString GetDiskSizeInfo(const QString& p_Unit);
    // Remote only (-1 locally): 0 restarted, -1 failed.
    std::int32_t RestartService(const QString& p_svcname);
    // Remote only: the server's date and time, "yyyymmddhhnnss".
    QString GetDateTZ();
    // Remote only: "0" changed, "-1" failed.
    QString SetUsrPwd(const QString& p_usr, const QString& p_pwd);
    // Remote only (-1 locally): 0 written, -1 failed.
    std::int32_t TraceUsrLogRemote(const QString& p_prms);
    // Remote only: the server's time-zone index.
    QString GetTZIndex();
    // "1" when the switch UTC of the machine is on, else "0".
    QString GetUTCRegValue();
    // "1" when the switch RecTextInFile of the machine is on, else "0".
    QString GetRecTextInFileRegValue();
    // Remote only: "0" when the server broadcast the message, else "".
    QString SendBroadcastMessage(const QByteArray& p_b);
    // The machine's UserGranularity value in decimal.
    QString GetUserGranularityRegValue();

protected:
    bool acceptsReplyCode(std::int32_t code) const override
    {
        return code == 10 || code == 11 || (code >= 39 && code <= 50);
    }
    bool decodesReply() const override { return true; }

private:
    // One remote command: the reply as text, or "" after any failure.
    QString remoteText(std::int32_t code, const QByteArray& argument, bool* ok = nullptr);
    std::int32_t remoteNumber(std::int32_t code, const QByteArray& argument);
};

// The registry switches UTC and RecTextInFile of this machine (a DWORD of 1
// is on), read once per program.
bool localUTCSwitch();
bool localRecTextInFileSwitch();

} // namespace mrv::brennix
