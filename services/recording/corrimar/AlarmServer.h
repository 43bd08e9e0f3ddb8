#pragma once
// The device alarm server: cameras, network I/O modules and the virtual I/O
// module connect to TCP port 9034, send one device alarm message and are
// disconnected once it is handled. Record items start or prolong alarm
// recordings of the device's camera; pop-up items become alarm traces. Only
// the probe "TEST" CR LF is answered (echoed). Everything runs on the
// service's event loop, one socket event at a time.
//
// Device alarm message (little-endian):
//   header, 12 bytes: MAC (6; six 0xFF name no device), sensor code (int16),
//   payload length (uint24, 1..255), camera number (uint8, ref.num);
//   payload: items, each a type byte and an item length (int32, the bytes
//   after the length, 1..200), bodies read at fixed offsets:
//   type 0 record item: +5 post-alarm seconds (int32), +9 frame rate,
//     +10 pre-alarm flag;
//   types 1, 2, 3, 5 pop-ups: +5 kind, +6 text length n (int32; at most 200,
//     500 for type 3), +10 the n bytes of Windows-1252 text.
#include "ProcessList.h"
#include "ServiceEnv.h"
#include "mdl_Alarm.h"

#include "mrv/platform/ConnectionAdmission.h"
#include "app/BurstLog.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QTcpServer;
class QTcpSocket;
class QHostInfo;

namespace mrv::platform {
class NamedEvent;
}

namespace mrv::corrimar {

// The state of one connection element while a message comes in.
struct AlarmConnection {
    std::int16_t device = 0;        // ref.cod or netzemb.cod of the sender; -1: no device named
    std::uint8_t cameraNumber = 0;  // header byte 11
    std::int16_t sensor = 0;        // header bytes 6-7
    std::int32_t payloadLength = 0; // 0 while waiting for a header
    QByteArray payload;
    std::int32_t received = 0;
};

class AlarmServer : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kDiskMonitorEvent = "Global\\DiskMonFinEvent";

    struct Options {
        QHostAddress bindAddress = QHostAddress(QHostAddress::Any);
        quint16 port = 9034;
        // Listened on but never served; 0: not opened.
        quint16 unservedPort = 562;
        // A connection that sends nothing for this long is closed.
        int idleTimeoutMs = 60000;
        // A message not whole this long after its connection opened is
        // dropped with its connection, however slowly its bytes come.
        int messageTimeoutMs = 5000;
        // At most this many connections are open, maxPerSender of them from
        // one address. A new connection that finds no room takes the place
        // of one whose message is not whole yet, from the address that
        // floods hardest (its own when the address holds its share); a
        // quarter of the connections are kept for messages that are whole.
        int maxConnections = 64;
        int maxPerSender = 8;
        // Senders count by their network: the bits of an address that name
        // it, for IPv4 and IPv6 (so that ever new addresses of one network
        // share that network's places).
        int ipv4Prefix = 24;
        int ipv6Prefix = 64;
        // Connections dropped one after another (made room for a newer one,
        // refused, or closed for silence) write a line when such a burst
        // begins and one with its count once this long has passed without
        // another.
        int burstQuietMs = 10000;
        // The longest post-alarm time a record item may ask for; longer
        // ones are shortened to it.
        std::int32_t maxPostAlarmSecs = 3600;
        int diskMonitorWaitMs = 300000;
        int diskMonitorPollMs = 100;
        // Senders on this machine (the virtual I/O module) may send messages
        // naming no device or a device of the module (the module itself, or
        // a camera or device with inputs of it); other devices only from
        // their configured address.
        QList<QHostAddress> localSenders{QHostAddress(QHostAddress::LocalHost),
                                         QHostAddress(QHostAddress::LocalHostIPv6)};

        // From the settings rows: "ALMPORT", "ALMBIND" (empty: every
        // interface), "ALMPANPORT", "ALMIDLE" (seconds), "ALMMAXCONN",
        // "ALMMSGTIME" (seconds), "ALMMAXSENDER", "ALMMAXPOST" (seconds),
        // "NETPREFIX4", "NETPREFIX6".
        static Options fromSettings(const ServiceEnv& env);
    };

    AlarmServer(ServiceEnv env, mdl_Alarm& traces, Options options, QObject* parent = nullptr);
    ~AlarmServer() override;

    // Where record items go: the service wires it to the process list
    // (ProcessList::StartAlarmProcess), which prolongs the running alarm
    // recording of the camera and sensor or starts a new one.
    using AlarmProcessStarter = std::function<void(const ProcessList::AlarmStart&)>;
    void setStartAlarmProcess(AlarmProcessStarter start) { startAlarmProcess_ = std::move(start); }
    // Starts the I/O state control once the server listens.
    void setStartZEMBControl(std::function<void()> start) { startZEMB_ = std::move(start); }

    // Waits for the disk monitor's start-up processing (polled on the event
    // loop: the service keeps running meanwhile), then listens on the alarm
    // port and the unserved port and starts the I/O state control. Returns -1
    // when a step failed at once (logged), else 0; the outcome of a start
    // that first waits comes with `started`.
    int StartServer();
    // Closes every connection, from the last element down to 1, then the
    // listening sockets (the service's shutdown).
    void Shutdown();

    bool isListening() const;
    bool waitingForDiskMonitor() const { return diskMonitor_ != nullptr; }
    quint16 serverPort() const;
    int openConnections() const;

    // The steps of a connection element i (1..N), public for the service's
    // unload and for tests.
    int ReadHeader(int i, qint64 available);
    void DoMessage(int i);
    void CloseClient(int i);

    // yyyymmddhhMMss of `now` followed by the last six digits of `tick`.
    static QString MakeAlarmId(const QDateTime& now, std::uint32_t tick);
    // The 8-byte date image the refid columns hold for a MAC.
    static double CodeMac(const unsigned char mac[6]);

signals:
    // The server's start ended: 0 listening, -1 failed.
    void started(int result);
    // A message of element i was handled (before the element is closed).
    void messageHandled(int element);

private:
    enum : int { kHeaderWait = 1 };
    enum class SenderCheck { Allowed, Pending, Refused };
    struct Element {
        QTcpSocket* sock = nullptr;
        AlarmConnection rec;
        QTimer idle;
        QTimer whole; // the message's own time-out, from the connection's start
        SenderCheck check = SenderCheck::Allowed;
        bool complete = false;     // whole payload in, sender check pending
        std::uint64_t generation = 0;
        std::uint64_t admission = 0; // its number in admission_ (0: none)
        QString refusal;
    };

    int finishStart();
    void endDiskMonitorWait();
    void onNewConnection();
    void onData(int i);
    void onIdle(int i);
    void attach(int i, QTcpSocket* sock);
    void refuse(int i, const QString& why);
    // Kinds of drops logged once per burst.
    enum Drop : int { kEvicted, kRefused, kNotWhole, kSilent, kBadMessage, kSocketError };
    // Logs `line` when it begins a burst of `kind`, else counts it.
    void logDrop(Drop kind, const QString& line);
    // Writes the count of every burst over by `now`.
    // A sender in localSenders passes only with `localMayName` (a message
    // naming no device or a device of the virtual I/O module).
    SenderCheck checkSender(int i, const QString& configured, bool localMayName);
    bool isModuleDevice(bool camera, std::int16_t code);
    QString configuredAddress(const QString& ip);
    void recordItem(const AlarmConnection& c, std::int32_t seconds, std::uint8_t freq, bool preAlarm,
                    const QString& alarmId);

    ServiceEnv env_;
    mdl_Alarm& traces_;
    Options opt_;
    AlarmProcessStarter startAlarmProcess_;
    std::function<void()> startZEMB_;
    QTcpServer* server_ = nullptr;
    QTcpServer* unserved_ = nullptr;
    std::vector<std::unique_ptr<Element>> elements_; // index 0 stands for the listening socket
    std::unique_ptr<platform::NamedEvent> diskMonitor_;
    QTimer diskMonitorPoll_;
    qint64 diskMonitorDeadline_ = 0;
    platform::ConnectionAdmission admission_;
    std::uint64_t nextAdmission_ = 1;
    brennix::BurstLog drops_;
};

} // namespace mrv::corrimar
