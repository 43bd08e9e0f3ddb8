/*
 * Builds the channel server, the process list and the alerts as one heap object and joins them to
 * the host. Control runs both ways: the host calls the parts through its hooks, and the server
 * calls back for launches, monitor states and process lists. The callbacks hold a bare pointer and
 * a host reference, so the host must outlive the server's calls, and no hook may run once the
 * returned owner is gone.
 */
#include "SupervisionWiring.h"

#include "ProcStates.h"
#include "ServiceLog.h"
#include "SmsAlerts.h"
#include "SupServer.h"
#include "frmcontainer.h"

#include "database/PrmSettings.h"

namespace mrv::tebbrin {

// procs is built from a reference to server, so server must be declared first; destruction in
// reverse order then keeps it alive until procs is gone.
struct SupervisionParts {
    SupServer server;
    ProcStates procs{server};
    SmsAlerts sms;
};

// Defined where SupervisionParts is a complete type, so that delete runs its members' destructors.
void SupervisionPartsDeleter::operator()(SupervisionParts* p) const { delete p; }

SupervisionPartsPtr WireSupervision(frmcontainer& host)
{
    SupervisionPartsPtr parts(new SupervisionParts);
    SupervisionParts* p = parts.get();
    const SupServer::LogFn log = [](const QString& text, bool error) {
        if (error)
            mdl_Log::Error(text);
        else
            mdl_Log::Info(text);
    };
    p->server.setLog(log);
    p->procs.setLog(log);
    p->sms.setLog(log);
    p->server.setLauncher([&host](int monitor) { host.launcher().Launch(monitor); });
    p->server.setStateReader({[&host](int m) { return host.states()[m].position; },
                              [&host](int m) { return host.states()[m].errorState; }});
    // Server and process list need each other; this closes the loop once both exist.
    p->server.setProcessList({[p] { return p->procs.periodicRunning(); }, [p](int index) { p->procs.DoRecProcsState(index); }});

    SupervisionHooks& h = host.hooks();
    h.startServer = [p](quint16 port) { return p->server.StartServer(port) == 0; };
    h.resetStates = [p] { p->server.ResetStates(); };
    h.expandMsg = [p](qint32 position, quint8 type, quint8 monitor, quint8 failed) {
        p->server.ExpandMsg(position, type, monitor, failed);
    };
    h.expandServerSt = [p](quint8 monitor, quint16 connection) { p->server.ExpandServerSt(monitor, connection); };
    h.recProcsOn = [p] { p->procs.startPeriodic(); };
    h.recProcsOff = [p] { p->procs.stopPeriodic(); };
    h.loadSettings = [p](mrv::brennix::C_DBConnection& db) {
        p->server.setAllowList(mrv::brennix::GetPrmDef(db, QStringLiteral("SUPALLOW"), QString()));
        // Starting from the limits in use leaves fields without a setting untouched, whereas the
        // prefix fallbacks come from a fresh Limits: 24 and 64, not the values of an earlier load.
        SupServer::Limits limits = p->server.limits();
        using mrv::platform::ConnectionAdmission;
        limits.ipv4Prefix = ConnectionAdmission::prefixSetting(
            mrv::brennix::GetPrmDef(db, QStringLiteral("NETPREFIX4"), QString()).toStdString(), 32,
            SupServer::Limits{}.ipv4Prefix);
        limits.ipv6Prefix = ConnectionAdmission::prefixSetting(
            mrv::brennix::GetPrmDef(db, QStringLiteral("NETPREFIX6"), QString()).toStdString(), 128,
            SupServer::Limits{}.ipv6Prefix);
        p->server.setLimits(limits);
        p->server.setLaunchPassword(mrv::brennix::GetPrmDef(db, QStringLiteral("PUB"), QString()));
        p->sms.Load(db);
        const QString address = mrv::brennix::GetPrmDef(db, QStringLiteral("supsms"), QString());
        if (!p->sms.setAddressSetting(address))
            mdl_Log::Error(QStringLiteral("LoadNewConf 13 : supsms \"") + address +
                           QStringLiteral("\": no host and port; the address in use stays"));
    };
    // The alert check compares with the state before the notice, which the
    // host still holds when it calls this.
    h.checkSmsCmd = [p, &host](quint8 monitor, quint8 failed) {
        p->sms.CheckSMSCmd(monitor, failed, host.states()[monitor].errorState);
    };
    // The periodic check stops first, because procs refers to the server whose connections
    // StopServer then frees.
    h.shutdown = [p] {
        p->procs.stopPeriodic();
        p->server.StopServer();
    };
    return parts;
}

} // namespace mrv::tebbrin
