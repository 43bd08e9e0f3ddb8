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
// Requests are handled one at a time on the service's thread. A connection
// that stays silent ends after 30 to 60 s, or after an hour while it holds
// the mark of a file it opened; the files a connection opened are closed
// when it ends.
#include <QElapsedTimer>
#include <QObject>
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
    };
    static constexpr std::int32_t kMaxPayload = 204800;
    static constexpr std::int32_t kRefusedCode = 10000;

    explicit ChannelServer(ServiceContext& context, QObject* parent = nullptr);
    ChannelServer(ServiceContext& context, const Limits& limits, QObject* parent = nullptr);
    ~ChannelServer() override;

    // Listens on all IPv4 addresses (port 0: a free one).
    bool listen(quint16 port);
    quint16 port() const;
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
        bool accepted = false;
        bool refused = false;   // the refusal was sent: any further byte ends it
        std::int32_t fileMark = -1;
    };

    void onNewConnection();
    void onReadyRead(std::uint64_t id);
    void onIdleCheck();
    void endConnection(std::uint64_t id);
    void readHeader(Connection& c);
    void dispatch(Connection& c);

    ServiceContext& context_;
    Limits limits_;
    QTcpServer* server_;
    QTimer idleTimer_;
    std::map<std::uint64_t, Connection> connections_;
    std::uint64_t nextId_ = 1;
};

} // namespace mrv::lindqvar
