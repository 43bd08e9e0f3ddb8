#pragma once
// The supervision service's host: every timer of the service on one thread
// (one Qt event loop; a handler runs to its end before the next event):
//   TmrProcMS   1 s   drains the report mailslot "supproc" (notices of the
//                     monitors) into the monitor state table, the channel
//                     and the alert check
//   tmrNew      1 s   "Global\NewConf" (reload the configuration) and
//                     "Global\launchproc" (arm TmrMsg)
//   TmrMsg      1 s   one shot while armed: the on-demand request file
//                     tmp/sup_pipe.bin names the monitors to start
//   Tmrprof     1 s   the profile schedule, once per minute of the service
//                     clock (each minute checked once)
//   TmrBeep     1 s   while on, a beep per tick (the recording service does
//                     not work)
//   retention   51 200 s  the log retention
// The supervision channel, the recording process states and the SMS alerts
// live in their own classes; they reach the state table, the settings and
// the launcher through this class and are called through the hooks below.
#include "Beeper.h"
#include "MonitorLauncher.h"
#include "MonitorStates.h"
#include "SupervisionSettings.h"

#include "database/C_DBConnection.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

namespace mrv::platform {
class MailslotServer;
class NamedEvent;
} // namespace mrv::platform

namespace mrv::tebbrin {

// What the host calls in the channel, the recording process states and the
// alerts. An unset hook does nothing.
struct SupervisionHooks {
    // Opens the channel's listener on `port` and logs the outcome: true once
    // bound, and only then are the old listener and every connection
    // released; false keeps what there was.
    std::function<bool(quint16 port)> startServer;
    // The channel's detail texts and item strings, cleared with the state
    // table (start-up and each load).
    std::function<void()> resetStates;
    // A MESSAGE of the item at `position` to the subscribed clients (every
    // notice).
    std::function<void(qint32 position, quint8 type, quint8 monitor, quint8 failed)> expandMsg;
    // A SERVERSTATE of one monitor (255: all), to connection `connection`
    // (0: every subscribed one), when its state changed.
    std::function<void(quint8 monitor, quint16 connection)> expandServerSt;
    // The periodic recording process check: on (the service-state monitor
    // was started), off with its list dropped (that monitor switched off).
    std::function<void()> recProcsOn;
    std::function<void()> recProcsOff;
    // The settings of the channel and the alerts (the channel's allow-list,
    // the alert table of supsms, the SMS service's address), at each load
    // before the port is looked at.
    std::function<void(mrv::brennix::C_DBConnection& db)> loadSettings;
    // The alert check of a state-bearing notice, before the monitor's error
    // state is updated (the table still holds the previous one).
    std::function<void(quint8 monitor, quint8 failed)> checkSmsCmd;
    // The stop: channel sockets, SMS socket, recording process list.
    std::function<void()> shutdown;
};

class frmcontainer : public QObject {
    Q_OBJECT
public:
    // Names of the kernel objects and files the service shares.
    static constexpr const char* kReportMailslot = "supproc";
    static constexpr std::size_t kMaxReport = 10000;
    static constexpr const char* kNewConfEvent = "Global\\NewConf";
    static constexpr const char* kLaunchEvent = "Global\\launchproc";
    static constexpr int kRequestBytes = 50;
    static constexpr int kRetentionMs = 51200000;

    explicit frmcontainer(bool debug, QObject* parent = nullptr);
    ~frmcontainer() override;

    // The window's load: the two events (manual reset), the tmp/ folder and
    // the request file's path; TmrProcMS on. False when an event cannot be
    // made.
    bool Load();
    // Start-up steps 3 to 12; false when one failed (its line logged; the
    // caller then unloads).
    bool Start();
    // The stop sequence and the clean-up (safe to run twice).
    void Unload();

    // Reads every setting and applies it (see SupervisionSettings); 0.
    qint16 LoadNewConf();

    SupervisionHooks& hooks() { return hooks_; }
    MonitorStateTable& states() { return states_; }
    MonitorLauncher& launcher() { return launcher_; }
    mrv::brennix::C_DBConnection& db() { return db_; }
    const SupervisionSettings& settings() const { return settings_; }
    quint16 channelPort() const { return port_; }
    bool beeping() const { return TmrBeep.isActive(); }
    bool unloaded() const { return unloaded_; }
    // The debug list: its newest kDebugLines lines (debug mode also prints
    // each line).
    static constexpr qsizetype kDebugLines = 1000;
    const QStringList& debugList() const { return list_; }

    // Timer handlers (tests call them directly too).
    void TmrProcMS_Timer();
    void tmrNew_Timer();
    void TmrMsg_Timer();
    void Tmrprof_Timer();

    // The notices of one mailslot message, as the intake walks them.
    void TakeReports(const QByteArray& message);

signals:
    void finished();

private:
    void takeNotice(qint32 position, quint8 severity, quint8 failed, quint8 monitor);
    void alarmCheck();
    void switchServiceStateOff();
    int startServer(quint16 port);
    void debugLine(const QString& line);
    void cleanUp();

    bool debug_;
    SupervisionHooks hooks_;
    MonitorStateTable states_;
    MonitorLauncher launcher_;
    SupervisionSettings settings_;
    mrv::brennix::C_DBConnection db_;
    std::unique_ptr<Beeper> beeper_;
    std::unique_ptr<mrv::platform::MailslotServer> mailslot_;
    std::unique_ptr<mrv::platform::NamedEvent> newConf_;
    std::unique_ptr<mrv::platform::NamedEvent> launchProc_;
    QString requestFile_;
    int supFd_ = -1;
    quint16 port_ = 0;
    int lastMinute_ = -1;
    QDateTime lastMinuteTime_;
    bool inIntake_ = false;
    bool unloaded_ = false;
    bool languageLoaded_ = false;
    QStringList list_;

    QTimer TmrProcMS;
    QTimer tmrNew;
    QTimer TmrMsg;
    QTimer Tmrprof;
    QTimer TmrBeep;
    QTimer retention_;
};

} // namespace mrv::tebbrin
