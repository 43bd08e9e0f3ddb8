/*
 * Drives a GSM modem through one operation at a time. startOperation checks the phone and text,
 * opens the serial port and asks dialogue_ for the first action; perform then sends a command or
 * ends the operation. Incoming bytes go from onReadable to the dialogue and back into perform,
 * while timeout_ guards each wait. Success, refused input, port failure and time-out all finish in
 * EndOperation, which clears the shared state before it emits OperationEnd. Phone, text and PIN
 * must be set before the start, which reads them.
 */
#include "CtrlSMS.h"

#include "SmsSettings.h"

#include "channel/RemoteChannel.h"

#include <QRegularExpression>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>

namespace mrv::messaging {
namespace {

constexpr std::uint8_t kOpSms = AtDialogue::kOpSms;
constexpr std::uint8_t kOpCall = AtDialogue::kOpCall;
constexpr std::uint8_t kOpPin = AtDialogue::kOpPin;

} // namespace

CtrlSMS::CtrlSMS(SmsLog& log, SmsSettings& settings, QObject* parent)
    : QObject(parent)
    , log_(log)
{
    timeout_.setSingleShot(true);
    timeout_.setInterval(kTimeoutMs);
    connect(&timeout_, &QTimer::timeout, this, [this] {
        EndOperation(-1, QStringLiteral("TimeOut - Output: ") + masked(dialogue_.lastCommand()) + QStringLiteral(" - Input: ")
                             + dialogue_.input());
    });
    LoadPortSettings(settings);
}

CtrlSMS::~CtrlSMS()
{
    notifier_.reset();
    port_.close();
}

void CtrlSMS::LoadPortSettings(SmsSettings& settings)
{
    bool ok = false;
    const int number = settings.GetPrmDef(QStringLiteral("SMScomport"), QStringLiteral("1")).trimmed().toShort(&ok);
    // Text that is not a number, or a value below 1 or beyond a 16-bit short, returns here, and
    // port_ keeps the device it was built with.
    if (!ok || number < 1)
        return;
    portNumber_ = number;
    port_.setDevice(mrv::platform::SerialPort::deviceOf(portNumber_));
    const QString all = settings.GetPrmDef(QStringLiteral("SMScomsettings"), QStringLiteral("9600,N,8,1,H"));
    // The last two characters are the comma and the handshake letter: "9600,N,8,1,H" gives the
    // line settings "9600,N,8,1" and H, which selects RtsCts. Refused line settings leave the
    // handshake untouched, as does a letter other than N, S or H.
    if (all.size() < 2 || !port_.setLineSettings(all.left(all.size() - 2).toStdString()))
        return;
    const QChar handshake = all.back().toUpper();
    if (handshake == QLatin1Char('N'))
        port_.setHandshake(mrv::platform::SerialPort::Handshake::None);
    else if (handshake == QLatin1Char('S'))
        port_.setHandshake(mrv::platform::SerialPort::Handshake::XonXoff);
    else if (handshake == QLatin1Char('H'))
        port_.setHandshake(mrv::platform::SerialPort::Handshake::RtsCts);
}

bool CtrlSMS::validPhone(const QString& phone)
{
    static const QRegularExpression pattern(QStringLiteral("^\\+?[0-9*#]{1,20}$"));
    return pattern.match(phone).hasMatch();
}

bool CtrlSMS::validText(const QString& text)
{
    return text.size() <= 160 && !text.contains(QChar(26)) && !text.contains(QChar(27)) && !text.contains(QChar(13));
}

QString CtrlSMS::prefix() const
{
    switch (op_) {
    case kOpSms: return QStringLiteral("SendSMS - ");
    case kOpCall: return QStringLiteral("PhoneCall - ");
    default: return QStringLiteral("PinCheck - ");
    }
}

void CtrlSMS::SendSMS() { startOperation(kOpSms); }
void CtrlSMS::PhoneCall() { startOperation(kOpCall); }
void CtrlSMS::PinCheck() { startOperation(kOpPin); }

void CtrlSMS::startOperation(std::uint8_t op)
{
    // Set before the checks, because prefix() and EndOperation both read op_ to name the
    // operation. A refused number or text ends with the port still unopened, and OperationEnd is
    // emitted before SendSMS or PhoneCall returns.
    op_ = op;
    if (op != kOpPin) {
        if (phone_.isEmpty())
            return EndOperation(-1, prefix() + QStringLiteral("Phone number doesn't exist."));
        if (!validPhone(phone_))
            return EndOperation(-1, prefix() + QStringLiteral("Phone number not valid."));
        if (op == kOpSms && !validText(sms_))
            return EndOperation(-1, prefix() + QStringLiteral("SMS text not valid."));
    }
    onUse_ = true;
    std::string error;
    if (!port_.open(&error)) {
        return EndOperation(-1, prefix() + QString::number(errno) + QStringLiteral(":") + QString::fromStdString(error));
    }
    notifier_ = std::make_unique<QSocketNotifier>(port_.fd(), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &CtrlSMS::onReadable);
    if (!port_.dsrHeld())
        return EndOperation(-1, prefix() + QStringLiteral("Port Data Set Ready signal inactive."));
    if (op == kOpSms)
        log_.WriteLog(0, QStringLiteral("Starting SendSMS: ") + phone_, 0);
    else if (op == kOpCall)
        log_.WriteLog(0, QStringLiteral("Starting PhoneCall: ") + phone_, 0);
    else
        log_.WriteLog(0, QStringLiteral("Starting PinCheck. "), 0);
    perform(dialogue_.begin(op, phone_, sms_, pin_));
}

void CtrlSMS::sendCommand(const QString& command, const char* ending)
{
    // Starting a running QTimer restarts it, so the interval counts from the latest command and
    // not from the start of the operation; received bytes do not extend it.
    timeout_.start();
    QByteArray bytes = mrv::brennix::toAnsi(command);
    bytes.append(ending);
    if (!port_.write(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))))
        EndOperation(-1, QStringLiteral("MSComm1_OnComm: ") + QString::fromLocal8Bit(std::strerror(errno)));
}

void CtrlSMS::onReadable()
{
    if (!onUse_ || !port_.isOpen())
        return;
    if (!port_.dsrHeld())
        return EndOperation(-1, QStringLiteral("MSComm1_OnComm: Port Data Set Ready signal inactive."));
    bool failed = false;
    const std::string bytes = port_.readAll(&failed);
    if (failed)
        return EndOperation(-1, QStringLiteral("MSComm1_OnComm: Data Lost"));
    perform(dialogue_.receive(mrv::brennix::fromAnsi(QByteArray::fromStdString(bytes))));
}

void CtrlSMS::perform(const AtDialogue::Action& action)
{
    // Any other kind does nothing: the dialogue waits for more bytes while the time-out keeps
    // running.
    if (action.kind == AtDialogue::Action::Kind::Send)
        sendCommand(action.command, action.ending);
    else if (action.kind == AtDialogue::Action::Kind::End)
        EndOperation(action.result, action.text);
}

void CtrlSMS::EndOperation(std::int16_t result, const QString& text)
{
    // Saved first, since op_ is cleared and the dialogue finished before the log line and the
    // signal need them.
    const std::uint8_t op = op_;
    const std::uint8_t step = dialogue_.step();
    op_ = 0;
    timeout_.stop();
    dialogue_.finish(result);
    onUse_ = false;
    // The notifier watches the port's descriptor, so it goes before the descriptor is closed.
    notifier_.reset();
    port_.close();
    const QString name = op == kOpSms ? QStringLiteral(" SMS")
                         : op == kOpCall ? QStringLiteral(" PhoneCall")
                         : op == kOpPin  ? QStringLiteral(" PinCheck")
                                         : QString();
    if (result == 0) {
        log_.WriteLog(0, QStringLiteral("EndOperation: ") + name + QStringLiteral("  ") + phone_, 0);
    } else {
        QString reason = masked(text);
        reason.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        log_.LogError(1049, QStringLiteral("EndOperation") + name + QStringLiteral("  ") + phone_ + QLatin1Char(':')
                                + reason);
    }
    // A PIN check gives false at whatever step it stopped, so SmsService, which answers true with
    // PinCheck, does not start one check after another.
    const bool pinError = (op == kOpSms && step == 4) || (op == kOpCall && step == 3);
    // Last, and from the saved copies: SmsService may start the next operation inside this emit,
    // after which the members belong to that one.
    emit OperationEnd(result, op, pinError);
}

} // namespace mrv::messaging
