#include "ChannelServer.h"

#include "Commands.h"
#include "ServiceContext.h"

#include "mrv/qtpost/CrossThread.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace mrv::lindqvar {
namespace {

mrv::platform::GuessThrottle::Limits guessLimits(const ChannelServer::Limits& limits)
{
    return {.freeFailures = limits.freeFailures,
            .firstDelay = std::chrono::milliseconds(limits.firstDelayMs),
            .maxDelay = std::chrono::milliseconds(limits.maxDelayMs),
            .forgetAfter = std::chrono::milliseconds(limits.forgetAfterMs),
            .globalBurst = limits.globalGuesses,
            .globalPerSecond = limits.globalGuessesPerSecond,
            .ipv4Prefix = limits.ipv4Prefix,
            .ipv6Prefix = limits.ipv6Prefix};
}

// Connections count by their network, as guesses do, so that ever new
// addresses of one network share that network's places.
mrv::platform::ConnectionAdmission::Limits admissionLimits(const ChannelServer::Limits& limits)
{
    return {.connections = limits.maxConnections,
            .perSource = limits.maxPerSource,
            .reserved = limits.maxConnections / 4, // kept for connections whose password passed
            .authenticateWithin = std::chrono::milliseconds(limits.loginMs),
            .shareAuthenticated = true,
            .ipv4Prefix = limits.ipv4Prefix,
            .ipv6Prefix = limits.ipv6Prefix};
}

const char* const kRefusalText[] = {"payload too long", "too many wrong passwords of many addresses; not checked",
                                    "wrong password", "too many refused logins of many addresses; not checked",
                                    "no place for it"};

} // namespace

ChannelServer::ChannelServer(ServiceContext& context, QObject* parent)
    : ChannelServer(context, Limits{}, parent)
{
}

ChannelServer::ChannelServer(ServiceContext& context, const Limits& limits, QObject* parent)
    : QObject(parent)
    , context_(context)
    , limits_(limits)
    , server_(new QTcpServer(this))
    , admission_(admissionLimits(limits))
    , refusals_([this](const QString& line) { context_.log().WriteLog(0, line, 0); },
                [](int kind, int count, qint64 seconds) {
                    return QStringLiteral("Channel: %1 %2 refused in %3 s (%4)")
                        .arg(count)
                        .arg(QLatin1String(kind == kNotAdmitted ? "connections" : "requests"))
                        .arg(seconds)
                        .arg(QLatin1String(kRefusalText[kind]));
                })
    , passwords_(guessLimits(limits))
    , logins_(guessLimits(limits))
{
    connect(server_, &QTcpServer::newConnection, this, &ChannelServer::onNewConnection);
    loginTimer_.setInterval(std::clamp(limits_.loginMs / 4, 50, 1000));
    connect(&loginTimer_, &QTimer::timeout, this, [this] {
        for (const auto id : admission_.overdue())
            endConnection(id);
        if (connections_.empty())
            loginTimer_.stop();
    });
    idleTimer_.setInterval(limits_.checkIntervalMs);
    connect(&idleTimer_, &QTimer::timeout, this, &ChannelServer::onIdleCheck);
}

ChannelServer::~ChannelServer() { closeAll(); }

bool ChannelServer::listen(quint16 port, const QHostAddress& address) { return server_->listen(address, port); }

quint16 ChannelServer::port() const { return server_->serverPort(); }

void ChannelServer::closeAll()
{
    workers_.reset();
    while (!connections_.empty())
        endConnection(connections_.begin()->first);
    server_->close();
    idleTimer_.stop();
    loginTimer_.stop();
    refusals_.flush();
}

void ChannelServer::onNewConnection()
{
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        QString source = socket->peerAddress().toString();
        if (source.startsWith(QStringLiteral("::ffff:")))
            source = source.mid(7);
        const std::uint64_t id = nextId_++;
        const auto admitted = admission_.admit(id, source.toStdString());
        if (!admitted.admitted) {
            // Every slot, or the source's share, is held by connections that
            // logged in: closed at once.
            refusals_.note(kNotAdmitted, QStringLiteral("Channel: connection from %1 refused: %2")
                                             .arg(source, QString::fromStdString(admission_.refusalText(admitted.refusal))));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        for (const auto gone : admitted.evicted)
            endConnection(gone);
        Connection& c = connections_[id];
        c.socket = socket;
        c.id = id;
        c.source = source;
        c.lastActivity.start();
        socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 81920);
        // What the kernel holds beyond this stays there until it is taken.
        socket->setReadBufferSize(limits_.readChunk);
        connect(socket, &QTcpSocket::readyRead, this, [this, id] { process(id); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, id](qint64) {
            const auto it = connections_.find(id);
            if (it == connections_.end())
                return;
            Connection& w = it->second;
            if (w.socket->bytesToWrite() > 0) {
                w.sendStall.restart();
                return;
            }
            w.sendStall.invalidate();
            // The reply is out: a request that came meanwhile is taken now.
            if (w.socket->bytesAvailable() > 0)
                QTimer::singleShot(0, this, [this, id] { process(id); });
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, id] { endConnection(id); });
        connect(socket, &QTcpSocket::errorOccurred, this, [this, id](QAbstractSocket::SocketError) {
            endConnection(id);
        });
        if (!idleTimer_.isActive())
            idleTimer_.start();
        if (!loginTimer_.isActive())
            loginTimer_.start();
    }
}

void ChannelServer::endConnection(std::uint64_t id)
{
    const auto it = connections_.find(id);
    if (it == connections_.end())
        return;
    QTcpSocket* socket = it->second.socket;
    connections_.erase(it);
    admission_.closed(id);
    if (workers_)
        workers_->cancel(id);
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
    c.accepted = false;
    c.checked = false;
}

void ChannelServer::process(std::uint64_t id)
{
    auto it = connections_.find(id);
    if (it == connections_.end())
        return;
    Connection& c = it->second;
    QTcpSocket* socket = c.socket;
    if (c.running || socket->bytesAvailable() <= 0)
        return; // what comes while a statement runs waits for its reply
    c.lastActivity.restart();
    // One chunk a turn: a client sending much waits for the others' turns.
    qint64 budget = limits_.readChunk;
    while (socket->bytesAvailable() > 0 && budget > 0) {
        if (c.held)
            return; // the payload waits, unread, for the password check
        if (c.discard > 0) {
            const qint64 n = socket->skip(std::min<qint64>(c.discard, budget));
            if (n <= 0)
                break;
            c.discard -= n;
            budget -= n;
            if (c.discard == 0) {
                c.requestStart.invalidate();
                if (c.closing) {
                    socket->disconnectFromHost(); // after the refusal has gone out
                    return;
                }
            }
            continue;
        }
        if (c.refused || c.closing) {
            endConnection(id); // nothing may follow a refusal
            return;
        }
        if (c.headerSize < 24) {
            if (c.headerSize == 0) {
                if (socket->bytesToWrite() > 0)
                    return; // the client reads its last reply first
                c.requestStart.start();
            }
            // The header is gathered even when it arrives in pieces.
            const qint64 n = socket->read(c.header.data() + c.headerSize, 24 - c.headerSize);
            if (n <= 0)
                break;
            c.headerSize += static_cast<int>(n);
            budget -= n;
            if (c.headerSize < 24)
                continue;
            readHeader(c);
            if (c.length <= 0) {
                endConnection(id);
                return;
            }
            if (c.length > kMaxPayload) {
                // Refused at the header: what the client already sent is
                // dropped, up to a bound, and the connection ends.
                refuse(c, kTooLong);
                c.headerSize = 0;
                c.discard = std::min<std::int64_t>(c.length, kMaxDiscard);
                c.closing = true;
                continue;
            }
            settle(id);
            if (connections_.find(id) == connections_.end())
                return;
            if (c.held)
                return;
            if (!c.accepted) {
                c.headerSize = 0;
                c.discard = c.length; // refused: the payload is never looked at
                continue;
            }
        }
        const qint64 wanted = std::min<qint64>(c.length - c.received, budget);
        const QByteArray part = socket->read(wanted);
        if (part.isEmpty())
            break;
        c.payload.append(part);
        c.received += part.size();
        budget -= part.size();
        if (c.received < c.length)
            continue;
        if (socket->bytesAvailable() > 0) {
            // More than announced: a second request before the reply to the
            // first, or garbage. Neither is answered.
            endConnection(id);
            return;
        }
        c.headerSize = 0;
        c.requestStart.invalidate();
        dispatch(c);
        return;
    }
    if (budget <= 0 && socket->bytesAvailable() > 0)
        QTimer::singleShot(0, this, [this, id] { process(id); });
}

void ChannelServer::setNetworks(int ipv4Prefix, int ipv6Prefix)
{
    limits_.ipv4Prefix = ipv4Prefix;
    limits_.ipv6Prefix = ipv6Prefix;
    admission_.setLimits(admissionLimits(limits_));
    passwords_.setLimits(guessLimits(limits_));
    logins_.setLimits(guessLimits(limits_));
}

void ChannelServer::settle(std::uint64_t id)
{
    const auto it = connections_.find(id);
    if (it == connections_.end())
        return;
    Connection& c = it->second;
    const std::string source = c.source.toStdString();
    const auto now = std::chrono::steady_clock::now();
    // Looked at again once the delay has passed; a failure of another
    // request of the source meanwhile makes it wait longer.
    const auto hold = [&](std::chrono::steady_clock::time_point until) {
        c.held = true;
        settleAfter(id, std::chrono::ceil<std::chrono::milliseconds>(until - now).count());
    };
    if (!c.checked) {
        const auto at = passwords_.checkAt(source, now);
        if (!at) {
            refuse(c, kGuessesUnchecked);
            c.held = false;
            return;
        }
        if (*at > now)
            return hold(*at);
    }
    c.held = false;
    if (!c.checked && !context_.checkChannelPassword(c.password)) {
        passwords_.failed(source, now);
        refuse(c, kWrongPassword);
        return;
    }
    if (!c.checked) {
        c.checked = true;
        passwords_.passed(source, now);
        admission_.authenticated(c.id);
    }
    // A login command waits for the delay its source's refused logins
    // earned, as a wrong channel password does.
    const CommandEntry* entry = findCommand(c.command);
    if (entry && entry->checksLogins) {
        const auto at = logins_.checkAt(source, now);
        if (!at) {
            refuse(c, kLoginsUnchecked);
            return;
        }
        if (*at > now)
            return hold(*at);
    }
    c.accepted = true;
    c.payload.reserve(c.length);
}

void ChannelServer::settleAfter(std::uint64_t id, qint64 delayMs)
{
    QTimer::singleShot(static_cast<int>(std::clamp<qint64>(delayMs, 1, 3600000)), this, [this, id] {
        settle(id);
        const auto again = connections_.find(id);
        if (again != connections_.end() && !again->second.held) {
            if (!again->second.accepted) {
                again->second.headerSize = 0;
                again->second.discard = again->second.length;
            }
            process(id);
        }
    });
}

void ChannelServer::refuse(Connection& c, Refusal why)
{
    // Anyone may send requests that are refused: a flood of them writes a
    // line when it begins and one with its count when it is over.
    refusals_.note(why, QStringLiteral("Channel: request refused from %1 (command %2, %3)")
                            .arg(c.source)
                            .arg(c.command)
                            .arg(QLatin1String(kRefusalText[why])));
    QByteArray refusal(10, '\0');
    qToLittleEndian<qint32>(kRefusedCode, refusal.data());
    c.socket->write(refusal);
    c.refused = true;
    if (c.socket->bytesToWrite() > 0 && !c.sendStall.isValid())
        c.sendStall.start();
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

    const CommandEntry* entry = findCommand(request.code);
    if (entry && entry->sql) {
        dispatchSql(c, *entry, std::move(request));
        return;
    }
    Reply reply;
    if (entry && entry->handler) {
        try {
            entry->handler(context_, request, reply);
        } catch (...) {
            reply = Reply{};
        }
    }
    answer(c, entry, request.code, reply);
}

void ChannelServer::dispatchSql(Connection& c, const CommandEntry& entry, Request request)
{
    if (!workers_)
        workers_ = std::make_unique<SqlWorkers>(context_.databaseFile(), limits_.sql);
    const SqlHandler handler = entry.sql;
    auto job = [this, handler, request](mrv::brennix::SqlConnection* connection, const QString& refusal) {
        SqlSession session{connection, refusal};
        Reply reply;
        try {
            handler(session, request, reply);
        } catch (...) {
            reply = Reply{};
        }
        if (connection && connection->madeWay())
            return false; // run again in its turn, unanswered until then
        mrv::qtpost::invokeAcrossThreads(this, [this, id = request.connection, code = request.code, reply] {
            const auto it = connections_.find(id);
            if (it == connections_.end())
                return; // the client went meanwhile
            Connection& done = it->second;
            done.running = false;
            done.lastActivity.restart();
            answer(done, findCommand(code), code, reply);
            if (done.socket->bytesAvailable() > 0)
                QTimer::singleShot(0, this, [this, id] { process(id); });
        });
        return true;
    };
    // A job that is not taken is answered at once, with the reason.
    c.running = true;
    // Networks share the workers before their addresses do: else every
    // address never seen before has used them less than any client, and
    // ever new ones with endless statements keep a client's from running.
    // Ever new networks have all used nothing, so the connections of a
    // network that passed the password before go before them.
    const std::string network = mrv::platform::ConnectionAdmission::networkOf(
        c.source.toStdString(), {.ipv4Prefix = limits_.ipv4Prefix, .ipv6Prefix = limits_.ipv6Prefix});
    workers_->submit(c.source, QString::fromStdString(network), c.id, std::move(job), admission_.knownNetwork(c.id));
}

void ChannelServer::answer(Connection& c, const CommandEntry* entry, std::int32_t code, const Reply& reply)
{
    if (entry) {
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
        if (reply.loginRefused)
            logins_.failed(c.source.toStdString());
        else if (entry->checksLogins)
            logins_.passed(c.source.toStdString());
    }
    // Every request that ran, or found no command, is answered; a command
    // without data gets a reply of length 0.
    QByteArray out;
    out.reserve(8 + reply.data.size());
    out.append(int32Bytes(code));
    out.append(int32Bytes(static_cast<std::int32_t>(reply.data.size())));
    out.append(reply.data);
    c.socket->write(out);
    if (c.socket->bytesToWrite() > 0 && !c.sendStall.isValid())
        c.sendStall.start();
}

void ChannelServer::onIdleCheck()
{
    std::vector<std::uint64_t> idle;
    for (auto& [id, c] : connections_) {
        const int limit = c.fileMark >= 0 ? limits_.markedIdleMs : limits_.idleMs;
        // A statement that waits for a worker or runs keeps its connection.
        const bool silent = !c.running && c.lastActivity.elapsed() >= limit;
        const bool slow = !c.held && c.requestStart.isValid() && c.requestStart.elapsed() >= limits_.requestMs;
        const bool stalled = c.sendStall.isValid() && c.sendStall.elapsed() >= limits_.sendMs;
        if (silent || slow || stalled)
            idle.push_back(id);
    }
    for (std::uint64_t id : idle)
        endConnection(id);
    passwords_.forgetQuiet();
    logins_.forgetQuiet();
    if (connections_.empty())
        idleTimer_.stop();
}

} // namespace mrv::lindqvar
