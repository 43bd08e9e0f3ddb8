#pragma once
// The service-state monitor's body: it watches the recording and event
// service three ways on one event loop:
//  - its service state (TmrSvc2: 5 s after the start, then 2 s after the end
//    of each check): running, not running or not to be reached (604, 605,
//    606, one report per change);
//  - its keep-alive (the watcher tests the named event every second): a
//    running service whose keep-alive stayed away six tests in a row is not
//    operational (949), and operational again once it is back (948, only
//    after a keep-alive was seen: after a start of the service, one of the
//    new run within 30 s, else 949);
//  - the copies of its log lines on the mailslot "CorrimarCtr", read every
//    500 ms and reported as they come ("flag#text$tag"); "OFF" suspends
//    every report until "ON", and only a writer running as this program's
//    user (or root) may send either.
#include "MonitorFrame.h"

#include "KeepAlive.h"

#include "mrv/platform/MailslotServer.h"

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

namespace mrv::bellasis {

// Texts of the service-state reports.
inline constexpr int kTextServiceStarted = 604;
inline constexpr int kTextServiceStopped = 605;
inline constexpr int kTextServiceUnreachable = 606;
inline constexpr int kTextOperational = 948;
inline constexpr int kTextNotOperational = 949;
// The kind of the service-state reports.
inline constexpr quint8 kServiceKind = 8;

// The recording service's state: 0 running, -1 not running, -2 the service
// cannot be looked at (not installed, or the service manager does not
// answer). Without systemd the pid file in run/ tells (running or not).
qint16 ServiceState();

class frmcontainer : public QObject {
    Q_OBJECT
public:
    using StateQuery = std::function<qint16()>;

    frmcontainer(mrv::monitor::MonitorFrame& frame, std::unique_ptr<mrv::platform::MailslotServer> slot,
                 QObject* parent = nullptr);
    ~frmcontainer() override;

    void setStateQuery(StateQuery query) { query_ = std::move(query); }
    // Starts the keep-alive watcher and both timers.
    void Load();

public slots:
    // The end: timers off, report 600, watcher off, mailslot closed, then
    // finished().
    void Unload();

signals:
    void finished();

private:
    void TmrSvc2_Timer();
    void TmrMailSlot_Timer();
    void operationCheck(bool changed);
    void graceStep();
    void finishOperation(qint16 state);
    void rearm();
    void handleMessage(const mrv::platform::MailslotMessage& message);
    qint32 report(int textNumber, quint8 severity, quint8 kind);
    bool trustedWriter(const mrv::platform::MailslotMessage& message) const;

    mrv::monitor::MonitorFrame& frame_;
    std::unique_ptr<mrv::platform::MailslotServer> slot_;
    StateQuery query_;
    mrv::supka::KeepAlive keepAlive_;
    QTimer TmrSvc2;
    QTimer TmrMailSlot;
    QTimer graceTimer_;
    int graceWaits_ = 0;
    std::uint64_t graceSignals_ = 0;
    qint16 lastState_ = -255;
    qint16 lastOperation_ = 0;
    bool unloaded_ = false;
};

} // namespace mrv::bellasis
