#pragma once
// The TCP server of the remote command channel. A request is a 16-byte
// password field, the command code, the payload length (1 to 204800) and the
// payload; every request's password is checked against the setting PUB
// before its command runs. A reply is the command code, the data length and
// the data, sent for every command that ran, also when it produced no data
// (length 0), so that no client waits for its time-out. A refused request
// (wrong password, payload too long) gets the 10-byte refusal: 10000 and six
// zero bytes.
//
// The password is checked as soon as the header is in, before any payload
// byte is taken: a wrong one is refused and its payload discarded unread, a
// length above the limit is refused at the header and the connection ends
// once the bytes the client had in flight are discarded. Sockets are read in
// bounded chunks, so one client's large request never holds up another's.
//
// Wrong passwords slow their source down: after a few failures from one
// address, each request from it waits, before its password is looked at,
// for a delay that doubles with every further failure (up to a bound below
// the clients' receive time-out); one request at a time is checked per
// source, however many connections it opens. A right password, or a long
// quiet time, forgets the failures. The guesses of the addresses that have
// not passed share a budget as well, so that many addresses guessing once
// each are slowed down too, while an address of a network that has not
// guessed wrong lately is looked at at once (GuessThrottle). Refused logins of a login
// command (the directory login) slow that command of their source down the
// same way, until a login of the source is accepted.
//
// Requests are handled one at a time on the service's thread, except the
// statements of commands 0, 1 and the batch, which run on the workers of
// SqlWorkers while the other connections are served; their connection
// reads nothing more until the reply is out. A connection
// that stays silent ends after 30 to 60 s, or after an hour while it holds
// the mark of a file it opened; the files a connection opened are closed
// when it ends. A request must be complete within a time of its own from
// its first byte, however slowly its bytes trickle in, and a client that
// stops reading its replies ends when they have not moved for a while. One
// network (of the prefix lengths setNetworks gives) holds at most a share of
// the connections, so that its addresses cannot lock others out; a connection that has not sent a request with the
// right password within a few seconds ends, a share of the slots is kept
// for those that have, and when the slots are full the oldest of those
// that have not makes room for a new one; when those that have hold every
// slot (the channel password is every client's), the oldest of the network
// holding the most makes room for a network holding fewer
// (ConnectionAdmission). A connection whose statement waits for a worker
// or runs is not silent; a long statement makes way for the statements of
// networks and addresses that used the workers less, and runs again in its
// turn (SqlWorkers).
#include "Commands.h"
#include "SqlWorkers.h"

#include "app/BurstLog.h"

#include "mrv/platform/ConnectionAdmission.h"
#include "mrv/platform/GuessThrottle.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTimer>

#include <array>
#include <cstdint>
#include <map>
#include <memory>

class QTcpServer;
class QTcpSocket;

namespace mrv::lindqvar {

class ServiceContext;

class ChannelServer : public QObject {
public:
    struct Limits {
        int idleMs = 30000;          // silence that ends a connection
        int markedIdleMs = 3600000;  // the same while it holds a file mark
        int checkIntervalMs = 30000; // how often silence is looked for
        int maxConnections = 2000;
        int maxPerSource = 256;        // connections one network may hold
        int loginMs = 10000;           // connect to the first request whose password passed (above maxDelayMs)
        int requestMs = 60000;         // first byte of a request to its last
        int sendMs = 60000;            // a reply that does not move for this long ends its connection
        int readChunk = 65536;         // bytes taken from a socket at a time
        int freeFailures = 3;          // wrong passwords of a source before it waits
        int firstDelayMs = 250;        // the wait after the next one, doubled after each
        int maxDelayMs = 8000;         // the longest wait
        int forgetAfterMs = 600000;    // quiet time after which failures are forgotten
        int globalGuesses = 20;        // wrong-password budget of all addresses that have not passed: a burst
        double globalGuessesPerSecond = 2; // and then a second
        int ipv4Prefix = 24;           // the bits of an address that name its network
        int ipv6Prefix = 64;
        SqlWorkers::Limits sql;        // the workers of the clients' statements
    };
    static constexpr std::int32_t kMaxPayload = 204800;
    static constexpr std::int32_t kRefusedCode = 10000;
    // Bytes a refused over-long request may still send before its
    // connection ends.
    static constexpr std::int64_t kMaxDiscard = 1 << 20;

    explicit ChannelServer(ServiceContext& context, QObject* parent = nullptr);
    ChannelServer(ServiceContext& context, const Limits& limits, QObject* parent = nullptr);
    ~ChannelServer() override;

    // Listens on `address` (every IPv4 address by default; port 0: a free one).
    bool listen(quint16 port, const QHostAddress& address = QHostAddress(QHostAddress::AnyIPv4));
    quint16 port() const;
    // The prefix lengths of a network (settings NETPREFIX4, NETPREFIX6), by
    // which connections, wrong passwords and the workers are counted.
    void setNetworks(int ipv4Prefix, int ipv6Prefix);
    int connectionCount() const { return static_cast<int>(connections_.size()); }
    // Closes every connection and the listener.
    void closeAll();

private:
    struct Connection {
        QTcpSocket* socket = nullptr;
        std::uint64_t id = 0;
        QElapsedTimer lastActivity;
        std::array<char, 24> header{};
        int headerSize = 0;
        std::int32_t command = 0;
        std::int32_t length = 0;
        QByteArray payload;
        std::int64_t received = 0;
        std::int64_t discard = 0; // payload bytes of a refused request still to drop
        bool accepted = false;  // the password passed: the payload is read
        bool checked = false;   // the password of this request passed
        bool refused = false;   // the refusal was sent: any further byte ends it
        bool closing = false;   // over-long: ends once `discard` is dropped
        bool held = false;      // a header waits for its source's delay
        bool running = false;   // its statement runs on a worker
        QElapsedTimer requestStart; // running from a request's first byte to its reply
        QElapsedTimer sendStall;    // running while reply bytes wait and do not move
        std::array<std::uint8_t, 16> password{};
        QString source;         // the peer's address
        std::int32_t fileMark = -1;
    };
    void onNewConnection();
    void onIdleCheck();
    void endConnection(std::uint64_t id);
    void readHeader(Connection& c);
    // A complete header: waits for its source's delay, checks the password,
    // then takes the payload or refuses the request.
    void settle(std::uint64_t id);
    // Reads what the socket holds, a bounded chunk at a time.
    void process(std::uint64_t id);
    // What a refused request's log line says; a burst of one kind writes
    // two lines (BurstLog).
    enum Refusal : int { kTooLong, kGuessesUnchecked, kWrongPassword, kLoginsUnchecked, kNotAdmitted };
    void refuse(Connection& c, Refusal why);
    // settle() again once `delayMs` has passed, then goes on reading.
    void settleAfter(std::uint64_t id, qint64 delayMs);
    void dispatch(Connection& c);
    // Runs a command of the clients' statements on a worker.
    void dispatchSql(Connection& c, const CommandEntry& entry, Request request);
    // Updates the file mark and sends the reply of a command that ran.
    void answer(Connection& c, const CommandEntry* entry, std::int32_t code, const Reply& reply);

    ServiceContext& context_;
    Limits limits_;
    QTcpServer* server_;
    QTimer idleTimer_;
    QTimer loginTimer_; // ends the connections that did not log in in time
    mrv::platform::ConnectionAdmission admission_;
    mrv::brennix::BurstLog refusals_;
    std::map<std::uint64_t, Connection> connections_;
    mrv::platform::GuessThrottle passwords_; // wrong channel passwords
    mrv::platform::GuessThrottle logins_;    // refused logins of login commands
    std::uint64_t nextId_ = 1;
    // Last, so that it ends before the rest: its jobs answer on this object.
    std::unique_ptr<SqlWorkers> workers_;
};

} // namespace mrv::lindqvar
