#pragma once
// What the tests of the supervision service's network side share: an
// installation (the recording service's test home: database, registry,
// texts), items written to today's record files as a monitor writes them,
// the service log lines the classes write, and a raw client of the
// supervision channel that keeps every byte it received.
#include "SupServer.h"

#include "C_Supfile.h"
#include "QtTestLoop.h"
#include "SpineTestSupport.h"
#include "TestApp.h"

#include <QTcpSocket>
#include <QtEndian>

#include <gtest/gtest.h>

#include <memory>

namespace mrv::tebbrin::test {

using mrv::corrimar::test::Home;
using mrv::testpeers::spinUntil;

// Appends an item "monitor#severity#kind#text#code" to today's files; its
// entry position, 0 when it was not written.
inline qint32 writeItem(const QString& item)
{
    mrv::supervision::C_Supfile file;
    if (file.LockFile() != 0)
        return 0;
    const int written = file.WriteFile(item);
    file.UnLockFile();
    return written == 0 ? file.SvcItm().section(QLatin1Char('#'), 0, 0).toInt() : 0;
}

// The service log lines the classes write, errors marked "ERR ".
struct LogLines {
    QStringList lines;
    SupServer::LogFn hook()
    {
        return [this](const QString& text, bool error) { lines << (error ? QStringLiteral("ERR ") : QString()) + text; };
    }
    bool has(const QString& text) const
    {
        for (const QString& l : lines)
            if (l.contains(text))
                return true;
        return false;
    }
    std::string all() const { return lines.join(QLatin1Char('\n')).toStdString(); }
};

// A supervision channel client that sends raw requests and keeps what came.
class RawClient {
public:
    // `handled`: the receives the server has handled, so that each send
    // waits for its own and no two sends merge into one receive.
    // `from`: the loopback address it connects from.
    explicit RawClient(quint16 port, const QList<QByteArray>* handled = nullptr,
                       const QString& from = QStringLiteral("127.0.0.1"))
        : handled_(handled)
    {
        socket_ = std::make_unique<QTcpSocket>();
        QObject::connect(socket_.get(), &QTcpSocket::readyRead, [this] { received += socket_->readAll(); });
        socket_->bind(QHostAddress(from), 0);
        socket_->connectToHost(QHostAddress::LocalHost, port);
        // A refused client may be closed again before this loop looks.
        spinUntil(
            [this] {
                const auto s = socket_->state();
                return s != QAbstractSocket::HostLookupState && s != QAbstractSocket::ConnectingState;
            },
            30000);
    }
    bool connected() const { return socket_->state() == QAbstractSocket::ConnectedState; }
    // Waits until the service has closed this connection.
    bool waitClosed() { return spinUntil([this] { return socket_->state() == QAbstractSocket::UnconnectedState; }); }
    void send(const QByteArray& request)
    {
        const qsizetype before = handled_ ? handled_->size() : 0;
        socket_->write(request);
        socket_->flush();
        if (handled_)
            spinUntil([&] { return handled_->size() > before || !connected(); });
    }
    // Waits until `n` bytes have come in all.
    bool waitBytes(qsizetype n) { return spinUntil([&] { return received.size() >= n; }); }
    // Sends a keep-alive and waits for its answer at the end of what came:
    // everything the service sent before it has then arrived.
    bool sync()
    {
        const qsizetype before = received.size();
        send("5");
        return spinUntil([&] { return received.size() >= before + 7 && received.endsWith(SupServer::KeepAliveFrame()); });
    }
    // What came before the last keep-alive answer.
    QByteArray beforeSync() const { return received.left(received.size() - 7); }
    void close() { socket_->disconnectFromHost(); }

    QByteArray received;

private:
    const QList<QByteArray>* handled_;
    std::unique_ptr<QTcpSocket> socket_;
};

// The int32 at `at` of a frame.
inline qint32 int32At(const QByteArray& bytes, qsizetype at)
{
    return qFromLittleEndian<qint32>(bytes.constData() + at);
}

// The items of a run of MESSAGE frames (empty: not a run of MESSAGE frames).
inline QList<QByteArray> messageItems(const QByteArray& bytes)
{
    QList<QByteArray> items;
    qsizetype at = 0;
    while (at < bytes.size()) {
        if (bytes.at(at) != 0 || at + 5 > bytes.size())
            return {};
        const qint32 n = int32At(bytes, at + 1);
        items << bytes.mid(at + 5, n);
        at += 5 + n;
    }
    return items;
}

// The (state, item) records of one SERVERSTATE frame.
inline QList<QPair<int, QByteArray>> stateRecords(const QByteArray& frame)
{
    QList<QPair<int, QByteArray>> records;
    if (frame.size() < 2 || frame.at(0) != 1)
        return records;
    qsizetype at = 2;
    for (int i = 0; i < static_cast<quint8>(frame.at(1)) && at + 5 <= frame.size(); ++i) {
        const qint32 n = int32At(frame, at);
        records << QPair<int, QByteArray>(static_cast<quint8>(frame.at(at + 4)), frame.mid(at + 5, n));
        at += 5 + n;
    }
    return records;
}

// A server listening on a free port with its log lines captured, the
// monitor state table's positions and error states as the test sets them.
struct ServerRig {
    ServerRig()
    {
        corrimar_test::ensureApp();
        server.setLog(log.hook());
        // The tests' loopback addresses stand for networks of their own.
        SupServer::Limits limits;
        limits.ipv4Prefix = 32;
        server.setLimits(limits);
        QObject::connect(&server, &SupServer::requestHandled, [this](int, const QByteArray& b) { handled << b; });
        server.setStateReader({[this](int m) { return positions[static_cast<std::size_t>(m)]; },
                               [this](int m) { return errors[static_cast<std::size_t>(m)]; }});
        EXPECT_EQ(server.StartServer(0), 0) << log.all();
    }
    quint16 port() const { return server.port(); }
    // A raw client of this server whose sends wait for their receive.
    std::unique_ptr<RawClient> client() { return std::make_unique<RawClient>(port(), &handled); }

    LogLines log;
    QList<QByteArray> handled;
    std::array<qint32, SupServer::kMonitorCount> positions{};
    std::array<quint8, SupServer::kMonitorCount> errors{};
    SupServer server;
};

} // namespace mrv::tebbrin::test
