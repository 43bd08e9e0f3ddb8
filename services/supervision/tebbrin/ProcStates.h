#pragma once
// The recording processes of the recording service, handed on to the
// supervision clients as the channel's kind 7 frame (7, int32 n, n bytes of
// 27-byte process records exactly as the service gave them): to a client
// that asks (RECPROCS_STATE, or a login with the server-state field 1 while
// the periodic check runs), and from the periodic check (every minute while
// the service-state monitor is in use) to every client that follows monitor
// 5 with both messages and states, then only when the list changed since
// the previous check.
//
// The list comes from the recording service's local command channel
// "alm_pipe" (command 1), asked on a worker thread so that the service's
// thread never waits for it. One request is out at a time; targets that ask
// meanwhile are queued and served by the next request, so every asker gets
// an answer of its own (none is dropped or taken over). A count outside 0
// to 10000 bytes, a short reply or a channel failure delivers nothing.
#include "CRecProcess.h"
#include "SupServer.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <thread>

namespace mrv::tebbrin {

class ProcStates : public QObject {
    Q_OBJECT
public:
    static constexpr int kPeriodMs = 60000;
    static constexpr qint32 kMaxListBytes = 10000;
    static constexpr int kPeriodic = -1; // the target of the periodic check

    explicit ProcStates(SupServer& server, QObject* parent = nullptr);
    ~ProcStates() override;

    void setLog(SupServer::LogFn log) { log_ = std::move(log); }
    // How long one request on the command channel may take.
    void setRequestTimeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }
    QTimer& periodicTimer() { return TmrRecProcs; }

    // The periodic check: started when the service-state monitor is
    // launched (when not running yet), stopped with the collection dropped
    // when that monitor is switched off.
    void startPeriodic();
    void stopPeriodic();
    bool periodicRunning() const { return TmrRecProcs.isActive(); }

    // Asks for the list for connection `index` of the channel, or for the
    // periodic check (kPeriodic).
    void DoRecProcsState(int index);
    bool fetchPending() const { return busy_; }

    // Compares a kind 7 frame with the list kept from the previous periodic
    // check and keeps the new one: 1 changed, 0 unchanged, -1 unreadable
    // (the kept list then stays as it was).
    int UpdateRecProcsCol(const QByteArray& frame);
    // Sends the frame to every client following monitor 5 with both
    // messages and states.
    void ExpandRecProcState(const QByteArray& frame);
    // The kept list (key "prog cam"), empty while none exists.
    const std::map<QString, CRecProcess>& collection() const { return collection_; }
    bool hasCollection() const { return collection_exists_; }

signals:
    // A fetch ended (tests wait for it).
    void fetchFinished();

private:
    struct Target {
        int index = kPeriodic;
        quint32 serial = 0;
    };
    struct Reply {
        bool ok = false;
        QByteArray bytes;
        std::string error;
    };

    void startFetch();
    void finishFetch(const Reply& reply);
    void deliver(const Target& target, const Reply& reply);
    QString addressOf(const Target& target) const;
    void info(const QString& text) const;
    void error(const QString& text) const;

    SupServer& server_;
    SupServer::LogFn log_;
    std::chrono::milliseconds timeout_{5000};
    QTimer TmrRecProcs;
    std::thread worker_;
    bool busy_ = false;
    QList<Target> inFlight_; // served by the request out now
    QList<Target> queued_;   // served by the next request
    std::map<QString, CRecProcess> collection_;
    bool collection_exists_ = false;
};

} // namespace mrv::tebbrin
