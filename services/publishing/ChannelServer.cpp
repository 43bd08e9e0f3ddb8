#include "ChannelServer.h"

#include "Commands.h"
#include "ServiceContext.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace mrv::lindqvar {

ChannelServer::ChannelServer(ServiceContext& context, QObject* parent)
    : ChannelServer(context, Limits{}, parent)
{
}

ChannelServer::ChannelServer(ServiceContext& context, const Limits& limits, QObject* parent)
    : QObject(parent)
    , context_(context)
    , limits_(limits)
    , server_(new QTcpServer(this))
{
    connect(server_, &QTcpServer::newConnection, this, &ChannelServer::onNewConnection);
    idleTimer_.setInterval(limits_.checkIntervalMs);
    connect(&idleTimer_, &QTimer::timeout, this, &ChannelServer::onIdleCheck);
    clock_.start();
}

ChannelServer::~ChannelServer() { closeAll(); }

bool ChannelServer::listen(quint16 port, const QHostAddress& address) { return server_->listen(address, port); }

quint16 ChannelServer::port() const { return server_->serverPort(); }

void ChannelServer::closeAll()
{
    while (!connections_.empty())
        endConnection(connections_.begin()->first);
    server_->close();
    idleTimer_.stop();
}

void ChannelServer::onNewConnection()
{
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        if (connectionCount() >= limits_.maxConnections) {
            // No free slot: the connection is closed at once.
            socket->abort();
            socket->deleteLater();
            continue;
        }
        const std::uint64_t id = nextId_++;
        Connection& c = connections_[id];
        c.socket = socket;
        c.id = id;
        c.source = socket->peerAddress().toString();
        if (c.source.startsWith(QStringLiteral("::ffff:")))
            c.source = c.source.mid(7);
        c.lastActivity.start();
        socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 81920);
        connect(socket, &QTcpSocket::readyRead, this, [this, id] { onReadyRead(id); });
        connect(socket, &QTcpSocket::disconnected, this, [this, id] { endConnection(id); });
        connect(socket, &QTcpSocket::errorOccurred, this, [this, id](QAbstractSocket::SocketError) {
            endConnection(id);
        });
        if (!idleTimer_.isActive())
            idleTimer_.start();
    }
}

void ChannelServer::endConnection(std::uint64_t id)
{
    const auto it = connections_.find(id);
    if (it == connections_.end())
        return;
    QTcpSocket* socket = it->second.socket;
    connections_.erase(it);
    context_.files().closeOwnedBy(id);
    context_.sessions().endConnection(id);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void ChannelServer::readHeader(Connection& c)
{
    std::memcpy(c.password.data(), c.header.data(), 16);
    c.command = qFromLittleEndian<qint32>(c.header.data() + 16);
    c.length = qFromLittleEndian<qint32>(c.header.data() + 20);
    c.received = 0;
    c.payload.clear();
    c.accepted = c.length > 0 && c.length <= kMaxPayload;
    if (c.accepted)
        c.payload.reserve(c.length);
}

void ChannelServer::onReadyRead(std::uint64_t id)
{
    auto it = connections_.find(id);
    if (it == connections_.end())
        return;
    Connection& c = it->second;
    QTcpSocket* socket = c.socket;
    if (socket->bytesAvailable() <= 0)
        return;
    c.lastActivity.restart();
    while (socket->bytesAvailable() > 0) {
        if (c.refused || c.held) {
            endConnection(id); // nothing may follow a refusal, nor come before a reply
            return;
        }
        if (c.headerSize < 24) {
            // The header is gathered even when it arrives in pieces.
            c.headerSize += static_cast<int>(socket->read(c.header.data() + c.headerSize, 24 - c.headerSize));
            if (c.headerSize < 24)
                return;
            readHeader(c);
            if (c.length <= 0) {
                endConnection(id);
                return;
            }
        }
        const std::int64_t wanted = c.length - c.received;
        if (wanted > 0) {
            const QByteArray part = socket->read(wanted);
            if (c.length <= kMaxPayload)
                c.payload.append(part);
            c.received += part.size();
        }
        if (c.received < c.length)
            return;
        if (socket->bytesAvailable() > 0) {
            // More than announced: a second request before the reply to the
            // first, or garbage. Neither is answered.
            endConnection(id);
            return;
        }
        c.headerSize = 0;
        if (!c.accepted) {
            refuse(c, "payload too long");
            return;
        }
        settle(id);
        return;
    }
}

void ChannelServer::settle(std::uint64_t id)
{
    const auto it = connections_.find(id);
    if (it == connections_.end())
        return;
    Connection& c = it->second;
    Source& source = sources_[c.source];
    if (source.lastFailure.isValid() && source.lastFailure.elapsed() >= limits_.forgetAfterMs)
        source = Source{};
    const qint64 now = clock_.elapsed();
    if (now < source.waitUntilMs) {
        // Looked at again once the source's delay has passed; a failure of
        // another request of the source meanwhile makes it wait longer.
        c.held = true;
        QTimer::singleShot(static_cast<int>(source.waitUntilMs - now), this, [this, id] { settle(id); });
        return;
    }
    c.held = false;
    if (context_.checkChannelPassword(c.password)) {
        sources_.erase(c.source);
        dispatch(c);
        return;
    }
    ++source.failures;
    source.lastFailure.start();
    if (source.failures > limits_.freeFailures) {
        const int doublings = std::min(source.failures - limits_.freeFailures - 1, 30);
        const qint64 delay = std::min<qint64>(static_cast<qint64>(limits_.firstDelayMs) << doublings, limits_.maxDelayMs);
        source.waitUntilMs = now + delay;
    }
    refuse(c, "wrong password");
}

void ChannelServer::refuse(Connection& c, const char* why)
{
    context_.log().WriteLog(0,
                            QStringLiteral("Channel: request refused from %1 (command %2, %3)")
                                .arg(c.source)
                                .arg(c.command)
                                .arg(QLatin1String(why)),
                            0);
    QByteArray refusal(10, '\0');
    qToLittleEndian<qint32>(kRefusedCode, refusal.data());
    c.socket->write(refusal);
    c.refused = true;
}

void ChannelServer::dispatch(Connection& c)
{
    Request request;
    request.code = c.command;
    request.payload = std::move(c.payload);
    request.peerAddress = c.source;
    request.connection = c.id;
    c.payload = QByteArray();
    c.received = 0;
    c.length = 0;

    Reply reply;
    const CommandEntry* entry = findCommand(request.code);
    if (entry) {
        try {
            entry->handler(context_, request, reply);
        } catch (...) {
            reply = Reply{};
        }
        switch (entry->mark) {
        case FileMark::Clear:
            c.fileMark = -1;
            break;
        case FileMark::SetFromOpen:
            if (reply.openedFile)
                c.fileMark = *reply.openedFile;
            break;
        case FileMark::Keep:
            break;
        }
    }
    // Every request that ran, or found no command, is answered; a command
    // without data gets a reply of length 0.
    QByteArray out;
    out.reserve(8 + reply.data.size());
    out.append(int32Bytes(request.code));
    out.append(int32Bytes(static_cast<std::int32_t>(reply.data.size())));
    out.append(reply.data);
    c.socket->write(out);
}

void ChannelServer::onIdleCheck()
{
    std::vector<std::uint64_t> idle;
    for (auto& [id, c] : connections_) {
        const int limit = c.fileMark >= 0 ? limits_.markedIdleMs : limits_.idleMs;
        if (c.lastActivity.elapsed() >= limit)
            idle.push_back(id);
    }
    for (std::uint64_t id : idle)
        endConnection(id);
    for (auto it = sources_.begin(); it != sources_.end();) {
        if (!it->second.lastFailure.isValid() || it->second.lastFailure.elapsed() >= limits_.forgetAfterMs)
            it = sources_.erase(it);
        else
            ++it;
    }
    if (connections_.empty())
        idleTimer_.stop();
}

} // namespace mrv::lindqvar
