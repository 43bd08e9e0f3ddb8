/*
 * Serves monitor notices and states over TCP to subscribed clients and takes their requests, whose
 * fields are separated by #. A connection goes through accept, where the allow-list and admission_
 * decide on it, into an element of elements_; its bytes then pass from onReadyRead to
 * handleRequest, which subscribes, answers or starts work. In the other direction ExpandMsg and
 * ExpandServerSt pick targets by subscription, read the text and send frames. Element indexes are
 * reused, so a serial tells one connection from the next. UnloadSocket ends an accepted
 * connection, and the timer check_ runs from StartServer to StopServer to close silent or stalled
 * ones.
 */
#include "SupServer.h"

#include "C_Supfile.h"
#include "SupItem.h"

#include "mrv/platform/LoopbackPeer.h"
#include "mrv/platform/Text.h"

#include <QNetworkInterface>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>

#include <unistd.h>

#include <algorithm>

namespace mrv::tebbrin {
namespace {

// The length field of the frames, least significant byte first whatever the host's order: 2
// becomes 02 00 00 00.
QByteArray le32(qint32 v)
{
    char b[4];
    qToLittleEndian<qint32>(v, b);
    // The explicit size keeps the zero bytes, which would otherwise end the string.
    return QByteArray(b, 4);
}

// Text goes over the wire as code page 1252, one byte per character, so a length taken from the
// result is the length on the wire. Take sizes after this conversion, not from the QString.
QByteArray ansi(const QString& text)
{
    return QByteArray::fromStdString(mrv::platform::utf8ToCp1252(text.toStdString()));
}

QString fromAnsi(const QByteArray& bytes)
{
    return QString::fromStdString(mrv::platform::cp1252ToUtf8(std::string_view(bytes.constData(), bytes.size())));
}

// A peer as the allow-list compares it: IPv4 peers of a dual-stack
// listener arrive as IPv4-mapped IPv6 addresses.
QHostAddress plain(const QHostAddress& address)
{
    // ok is set for a genuine IPv4 address and for a mapped one; another IPv6 address comes back
    // unchanged. Both sides of a comparison must go through here, or the same peer could appear in
    // two forms and not match.
    bool ok = false;
    const quint32 v4 = address.toIPv4Address(&ok);
    return ok ? QHostAddress(v4) : address;
}

// Used by the constructor and again by setLimits, so the fixed shares and the adjustable values
// reach admission_ together.
mrv::platform::ConnectionAdmission::Limits admissionLimits(const SupServer::Limits& limits)
{
    // A quarter stays for connections that made a request, and one address
    // holds at most a quarter of the slots; an address holding clearly
    // more than a newcomer's gives way to it even when its connections made
    // requests, so that no few addresses keep the channel to themselves.
    return {.connections = SupServer::kMaxConnections,
            .perSource = SupServer::kMaxPerAddress,
            .reserved = SupServer::kMaxConnections / 4,
            .authenticateWithin = std::chrono::milliseconds(limits.loginMs),
            .shareAuthenticated = true,
            .placeOnRequest = true,
            .ipv4Prefix = limits.ipv4Prefix,
            .ipv6Prefix = limits.ipv6Prefix};
}

} // namespace

// admission_ and drops_ are built from limits_, so limits_ has to be declared ahead of them in the
// class: members are initialised in order of declaration.
SupServer::SupServer(QObject* parent)
    : QObject(parent)
    , admission_(admissionLimits(limits_))
    , drops_([this](const QString& line) { error(line); },
             [](int kind, int count, qint64 seconds) {
                 // Indexed by the Drop value passed to logDrop, so these texts must stay in the
                 // order of that enumeration; a new kind needs its text here.
                 static const char* const kWhat[] = {"refused", "refused: peer not allowed", "closed for a new connection",
                                                     "closed: no request in time",
                                                     "closed by their clients before a request"};
                 return QStringLiteral("SckExpand_ConnectionRequest: Socket 0 - %1 connections %2 in %3 s")
                     .arg(count)
                     .arg(QLatin1String(kWhat[kind]))
                     .arg(seconds);
             },
             std::chrono::milliseconds(limits_.burstQuietMs))
{
    // The interval is set here, but the timer does not run until StartServer has a listening
    // socket.
    check_.setInterval(limits_.checkIntervalMs);
    connect(&check_, &QTimer::timeout, this, &SupServer::onCheck);
}

// Hands the new values on to the helpers that hold copies of them. Limits read straight from
// limits_, such as idleMs or maxPendingBytes, apply from the next check without further work.
void SupServer::setLimits(const Limits& limits)
{
    limits_ = limits;
    admission_.setLimits(admissionLimits(limits_));
    // Starts from the throttle's present limits so that its other values survive; the address
    // prefixes are replaced to group sources the same way admission_ does.
    auto guesses = guesses_.limits();
    guesses.ipv4Prefix = limits_.ipv4Prefix;
    guesses.ipv6Prefix = limits_.ipv6Prefix;
    guesses_.setLimits(guesses);
    drops_.setQuiet(std::chrono::milliseconds(limits_.burstQuietMs));
    check_.setInterval(limits_.checkIntervalMs);
}

// Stopping still writes log lines, so whatever the log function refers to must outlive this
// object.
SupServer::~SupServer()
{
    StopServer();
}

// For lines a flood of connections could repeat: they pass through drops_, which can sum them up
// as a count per kind, instead of going straight to the log.
void SupServer::logDrop(Drop kind, const QString& line) { drops_.note(kind, line); }

// The second argument of the log function tells the two kinds of line apart: false here, true in
// error. Without a log function the line is dropped.
void SupServer::info(const QString& text) const
{
    if (log_)
        log_(text, false);
}

void SupServer::error(const QString& text) const
{
    if (log_)
        log_(text, true);
}

// A position of 0 means there is no file record to read, and callers then fall back on the text
// kept in item_. A callback that was not set gives the same result.
qint32 SupServer::positionOf(int monitor) const
{
    return states_.position ? states_.position(monitor) : 0;
}

quint8 SupServer::errorStateOf(int monitor) const
{
    return states_.errorState ? states_.errorState(monitor) : 0;
}

// ---------------------------------------------------------------- peers

void SupServer::setAllowList(const QString& setting)
{
    // The new setting replaces the old list instead of adding to it, and connections already
    // accepted are not checked again.
    allowed_.clear();
    static const QRegularExpression separators(QStringLiteral("[,;\\s]+"));
    // Items may be separated by commas, semicolons or blanks in any mixture, and empty items are
    // skipped. A bare IPv4 address becomes a subnet of 32 bits, one matching just itself.
    for (const QString& item : setting.split(separators, Qt::SkipEmptyParts)) {
        QPair<QHostAddress, int> subnet;
        if (item.contains(QLatin1Char('/')))
            subnet = QHostAddress::parseSubnet(item);
        else if (QHostAddress address(item); !address.isNull())
            subnet = {plain(address), address.protocol() == QAbstractSocket::IPv6Protocol ? 128 : 32};
        // Reached for a malformed subnet as well as for a bare word that is no address; the
        // remaining items still count.
        if (subnet.first.isNull()) {
            error(QStringLiteral("SetAllowList: '") + item + QStringLiteral("' is no address; skipped"));
            continue;
        }
        allowed_ << QPair<QHostAddress, int>(plain(subnet.first), subnet.second);
    }
}

bool SupServer::peerAllowed(const QHostAddress& peer) const
{
    const QHostAddress p = plain(peer);
    if (p.isNull())
        return false;
    // With an empty list, which is also what remains when every item was skipped, the channel is
    // open to this machine alone: loopback or one of its own interface addresses. These are asked
    // for at each call, so a changed interface needs no restart.
    if (allowed_.isEmpty()) {
        if (p.isLoopback())
            return true;
        for (const QHostAddress& own : QNetworkInterface::allAddresses())
            if (plain(own).isEqual(p))
                return true;
        return false;
    }
    for (const auto& subnet : allowed_)
        if (p.isInSubnet(subnet))
            return true;
    return false;
}

// ---------------------------------------------------------------- listener

int SupServer::StartServer(quint16 port)
{
    // Re-listening on the port already held needs the port free first.
    if (listener_ && listener_->isListening() && listener_->serverPort() == port && port != 0) {
        ReleaseAll();
        listener_->close();
    }
    // The new listener is tried before the old one is given up: if a different port cannot be
    // opened, the old listener and its connections go on as before and -1 is returned. When the
    // same port was asked for, they were already closed above.
    auto* fresh = new QTcpServer(this);
    if (!fresh->listen(QHostAddress::Any, port)) {
        error(QStringLiteral("frmContainer.StartServer: ") + fresh->errorString());
        delete fresh;
        return -1;
    }
    // Connections belong to the listener that took them; they are closed before the change, while
    // their elements stay for reuse.
    ReleaseAll();
    if (listener_) {
        listener_->close();
        listener_->deleteLater();
    }
    listener_ = fresh;
    connect(listener_, &QTcpServer::newConnection, this, &SupServer::onNewConnection);
    check_.start();
    // Asks the listener for its port because a requested port of 0 lets the system choose one.
    info(QStringLiteral("StartServer: Listening in port: ") + QString::number(listener_->serverPort()));
    return 0;
}

quint16 SupServer::port() const
{
    return listener_ && listener_->isListening() ? listener_->serverPort() : 0;
}

// May be called without a running listener, as the destructor does after an earlier stop. The
// listener goes first so that no connection can arrive while the elements are being removed.
void SupServer::StopServer()
{
    if (listener_) {
        listener_->close();
        delete listener_;
        listener_ = nullptr;
    }
    // Each pass erases an element, so the loop looks up the last one afresh instead of holding an
    // iterator.
    while (!elements_.empty())
        UnloadSocket(elements_.rbegin()->first, true);
    check_.stop();
    // The counts of bursts still running go out with the listener.
    drops_.flush();
}

// An element outlives its connection, so finding one proves nothing; its socket must also be there
// and not unconnected. A socket still closing down counts as open.
bool SupServer::isOpen(int index) const
{
    const auto it = elements_.find(index);
    return it != elements_.end() && it->second.socket &&
           it->second.socket->state() != QAbstractSocket::UnconnectedState;
}

int SupServer::connectedCount() const
{
    int n = 0;
    for (const auto& [index, e] : elements_)
        if (isOpen(index))
            ++n;
    return n;
}

// Gives the lowest element without an open connection, or adds one. Adding here keeps the element
// in place for accept, which fills it right after.
int SupServer::freeElement()
{
    for (const auto& [index, e] : elements_)
        if (!isOpen(index))
            return index;
    // The first index not allocated, counting the listener as element 0.
    int index = 1;
    // The keys come in ascending order, so the first mismatch is the first gap: with 1, 2 and 4 in
    // use the loop stops at 4 with index 3; with 1, 2 and 3 it runs out and gives 4.
    for (const auto& entry : elements_) {
        if (entry.first != index)
            break;
        ++index;
    }
    elements_[index];
    // The count in the log includes the listener, hence the 1 added to the number of elements.
    info(QStringLiteral("Adding socket: ") + QString::number(index) + QStringLiteral(" SckExpand.Count: ") +
         QString::number(elements_.size() + 1));
    return index;
}

void SupServer::onNewConnection()
{
    // One signal may stand for several waiting connections, so the queue is drained.
    while (QTcpSocket* socket = listener_->nextPendingConnection())
        accept(socket);
}

// Decides on a new connection and either aborts it or gives it an element. Evicted connections are
// closed before freeElement runs, so that the newcomer can take over one of their elements.
void SupServer::accept(QTcpSocket* socket)
{
    const QHostAddress peer = socket->peerAddress();
    QString refusal;
    // Taken before the decision because admission_ knows connections by serial; a refused
    // connection uses one up too.
    const quint32 serial = nextSerial_++;
    bool crowded = false; // it came when the slots were all taken
    if (!peerAllowed(peer)) {
        refusal = QStringLiteral("peer not allowed (SUPALLOW)");
    } else {
        // Connections that made no request yet make room, those of the
        // addresses that press hardest first.
        const auto admitted = admission_.admit(serial, plain(peer).toString().toStdString());
        if (!admitted.admitted)
            refusal = QString::fromStdString(admission_.refusalText(admitted.refusal));
        // admission_ can take a newcomer beyond the limit without evicting anyone; that one has no
        // settled place until handleRequest asks for it.
        crowded = !admitted.evicted.empty() || admission_.count() > kMaxConnections;
        for (const auto gone : admitted.evicted)
            closeForNewcomer(gone);
    }
    if (!refusal.isEmpty()) {
        logDrop(peerAllowed(peer) ? kRefused : kNotAllowed,
                QStringLiteral("SckExpand_ConnectionRequest:  Socket 0 - ") + plain(peer).toString() +
                    QStringLiteral(" refused: ") + refusal);
        socket->abort();
        socket->deleteLater();
        return;
    }
    const int index = freeElement();
    Element& e = elements_[index];
    // A reused element may still hold a socket that is unconnected but was not unloaded.
    if (e.socket)
        e.socket->deleteLater();
    e.socket = socket;
    e.serial = serial;
    // The state of the previous user of this index is reset field by field; a field added to
    // Element needs its reset here, or the next client would inherit it.
    e.sub = Subscription();
    e.subscribed = false;
    // Started at once so that a client that never sends anything is measured from its arrival.
    e.lastRequest.start();
    e.stall.invalidate();
    e.logged = 0;
    // A newcomer that took another's place is part of a flood until it
    // shows otherwise: its lines wait for its first request, and those of
    // the flood never write any.
    e.quiet = crowded;
    // A socket is born as a child of the listener. Without the new parent, deleting the listener
    // in StopServer would delete the sockets while elements_ still points to them.
    socket->setParent(this);
    // The handlers keep the index and look the element up on each call. That works because
    // UnloadSocket cuts these connections before an element is erased or reused.
    connect(socket, &QTcpSocket::readyRead, this, [this, index] { onReadyRead(index); });
    connect(socket, &QTcpSocket::bytesWritten, this, [this, index](qint64) {
        Element& w = elements_.at(index);
        if (w.socket && w.socket->bytesToWrite() > 0)
            w.stall.restart(); // moving: the client reads
        else
            w.stall.invalidate();
    });
    connect(socket, &QTcpSocket::disconnected, this, [this, index] {
        const QString line = QStringLiteral("SckExpand_Close - ") + QStringLiteral(" Socket ") + QString::number(index);
        if (elements_.at(index).quiet)
            logDrop(kClosedSilent, line);
        else
            info(line);
        // The element stays, marked free, for the next connection.
        UnloadSocket(index, false);
    });
    connect(socket, &QTcpSocket::errorOccurred, this, [this, index, socket](QAbstractSocket::SocketError code) {
        if (code == QAbstractSocket::RemoteHostClosedError)
            return; // the client's close: handled when it has disconnected
        const QString line =
            QStringLiteral("SckExpand_Error - Socket ") + QString::number(index) + QStringLiteral(" - ") + socket->errorString();
        if (elements_.at(index).quiet)
            logDrop(kClosedSilent, line);
        else
            error(line);
        UnloadSocket(index, false);
    });
    if (!e.quiet)
        info(QStringLiteral("ConnectionRequest - Socket ") + QString::number(index) + QStringLiteral(" - IP ") +
             plain(peer).toString());
}

// Closes the connection with this serial if it is still open; a serial that has gone in the
// meantime is ignored. Searching by serial keeps a later user of the same index from being hit.
void SupServer::closeForNewcomer(std::uint64_t serial)
{
    for (const auto& [index, e] : elements_)
        if (e.serial == serial && isOpen(index)) {
            logDrop(kEvicted, QStringLiteral("SckExpand_ConnectionRequest: Socket ") + QString::number(index) +
                                  QStringLiteral(" closed for a new connection"));
            UnloadSocket(index, false);
            return;
        }
}

// Ends the connection of an element and tells admission_ that its place is free. With unload false
// the element stays in the map, so callers that walk elements_ must pass false; true erases it and
// would invalidate their iterator.
void SupServer::UnloadSocket(int index, bool unload)
{
    const auto it = elements_.find(index);
    if (it == elements_.end())
        return;
    Element& e = it->second;
    admission_.closed(e.serial);
    if (e.socket) {
        // Must come before abort, which can emit disconnected: the handler from accept would
        // otherwise log a close by the client and enter this method again.
        e.socket->disconnect(this);
        e.socket->abort();
        // Deletion is deferred because this often runs inside a signal handler of the same socket.
        e.socket->deleteLater();
        e.socket = nullptr;
    }
    e.sub = Subscription();
    e.subscribed = false;
    if (!e.quiet)
        info(QStringLiteral("UnloadSocketCorp ") + QString::number(index));
    // Cleared after the log line that depends on it.
    e.quiet = false;
    if (unload) {
        elements_.erase(it);
        info(QStringLiteral("UnloadSocket: SckExpand.Count: ") + QString::number(elements_.size() + 1));
    }
}

void SupServer::ReleaseAll()
{
    for (auto& [index, e] : elements_)
        if (e.socket)
            UnloadSocket(index, false);
}

QList<int> SupServer::elementIndexes() const
{
    QList<int> out;
    for (const auto& [index, e] : elements_)
        out << index;
    return out;
}

// 0 stands for no open connection, which sendTo refuses. Serials are what callers must keep if
// they answer later, since the index may have a new user by then.
quint32 SupServer::serialOf(int index) const
{
    return isOpen(index) ? elements_.at(index).serial : 0;
}

QString SupServer::remoteAddress(int index) const
{
    return isOpen(index) ? plain(elements_.at(index).socket->peerAddress()).toString() : QString();
}

SupServer::Subscription SupServer::subscription(int index) const
{
    const auto it = elements_.find(index);
    return it == elements_.end() ? Subscription() : it->second.sub;
}

// ---------------------------------------------------------------- requests

void SupServer::onReadyRead(int index)
{
    if (!isOpen(index))
        return;
    QTcpSocket* socket = elements_.at(index).socket;
    // The size is tested before anything is copied out. An oversized request is read away and the
    // connection stays open; the signal still goes out, with empty bytes.
    if (socket->bytesAvailable() > kMaxRequestBytes) {
        const qint64 n = socket->bytesAvailable();
        socket->readAll();
        error(QStringLiteral("SckExpand_DataArrival: Socket ") + remoteAddress(index) +
              QStringLiteral(" - a request of %1 bytes is over %2; dropped").arg(n).arg(kMaxRequestBytes));
        emit requestHandled(index, QByteArray());
        return;
    }
    const QByteArray bytes = socket->readAll();
    handleRequest(index, bytes);
    // The answer goes out now: a client that closed its sending side right
    // after the request (a half-close) makes the socket close at the end of
    // its stream, and an answer still buffered then would be dropped.
    if (isOpen(index))
        elements_.at(index).socket->flush();
    emit requestHandled(index, bytes);
}

// Takes the bytes on hand as one request and picks the action by its first field. An unknown
// number is ignored without an answer.
void SupServer::handleRequest(int index, const QByteArray& bytes)
{
    const QString text = fromAnsi(bytes);
    const QStringList fields = text.split(QLatin1Char('#'));
    // Splitting gives at least one field even for empty input, so at(0) holds.
    const QString& request = fields.at(0);
    const QString socketText = QString::number(index);
    // A keep-alive is answered but earns no slot: a connection that only
    // ever asks whether the channel is there does nothing with it, and goes
    // when the slots are wanted or its login time is over.
    static const QStringList kRequests{QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("6"), QStringLiteral("7")};
    if (kRequests.contains(request)) {
        Element& e = elements_.at(index);
        // Restarts the idle time for the listed requests; a keep-alive, which is not among them,
        // leaves it running.
        e.lastRequest.restart();
        // One that came when every place was held by connections that had
        // made requests takes one only now; when none is owed to it, it goes.
        bool placed = true;
        // Settles the place of this connection and names the serials that must go for it. Its own
        // serial among them means that it got none.
        for (const auto gone : admission_.authenticated(e.serial)) {
            if (gone == e.serial)
                placed = false;
            else
                closeForNewcomer(gone);
        }
        if (!placed) {
            logDrop(kRefused, QStringLiteral("SckExpand_ConnectionRequest:  Socket ") + socketText + QStringLiteral(" - ") +
                                  remoteAddress(index) +
                                  QStringLiteral(" refused: %1 connections that made requests already, none owing it its place")
                                      .arg(kMaxConnections));
            UnloadSocket(index, false);
            return;
        }
        if (e.quiet) {
            // The connection has now made a request, so the line accept held back is written late
            // and its later lines are logged normally.
            e.quiet = false;
            info(QStringLiteral("ConnectionRequest - Socket ") + socketText + QStringLiteral(" - IP ") +
                 remoteAddress(index));
        }
    }
    if (request == QLatin1String("3")) {
        loginConf(index, fields, text);
    } else if (request == QLatin1String("4")) {
        // Log the receipt before answering: sending can close the connection.
        requestInfo(index, QStringLiteral("SEND_STATE received - Socket ") + socketText);
        ExpandServerSt(kAllMonitors, static_cast<quint16>(index));
    } else if (request == QLatin1String("5")) {
        sendTo(index, serialOf(index), KeepAliveFrame());
    } else if (request == QLatin1String("6")) {
        requestInfo(index, QStringLiteral("LAUNCH_SUPPROCESS received - Socket ") + socketText);
        launch(index, fields);
    } else if (request == QLatin1String("7")) {
        requestInfo(index, QStringLiteral("RECPROCS_STATE received - Socket ") + socketText);
        // The answer is left to the callback, which gets the index; without a callback the request
        // has no effect.
        if (processes_.fetchFor)
            processes_.fetchFor(index);
    }
}

void SupServer::requestInfo(int index, const QString& text)
{
    const auto it = elements_.find(index);
    if (it == elements_.end() || !isOpen(index)) {
        info(text);
        return;
    }
    Element& e = it->second;
    if (e.logged < limits_.requestLogLines)
        info(text);
    else if (e.logged == limits_.requestLogLines)
        info(QStringLiteral("Socket ") + QString::number(index) +
             QStringLiteral(": further requests of this connection are not logged"));
    ++e.logged;
}

// Tells whether a connection may start a monitor run. A local peer whose process has this server's
// effective user passes without a password; others need the launch password, and if none is
// configured they are refused.
bool SupServer::mayStartWork(int index, const QString& password, QString& why)
{
    // The default reason, valid for the early refusals below. It is also left in place on success,
    // so read it only after false.
    why = QStringLiteral("neither the suite's user nor its password");
    if (!isOpen(index))
        return false;
    const qintptr fd = elements_.at(index).socket->socketDescriptor();
    if (fd >= 0) {
        const auto uid = mrv::platform::loopbackPeerUid(static_cast<int>(fd));
        if (uid && *uid == ::geteuid())
            return true;
    }
    if (launchPassword_.isEmpty() || password.isEmpty())
        return false;
    const std::string source = plain(elements_.at(index).socket->peerAddress()).toString().toStdString();
    const auto now = mrv::platform::GuessThrottle::Clock::now();
    // Asked before the comparison, so an attempt that comes too early is not compared and not
    // counted as another failure. A missing time refuses as well.
    const auto at = guesses_.checkAt(source, now);
    if (!at || *at > now) {
        why = QStringLiteral("too many wrong passwords; not checked");
        return false;
    }
    // Without regard to case, as the channel password is compared
    // elsewhere, and in constant time.
    const QByteArray a = ansi(launchPassword_.toUpper());
    const QByteArray b = ansi(password.toUpper());
    // Unequal lengths set diff from the start, and the loop runs to the longer length with 0 in
    // place of missing bytes. For AB against ABC it ends with a nonzero diff after three steps,
    // without leaving at the first difference.
    unsigned diff = a.size() == b.size() ? 0u : 1u;
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i)
        diff |= static_cast<unsigned>(static_cast<unsigned char>(i < a.size() ? a[i] : 0) ^
                                      static_cast<unsigned char>(i < b.size() ? b[i] : 0));
    if (diff != 0) {
        guesses_.failed(source, now);
        return false;
    }
    // Reports the success for this source so that the throttle can take it into account.
    guesses_.passed(source, now);
    return true;
}

// Stores what a client wants to receive. The request is the number 3 followed by 13 flags: fields
// 1 to 3 choose the kinds, 4 to 6 the message types, 7 to 13 the monitors, so field 9 lands in
// monitors[2].
void SupServer::loginConf(int index, const QStringList& fields, const QString& text)
{
    if (fields.size() != 14) {
        error(QStringLiteral("SckExpand_DataArrival: Socket ") + remoteAddress(index) + QStringLiteral(" - "));
        return;
    }
    Subscription& sub = elements_.at(index).sub;
    std::array<quint8*, 13> targets{&sub.serverState, &sub.message,     &sub.thirdKind,   &sub.types03,
                                    &sub.type1,       &sub.type2,       &sub.monitors[0], &sub.monitors[1],
                                    &sub.monitors[2], &sub.monitors[3], &sub.monitors[4], &sub.monitors[5],
                                    &sub.monitors[6]};
    for (int f = 1; f <= 13; ++f) {
        quint8 value = 0;
        if (!mrv::supervision::ParseByteField(fields.at(f), value)) {
            // The fields stored before the bad one stay.
            error(QStringLiteral("SckExpand_DataArrival: Socket ") + remoteAddress(index) +
                  QStringLiteral(" - LoginConf field %1 is no number from 0 to 255").arg(f));
            return;
        }
        *targets[static_cast<std::size_t>(f - 1)] = value;
    }
    // Set only after all 13 fields were read; from here on onCheck no longer closes the connection
    // for being idle, though it still does for not reading.
    elements_.at(index).subscribed = true;
    requestInfo(index, QStringLiteral("LoginConf received - Socket ") + QString::number(index) + QStringLiteral(" : ") + text);
    // A client that asked for states gets the present ones at once instead of waiting for the next
    // change.
    if (sub.serverState == 1) {
        ExpandServerSt(kAllMonitors, static_cast<quint16>(index));
        // The state just sent may have closed the connection, so it is tested last. sub stays
        // valid even then, because the element is not erased.
        if (processes_.periodicRunning && processes_.periodicRunning() && processes_.fetchFor && isOpen(index))
            processes_.fetchFor(index);
    }
}

void SupServer::launch(int index, const QStringList& fields)
{
    if (fields.size() < 2) {
        error(QStringLiteral("SckExpand_DataArrival: Socket ") + remoteAddress(index) +
              QStringLiteral(" - LAUNCH_SUPPROCESS names no monitor"));
        return;
    }
    QString why;
    // The password is the third field; when absent it is an empty text, which leaves the same-user
    // route alone.
    if (!mayStartWork(index, fields.value(2), why)) {
        requestInfo(index, QStringLiteral("SckExpand_DataArrival: Socket ") + remoteAddress(index) +
                               QStringLiteral(" - LAUNCH_SUPPROCESS refused: ") + why);
        return;
    }
    const QString& field = fields.at(1);
    // The field must equal one of these digits exactly: 02 or a digit with a blank matches none
    // and is ignored without a log line.
    for (const char* number : {"2", "0", "1", "3", "5", "4"})
        if (field == QLatin1String(number)) {
            if (launch_)
                launch_(number[0] - '0');
            return;
        }
}

// ---------------------------------------------------------------- frames

QByteArray SupServer::MessageFrame(const QByteArray& item)
{
    // Layout: kind byte 0, length, text. The length counts the text bytes alone.
    return QByteArray(1, '\0') + le32(static_cast<qint32>(item.size())) + item;
}

// Layout: kind byte 1, a one-byte record count, then per record length, state byte and text. The
// length leaves out the state byte: one record of state 1 with the text ab is 01 01 02 00 00 00 01
// 61 62.
QByteArray SupServer::StateFrame(const QList<QPair<quint8, QByteArray>>& records)
{
    QByteArray frame(1, '\1');
    frame += static_cast<char>(records.size());
    for (const auto& [state, item] : records)
        frame += le32(static_cast<qint32>(item.size())) + static_cast<char>(state) + item;
    return frame;
}

QByteArray SupServer::KeepAliveFrame()
{
    // Seven bytes in all: 05, the length 02 00 00 00 and the two letters.
    return QByteArray(1, '\5') + le32(2) + "OK";
}

// Sends a frame if the index still belongs to the connection with this serial, so that a late
// answer does not reach a newer client. True means that the socket took the whole frame into its
// buffer, not that the client has read it.
bool SupServer::sendTo(int index, quint32 serial, const QByteArray& frame)
{
    if (serial == 0 || serialOf(index) != serial)
        return false;
    const bool sent = elements_.at(index).socket->write(frame) == frame.size();
    // May close the connection, so a caller must not assume it is still open after sending.
    checkPending(index);
    return sent;
}

// Keeps the stall clock in step with the unsent bytes and closes a connection whose backlog
// exceeds maxPendingBytes, which bounds the memory a client that does not read can hold.
void SupServer::checkPending(int index)
{
    if (!isOpen(index))
        return;
    Element& e = elements_.at(index);
    const qint64 pending = e.socket->bytesToWrite();
    if (pending <= 0) {
        e.stall.invalidate();
        return;
    }
    // Started just once per backlog: restarting it at each send would let steady broadcasts hide a
    // client that never reads. Progress restarts it in the bytesWritten handler.
    if (!e.stall.isValid())
        e.stall.start();
    if (pending > limits_.maxPendingBytes) {
        error(QStringLiteral("SckExpand_SendData: Socket ") + QString::number(index) +
              QStringLiteral(" closed: %1 bytes wait unread").arg(pending));
        UnloadSocket(index, false);
    }
}

void SupServer::onCheck()
{
    // admission_ names the connections that took too long to make a request; they are looked up by
    // serial because it does not know the indexes.
    for (const auto gone : admission_.overdue())
        for (const auto& [index, e] : elements_)
            if (e.serial == gone && isOpen(index)) {
                logDrop(kOverdue, QStringLiteral("Socket ") + QString::number(index) + QStringLiteral(" closed: no request in time"));
                UnloadSocket(index, false);
                break;
            }
    QList<int> ended;
    for (const auto& [index, e] : elements_) {
        if (!isOpen(index))
            continue;
        // Two separate grounds: unsent bytes that have not moved for sendMs, or no subscription
        // and no counted request for idleMs. A subscribed client may stay silent for as long as it
        // likes.
        if (e.stall.isValid() && e.socket->bytesToWrite() > 0 && e.stall.elapsed() >= limits_.sendMs)
            ended << index;
        else if (!e.subscribed && e.lastRequest.elapsed() >= limits_.idleMs)
            ended << index;
    }
    for (const int index : ended) {
        info(QStringLiteral("Socket ") + QString::number(index) + QStringLiteral(" closed: silent or not reading"));
        UnloadSocket(index, false);
    }
}

// Writes one frame to the open connections the callback accepts and returns their indexes. The
// backlog check comes after the loop and can close some, so the list names those written to, not
// those still open.
QList<int> SupServer::sendToEach(const std::function<bool(int index)>& accept, const QByteArray& frame)
{
    QList<int> served;
    for (const auto& [index, e] : elements_)
        if (isOpen(index) && accept(index)) {
            e.socket->write(frame); // a failed send is not retried
            served << index;
        }
    for (const int index : served)
        checkPending(index);
    return served;
}

// ---------------------------------------------------------------- subscriptions

int SupServer::SubscriptionTest(quint8 kind, quint8 monitor, int index, quint8 type, bool monitorOnly) const
{
    const auto it = elements_.find(index);
    if (index < 1 || it == elements_.end())
        return -1;
    const Subscription& s = it->second.sub;
    // A monitor number outside the range skips this filter instead of failing it.
    if (monitor < kMonitorCount && s.monitors[monitor] == 0)
        return -1;
    // Lets sendFullState ask about the monitor alone, so that an explicit state request is
    // answered without a subscription to states.
    if (monitorOnly)
        return 0;
    const quint8 kindFlag = kind == kMessage ? s.message : kind == kState ? s.serverState : s.thirdKind;
    if (kind > kThirdKind || kindFlag == 0)
        return -1;
    if (kind != kMessage)
        return 0;
    // Types other than 0 to 3 have no flag of their own and pass.
    quint8 typeFlag = 1;
    if (type == 0 || type == 3)
        typeFlag = s.types03;
    else if (type == 1)
        typeFlag = s.type1;
    else if (type == 2)
        typeFlag = s.type2;
    return typeFlag == 0 ? -1 : 0;
}

// ---------------------------------------------------------------- broadcasts

void SupServer::ExpandMsg(qint32 position, quint8 type, quint8 monitor, quint8 errorFlag)
{
    Q_UNUSED(errorFlag);
    // Targets are chosen before the file is touched, so a message nobody wants costs no lock.
    QList<int> targets;
    for (const auto& [index, e] : elements_)
        if (isOpen(index) && SubscriptionTest(kMessage, monitor, index, type, false) == 0)
            targets << index;
    if (targets.isEmpty())
        return;
    QString item;
    {
        mrv::supervision::C_Supfile file;
        if (file.LockFile() != 0)
            return;
        const int read = file.ReadFile(position);
        file.UnLockFile();
        if (read != 0)
            return;
        item = file.ReturnItm().trimmed();
    }
    const QByteArray frame = MessageFrame(ansi(item));
    for (int index : targets) {
        sendTo(index, serialOf(index), frame);
        info(QStringLiteral("ExpandMsg Socket: ") + QString::number(index) + QStringLiteral(" Proc: ") +
             QString::number(monitor));
    }
}

// Reads one record with the file locked for the duration of the read and logs what failed. item is
// changed on success alone.
bool SupServer::readItem(qint32 position, QString& item, const QString& lockLine)
{
    mrv::supervision::C_Supfile file;
    if (file.LockFile() != 0) {
        info(lockLine);
        return false;
    }
    const int read = file.ReadFile(position);
    file.UnLockFile();
    if (read != 0) {
        info(QStringLiteral("ExpandServerSt m_supFile.ReadFile() mal. FilePos: ") + QString::number(position));
        return false;
    }
    item = file.ReturnItm().trimmed();
    return true;
}

// With an index, answers that one connection whatever its kind flags; index 0, which no element
// has, means a broadcast to the subscribers. For all monitors each target gets its full state,
// while a single monitor is sent only when its state changed.
void SupServer::ExpandServerSt(quint8 monitor, quint16 index)
{
    const QString opening = QStringLiteral("ExpandServerSt ProcID: ") + QString::number(monitor) +
                            QStringLiteral(" SckIndex: ") + QString::number(index);
    if (index != 0)
        requestInfo(index, opening);
    else
        info(opening);
    QList<int> targets;
    if (index != 0) {
        if (isOpen(index))
            targets << index;
    } else {
        for (const auto& [i, e] : elements_)
            if (isOpen(i) && SubscriptionTest(kState, monitor, i, kNoType, false) == 0)
                targets << i;
    }
    // Returning before stateChanged matters: a change that found no listener is not remembered, so
    // it still counts as new at the next call.
    if (targets.isEmpty()) {
        if (index != 0)
            requestInfo(index, QStringLiteral("ExpandServerSt UBound(m_index) = 0"));
        else
            info(QStringLiteral("ExpandServerSt UBound(m_index) = 0"));
        return;
    }
    if (monitor == kAllMonitors) {
        for (int target : targets)
            sendFullState(target);
        return;
    }
    if (monitor >= kMonitorCount)
        return;
    QString text;
    if (const qint32 position = positionOf(monitor); position != 0) {
        if (!readItem(position, text, QStringLiteral("ExpandServerSt m_supFile.LockFile() mal.")))
            return;
    } else {
        text = item_[monitor].trimmed();
        if (text.isEmpty())
            return;
    }
    // Called once for the notice, not per target, because it stores the new state: a second call
    // with the same text would usually return false.
    if (!stateChanged(monitor, text))
        return;
    const QByteArray frame = StateFrame({{errorStateOf(monitor), ansi(text)}});
    for (int target : targets) {
        sendTo(target, serialOf(target), frame);
        info(QStringLiteral("ExpandServerSt Socket: ") + QString::number(target) + QStringLiteral(" Proc: ") +
             QString::number(monitor));
    }
}

// Gathers the present state of the wanted monitors into one frame. It does not ask stateChanged,
// so unchanged states are sent too.
void SupServer::sendFullState(int index)
{
    QList<QPair<quint8, QByteArray>> records;
    for (int j = 0; j < kMonitorCount; ++j) {
        if (SubscriptionTest(kState, static_cast<quint8>(j), index, kNoType, true) != 0)
            continue;
        QString text;
        if (const qint32 position = positionOf(j); position != 0) {
            if (!readItem(position, text, QStringLiteral("ExpandServerSt m_supFile.LockFile() mal")))
                return; // nothing is sent
            const QStringList f = text.split(QLatin1Char('#'));
            // Fills the remembered state only where none is held yet; the next notice with the
            // same code then counts as unchanged, except for monitor 5.
            if (f.size() >= 5 && detail_[j].isEmpty()) {
                detail_[j] = f.at(4).trimmed();
                item_[j] = text;
            }
        } else {
            // Without a file position the last remembered text serves; a monitor that has none is
            // left out of the frame.
            text = item_[j].trimmed();
            if (text.isEmpty())
                continue;
        }
        records << QPair<quint8, QByteArray>(errorStateOf(j), ansi(text));
    }
    if (records.isEmpty())
        return;
    const QString line = QStringLiteral("ExpandServerSt Socket: ") + QString::number(index) + QStringLiteral(" Proc: ") +
                         QString::number(kAllMonitors);
    requestInfo(index, line);
    sendTo(index, serialOf(index), StateFrame(records));
}

// Compares the fifth field with the remembered one and, if it differs, stores code and text. For
// a#b#c#d#7 the first call stores 7 and returns true; a later text ending in 7 returns false even
// if its other fields differ. Fewer than five fields are no state and change nothing.
bool SupServer::stateChanged(int monitor, const QString& text)
{
    const QStringList f = text.split(QLatin1Char('#'));
    if (f.size() < 5)
        return false;
    if (monitor == 5) {
        // Every report of the service-state monitor is a state of its own.
        detail_[monitor] = f.at(3).trimmed();
        item_[monitor] = text.trimmed();
        return true;
    }
    const QString code = f.at(4).trimmed();
    if (code == detail_[monitor])
        return false;
    detail_[monitor] = code;
    item_[monitor] = text.trimmed();
    return true;
}

// Forgets the remembered states, so the next report with a nonempty code counts as a change again.
// Monitors without a file position have nothing to send until then.
void SupServer::ResetStates()
{
    detail_.fill(QString());
    item_.fill(QString());
}

// A monitor number out of range gives an empty text, the same answer as for a monitor with no
// state remembered yet.
QString SupServer::detailText(int monitor) const
{
    return monitor >= 0 && monitor < kMonitorCount ? detail_[monitor] : QString();
}

QString SupServer::itemString(int monitor) const
{
    return monitor >= 0 && monitor < kMonitorCount ? item_[monitor] : QString();
}

} // namespace mrv::tebbrin
