#pragma once
// The supervision channel of the supervision service: a TCP server (port
// SUPPORT, 564 by default) through which the supervision clients follow the
// health of this server. A client sends its login configuration and then
// gets a MESSAGE frame for every monitor notice and a SERVERSTATE frame for
// every change of a monitor's state that its subscription selects; it can
// ask for the full state, a keep-alive answer, the recording process list,
// and have one monitor program started at once.
//
// Requests are "#"-joined Windows-1252 fields with neither length nor
// terminator: the bytes of one receive event are one request, and nothing
// carries over to the next event. "3" LoginConf (13 more fields), "4"
// SEND_STATE, "5" keep-alive, "6#n" LAUNCH_SUPPROCESS, "7" RECPROCS_STATE;
// anything else is ignored.
//
// Frames (integers int32 little-endian, texts Windows-1252):
//   0 MESSAGE      kind, length, item
//   1 SERVERSTATE  kind, count (byte), count records of length, state, item
//   5 keep-alive   05 02 00 00 00 "OK"
//   7 processes    kind, length, 27-byte records (ProcStates)
// An item is the record file's "monitor#severity#kind#text#code#time".
//
// The channel carries no credentials, so only peers of the allow-list
// (setting SUPALLOW; loopback and this machine's own addresses when empty)
// are served, at most kMaxConnections at a time and kMaxPerAddress of one
// address, and a receive of more than kMaxRequestBytes is dropped unread.
// A connection that has sent no request (a keep-alive is none) goes when
// the slots are wanted or once its login time is over; one that made a
// request goes only for a newcomer of an address that holds clearly fewer,
// or, when each address holds one, the newest goes for an address holding
// none (ConnectionAdmission), so that logins from many addresses keep no
// client out and the clients that were there before keep their places;
// and it goes only once that newcomer made a request itself: a newcomer
// that finds every slot held by connections that made requests waits
// beyond the slots until its own, so that silent connections take no
// client's place.
// Addresses count by their network (a /24 of IPv4, a /64 of IPv6 unless
// the settings say otherwise), so that ever new addresses of one network
// share one network's slots. One without a subscription ends after a silence,
// and one that does not read
// its frames ends once they wait too long or too many bytes of them pile
// up. LAUNCH_SUPPROCESS starts work on this machine: it is obeyed only from
// a peer of the suite's own user on this machine (the owner of its socket)
// or with the channel password (setting PUB) as its third field; wrong
// passwords slow down the next guesses of their address, and of all
// addresses together (GuessThrottle), but not those of an address whose
// network guessed nothing wrong lately: a guess that comes too soon is
// refused without being looked at. Notices and states stay readable to
// every allowed peer. The requests of one
// connection write a bounded number of log lines, and connections dropped
// one after another (refused, closed for a newcomer or for silence) write a
// line when such a burst begins and one with its count once it is over
// (BurstLog): a newcomer that took another's place writes its lines only
// once it makes a request. Everything runs on the
// owner's thread; log lines go to the service log through the log hook.
#include "mrv/platform/ConnectionAdmission.h"
#include "mrv/platform/GuessThrottle.h"
#include "app/BurstLog.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTimer>
#include <QtGlobal>

#include <array>
#include <cstdint>
#include <functional>
#include <map>

class QTcpServer;
class QTcpSocket;

namespace mrv::tebbrin {

class SupServer : public QObject {
    Q_OBJECT
public:
    static constexpr int kMonitorCount = 7; // monitors 0 to 6
    static constexpr quint8 kAllMonitors = 255;
    static constexpr quint8 kNoType = 255;
    static constexpr int kMaxConnections = 64;
    static constexpr int kMaxPerAddress = kMaxConnections / 4;
    static constexpr int kMaxRequestBytes = 4096;

    struct Limits {
        int loginMs = 10000;             // connect to its first request
        int idleMs = 120000;             // silence of a connection without a subscription
        int sendMs = 60000;              // frames that wait unread this long end the connection
        qint64 maxPendingBytes = 4 << 20; // frames waiting for one client
        int requestLogLines = 16;        // log lines the requests of one connection write
        int checkIntervalMs = 1000;
        int burstQuietMs = 10000;        // a burst of drops is over after this long without one
        // The bits of a peer's address that name its network: the
        // connection slots are shared out by network (settings NETPREFIX4,
        // NETPREFIX6).
        int ipv4Prefix = 24;
        int ipv6Prefix = 64;
    };

    // Report kinds of the subscription test.
    enum Kind : quint8 { kMessage = 0, kState = 1, kThirdKind = 2 };

    // A service log line (error: an error line).
    using LogFn = std::function<void(const QString& text, bool error)>;
    // Starts monitor program 0 to 5 now.
    using LaunchFn = std::function<void(int monitor)>;
    // The monitor state table's fields the report intake keeps: the entry
    // position of a monitor's latest state item (0 = none today) and its
    // error state.
    struct StateReader {
        std::function<qint32(int monitor)> position;
        std::function<quint8(int monitor)> errorState;
    };
    // The recording process list: the periodic check is running; fetch it
    // for connection `index`.
    struct ProcessList {
        std::function<bool()> periodicRunning;
        std::function<void(int index)> fetchFor;
    };

    // A connection's subscription, as its LoginConf set it (0 = off).
    struct Subscription {
        quint8 serverState = 0; // field 1 (1 exactly: full state at login)
        quint8 message = 0;     // field 2
        quint8 thirdKind = 0;   // field 3, stored only
        quint8 types03 = 0;     // field 4: information and summary
        quint8 type1 = 0;       // field 5: errors
        quint8 type2 = 0;       // field 6: failed checks
        std::array<quint8, kMonitorCount> monitors{}; // fields 7 to 13
    };

    explicit SupServer(QObject* parent = nullptr);
    ~SupServer() override;

    void setLimits(const Limits& limits);
    const Limits& limits() const { return limits_; }
    // The channel password a LAUNCH_SUPPROCESS of another user must carry
    // (the setting PUB); empty: none does.
    void setLaunchPassword(const QString& password) { launchPassword_ = password; }
    // How wrong launch passwords slow down further guesses.
    void setGuessLimits(const mrv::platform::GuessThrottle::Limits& limits) { guesses_ = mrv::platform::GuessThrottle(limits); }
    void setLog(LogFn log) { log_ = std::move(log); }
    void setLauncher(LaunchFn launch) { launch_ = std::move(launch); }
    void setStateReader(StateReader reader) { states_ = std::move(reader); }
    void setProcessList(ProcessList list) { processes_ = std::move(list); }

    // The peers served: addresses or subnets ("10.0.0.0/8") separated by
    // commas, semicolons or blanks; empty means loopback and the addresses
    // of this machine's interfaces. Items that are no address are logged
    // and skipped; a list left without any valid item is the default.
    void setAllowList(const QString& setting);
    bool peerAllowed(const QHostAddress& peer) const;

    // Listens on `port` (every interface). The new listener takes over only
    // once it is bound: then every connection is released and the old
    // listener closed; when binding fails the old listener and its
    // connections stay. 0, or -1 after the error line.
    int StartServer(quint16 port);
    // The port listened on, 0 when not listening.
    quint16 port() const;
    // Closes the listener and releases and frees every connection (stop).
    void StopServer();

    // MESSAGE of the item at entry position `position` to every connection
    // subscribed to monitor `monitor` and notice type `type`.
    void ExpandMsg(qint32 position, quint8 type, quint8 monitor, quint8 errorFlag);
    // SERVERSTATE: `monitor` 0 to 6 to the subscribed connections (index 0)
    // when its state changed, or the full state (kAllMonitors) to `index`.
    void ExpandServerSt(quint8 monitor, quint16 index);
    // 0 when connection `index` is subscribed, -1 when not.
    int SubscriptionTest(quint8 kind, quint8 monitor, int index, quint8 type, bool monitorOnly) const;
    // Closes connection `index` and clears its subscription; `unload` also
    // frees its element.
    void UnloadSocket(int index, bool unload);
    // Releases every connection (the port changed; elements stay).
    void ReleaseAll();

    // Clears the detail texts and item strings of the state change test
    // (start-up and configuration reload reset the monitor state table).
    void ResetStates();
    QString detailText(int monitor) const;
    QString itemString(int monitor) const;

    // Sends `frame` to connection `index` when it is still the connection
    // numbered `serial` (a later client may have taken the element).
    bool sendTo(int index, quint32 serial, const QByteArray& frame);
    // Sends `frame` to every connection that `accept` takes; the indexes served.
    QList<int> sendToEach(const std::function<bool(int index)>& accept, const QByteArray& frame);
    // The serial of the connection now on `index` (0: none), its peer address.
    quint32 serialOf(int index) const;
    QString remoteAddress(int index) const;
    // Allocated connection elements from 1, ascending, and the connected ones.
    QList<int> elementIndexes() const;
    int connectedCount() const;
    Subscription subscription(int index) const;

    // The frames.
    static QByteArray MessageFrame(const QByteArray& item);
    static QByteArray StateFrame(const QList<QPair<quint8, QByteArray>>& records);
    static QByteArray KeepAliveFrame();

signals:
    // One receive of connection `index` was handled (tests wait for it).
    void requestHandled(int index, const QByteArray& bytes);

private:
    struct Element {
        QTcpSocket* socket = nullptr; // null or unconnected: closed
        quint32 serial = 0;
        Subscription sub;
        bool subscribed = false;    // a LoginConf was stored
        QElapsedTimer lastRequest;  // since the connection or its last request
        QElapsedTimer stall;        // running while its frames wait unread
        int logged = 0;             // request log lines written
        bool quiet = false;         // came during a burst of drops: no line until its first request
    };

    void onNewConnection();
    void accept(QTcpSocket* socket);
    void onReadyRead(int index);
    void handleRequest(int index, const QByteArray& bytes);
    void loginConf(int index, const QStringList& fields, const QString& text);
    void launch(int index, const QStringList& fields);
    // Whether the peer of `index` may start work: the suite's own user, or
    // the channel password in `password`; `why` says why not.
    bool mayStartWork(int index, const QString& password, QString& why);
    // A log line of a request of connection `index`, within its budget.
    void requestInfo(int index, const QString& text);
    // Ends a connection whose frames pile up unread.
    void checkPending(int index);
    void onCheck();
    // Kinds of drops logged once per burst.
    enum Drop : int { kRefused, kNotAllowed, kEvicted, kOverdue, kClosedSilent };
    // Logs `line` (an error line) when it begins a burst of `kind`, else
    // counts it.
    void logDrop(Drop kind, const QString& line);
    // Closes the connection of admission serial `serial` for a newcomer.
    void closeForNewcomer(std::uint64_t serial);
    bool isOpen(int index) const;
    int freeElement();
    void sendFullState(int index);
    // Reads the item at `position`; false after `lockLine`/`readLine` logs.
    bool readItem(qint32 position, QString& item, const QString& lockLine);
    bool stateChanged(int monitor, const QString& text);
    qint32 positionOf(int monitor) const;
    quint8 errorStateOf(int monitor) const;
    void info(const QString& text) const;
    void error(const QString& text) const;

    LogFn log_;
    LaunchFn launch_;
    StateReader states_;
    ProcessList processes_;
    QTcpServer* listener_ = nullptr;
    std::map<int, Element> elements_; // index from 1
    quint32 nextSerial_ = 1;
    std::array<QString, kMonitorCount> detail_;
    std::array<QString, kMonitorCount> item_;
    QList<QPair<QHostAddress, int>> allowed_; // empty: the default
    Limits limits_;
    mrv::platform::ConnectionAdmission admission_;
    QTimer check_;
    QString launchPassword_;
    mrv::platform::GuessThrottle guesses_; // wrong launch passwords
    mrv::brennix::BurstLog drops_;
};

} // namespace mrv::tebbrin
