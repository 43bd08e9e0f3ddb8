/*
 * Queues an alert when a monitor's error state changes in the way a configured command asks for,
 * and sends what waits to the SMS service over TCP. CheckSMSCmd fills m_SMSToSendItm and calls
 * OpenSMSConnection; once connected, SendToMellory writes all waiting entries as one request, and
 * onBytesWritten removes them when the last byte is reported written. Until then they stay queued,
 * so after a failed connection the retry timer can send them again. sending_ holds the serials of
 * the request being written, and sckSMS the current socket or null.
 */
#include "SmsAlerts.h"

#include "SmsRequest.h"

#include "channel/modCodec.h"
#include "database/C_DBConnection.h"
#include "database/C_Rcd.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>
#include <QTcpSocket>

#include <algorithm>

namespace mrv::tebbrin {
namespace {

QString fitted(const QString& text, int width)
{
    return text.left(width).leftJustified(width, QLatin1Char(' '));
}

QString describe(const SmsAlerts::Entry& e)
{
    return (e.cmd == 1 ? QStringLiteral("SMS to ") : QStringLiteral("call to ")) + e.phone.trimmed();
}

// The SMS service takes requests from loopback unless told otherwise, and
// the address this machine's settings name by default is its own network
// address, from which a local connection would come: such a connection
// goes over loopback instead, to the same service.
QString connectHost(const QString& host)
{
    // A host name gives a null address and is returned as it is, to be resolved by the socket.
    const QHostAddress address(host.trimmed());
    if (address.isNull() || address.isLoopback())
        return host;
    for (const QHostAddress& own : QNetworkInterface::allAddresses())
        if (own.isEqual(address, QHostAddress::TolerantConversion))
            return address.protocol() == QAbstractSocket::IPv6Protocol ? QStringLiteral("::1")
                                                                        : QStringLiteral("127.0.0.1");
    return host;
}

} // namespace

SmsAlerts::SmsAlerts(QObject* parent)
    : QObject(parent)
{
    Gbl_SMS << Command();
    retry_.setSingleShot(true);
    connect(&retry_, &QTimer::timeout, this, [this] {
        info(QStringLiteral("SMS retry: ") + QString::number(m_SMSToSendItm.size()) + QStringLiteral(" waiting"));
        OpenSMSConnection();
    });
}

SmsAlerts::~SmsAlerts()
{
    if (sckSMS) {
        // Detached first, so that abort() cannot call a slot of this object while it is being
        // destroyed.
        sckSMS->disconnect(this);
        sckSMS->abort();
        delete sckSMS;
    }
}

void SmsAlerts::info(const QString& text) const
{
    if (log_)
        log_(text, false);
}

void SmsAlerts::error(const QString& text) const
{
    if (log_)
        log_(text, true);
}

void SmsAlerts::setRetryDelays(int firstMs, int maxMs)
{
    firstRetryMs_ = firstMs;
    maxRetryMs_ = maxMs;
    retryMs_ = firstMs;
}

// ---------------------------------------------------------------- settings

int SmsAlerts::Load(mrv::brennix::C_DBConnection& db)
{
    mrv::brennix::C_Rcd rcd;
    // Gbl_SMS is replaced only after the rows have been read; a failed query leaves the commands
    // in use.
    if (rcd.OpenRcd(mrv::brennix::Sql("select id,processid,mode,cmd,tlfno,smsmsg from supsms order by id"), db) != 0)
        return -1;
    QList<Command> commands;
    while (!rcd.RECEOF()) {
        // A cell that is no number watches nothing (monitor -1) or never
        // fires (mode 255) instead of stopping the reload.
        const auto number = [&](const char* field, int fallback) {
            bool ok = false;
            const int v = rcd[field].toString().trimmed().toInt(&ok);
            return ok ? v : fallback;
        };
        Command c;
        c.id = number("id", 0);
        c.monitor = number("processid", -1);
        // Clamped before the cast: 256 becomes 255, which never fires, where a plain cast would
        // wrap to 0, a mode that fires.
        c.mode = static_cast<quint8>(std::clamp(number("mode", 255), 0, 255));
        c.cmd = static_cast<quint8>(std::clamp(number("cmd", 0), 0, 255));
        c.phone = rcd["tlfno"].toString();
        c.message = rcd["smsmsg"].toString();
        commands << c;
        rcd.MoveNext();
    }
    rcd.CloseRcd();
    setCommands(commands);
    return 0;
}

void SmsAlerts::setCommands(const QList<Command>& commands)
{
    Gbl_SMS.clear();
    for (Command c : commands) {
        c.phone = fitted(c.phone, kPhoneWidth);
        c.message = fitted(c.message, kMessageWidth);
        Gbl_SMS << c;
    }
    if (Gbl_SMS.isEmpty())
        Gbl_SMS << Command();
}

QString SmsAlerts::LocalAddress()
{
    // The lookup blocks the calling thread until it ends; the first IPv4 address is taken, and
    // none gives an empty text.
    const QHostInfo found = QHostInfo::fromName(QHostInfo::localHostName().trimmed());
    for (const QHostAddress& a : found.addresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol)
            return a.toString();
    return {};
}

bool SmsAlerts::setAddressSetting(const QString& value)
{
    const QStringList f = value.split(QLatin1Char('#'));
    // "host#5000" sets both parts. A text without exactly two parts falls back to this machine's
    // address and the default port; a port that is no number returns false and leaves the address
    // in use.
    if (f.size() != 2) {
        setAddress(LocalAddress(), kDefaultPort);
        return true;
    }
    bool ok = false;
    const std::int32_t port = f.at(1).trimmed().toInt(&ok);
    if (!ok)
        return false;
    setAddress(f.at(0), port);
    return true;
}

void SmsAlerts::setAddress(const QString& host, std::int32_t port)
{
    host_ = host;
    port_ = port;
}

// ---------------------------------------------------------------- alert check

void SmsAlerts::CheckSMSCmd(quint8 monitor, quint8 failed, quint8 previousErrorState)
{
    info(QStringLiteral("CheckSMSCmd Starting...p_procID = ") + QString::number(monitor) + QStringLiteral(" p_err = ") +
         QString::number(failed));
    const quint8 s = previousErrorState;
    for (int i = 0; i < Gbl_SMS.size(); ++i) {
        const Command& c = Gbl_SMS.at(i);
        if (c.monitor != monitor)
            continue;
        info(QStringLiteral("CheckSMSCmd Gbl_SMS(i).mode = ") + QString::number(c.mode) + QStringLiteral(" i = ") +
             QString::number(i));
        bool send = false;
        // Mode 0 fires on the change from good to error, mode 1 on the change back, mode 2 on
        // either. A repeated failure has s = 1 and failed = 1, so none of them sends again.
        if (c.mode == 0)
            send = s == 0 && failed == 1;
        else if (c.mode == 1)
            send = s == 1 && failed == 0;
        else if (c.mode == 2)
            send = s != failed;
        info(QStringLiteral("CheckSMSCmd m_send = ") + (send ? QStringLiteral("True") : QStringLiteral("False")));
        if (!send)
            continue;
        // Room is made at the front before adding, so the queue stays within kMaxQueued. Dropping
        // an entry that is just being written does not upset onBytesWritten, which finds sent
        // entries by serial, not by position.
        if (m_SMSToSendItm.size() >= kMaxQueued) {
            const Queued dropped = m_SMSToSendItm.takeFirst();
            error(QStringLiteral("CheckSMSCmd: %1 alerts wait for the SMS service; the oldest (%2) was dropped")
                      .arg(kMaxQueued)
                      .arg(describe(dropped.entry)));
        }
        m_SMSToSendItm << Queued{nextSerial_++, Entry{c.cmd, c.phone, c.message}};
    }
    info(QStringLiteral("CheckSMSCmd UBound(m_SMSToSendItm) = ") + QString::number(m_SMSToSendItm.size()));
    // Older alerts still waiting also get a try here, ahead of the retry timer.
    if (!m_SMSToSendItm.isEmpty())
        OpenSMSConnection();
}

const QList<SmsAlerts::Entry>& SmsAlerts::queue() const
{
    view_.clear();
    for (const Queued& q : m_SMSToSendItm)
        view_ << q.entry;
    return view_;
}

// ---------------------------------------------------------------- sending

QByteArray SmsAlerts::BuildRequest(const QList<Entry>& entries)
{
    QByteArray request;
    for (const Entry& e : entries)
        request += mrv::messaging::SmsRecord(e.cmd, e.phone.trimmed(), e.message.trimmed());
    return request;
}

void SmsAlerts::OpenSMSConnection()
{
    if (m_SMSToSendItm.isEmpty())
        return;
    // A request being written finishes first; what came meanwhile follows
    // on a new connection once it is written.
    if (sckSMS && !sending_.isEmpty() && sckSMS->state() == QAbstractSocket::ConnectedState)
        return;
    // The older socket is detached before abort() so that its end does not run onError. Its
    // entries are still in m_SMSToSendItm and go out with the new connection.
    if (sckSMS) {
        sckSMS->disconnect(this);
        sckSMS->abort();
        sckSMS->deleteLater();
        sckSMS = nullptr;
    }
    sending_.clear();
    unwritten_ = 0;
    sckSMS = new QTcpSocket(this);
    connect(sckSMS, &QTcpSocket::connected, this, &SmsAlerts::onConnected);
    connect(sckSMS, &QTcpSocket::bytesWritten, this, &SmsAlerts::onBytesWritten);
    connect(sckSMS, &QTcpSocket::errorOccurred, this, &SmsAlerts::onError);
    sckSMS->connectToHost(connectHost(host_), static_cast<quint16>(port_));
}

void SmsAlerts::onConnected()
{
    SendToMellory();
}

int SmsAlerts::SendToMellory()
{
    info(QStringLiteral("SendToMellory starting"));
    if (!sckSMS || sckSMS->state() != QAbstractSocket::ConnectedState)
        return -1;
    // The serials mark which entries this request carries; alerts queued while it is being written
    // have other serials and stay for the next one.
    QList<Entry> entries;
    sending_.clear();
    for (const Queued& q : m_SMSToSendItm) {
        entries << q.entry;
        sending_ << q.serial;
    }
    const QByteArray request = mrv::brennix::modCodec::Encode(BuildRequest(entries));
    unwritten_ = request.size();
    if (sckSMS->write(request) != request.size()) {
        error(QStringLiteral("SendToMellory 0 : ") + sckSMS->errorString());
        sending_.clear();
        unwritten_ = 0;
        scheduleRetry();
        return -1;
    }
    info(QStringLiteral("SendToMellory: Number of commands:") + QString::number(entries.size()));
    return 0;
}

void SmsAlerts::onBytesWritten(qint64 bytes)
{
    if (sending_.isEmpty())
        return;
    // A request of 300 bytes may be reported as 200 and then 100: the first call leaves 100 and
    // returns, the second reaches 0 and takes the entries off the queue.
    unwritten_ -= bytes;
    if (unwritten_ > 0)
        return;
    const int sent = static_cast<int>(sending_.size());
    m_SMSToSendItm.erase(std::remove_if(m_SMSToSendItm.begin(), m_SMSToSendItm.end(),
                                        [&](const Queued& q) { return sending_.contains(q.serial); }),
                         m_SMSToSendItm.end());
    sending_.clear();
    retry_.stop();
    retryMs_ = firstRetryMs_;
    // The SMS service reads the request when this end closes; the closing
    // socket goes by itself once its bytes are out.
    QTcpSocket* done = sckSMS;
    // Cleared before closing, so that OpenSMSConnection below makes a new socket and does not
    // abort the one still closing.
    sckSMS = nullptr;
    done->disconnect(this);
    connect(done, &QTcpSocket::disconnected, done, &QObject::deleteLater);
    connect(done, &QTcpSocket::errorOccurred, done, &QObject::deleteLater);
    done->disconnectFromHost();
    emit requestWritten(sent);
    if (!m_SMSToSendItm.isEmpty())
        OpenSMSConnection();
}

void SmsAlerts::onError()
{
    if (!sckSMS)
        return;
    error(QStringLiteral("sckSMS_Error ") + QString::number(static_cast<int>(sckSMS->error())) + QStringLiteral(" : ") +
          sckSMS->errorString());
    QTcpSocket* failed = sckSMS;
    sckSMS = nullptr;
    // This slot runs inside a signal of the socket, so the socket must not be deleted directly
    // here. Its entries stay queued for the retry.
    failed->disconnect(this);
    failed->abort();
    failed->deleteLater();
    sending_.clear();
    unwritten_ = 0;
    scheduleRetry();
}

void SmsAlerts::scheduleRetry()
{
    // A running wait is neither restarted nor its delay doubled again. With a first delay of 1000
    // ms and a maximum of 5000 the waits are 1000, 2000, 4000, then 5000, until a request is
    // written and onBytesWritten goes back to the first.
    if (m_SMSToSendItm.isEmpty() || retry_.isActive())
        return;
    retry_.start(retryMs_);
    retryMs_ = std::min(retryMs_ * 2, maxRetryMs_);
}

} // namespace mrv::tebbrin
