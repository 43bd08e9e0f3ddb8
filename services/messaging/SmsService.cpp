#include "SmsService.h"

#include "SmsRequest.h"

#include "channel/RemoteChannel.h"
#include "channel/modCodec.h"
#include "util/LittleEndian.h"

#include <QSet>
#include <QTcpSocket>

#include <sys/ioctl.h>
#include <sys/socket.h>

#include <algorithm>

namespace mrv::messaging {
namespace le = mrv::brennix::le;

namespace {

// Walks the records of a plain request, giving each to `take` (kind, phone,
// text); the reason of the first bad record, empty when every one was good.
template <typename Take>
QString walkRecords(const QByteArray& plain, Take&& take)
{
    qsizetype offset = 0;
    for (;;) {
        qsizetype at = offset;
        std::int32_t kind = 0, length = 0, n = 0, m = 0;
        if (!le::take(plain, at, kind) || !le::take(plain, at, length) || !le::take(plain, at, n))
            return QStringLiteral("9 Subscript out of range");
        if (kind < 0 || kind > 255 || length < 0 || n <= 0 || plain.size() - at < n)
            return QStringLiteral("5 Invalid procedure call or argument");
        const QByteArray phone = plain.mid(at, n);
        at += n;
        QByteArray text;
        if (kind == 1) {
            if (!le::take(plain, at, m) || m < 0 || plain.size() - at < m)
                return QStringLiteral("5 Invalid procedure call or argument");
            text = plain.mid(at, m);
        }
        take(kind, phone, text);
        const qint64 next = static_cast<qint64>(offset) + 8 + length;
        if (next >= plain.size())
            return {};
        offset = static_cast<qsizetype>(next);
    }
}

// Whether the received bytes make a request the parser takes whole. A cut
// request unscrambles with a wrong seed, so its start shows no record: the
// first record's head is looked at first (a byte of the stream depends only
// on the seed and its place), and a client that trickles its bytes costs a
// dozen bytes of unscrambling for each piece, not the whole request.
bool isWholeRequest(const QByteArray& received)
{
    if (received.size() < 3)
        return false;
    const QByteArray head = mrv::brennix::modCodec::Decode(received.left(std::min<qsizetype>(12, received.size() - 2)) + received.right(2));
    qsizetype at = 0;
    std::int32_t kind = 0, length = 0, n = 0;
    if (!le::take(head, at, kind) || !le::take(head, at, length) || !le::take(head, at, n) || kind < 0 || kind > 255
        || length < 0 || n <= 0 || received.size() - 2 - at < n)
        return false;
    bool ok = false;
    const QByteArray plain = mrv::brennix::modCodec::Decode(received, &ok);
    return ok && walkRecords(plain, [](std::int32_t, const QByteArray&, const QByteArray&) {}).isEmpty();
}

// The sender's address as ConnectionAdmission counts it (an IPv4 client of
// the dual-stack listener the same as on an IPv4 one).
std::string sourceOf(const QHostAddress& peer)
{
    bool v4 = false;
    const quint32 a = peer.toIPv4Address(&v4);
    return (v4 ? QHostAddress(a) : peer).toString().toStdString();
}

} // namespace

QByteArray SmsRecord(std::int32_t kind, const QString& phone, const QString& text)
{
    const QByteArray number = mrv::brennix::toAnsi(phone);
    const QByteArray body = mrv::brennix::toAnsi(text);
    QByteArray record;
    le::put<std::int32_t>(record, kind);
    le::put<std::int32_t>(record, static_cast<std::int32_t>(number.size() + body.size() + 8));
    le::put<std::int32_t>(record, static_cast<std::int32_t>(number.size()));
    record.append(number);
    le::put<std::int32_t>(record, static_cast<std::int32_t>(body.size()));
    record.append(body);
    return record;
}

SmsService::SmsService(SmsLog& log, SmsSettings& settings, QObject* parent)
    : QObject(parent)
    , log_(log)
    , settings_(settings)
    , control_(log, settings)
    , bursts_([this](const QString& line) { log_.LogError(1049, line); },
              [](int kind, int count, qint64 seconds) {
                  static const char* const kWhat[] = {"requests had records refused, the queue being full",
                                                      "queued items gave way to other senders, the queue being full",
                                                      "requests were dropped unread", "requests were refused",
                                                      "requests had records refused"};
                  return QStringLiteral("SckSMS_DataArrival: %1 %2 in %3 s")
                      .arg(count)
                      .arg(QLatin1String(kWhat[kind]))
                      .arg(seconds);
              })
{
    tmrRetransmit_.setInterval(1000);
    connect(&tmrRetransmit_, &QTimer::timeout, this, &SmsService::onRetryTick);
    connect(&control_, &CtrlSMS::OperationEnd, this, &SmsService::onOperationEnd);
    connect(&listener_, &QTcpServer::newConnection, this, &SmsService::onNewConnection);
}

SmsService::~SmsService()
{
    for (auto it = connections_.begin(); it != connections_.end(); ++it) {
        it.key()->disconnect(this);
        it.key()->abort();
        it.key()->deleteLater();
    }
    connections_.clear();
    colPending_.clear();
    colRetry_.clear();
    listener_.close();
}

bool SmsService::start()
{
    bool ok = false;
    const std::int32_t delay = settings_.GetPrmDef(QStringLiteral("SMStimeout"), QStringLiteral("60")).trimmed().toInt(&ok);
    retryDelay_ = ok ? delay : 60;
    const std::int16_t limit =
        settings_.GetPrmDef(QStringLiteral("SMSattempts"), QStringLiteral("10")).trimmed().toShort(&ok);
    attemptLimit_ = ok ? limit : 10;
    const auto positive = [&](const char* name, int fallback) {
        const int v = settings_.GetPrmDef(QString::fromLatin1(name), QString::number(fallback)).trimmed().toInt(&ok);
        return ok && v > 0 ? v : fallback;
    };
    requestMs_ = positive("SMSrequesttimeout", 30) * 1000;
    idleMs_ = positive("SMSidletimeout", 10) * 1000;
    maxPerSender_ = positive("SMSmaxpersender", 8);
    // A quarter of the slots is kept for connections with a whole request,
    // and an address that holds clearly more of those than a newcomer's
    // gives way to it: two addresses cannot keep the service to themselves.
    admission_.setLimits({.connections = kMaxConnections,
                          .perSource = maxPerSender_,
                          .reserved = kMaxConnections / 4,
                          .authenticateWithin = std::chrono::milliseconds(kLoginMs),
                          .shareAuthenticated = true});
    allowed_.clear();
    const QString senders = settings_.GetPrmDef(QStringLiteral("SMSallowedsenders"), QString());
    for (const QString& item : senders.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QHostAddress address(item.trimmed());
        if (!address.isNull())
            allowed_.append(address);
    }
    if (!StartListener()) {
        log_.LogError(1049, QStringLiteral("start: cannot listen on port %1: %2")
                                .arg(settings_.GetPrmDef(QStringLiteral("SMSlistenport"), QStringLiteral("558")).trimmed(),
                                     listener_.errorString()));
        return false;
    }
    control_.setPin(settings_.GetPrmDef(QStringLiteral("SMSpin"), CtrlSMS::noPin()));
    control_.PinCheck();
    return true;
}

bool SmsService::StartListener()
{
    if (listener_.isListening())
        listener_.close();
    bool ok = false;
    const quint16 port = settings_.GetPrmDef(QStringLiteral("SMSlistenport"), QStringLiteral("558")).trimmed().toUShort(&ok);
    if (!ok)
        return false;
    // Connections that come faster than the event loop takes them wait in
    // the kernel; beyond its queue a client's opening would be dropped and
    // sent again only a second later.
    listener_.setListenBacklogSize(kListenBacklog);
    return listener_.listen(QHostAddress::Any, port);
}

bool SmsService::senderAllowed(const QHostAddress& address) const
{
    if (allowed_.isEmpty())
        return address.isLoopback();
    for (const QHostAddress& allowed : allowed_)
        if (address.isEqual(allowed, QHostAddress::TolerantConversion))
            return true;
    return false;
}

void SmsService::onNewConnection()
{
    while (QTcpSocket* socket = listener_.nextPendingConnection()) {
        const QHostAddress peer = socket->peerAddress();
        if (!senderAllowed(peer)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // A request that came whole keeps its place, though this loop has
        // not read it yet.
        for (QTcpSocket* other : connections_.keys())
            sentWholeRequest(other);
        const auto id = nextId_++;
        const auto admitted = admission_.admit(id, sourceOf(peer));
        if (!admitted.admitted) {
            // Every slot, or the sender's share, holds a whole request.
            socket->abort();
            socket->deleteLater();
            continue;
        }
        for (const auto gone : admitted.evicted)
            for (auto it = connections_.begin(); it != connections_.end(); ++it)
                if (it.value().id == gone) {
                    dropConnection(it.key(), QStringLiteral("not whole when a new connection came"), true);
                    break;
                }
        connections_.insert(socket, Connection{id, {}, -1});
        // The timers belong to the socket and go with it.
        auto* login = new QTimer(socket);
        login->setSingleShot(true);
        connect(login, &QTimer::timeout, this, [this, socket] {
            if (!sentWholeRequest(socket))
                dropConnection(socket, QStringLiteral("not whole after %1 s").arg(kLoginMs / 1000), true);
        });
        login->start(kLoginMs);
        auto* whole = new QTimer(socket);
        whole->setSingleShot(true);
        connect(whole, &QTimer::timeout, this, [this, socket] {
            dropConnection(socket, QStringLiteral("not whole after %1 s").arg(requestMs_ / 1000));
        });
        whole->start(requestMs_);
        auto* idle = new QTimer(socket);
        idle->setSingleShot(true);
        connect(idle, &QTimer::timeout, this, [this, socket] {
            dropConnection(socket, QStringLiteral("silent for %1 s").arg(idleMs_ / 1000));
        });
        idle->start(idleMs_);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, idle] {
            auto it = connections_.find(socket);
            if (it == connections_.end())
                return;
            idle->start(idleMs_);
            it.value().data.append(socket->readAll());
            // No client of the suite sends this much: drop it unread.
            if (it.value().data.size() > kMaxRequestBytes)
                dropConnection(socket, QStringLiteral("over %1 bytes").arg(kMaxRequestBytes));
            else if (isWholeRequest(it.value().data))
                takeRequest(socket, it.value().data);
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            auto it = connections_.find(socket);
            if (it == connections_.end())
                return;
            takeRequest(socket, it.value().data + socket->readAll());
        });
        connect(socket, &QTcpSocket::errorOccurred, this, [this, socket](QAbstractSocket::SocketError error) {
            if (error == QAbstractSocket::RemoteHostClosedError)
                return; // the end of a request: handled on disconnected
            const auto it = connections_.find(socket);
            if (it == connections_.end())
                return;
            admission_.closed(it.value().id);
            connections_.erase(it);
            socket->abort();
            socket->deleteLater();
        });
    }
}

bool SmsService::sentWholeRequest(QTcpSocket* socket)
{
    const auto it = connections_.find(socket);
    if (it == connections_.end())
        return false;
    Connection& c = it.value();
    if (admission_.isAuthenticated(c.id))
        return true;
    // What the socket holds unread, and what still waits in the kernel.
    const qsizetype buffered = socket->bytesAvailable();
    int waiting = 0;
    const qintptr fd = socket->socketDescriptor();
    if (fd < 0 || ::ioctl(static_cast<int>(fd), FIONREAD, &waiting) != 0 || waiting < 0)
        waiting = 0;
    const qsizetype total = c.data.size() + buffered + waiting;
    // Judged once per byte count: a trickling client costs no more than a
    // connection's worth of bytes for each new connection.
    if (total == c.judged || total > kMaxRequestBytes)
        return false;
    c.judged = total;
    QByteArray all = c.data + socket->peek(buffered);
    if (waiting > 0) {
        const qsizetype at = all.size();
        all.resize(at + waiting);
        const ssize_t got = ::recv(static_cast<int>(fd), all.data() + at, static_cast<std::size_t>(waiting),
                                   MSG_PEEK | MSG_DONTWAIT);
        all.resize(at + std::max<ssize_t>(got, 0));
    }
    if (!isWholeRequest(all))
        return false;
    admission_.authenticated(c.id);
    return true;
}

void SmsService::takeRequest(QTcpSocket* socket, QByteArray data)
{
    const auto it = connections_.find(socket);
    if (it == connections_.end())
        return;
    admission_.closed(it.value().id);
    connections_.erase(it);
    const QString from = QString::fromStdString(sourceOf(socket->peerAddress()));
    socket->disconnect(this);
    socket->close();
    socket->deleteLater();
    if (!data.isEmpty())
        handleRequest(data, from);
}

void SmsService::dropConnection(QTcpSocket* socket, const QString& why, bool quietIfNothingSent)
{
    const auto it = connections_.find(socket);
    if (it == connections_.end())
        return;
    const bool sentNothing = it.value().data.isEmpty() && it.value().judged <= 0;
    admission_.closed(it.value().id);
    connections_.erase(it);
    // A flood of connections that never send makes no flood of lines.
    if (!(quietIfNothingSent && sentNothing))
        logInBurst(kDropped, QStringLiteral("SckSMS_DataArrival: request from %1 %2; dropped unread")
                                 .arg(socket->peerAddress().toString(), why));
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void SmsService::handleRequest(const QByteArray& received, const QString& from)
{
    QString text;
    int result = -1;
    if (received.size() >= 3) {
        bool ok = false;
        const QByteArray plain = mrv::brennix::modCodec::Decode(received, &ok);
        if (ok) {
            text = QString::fromLatin1(plain);
            result = GetSocketData(plain, from);
        }
    }
    // What any sender may send: the first of a burst of bad requests is
    // shown, the others are counted.
    if (result != 0)
        logInBurst(kBadRequest, QStringLiteral("SckSMS_DataArrival: Message received: ") + text);
    // Records queued before a bad one are served now, not left waiting for
    // the next request.
    startHeadIfIdle();
}

void SmsService::startHeadIfIdle()
{
    if (!colPending_.isEmpty() && !control_.OnUse()) {
        m_CurrentCmd_ = nextIndex();
        StartOperation(m_CurrentCmd_);
    }
}

int SmsService::nextIndex() const
{
    int best = 1;
    quint64 bestAt = 0;
    QSet<QString> seen;
    for (qsizetype i = 0; i < colPending_.size(); ++i) {
        const QString& from = colPending_.at(i)->from;
        if (seen.contains(from))
            continue;
        seen.insert(from);
        const quint64 at = shares_.value(from).servedAt;
        if (at == 0)
            return static_cast<int>(i) + 1;
        if (i == 0 || at < bestAt) {
            best = static_cast<int>(i) + 1;
            bestAt = at;
        }
    }
    return best;
}

bool SmsService::roomFor(const c_SMS& item)
{
    const qsizetype chars = item.PhoneNum.size() + item.SMSMsg.size();
    if (chars > kMaxQueuedChars)
        return false;
    while (queuedItems_ >= kMaxQueued || queuedChars_ + chars > kMaxQueuedChars) {
        // The address holding most; it gives way when it holds at least two
        // more than the newcomer's, so equal shares do not churn.
        QString heaviest;
        int most = 0;
        for (auto it = shares_.cbegin(); it != shares_.cend(); ++it)
            if (it.value().items > most) {
                most = it.value().items;
                heaviest = it.key();
            }
        if (most < shares_.value(item.from).items + 2)
            return false;
        // Its newest item that is not being served.
        const int current = control_.OnUse() ? m_CurrentCmd_ : -1;
        std::shared_ptr<c_SMS> gone;
        for (qsizetype i = colRetry_.size() - 1; i >= 0 && !gone; --i)
            if (colRetry_.at(i)->from == heaviest) {
                gone = colRetry_.at(i);
                colRetry_.removeAt(i);
            }
        for (qsizetype i = colPending_.size() - 1; i >= 0 && !gone; --i)
            if (colPending_.at(i)->from == heaviest && i + 1 != current) {
                gone = colPending_.at(i);
                colPending_.removeAt(i);
                if (m_CurrentCmd_ > i + 1)
                    --m_CurrentCmd_;
            }
        if (!gone)
            return false;
        unqueued(*gone);
        logInBurst(kGaveWay, QStringLiteral("SckSMS_DataArrival: the queue is full: %1 %2 of %3 gave way to a request from %4")
                          .arg(gone->CmdType == 1 ? QStringLiteral("SMS") : QStringLiteral("call"), gone->PhoneNum,
                               gone->from, item.from));
    }
    return true;
}

void SmsService::queued(const c_SMS& item)
{
    ++shares_[item.from].items;
    ++queuedItems_;
    queuedChars_ += item.PhoneNum.size() + item.SMSMsg.size();
}

void SmsService::unqueued(const c_SMS& item)
{
    const auto it = shares_.find(item.from);
    if (it != shares_.end() && --it.value().items <= 0)
        shares_.erase(it);
    --queuedItems_;
    queuedChars_ -= item.PhoneNum.size() + item.SMSMsg.size();
}

void SmsService::logInBurst(int kind, const QString& line) { bursts_.note(kind, line); }

int SmsService::GetSocketData(const QByteArray& plain, const QString& from)
{
    int records = 0, refused = 0;
    const QString reason = walkRecords(plain, [&](std::int32_t kind, const QByteArray& phone, const QByteArray& text) {
        ++records;
        // Once a record found no room, the rest of the request is refused
        // unlooked at: nothing leaves the queue meanwhile (a shorter record
        // might still fit the characters left; a flood is not worth that).
        if (refused > 0) {
            ++refused;
            return;
        }
        auto item = std::make_shared<c_SMS>();
        item->CmdType = static_cast<std::uint8_t>(kind);
        item->PhoneNum = mrv::brennix::fromAnsi(phone);
        if (kind == 1)
            item->SMSMsg = mrv::brennix::fromAnsi(text);
        item->from = from;
        if (!roomFor(*item)) {
            ++refused;
            return;
        }
        colPending_.append(item);
        queued(*item);
        lstMessages_.append((kind == 1 ? QStringLiteral("SMS") : QStringLiteral("CALL")) + QStringLiteral("  ")
                            + item->PhoneNum + QStringLiteral("  ") + item->SMSMsg);
        // The list shows the latest records, as many as the queue holds.
        if (lstMessages_.size() > kMaxQueued)
            lstMessages_.removeFirst();
    });
    if (refused > 0)
        logInBurst(kRefused, QStringLiteral("SckSMS_DataArrival: the queue is full (%1 items): %2 of %3 records of a request from %4 refused")
                          .arg(queuedItems_)
                          .arg(refused)
                          .arg(records)
                          .arg(from));
    if (reason.isEmpty())
        return 0;
    logInBurst(kBadRecords, QStringLiteral("GetSocketData: ") + reason);
    return -1;
}

void SmsService::StartOperation(int index)
{
    if (colPending_.isEmpty() || index < 1 || index > colPending_.size())
        return;
    const std::shared_ptr<c_SMS> item = colPending_.at(index - 1);
    if (control_.OnUse()) {
        log_.LogError(1049, QStringLiteral("StartOperation: SMS - ") + item->PhoneNum
                                + QStringLiteral(": Control realizando otra operacion."));
        return;
    }
    // The control may end the operation inside the call below, and its end
    // handler removes the item: set everything first, touch nothing after.
    ++item->attempts;
    m_CurrentCmd_ = index;
    shares_[item->from].servedAt = ++served_;
    control_.setPhone(item->PhoneNum);
    control_.setSMS(item->SMSMsg);
    if (item->CmdType == 1)
        control_.SendSMS();
    else
        control_.PhoneCall();
}

void SmsService::onOperationEnd(std::int16_t result, std::uint8_t n_op, bool pinError)
{
    if (n_op != 3 && m_CurrentCmd_ >= 1 && m_CurrentCmd_ <= colPending_.size()) {
        const std::shared_ptr<c_SMS> item = colPending_.at(m_CurrentCmd_ - 1);
        if (result != 0 && item->attempts < attemptLimit_) {
            item->tmout = retryDelay_;
            colRetry_.append(item);
            if (!tmrRetransmit_.isActive())
                tmrRetransmit_.start();
        } else {
            unqueued(*item);
        }
        colPending_.removeAt(m_CurrentCmd_ - 1);
    }
    if (pinError) {
        m_CurrentCmd_ = -1;
        control_.PinCheck();
        return;
    }
    if (!colPending_.isEmpty()) {
        if (control_.OnUse())
            return;
        m_CurrentCmd_ = nextIndex();
        StartOperation(m_CurrentCmd_);
        return;
    }
    m_CurrentCmd_ = -1;
}

void SmsService::onRetryTick()
{
    // Only the items waiting when the tick came: one that fails again at once
    // waits for the next tick.
    qsizetype end = colRetry_.size();
    for (qsizetype i = 0; i < end;) {
        const std::shared_ptr<c_SMS> item = colRetry_.at(i);
        // A delay of 0 or less brings the item back at the next tick.
        if (--item->tmout > 0) {
            ++i;
            continue;
        }
        colPending_.append(item);
        colRetry_.removeAt(i);
        --end;
        if (!control_.OnUse()) {
            m_CurrentCmd_ = static_cast<int>(colPending_.size());
            StartOperation(m_CurrentCmd_);
        }
    }
    if (colRetry_.isEmpty())
        tmrRetransmit_.stop();
}

} // namespace mrv::messaging
