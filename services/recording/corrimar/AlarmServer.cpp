/*
 * Listens for alarm devices over TCP and turns each message into recordings, started through a
 * callback, and alarm trace records. A start may first wait for the disk monitor, and finishStart
 * then opens the ports. Each connection takes a slot in elements_, where onData gathers a header
 * and a payload, ReadHeader finds the device in the database and checkSender compares the peer
 * with its configured address. DoMessage runs once the message is whole and the sender allowed,
 * and CloseClient frees the slot for reuse. Handlers know a connection by its slot index, so they
 * must check that the slot still holds the same one before acting.
 */
#include "AlarmServer.h"

#include <mrv/platform/FileTime.h>
#include <mrv/platform/NamedEvent.h>
#include <mrv/platform/Text.h>

#include <QDateTime>
#include <QHostInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace mrv::corrimar {

namespace {

// The count leaves out the closing zero of the literal, so the six bytes peeked from a socket can
// compare equal to it.
const QByteArray kProbe("TEST\r\n", 6);
// Bytes 0 to 5 hold the MAC, 6 and 7 the sensor, 8 to 10 the payload length and 11 the camera
// number, low byte first.
constexpr int kHeaderSize = 12;

// Copied byte by byte because items start at any offset and the address may not be aligned. The
// caller must have checked that four bytes are there.
std::int32_t readI32(const QByteArray& b, int at)
{
    std::int32_t v = 0;
    std::memcpy(&v, b.constData() + at, sizeof v);
    return v;
}

// The cast keeps a byte such as 0xC8 at 200; where char is signed it would otherwise widen to -56.
std::uint8_t readU8(const QByteArray& b, int at)
{
    return static_cast<std::uint8_t>(b[at]);
}

// The host part of an address as the device tables keep it: a bare address
// or name, optionally with a port, or a URL.
QString hostPart(const QString& text)
{
    const QString s = text.trimmed();
    if (s.contains(QLatin1String("://")))
        return QUrl(s).host();
    // A bracketed IPv6 address loses its brackets and whatever follows them. Without a closing
    // bracket the text is returned as it is.
    if (s.startsWith(QLatin1Char('['))) {
        const qsizetype end = s.indexOf(QLatin1Char(']'));
        return end > 0 ? s.mid(1, end - 1) : s;
    }
    // Exactly one colon means a port follows: "cam1:8080" gives "cam1". Several colons mean a bare
    // IPv6 address, which must stay whole.
    if (s.count(QLatin1Char(':')) == 1)
        return s.left(s.indexOf(QLatin1Char(':')));
    return s;
}

QString macText(const unsigned char* mac)
{
    return QByteArray(reinterpret_cast<const char*>(mac), 6).toHex(':');
}

} // namespace

// A value that is not a number or is out of its range leaves the default of Options in place, so a
// bad setting does not stop the service from starting.
AlarmServer::Options AlarmServer::Options::fromSettings(const ServiceEnv& env)
{
    Options o;
    bool ok = false;
    const int port = env.prm(QStringLiteral("ALMPORT"), QStringLiteral("9034")).trimmed().toInt(&ok);
    if (ok && port > 0 && port < 65536)
        o.port = static_cast<quint16>(port);
    const QString bind = env.prm(QStringLiteral("ALMBIND")).trimmed();
    if (!bind.isEmpty()) {
        const QHostAddress a(bind);
        if (!a.isNull())
            o.bindAddress = a;
        else
            env.logError(QStringLiteral("frmContainer.StartServer: setting ALMBIND \"%1\" is not an address; "
                                        "listening on every interface")
                             .arg(bind));
    }
    // Zero is accepted here, unlike for ALMPORT: finishStart then leaves the second port unopened.
    const int pan = env.prm(QStringLiteral("ALMPANPORT"), QStringLiteral("562")).trimmed().toInt(&ok);
    if (ok && pan >= 0 && pan < 65536)
        o.unservedPort = static_cast<quint16>(pan);
    // The settings are in seconds and the timers in milliseconds: "60" becomes 60000.
    const int idle = env.prm(QStringLiteral("ALMIDLE"), QStringLiteral("60")).trimmed().toInt(&ok);
    if (ok && idle > 0)
        o.idleTimeoutMs = idle * 1000;
    const int cap = env.prm(QStringLiteral("ALMMAXCONN"), QStringLiteral("64")).trimmed().toInt(&ok);
    if (ok && cap > 0)
        o.maxConnections = cap;
    const int whole = env.prm(QStringLiteral("ALMMSGTIME"), QStringLiteral("5")).trimmed().toInt(&ok);
    if (ok && whole > 0)
        o.messageTimeoutMs = whole * 1000;
    const int perSender = env.prm(QStringLiteral("ALMMAXSENDER"), QStringLiteral("8")).trimmed().toInt(&ok);
    if (ok && perSender > 0)
        o.maxPerSender = perSender;
    const int post = env.prm(QStringLiteral("ALMMAXPOST"), QStringLiteral("3600")).trimmed().toInt(&ok);
    if (ok && post > 0)
        o.maxPostAlarmSecs = post;
    // 32 and 128 are the address widths in bits, the longest prefix each family can have.
    o.ipv4Prefix = platform::ConnectionAdmission::prefixSetting(env.prm(QStringLiteral("NETPREFIX4")).toStdString(), 32,
                                                                o.ipv4Prefix);
    o.ipv6Prefix = platform::ConnectionAdmission::prefixSetting(env.prm(QStringLiteral("NETPREFIX6")).toStdString(), 128,
                                                                o.ipv6Prefix);
    return o;
}

// A quarter of the places is passed as reserved, 16 of 64. The division rounds down, so a limit
// below 4 reserves none.
AlarmServer::AlarmServer(ServiceEnv env, mdl_Alarm& traces, Options options, QObject* parent)
    : QObject(parent), env_(std::move(env)), traces_(traces), opt_(std::move(options)),
      admission_({.connections = opt_.maxConnections,
                  .perSource = opt_.maxPerSender,
                  .reserved = opt_.maxConnections / 4,
                  .authenticateWithin = std::chrono::milliseconds(opt_.messageTimeoutMs),
                  .ipv4Prefix = opt_.ipv4Prefix,
                  .ipv6Prefix = opt_.ipv6Prefix}),
      drops_([this](const QString& line) { env_.logError(line); },
             [](int kind, int count, qint64 seconds) {
                 // Indexed by the Drop value given to logDrop, so these texts must stay in the
                 // order of that enum and grow with it.
                 static const char* const kWhat[] = {"made room for newer ones", "refused",
                                                     "closed with no whole message in time", "closed for silence",
                                                     "closed for a message refused", "closed for a socket error"};
                 return QStringLiteral("Socket 0 - %1 connections %2 in %3 s")
                     .arg(count)
                     .arg(QLatin1String(kWhat[kind]))
                     .arg(seconds);
             },
             std::chrono::milliseconds(opt_.burstQuietMs))
{
    // The entry is a null pointer. Loops that dereference slots therefore start at 1, and
    // CloseClient rejects index 0.
    elements_.emplace_back(); // element 0 is the listening socket
    diskMonitorPoll_.setInterval(opt_.diskMonitorPollMs);
    // The deadline bounds the wait: a monitor that does not signal delays the listening but does
    // not prevent it.
    connect(&diskMonitorPoll_, &QTimer::timeout, this, [this] {
        if (!diskMonitor_)
            return;
        if (diskMonitor_->isSet() || QDateTime::currentMSecsSinceEpoch() >= diskMonitorDeadline_)
            endDiskMonitorWait();
    });
}

// Closes the connections while the members their handlers use still exist.
AlarmServer::~AlarmServer()
{
    Shutdown();
}

// Gives 20 digits, 14 of date and time and 6 of the tick. Tick 1234567890 adds 567890 and tick 42
// adds 000042, so the length stays fixed.
QString AlarmServer::MakeAlarmId(const QDateTime& now, std::uint32_t tick)
{
    return now.toString(QStringLiteral("yyyyMMddHHmmss")) +
           QString::number(tick % 1000000u).rightJustified(6, QLatin1Char('0'));
}

// The bytes of the MAC are reinterpreted, not converted, because refid is compared for equality
// with this double. On a little-endian machine the two zero bytes are the sign and exponent, so
// the result is a tiny finite number and cannot be a NaN: 01:00:00:00:00:00 gives the smallest
// positive double.
double AlarmServer::CodeMac(const unsigned char mac[6])
{
    unsigned char image[8] = {mac[0], mac[1], mac[2], mac[3], mac[4], mac[5], 0, 0};
    double d = 0;
    std::memcpy(&d, image, sizeof d);
    return d;
}

bool AlarmServer::isListening() const
{
    return server_ && server_->isListening();
}

quint16 AlarmServer::serverPort() const
{
    return server_ ? server_->serverPort() : 0;
}

// Counts whole messages still waiting for a name lookup too, since their sockets stay in the slot
// until the answer.
int AlarmServer::openConnections() const
{
    return static_cast<int>(
        std::count_if(elements_.begin() + 1, elements_.end(), [](const auto& e) { return e && e->sock; }));
}

// A return of 0 may only mean that the wait has begun; whether the port opened is then told by the
// started signal. When the event cannot be created, the start goes on without waiting.
int AlarmServer::StartServer()
{
    bool existed = false;
    auto ev = platform::NamedEvent::create(kDiskMonitorEvent, platform::NamedEvent::Reset::Manual, false, &existed);
    if (ev && existed) {
        // The disk monitor is still going through the recording drives.
        // Waiting is polled on the event loop, so that the keep-alive and
        // everything else of the service go on meanwhile.
        env_.log(0, QStringLiteral("Waiting to Brastel..."), 0, QStringLiteral("5338"));
        diskMonitor_ = std::move(ev);
        diskMonitorDeadline_ = QDateTime::currentMSecsSinceEpoch() + opt_.diskMonitorWaitMs;
        // The event may be set already. The start then finishes within this call, and its result
        // is read back from the socket because endDiskMonitorWait returns nothing.
        if (diskMonitor_->isSet()) {
            endDiskMonitorWait();
            return isListening() ? 0 : -1;
        }
        diskMonitorPoll_.start();
        return 0;
    }
    if (ev) {
        // Nobody else holds it: like a handle-counted event, it goes away
        // with ours, so a later start does not mistake it for a busy monitor.
        ev.reset();
        platform::NamedEvent::unlink(kDiskMonitorEvent);
    }
    return finishStart();
}

// The timer is stopped and the event released before finishStart, so one wait leads to one start.
void AlarmServer::endDiskMonitorWait()
{
    diskMonitorPoll_.stop();
    diskMonitor_.reset();
    env_.log(0, QStringLiteral("Brastel finished"), 0, QStringLiteral("5339"));
    finishStart();
}

// May run again on a started server: the listening alarm port is kept, while the unserved port is
// closed and opened anew.
int AlarmServer::finishStart()
{
    if (!server_) {
        server_ = new QTcpServer(this);
        connect(server_, &QTcpServer::newConnection, this, &AlarmServer::onNewConnection);
    }
    // Only a failure here fails the start. It reports -1 and leaves before the second port and the
    // callback are touched.
    if (!server_->isListening() && !server_->listen(opt_.bindAddress, opt_.port)) {
        env_.logError(QStringLiteral("frmContainer.StartServer: ") + server_->errorString());
        emit started(-1);
        return -1;
    }
    if (opt_.unservedPort != 0) {
        if (!unserved_)
            unserved_ = new QTcpServer(this);
        if (unserved_->isListening())
            unserved_->close();
        // Bound and listening, never accepted from: requests wait in the
        // system's queue. Ports below 1024 need a privilege the service may
        // lack; that costs nothing served, so the start goes on.
        if (unserved_->listen(opt_.bindAddress, opt_.unservedPort))
            unserved_->pauseAccepting();
        else
            env_.logError(QStringLiteral("frmContainer.StartServer: port %1: %2")
                              .arg(opt_.unservedPort)
                              .arg(unserved_->errorString()));
    }
    // Reached only once the alarm port is listening.
    if (startZEMB_)
        startZEMB_();
    emit started(0);
    return 0;
}

// The poll stops first, so a start still waiting for the disk monitor cannot open the port after
// the shutdown. A second call, as from the destructor, finds the slots already empty.
void AlarmServer::Shutdown()
{
    diskMonitorPoll_.stop();
    diskMonitor_.reset();
    for (int i = static_cast<int>(elements_.size()) - 1; i >= 1; --i)
        CloseClient(i);
    // The counts of bursts still running go out with the service.
    drops_.flush();
    if (unserved_)
        unserved_->close();
    if (server_)
        server_->close();
}

// One signal may stand for several waiting connections, so the queue is emptied.
void AlarmServer::onNewConnection()
{
    while (server_->hasPendingConnections()) {
        QTcpSocket* sock = server_->nextPendingConnection();
        if (!sock)
            break;
        // A dual-stack socket reports IPv4 peers in mapped IPv6 form. Both forms are brought to
        // the same text, so that one sender is counted as one.
        bool v4 = false;
        const quint32 peer4 = sock->peerAddress().toIPv4Address(&v4);
        const QString peer = v4 ? QHostAddress(peer4).toString() : sock->peerAddress().toString();
        // Slot indexes are reused, so the admission rules know a connection by a number of its
        // own.
        const std::uint64_t admission = nextAdmission_++;
        const auto admitted = admission_.admit(admission, peer.toStdString());
        if (!admitted.admitted) {
            // The places are held by whole messages, or the sender's address
            // is the one that floods the port.
            logDrop(kRefused, QStringLiteral("Socket 0 - %1 connections open; refused %2: %3")
                                  .arg(openConnections())
                                  .arg(peer, QString::fromStdString(admission_.refusalText(admitted.refusal))));
            sock->abort();
            sock->deleteLater();
            continue;
        }
        // Evicted connections are named by admission number and their slots have to be searched
        // for. Closing them before the search below lets the new connection take a freed slot.
        for (const auto gone : admitted.evicted)
            for (int j = 1; j < static_cast<int>(elements_.size()); ++j)
                if (elements_[static_cast<size_t>(j)]->sock && elements_[static_cast<size_t>(j)]->admission == gone) {
                    logDrop(kEvicted, QStringLiteral("Socket %1 - no whole message yet; closed for a new connection").arg(j));
                    CloseClient(j);
                    break;
                }
        // Takes the lowest free slot: with 1 and 3 in use it is 2. The list grows only when all
        // are taken.
        int i = 1;
        while (i < static_cast<int>(elements_.size()) && elements_[static_cast<size_t>(i)]->sock)
            ++i;
        // The timers are connected once, when the slot is created; doing it for each connection
        // would make a reused slot fire its handlers several times. They capture the index, which
        // stays valid because slots are not erased.
        if (i == static_cast<int>(elements_.size())) {
            elements_.push_back(std::make_unique<Element>());
            Element& e = *elements_.back();
            e.idle.setSingleShot(true);
            connect(&e.idle, &QTimer::timeout, this, [this, i] { onIdle(i); });
            e.whole.setSingleShot(true);
            connect(&e.whole, &QTimer::timeout, this, [this, i] {
                Element& el = *elements_[static_cast<size_t>(i)];
                // A complete message waiting for its sender's name is not late, so it is left to
                // the lookup.
                if (el.sock && !el.complete) {
                    logDrop(kNotWhole, QStringLiteral("Socket %1 - message not whole after %2 s; closed")
                                           .arg(i)
                                           .arg(opt_.messageTimeoutMs / 1000.0));
                    CloseClient(i);
                }
            });
        }
        attach(i, sock);
        // Set after attach without a gap: attach only queues the first read, so onData cannot run
        // with the previous number.
        elements_[static_cast<size_t>(i)]->admission = admission;
    }
}

void AlarmServer::attach(int i, QTcpSocket* sock)
{
    Element& e = *elements_[static_cast<size_t>(i)];
    e.sock = sock;
    e.rec = AlarmConnection{};
    e.check = SenderCheck::Allowed;
    e.complete = false;
    e.refusal.clear();
    e.idle.setInterval(opt_.idleTimeoutMs);
    e.idle.start();
    // Runs from the connect and is not restarted by data, unlike the idle timer. A peer sending
    // one byte now and then keeps the idle timer going but still meets this limit.
    e.whole.setInterval(opt_.messageTimeoutMs);
    e.whole.start();
    connect(sock, &QTcpSocket::readyRead, this, [this, i] { onData(i); });
    // The socket is compared because the slot may have a new one by now. A complete message
    // outlives its connection: it needs nothing more from the peer, only the lookup's answer.
    connect(sock, &QTcpSocket::disconnected, this, [this, i, sock] {
        if (elements_[static_cast<size_t>(i)]->sock == sock && !elements_[static_cast<size_t>(i)]->complete)
            CloseClient(i);
    });
    connect(sock, &QTcpSocket::errorOccurred, this, [this, i, sock](QAbstractSocket::SocketError err) {
        Element& el = *elements_[static_cast<size_t>(i)];
        if (el.sock != sock || el.complete)
            return;
        // A device that hangs up is the normal end of a connection.
        if (err == QAbstractSocket::RemoteHostClosedError) {
            CloseClient(i);
            return;
        }
        // The text is taken before CloseClient aborts the socket.
        const QString why = sock->errorString();
        CloseClient(i);
        logDrop(kSocketError, QStringLiteral("Socket %1 - %2").arg(i).arg(why));
    });
    // Bytes that came before readyRead was connected may raise no further signal, so a read is
    // queued for them.
    if (sock->bytesAvailable() > 0)
        QTimer::singleShot(0, this, [this, i, sock] {
            if (elements_[static_cast<size_t>(i)]->sock == sock)
                onData(i);
        });
}

void AlarmServer::onIdle(int i)
{
    Element& e = *elements_[static_cast<size_t>(i)];
    if (!e.sock || e.complete)
        return;
    logDrop(kSilent, QStringLiteral("Socket %1 - no data for %2 s; closed").arg(i).arg(opt_.idleTimeoutMs / 1000.0));
    CloseClient(i);
}

void AlarmServer::logDrop(Drop kind, const QString& line) { drops_.note(kind, line); }

void AlarmServer::refuse(int i, const QString& why)
{
    // Any peer may send what is refused: a flood of it writes a line when
    // it begins and one with its count when it is over.
    logDrop(kBadMessage, QStringLiteral("Socket %1 - %2").arg(i).arg(why));
    CloseClient(i);
}

// A payloadLength of 0 means that a header is awaited, any other value that its payload is being
// filled. Bytes may come in pieces of any size; the state in the slot lets the next call go on
// where this one stopped.
void AlarmServer::onData(int i)
{
    Element& e = *elements_[static_cast<size_t>(i)];
    if (!e.sock || e.complete)
        return;
    // Any arrival counts as activity, even when it completes nothing.
    e.idle.start();
    try {
        for (;;) {
            QTcpSocket* sock = e.sock;
            if (!sock)
                return;
            qint64 k = sock->bytesAvailable();
            if (k <= 0)
                return;
            if (e.rec.payloadLength == 0) {
                const int r = ReadHeader(i, k);
                if (r < 0) {
                    refuse(i, e.refusal);
                    return;
                }
                if (r == kHeaderWait)
                    return;
                // ReadHeader returns 0 for a probe as well as for a header; only the length tells
                // them apart.
                if (e.rec.payloadLength == 0)
                    continue; // a probe was answered; a header may follow
                e.rec.payload = QByteArray(e.rec.payloadLength, '\0');
                e.rec.received = 0;
                continue;
            }
            // Reads no further than the message: with 200 of 255 bytes received and 100 available,
            // 55 are taken.
            const qint64 n = std::min<qint64>(k, e.rec.payloadLength - e.rec.received);
            const qint64 got = sock->read(e.rec.payload.data() + e.rec.received, n);
            if (got < 0)
                throw std::runtime_error(sock->errorString().toStdString());
            e.rec.received += static_cast<std::int32_t>(got);
            if (e.rec.received < e.rec.payloadLength)
                continue;
            admission_.authenticated(e.admission);
            // Whatever follows the message is discarded with the connection.
            if (e.check == SenderCheck::Pending) {
                // The slot now waits for the lookup in checkSender, which handles the message and
                // closes it. The timers and socket handlers leave a complete slot alone.
                e.complete = true;
                return;
            }
            DoMessage(i);
            CloseClient(i);
            return;
        }
    } catch (const std::exception& ex) {
        // Also reached by exceptions from DoMessage, so a failing message still frees its slot.
        refuse(i, QString::fromUtf8(ex.what()));
    }
}

// Returns -1 to refuse, kHeaderWait to wait for more bytes, and 0 when a probe was answered or a
// header accepted. An accepted header leaves payloadLength above zero.
int AlarmServer::ReadHeader(int i, qint64 available)
{
    Element& e = *elements_[static_cast<size_t>(i)];
    QTcpSocket* sock = e.sock;
    e.refusal.clear();
    if (available < kHeaderSize) {
        // A probe, or the first pieces of a header: only the whole probe is
        // answered; anything else waits for the rest of the header.
        if (sock->peek(kProbe.size()) == kProbe) {
            // The probe is consumed here, having only been peeked at, so that a following header
            // starts at the first unread byte.
            sock->read(kProbe.size());
            sock->write(kProbe);
            // A device that tests its link was served: its network's later
            // connections go before those of networks never seen.
            admission_.served(e.admission);
            return 0;
        }
        return kHeaderWait;
    }
    QByteArray h = sock->read(kHeaderSize);
    if (h.size() != kHeaderSize) {
        e.refusal = QStringLiteral("header cut short");
        return -1;
    }
    const auto* mac = reinterpret_cast<const unsigned char*>(h.constData());
    // Six 0xFF bytes name no device. The code becomes -1, no table is searched, and only a local
    // sender can pass checkSender.
    const bool noDevice = std::all_of(mac, mac + 6, [](unsigned char b) { return b == 0xFF; });
    e.rec.sensor = static_cast<std::int16_t>(readU8(h, 6) | (readU8(h, 7) << 8));
    // Three bytes, low one first: 2C 01 00 is 300, which the next check refuses.
    const std::int32_t length = readU8(h, 8) | (readU8(h, 9) << 8) | (readU8(h, 10) << 16);
    e.rec.cameraNumber = readU8(h, 11);
    if (length == 0 || length > 255) {
        e.refusal = QStringLiteral("payload length %1 is not 1 to 255").arg(length);
        return -1;
    }
    QString configured;
    bool moduleDevice = false;
    if (noDevice) {
        e.rec.device = -1;
    } else {
        const double coded = CodeMac(mac);
        QSqlDatabase db = QSqlDatabase::database(env_.dbConnection, false);
        bool found = false;
        // Cameras are searched first, by MAC and camera number, then netzemb by MAC alone. The
        // first match wins.
        for (int table = 0; table < 2 && !found; ++table) {
            QSqlQuery q(db);
            q.setForwardOnly(true);
            const bool ok =
                table == 0
                    ? q.prepare(QStringLiteral(
                          "select cod, ip from ref where al = 0 and cod >= 0 and refid = ? and num = ?"))
                    : q.prepare(QStringLiteral("select cod, ip from netzemb where al = 0 and cod >= 0 and refid = ?"));
            if (ok) {
                q.addBindValue(coded);
                if (table == 0)
                    q.addBindValue(static_cast<int>(e.rec.cameraNumber));
            }
            // A failed query ends the connection instead of trying the next table, since it does
            // not show that the device is absent from this one.
            if (!ok || !q.exec()) {
                env_.logError(q.lastError().text());
                return -1;
            }
            if (q.next()) {
                found = true;
                e.rec.device = static_cast<std::int16_t>(q.value(0).toInt());
                configured = table == 0 ? configuredAddress(q.value(1).toString()) : hostPart(q.value(1).toString());
                moduleDevice = isModuleDevice(table == 0, e.rec.device);
            }
        }
        if (!found) {
            e.refusal = QStringLiteral("no device with MAC %1 and camera number %2")
                            .arg(macText(mac))
                            .arg(e.rec.cameraNumber);
            return -1;
        }
    }
    // Set only after the device is known, because onData takes a length above zero as leave to
    // read the payload. A refused sender puts it back to 0.
    e.rec.payloadLength = length;
    e.check = checkSender(i, configured, noDevice || moduleDevice);
    if (e.check == SenderCheck::Refused) {
        e.rec.payloadLength = 0;
        e.refusal = noDevice ? QStringLiteral("alarm naming no device from %1; only local modules may send those")
                                   .arg(sock->peerAddress().toString())
                             : QStringLiteral("alarm for device %1 from %2, not its address \"%3\"")
                                   .arg(e.rec.device)
                                   .arg(sock->peerAddress().toString(), configured);
        return -1;
    }
    return 0;
}

QString AlarmServer::configuredAddress(const QString& ip)
{
    // A camera found through its ONVIF service keeps the service's id; the
    // address is that of the service.
    if (ip.startsWith(QLatin1String("ONVIF(")) && ip.endsWith(QLatin1Char(')'))) {
        // The prefix has 6 characters and the closing bracket 1, hence size minus 7: "ONVIF(ab)"
        // has 9, which leaves the 2 of "ab".
        QSqlQuery q(QSqlDatabase::database(env_.dbConnection, false));
        q.prepare(QStringLiteral("select addr from onvifdevices where uuid = ?"));
        q.addBindValue(ip.mid(6, ip.size() - 7));
        if (q.exec() && q.next())
            return hostPart(q.value(0).toString());
        // With no address known, checkSender refuses the device unless it may send locally.
        return {};
    }
    return hostPart(ip);
}

bool AlarmServer::isModuleDevice(bool camera, std::int16_t code)
{
    // The module itself, and the cameras and devices that have inputs of it:
    // its alarm actions name those.
    QSqlQuery q(QSqlDatabase::database(env_.dbConnection, false));
    q.setForwardOnly(true);
    q.prepare(camera ? QStringLiteral("select 1 from vzembin where camid = ?")
                     : QStringLiteral("select 1 from vzembin where devid = ? union all select 1 from netzemb where "
                                      "cod = ? and mdl = 'Morvane Virtual ZEMB'"));
    q.addBindValue(static_cast<int>(code));
    if (!camera)
        q.addBindValue(static_cast<int>(code));
    // A failed query counts as no, which leaves the stricter rule: the device must send from its
    // configured address.
    return q.exec() && q.next();
}

// Allowed and Refused are final; Pending means that a name lookup is running and its answer will
// settle the connection later.
AlarmServer::SenderCheck AlarmServer::checkSender(int i, const QString& configured, bool localMayName)
{
    Element& e = *elements_[static_cast<size_t>(i)];
    const QHostAddress peer = e.sock->peerAddress();
    // The virtual I/O module runs on this machine and names no device or one
    // of its own; any other device must send from its configured address.
    if (localMayName)
        for (const QHostAddress& local : opt_.localSenders)
            if (peer.isEqual(local, QHostAddress::TolerantConversion))
                return SenderCheck::Allowed;
    if (e.rec.device == -1 || configured.isEmpty())
        return SenderCheck::Refused;
    // The tolerant comparison treats an IPv4 address and its mapped IPv6 form as equal, as a
    // dual-stack listener needs.
    const QHostAddress literal(configured);
    if (!literal.isNull())
        return peer.isEqual(literal, QHostAddress::TolerantConversion) ? SenderCheck::Allowed : SenderCheck::Refused;
    // A host name: resolved without holding up the service; the message is
    // handled once the name has been found to be the sender's.
    const std::uint64_t generation = e.generation;
    QHostInfo::lookupHost(configured, this, [this, i, generation, peer, configured](const QHostInfo& info) {
        Element& el = *elements_[static_cast<size_t>(i)];
        // CloseClient raises the generation, so an answer that comes late is not applied to the
        // next connection in the same slot.
        if (!el.sock || el.generation != generation)
            return;
        const auto& list = info.addresses();
        // A failed lookup gives an empty list, which matches nothing and so refuses the sender.
        const bool match = std::any_of(list.begin(), list.end(), [&](const QHostAddress& a) {
            return peer.isEqual(a, QHostAddress::TolerantConversion);
        });
        if (!match) {
            refuse(i, QStringLiteral("alarm for device %1 from %2, not its address \"%3\"")
                          .arg(el.rec.device)
                          .arg(peer.toString(), configured));
            return;
        }
        el.check = SenderCheck::Allowed;
        // When the name is settled before the payload is whole, nothing is run here: onData finds
        // the check Allowed and handles the message itself.
        if (el.complete) {
            el.complete = false;
            DoMessage(i);
            CloseClient(i);
        }
    });
    return SenderCheck::Pending;
}

// The payload is a row of items: a type byte, a four-byte length, then that many bytes. Items are
// acted on as they are read, so those before a malformed one have already taken effect. All items
// of a message share one alarm id. The references point into the slot, so it may be closed only
// after this returns.
void AlarmServer::DoMessage(int i)
{
    const AlarmConnection& c = elements_[static_cast<size_t>(i)]->rec;
    const QString alarmId = MakeAlarmId(env_.current(), platform::tickCount());
    const QByteArray& b = c.payload;
    const int received = c.received;
    QString error;
    int p = 0;
    // An item whose length runs past the end leaves p beyond received; the loop is entered once
    // more and the next check reports it.
    while (p != received) {
        if (p + 5 > received) {
            error = QStringLiteral("item at %1 is cut short").arg(p);
            break;
        }
        const int type = readU8(b, p);
        const std::int32_t len = readI32(b, p + 1);
        // The bound also keeps the sums with p far from overflow.
        if (len <= 0 || len > 200) {
            error = QStringLiteral("item at %1 has length %2").arg(p).arg(len);
            break;
        }
        if (type == 0) {
            // Eleven bytes: the 5 of the item's head, 4 of seconds, 1 of frame rate and 1 of the
            // pre-alarm flag. With length 6 the next item starts at p + 11.
            if (p + 11 > received) {
                error = QStringLiteral("record item at %1 is cut short").arg(p);
                break;
            }
            // A recording with no post-alarm time would never end: such an
            // item is refused and the message goes on with the next one.
            const std::int32_t seconds = readI32(b, p + 5);
            if (seconds > 0)
                recordItem(c, seconds, readU8(b, p + 9), readU8(b, p + 10) != 0, alarmId);
            else
                env_.logError(QStringLiteral("DoMessage record item at %1 has %2 post-alarm seconds").arg(p).arg(seconds));
        } else if (type == 1 || type == 2 || type == 3 || type == 5) {
            // Ten bytes come before the text: the head, the kind at 5 and the text length at 6 to
            // 9.
            if (p + 10 > received) {
                error = QStringLiteral("pop-up item at %1 is cut short").arg(p);
                break;
            }
            const std::int32_t n = readI32(b, p + 6);
            // A text over the limit skips just this item, while an empty or overrunning one ends
            // the message. Testing the limit first keeps p + 10 + n from overflowing.
            if (n <= (type == 3 ? 500 : 200)) {
                if (n <= 0 || p + 10 + n > received) {
                    error = QStringLiteral("pop-up item at %1 has text length %2").arg(p).arg(n);
                    break;
                }
                AlarmTraceRecord r;
                r.code = c.device;
                if (type == 1 || type == 5) {
                    // The header carries 16 bits of sensor but the trace record holds 8; a larger
                    // number would be cut to another sensor's.
                    if (c.sensor < 0 || c.sensor > 255) {
                        error = QStringLiteral("sensor %1 is not 0 to 255").arg(c.sensor);
                        break;
                    }
                    r.sensor = static_cast<std::uint8_t>(c.sensor);
                } else {
                    // Types 2 and 3 ignore the sensor of the header.
                    r.sensor = 1;
                }
                r.text = QString::fromStdString(platform::cp1252ToUtf8(std::string_view(b.constData() + p + 10, n)));
                r.kind = readU8(b, p + 5);
                r.alarmId = alarmId;
                if (type == 5)
                    traces_.AlarmTraceIO(r);
                else if (type == 3)
                    traces_.AlarmTraceEx(r);
                else
                    traces_.AlarmTrace(r);
            }
        } else {
            error = QStringLiteral("item at %1 has unknown type %2").arg(p).arg(type);
            break;
        }
        // Moves by the stated length, not by the bytes used, so extra bytes at the end of an item
        // are passed over.
        p += 5 + len;
    }
    if (!error.isEmpty())
        env_.logError(QStringLiteral("DoMessage ") + error);
    // Emitted after a malformed message too, while the slot is still open.
    emit messageHandled(i);
}

// The caller has ruled out zero and negative seconds; only the upper bound is applied here. With a
// limit of 3600, a request for 7200 records 3600.
void AlarmServer::recordItem(const AlarmConnection& c, std::int32_t seconds, std::uint8_t freq, bool preAlarm,
                             const QString& alarmId)
{
    if (!startAlarmProcess_) {
        env_.logError(QStringLiteral("DoMessage no recording processes for the alarm of camera %1").arg(c.device));
        return;
    }
    ProcessList::AlarmStart start;
    start.device = c.device;
    start.sensor = c.sensor;
    if (seconds > opt_.maxPostAlarmSecs) {
        env_.logError(QStringLiteral("DoMessage record item of camera %1 asks for %2 post-alarm seconds; %3 taken")
                          .arg(c.device)
                          .arg(seconds)
                          .arg(opt_.maxPostAlarmSecs));
        seconds = opt_.maxPostAlarmSecs;
    }
    start.seconds = seconds;
    start.frameRate = freq;
    start.preAlarm = preAlarm;
    start.alarmId = alarmId;
    startAlarmProcess_(start);
}

// May be called for a slot that is already closed or an index out of range.
void AlarmServer::CloseClient(int i)
{
    if (i < 1 || i >= static_cast<int>(elements_.size()))
        return;
    Element& e = *elements_[static_cast<size_t>(i)];
    e.idle.stop();
    e.whole.stop();
    admission_.closed(e.admission);
    e.admission = 0;
    // The slot is cleared and the handlers cut off before the abort, whose signals would otherwise
    // come back into this slot. The socket is deleted later because this often runs inside one of
    // its own signals.
    if (QTcpSocket* sock = e.sock) {
        e.sock = nullptr;
        sock->disconnect(this);
        sock->abort();
        sock->deleteLater();
    }
    e.rec.payload = QByteArray();
    e.rec.payloadLength = 0;
    e.rec.received = 0;
    e.complete = false;
    e.check = SenderCheck::Allowed;
    // Raised last on each close, which turns away any lookup still running for this connection.
    ++e.generation;
}

} // namespace mrv::corrimar
